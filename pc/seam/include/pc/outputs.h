// A run's outputs before it starts: the checks that they can be made and
// that no two are one file. They look only: nothing is created or changed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pc/config.h"

namespace pc {

// The longest name a shot adds to its folder's path ("/0001.png" and on).
constexpr size_t kLongestShotName = 16;

// Where path leads: made absolute, its symbolic links followed (one to
// nothing too, to where it points), its folders resolved as far as they exist.
std::string FollowLinks(const std::string& path);

// A file the program writes (or, input, reads) on drive C:: its DOS name
// and the host path it stands for there.
struct ProgramFile {
  std::string dosName;
  std::string hostPath;
  bool input = false;
};

// Whether a file name is one of the shots' own: digits or "end", then .png or .txt.
bool IsShotName(const std::string& name);

// CheckOutputs (config.h), also counting the program's files as outputs.
bool CheckOutputs(const Config& config, const std::vector<ProgramFile>& programFiles, std::string& error);

// A part of a DOS name as characters: UTF-8 when it is valid UTF-8 (a host
// command line), else bytes of code page 437. Host folder entries likewise.
std::u32string DosNameChars(std::string_view s);
// Its characters as DOS compares names: the letters of code page 437 in
// their upper-case form where the set has one.
std::u32string FoldedDosName(std::string_view s);

}  // namespace pc
