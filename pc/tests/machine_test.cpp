#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

// A program that leaves every library's state changed: a driver and a font
// registered, graphics open in other colours, a file error unread, a text
// window and attribute, the scan code of a two-code key not yet read.
void ChangeEverything() {
  graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
  graph::RegisterBGIfont(graph::BoldFontImage);
  int16_t driver = graph::Detect, mode = 0;
  graph::InitGraph(driver, mode, "");
  graph::SetColor(3);
  graph::MoveTo(10, 20);
  graph::SetColor(99);  // leaves an error for GraphResult
  dos::File f;
  dos::Assign(f, "missing");
  dos::Reset(f, 1);
  crt::TextAttr = 30;
  crt::Window(10, 5, 20, 10);
  crt::ReadKey();  // the 0 of <f1>; its scan code stays pending
}

TEST(Machine, EachRunStartsOnAFreshlyPoweredOnPc) {
  TempDir dir;
  ASSERT_EQ(rt::RunWith({"first", false, ChangeEverything}, Headless(dir.path(), "<f1>")), 0);

  struct Seen {
    int ioResult = -1, graphResult = -1, afterInit = -1, fontResult = -1, colour = -1, x = -1;
    int16_t driver = -1;
    int attr = -1, whereX = -1;
    bool keyReady = true;
  } seen;
  ASSERT_EQ(rt::RunWith({"second", false,
                         [&seen] {
                           seen.ioResult = dos::IOResult();
                           seen.graphResult = graph::GraphResult();
                           seen.colour = graph::GetColor();
                           seen.x = graph::GetX();
                           graph::SetTextStyle(10, graph::HorizDir, 1);
                           seen.fontResult = graph::GraphResult();
                           seen.driver = graph::Detect;
                           int16_t mode = 0;
                           graph::InitGraph(seen.driver, mode, "");
                           seen.afterInit = graph::GraphResult();
                           seen.attr = crt::TextAttr;
                           seen.keyReady = crt::KeyPressed();
                           crt::GotoXY(80, 25);
                           seen.whereX = crt::WhereX();
                         }},
                        Headless(dir.path())),
            0);
  EXPECT_EQ(seen.ioResult, 0) << "no file error from the earlier run";
  EXPECT_EQ(seen.graphResult, graph::grOk);
  EXPECT_EQ(seen.colour, 15);
  EXPECT_EQ(seen.x, 0);
  EXPECT_EQ(seen.fontResult, graph::grFontNotFound) << "no font registered";
  EXPECT_EQ(seen.driver, graph::grFileNotFound) << "no driver registered: InitGraph finds none";
  EXPECT_EQ(seen.afterInit, graph::grFileNotFound);
  EXPECT_EQ(seen.attr, 7);
  EXPECT_FALSE(seen.keyReady) << "no scan code left over";
  EXPECT_EQ(seen.whereX, 80) << "the text window is the whole screen";
}

}  // namespace
