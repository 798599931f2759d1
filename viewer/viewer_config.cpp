#include "viewer/viewer_config.h"

#include <string_view>

#include "common/strings.h"
#include "platform/path.h"
#include "platform/stream.h"

// Glimmer's part of VELDRIM.CFG, read once at start-up and read by every
// window and command.
TViewerConfig ViewerConfig;

namespace {

// Long Linux paths must not be cut, so lines are read longer than DOS read them.
constexpr size_t kMaxLine = 1024;
constexpr int kMaxIncludeDepth = 16;
// Several INCLUDE lines of the file itself would otherwise multiply at each
// level; past this many included files the rest are passed over too.
constexpr int kMaxIncludedFiles = 1000;
constexpr std::string_view kWordDelims = " \t,=";

bool StartsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// The line as written and its upper-cased twin; both have the same length,
// so a word found in one sits at the same place in the other.
struct Line {
  std::string orig, up;
  std::string Keyword() const { return GetWord(1, up, kWordDelims); }
  std::string Word(int n) const { return GetWord(n, orig, kWordDelims); }
  std::string UpWord(int n, std::string_view delims = kWordDelims) const {
    return GetWord(n, up, delims);
  }
  std::string From(size_t pos) const {
    return pos < orig.size() ? TrimBlanks(std::string_view(orig).substr(pos)) : std::string();
  }
};

// includedFiles counts the files INCLUDE read so far in this reading.
void ReadConfigFile(const std::string& path, int depth, int& includedFiles);

void HandleLine(const Line& line, int depth, int& includedFiles) {
  TViewerConfig& c = ViewerConfig;
  std::string key = line.Keyword();
  if (StartsWith(key, "DECODERNAME")) c.DecoderName = line.Word(2);
  if (StartsWith(key, "UUE_PATH")) c.UuePath = EnsureBackslash(line.Word(2));
  if (StartsWith(key, "COPYDESCRIPTION")) {
    // Only a mode that leaves queue files names the directory the viewer reads.
    std::string mode = line.UpWord(2);
    if (mode == "COPY" || mode == "INDEX" || mode == "MOVE")
      c.DescriptionDir = EnsureBackslash(line.Word(3));
  }
  if (StartsWith(key, "INCLUDE")) {
    std::string name = line.From(7);
    if (depth + 1 <= kMaxIncludeDepth && includedFiles < kMaxIncludedFiles && !name.empty() &&
        platform::FileExists(name)) {
      ++includedFiles;
      ReadConfigFile(name, depth + 1, includedFiles);
    }
  } else if (StartsWith(key, "DECODERPARAMS")) {
    c.DecoderParams = line.From(14);
    c.MergeFirst = UpperStr(c.DecoderParams).find("%M ") != std::string::npos;
  }
  if (StartsWith(key, "TEMP_PATH")) c.TempPath = EnsureBackslash(line.Word(2));
  if (StartsWith(key, "FLAGS_PATH")) c.FlagsPath = EnsureBackslash(line.Word(2));
  if (StartsWith(key, "DAYS2KEEP")) {
    int32_t days = 0;
    if (TextToLong(line.UpWord(2), &days) && days >= 1 && days <= 360) c.Days2Keep = days;
  }
  if (key.find("PALETTE") != std::string::npos) {
    std::string value = line.UpWord(2, " \t=");
    if (value == "TV") c.Palette = kPaletteTV;
    if (value == "NC") c.Palette = kPaletteNC;
  }
}

void ReadConfigFile(const std::string& path, int depth, int& includedFiles) {
  platform::TextReader reader;
  if (reader.Open(path) != platform::kDosOk) return;
  std::string text;
  while (reader.ReadLine(&text, kMaxLine)) {
    Line line;
    line.orig = TrimBlanks(text);
    if (line.orig.empty() || line.orig[0] == ';') continue;
    size_t comment = line.orig.find(';');
    if (comment != std::string::npos) line.orig.resize(comment);
    line.up = UpperStr(line.orig);
    HandleLine(line, depth, includedFiles);
  }
}

}  // namespace

void ReadViewerConfig(const std::string& path) {
  int includedFiles = 0;
  ReadConfigFile(path, 0, includedFiles);
}
