// The machine as a whole: every run on a freshly powered-on PC, with the
// program's variables as at its start, and the paths that only a live host
// takes (keys typed at any time, delays and uploads taking their time, the
// window closed), on a scripted host.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "pc/pacer.h"
#include "pc/testing.h"
#include "pc/video.h"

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
  ASSERT_EQ(RunOnPc(ChangeEverything, {.keys = "<f1>", .name = "first"}).code, 0);

  struct Seen {
    int ioResult = -1, graphResult = -1, afterInit = -1, fontResult = -1, colour = -1, x = -1;
    int16_t driver = -1;
    int attr = -1, whereX = -1;
    bool keyReady = true;
  } seen;
  RunResult second = RunOnPc(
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
      },
      {.name = "second"});
  ASSERT_EQ(second.code, 0);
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
  EXPECT_EQ(second.trace.lines.front(), "start second");
}

// A program's own variables, of the kinds the programs keep: a number, a
// string, an array and a record, named for the run time to put back.
int Count = 5;
std::string Name = "start";
uint8_t Buffer[4] = {1, 2, 3, 4};
struct Point {
  int x = 7, y = -7;
} Where;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(Count, Name, Buffer, Where);

TEST(Machine, EachRunStartsWithTheProgramsVariablesAsAtItsStart) {
  struct Seen {
    int count = 0;
    std::string name;
    std::vector<uint8_t> buffer;
    int x = 0, y = 0;
  };
  auto look = [](Seen& seen) {
    seen = {Count, Name, {std::begin(Buffer), std::end(Buffer)}, Where.x, Where.y};
  };
  auto change = [](int n) {
    Count = n;
    Name = "changed";
    std::fill(std::begin(Buffer), std::end(Buffer), static_cast<uint8_t>(n));
    Where = {n, n};
  };
  const Seen atStart{5, "start", {1, 2, 3, 4}, 7, -7};
  Seen first, second;
  ASSERT_EQ(RunOnPc([&] { look(first); change(9); }, {.name = "first"}).code, 0);
  // What a run leaves stays after it, for a test to look at.
  EXPECT_EQ(Count, 9);
  EXPECT_EQ(Name, "changed");
  change(11);  // and what is set between runs is not what the next one starts with
  ASSERT_EQ(RunOnPc([&] { look(second); change(12); }, {.name = "second"}).code, 0);
  for (const Seen* s : {&first, &second}) {
    EXPECT_EQ(s->count, atStart.count);
    EXPECT_EQ(s->name, atStart.name);
    EXPECT_EQ(s->buffer, atStart.buffer);
    EXPECT_EQ(s->x, atStart.x);
    EXPECT_EQ(s->y, atStart.y);
  }
  EXPECT_EQ(Count, 12);
}

pc::Key Char(uint8_t c) { return {pc::Key::Char, c}; }

TEST(LiveHost, AWaitTheScriptCannotAnswerWaitsForTheLiveKeyboard) {
  FakeHost host;
  host.keys = {{1000, Char('b')}, {1000, {pc::Key::TwoCode, 59}}, {2500, Char('c')}};
  std::string got;
  RunResult r = RunOnPc(
      [&got] {
        for (int i = 0; i < 4; ++i) got += static_cast<char>(crt::ReadKey());
      },
      {.keys = "a", .host = &host});
  EXPECT_EQ(r.code, 0) << "no end with code 3 while a keyboard is there";
  EXPECT_EQ(got, std::string("ab\0;", 4));
  EXPECT_GE(host.now, 1000u);
  EXPECT_LT(host.now, 2500u) << "the key typed later is not waited for";
  EXPECT_EQ(host.title, "test");
}

TEST(LiveHost, KeysTypedDuringADelayAreThereAfterIt) {
  FakeHost host;
  host.keys = {{300, Char('x')}};
  bool before = true, after = false;
  uint64_t ticksAfter = 0;
  RunResult r = RunOnPc(
      [&] {
        before = crt::KeyPressed();
        crt::Delay(500);
        ticksAfter = pc::ThePacer().Ticks();
        after = crt::KeyPressed();
      },
      {.host = &host});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_EQ(ticksAfter, 500u) << "a delay takes its time on the host's clock";
  EXPECT_TRUE(r.trace.Has("poll 2 -> key"));
}

