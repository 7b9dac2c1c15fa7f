#include <gtest/gtest.h>

#include <cstring>

#include "pc/dos.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

// Runs body on a headless machine whose drive C: is root.
void OnDriveC(const std::string& root, std::function<void()> body, pc::Host* host = nullptr) {
  ASSERT_EQ(RunOnPc(std::move(body), {.driveC = root, .host = host}).code, 0);
}

TEST(Dos, NamesResolveCaseInsensitivelyAndStayOnTheDrive) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Sub");
  WriteFile(dir / "Sub/MANDL00V.SCR", "x");
  OnDriveC(dir.path(), [&dir] {
    const std::string& r = dir.path();
    EXPECT_EQ(dos::HostPath("c:\\sub\\mandl00v.scr"), r + "/Sub/MANDL00V.SCR");
    EXPECT_EQ(dos::HostPath("C:/SUB/mandl00v.SCR"), r + "/Sub/MANDL00V.SCR");
    EXPECT_EQ(dos::HostPath("sub\\..\\..\\..\\X"), r + "/X") << "'..' stops at the root";
    EXPECT_EQ(dos::HostPath("c:\\X"), r + "/X") << "a new name keeps its spelling";
    EXPECT_EQ(dos::HostPath("a:\\X"), std::nullopt);
    EXPECT_EQ(dos::HostPath("/etc/hostname"), "/etc/hostname") << "a host path";
  });
}

TEST(Dos, RecordReadsOfShortMissingAndLongFiles) {
  TempDir dir;
  std::string data(768 * 2 + 5, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251 + 1);
  WriteFile(dir / "F", data);
  OnDriveC(dir.path(), [&want = data] {
    dos::File f;
    uint8_t buf[768 * 3];
    uint16_t got = 99;

    dos::Assign(f, "missing");
    dos::Reset(f, 768);
    EXPECT_NE(dos::IOResult(), 0);
    std::memset(buf, 0xEE, sizeof buf);
    dos::BlockRead(f, buf, 1, got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(buf[0], 0xEE) << "a closed file leaves the buffer untouched";
    dos::Close(f);  // does nothing

    dos::Assign(f, "f");
    dos::Reset(f, 768);
    EXPECT_EQ(dos::IOResult(), 0);
    dos::BlockRead(f, buf, 1, got);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(0, std::memcmp(buf, want.data(), 768));
    std::memset(buf, 0xEE, sizeof buf);
    dos::BlockRead(f, buf, 2, got);  // one whole record and five bytes
    EXPECT_EQ(got, 1);
    EXPECT_EQ(0, std::memcmp(buf, want.data() + 768, 768 + 5));
    EXPECT_EQ(buf[768 + 5], 0xEE);
    dos::BlockRead(f, buf, 1, got);
    EXPECT_EQ(got, 0);
    dos::Close(f);
  });
}

TEST(Dos, AMissingFileIsToldOncePerNameWithDriveCsFolder) {
  TempDir dir;
  WriteFile(dir / "F", "x");
  std::filesystem::create_directory(dir / "Sub");
  std::string told;
  FakeHost window;  // which tells a person at the window as well
  OnDriveC(dir.path(), [&told] {
    dos::File f;
    ::testing::internal::CaptureStderr();
    // Each name: found or not. A missing file is told once (a name that
    // differs only in case is the same file); a new file, a folder or a name
    // on another drive is no missing file.
    const struct {
      const char* name;
      bool create;
      bool found;
    } opens[] = {
        {"nosuchfile.xyz", false, false}, {"NOSUCHFILE.XYZ", false, false}, {"nosuchfile.xyz", false, false},
        {"sub\\gone\\X", false, false}, {"../../q/PHOTO", false, false},  {"/nonexistent-host-file", false, false},
        {"f", false, true},                {"new", true, true},               {"sub", false, false},
        {"a:\\X", false, false},        {"\x1b]0;owned\a\x84", false, false},
    };
    for (const auto& o : opens) {
      dos::Assign(f, o.name);
      o.create ? dos::Rewrite(f, 1) : dos::Reset(f, 1);
      EXPECT_EQ(dos::IOResult() == 0, o.found) << o.name;
      dos::Close(f);
    }
    told = ::testing::internal::GetCapturedStderr();
  }, &window);
  const std::string drive = " on drive C: (the folder " + std::filesystem::canonical(dir.path()).string() + ")";
  EXPECT_EQ(told, "test: nosuchfile.xyz: no such file" + drive + "\ntest: sub\\gone\\X: no such file" + drive +
                      "\ntest: ../../q/PHOTO: no such file" + drive + "\ntest: /nonexistent-host-file: no such file\n" +
                      "test: \\x1B]0;owned\\x07\\x84: no such file" + drive + "\n");
  EXPECT_EQ(window.notices, (std::vector<std::string>{"nosuchfile.xyz: no such file" + drive,
                                                      "sub\\gone\\X: no such file" + drive,
                                                      "../../q/PHOTO: no such file" + drive,
                                                      "/nonexistent-host-file: no such file",
                                                      "\x1b]0;owned\a\x84: no such file" + drive}));
}

TEST(Dos, CreateReplacesAMatchingFileAndEveryEndKeepsWhatWasWritten) {
  TempDir dir;
  WriteFile(dir / "x", std::string(5000, 'a'));
  int code = RunOnPc(
                 [] {
                   dos::File f;
                   dos::Assign(f, "c:\\X");
                   dos::Rewrite(f, 1);
                   for (int i = 0; i < 1000; ++i) {
                     uint8_t b = static_cast<uint8_t>(i);
                     dos::BlockWrite(f, &b, 1);
                   }
                   rt::Halt(0);  // ends with the file open
                 },
                 {.driveC = dir.path()})
                 .code;
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(Exists(dir / "X"));
  std::string bytes = ReadFile(dir / "x");
  ASSERT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[999]), 999 % 256);
}

}  // namespace