// A key typed between two polls is found by the next one, also where the
// host counts the keys that arrived and the polls in between do not ask it.
TEST(LiveHost, AKeyTypedBetweenPollsIsFoundByTheNextPoll) {
  for (const bool counts : {false, true}) {
    SCOPED_TRACE(counts ? "a host that counts key arrivals" : "a host asked at every poll");
    FakeHost host;
    host.countsArrivals = counts;
    int foundAt = -1;
    RunResult r = RunOnPc(
        [&] {
          for (int i = 0; i < 3000 && foundAt < 0; ++i) {
            if (i == 500) host.TypeNow(Char('k'));
            if (crt::KeyPressed()) foundAt = i;
          }
        },
        {.host = &host});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(foundAt, 500);
    EXPECT_TRUE(r.trace.Has("poll 501 -> key"));
  }
}

TEST(LiveHost, CtrlBreakFromTheKeyboardEndsAtTheNextWait) {
  FakeHost host;
  host.keys = {{20, {pc::Key::Break, 0}}};
  RunResult r = RunOnPc(
      [] {
        crt::Write("x");
        crt::ReadKey();
      },
      {.host = &host});
  EXPECT_EQ(r.code, pc::kExitAborted);
  EXPECT_EQ(TextRow(r.screen, 0).substr(0, 4), "x^C ");
  EXPECT_TRUE(r.trace.Has("break"));
}

TEST(LiveHost, UploadsTakeTheirTime) {
  FakeHost host;
  RunResult r = RunOnPc(
      [] {
        uint8_t rgb[3] = {1, 2, 3};
        for (int i = 0; i < 10; ++i) pc::TheVideo().SetDac(0, 1, rgb);
      },
      {.host = &host});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(host.now, 10u * 2) << "two milliseconds an upload";
  EXPECT_EQ(r.trace.Count("upload 0 1"), 10);
}

// A closed window ends the run with 255 at the program's next poll or wait,
// which it reaches at once: a delay ends early, pixels are written without
// pause. A program that reaches neither is ended where it is after a second.
TEST(LiveHost, AClosedWindowEndsTheRunAtTheNextPollOrWait) {
  struct Case {
    const char* what;
    uint64_t closeAt;
    std::function<void()> body;
    uint64_t endsBy;  // the clock when the run ended, at the latest
  };
  const Case cases[] = {
      {"delay", 300, [] { for (;;) crt::Delay(10000), crt::KeyPressed(); }, 310},
      {"key wait", 40, [] { crt::ReadKey(); }, 45},
      {"pixels", 0, [] { for (int i = 0; i < 1 << 20; ++i) pc::TheVideo().PutPixel(0, 0, 1); crt::ReadKey(); }, 0},
      {"polls", 0, [] { for (;;) crt::KeyPressed(); }, 0},
      {"neither", 0, [] { for (;;) pc::TheVideo().PutPixel(0, 0, 1); }, 0},
  };
  for (const Case& c : cases)
  for (const bool counts : {false, true}) {
    SCOPED_TRACE(std::string(c.what) + (counts ? ", a host that counts key arrivals" : ""));
    FakeHost host;
    host.closeAt = c.closeAt;
    host.countsArrivals = counts;
    bool handlerRan = false;
    static bool* ran;
    ran = &handlerRan;
    RunResult r = RunOnPc(
        [&c] {
          rt::ExitProc = [] { *ran = true; };
          c.body();
        },
        {.host = &host});
    EXPECT_EQ(r.code, pc::kExitAborted);
    EXPECT_LE(host.now, c.endsBy);
    EXPECT_TRUE(handlerRan) << "the exit chain runs";
    EXPECT_EQ(r.trace.Count("window closed"), 1);
    EXPECT_EQ(r.trace.lines.back(), "exit 255");
  }
}

TEST(LiveHost, AnExitHandlerThatWaitsForAKeyAfterTheCloseEndsToo) {
  FakeHost host;
  host.closeAt = 10;
  RunResult r = RunOnPc(
      [] {
        rt::ExitProc = [] { crt::ReadKey(); };
        crt::Delay(100);
      },
      {.host = &host});
  EXPECT_EQ(r.code, pc::kExitAborted);
  EXPECT_LT(host.now, 100u);
}

}  // namespace
