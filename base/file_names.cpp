/*
 * Judges file names taken from mail and cuts them out of text. NamePasses ties the checks
 * together: characters first, then the skip masks, then the device names. The last two read the
 * shared lists SkipFileList and DeviceList, so device names are refused only once LoadDeviceNames
 * has filled DeviceList.
 */
#include "base/file_names.h"

#include <algorithm>

#include "common/console.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"

TSortedStrings DeviceList;

void LoadDeviceNames(TSortedStrings& list) {
  for (const char* name : {"CON", "LPT", "NUL", "CLOCK$", "PRN", "AUX", "COM"}) list.Insert(name);
}

bool ValidFileNameChars(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    // The gaps matter: '*', '+', ',', '/', ':' to '?', the backslash, lower-case letters and bytes
    // from 80h up all fail. An empty name passes.
    return (c >= 0x20 && c <= 0x29) || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           (c >= 0x40 && c <= 0x5A) || c == '_';
  });
}

std::string CopyWord(std::string_view text, size_t src, size_t max) {
  std::string word;
  for (size_t i = src; i < text.size() && word.size() < max; ++i) {
    // Without the cast, bytes from 80h up would be negative where char is signed, and would end
    // the word like a blank.
    if (static_cast<unsigned char>(text[i]) <= 0x20) break;
    word += text[i];
  }
  return word;
}

std::string DotsToUnderscores(std::string_view path) {
  std::string name = FileNamePart(path);
  // The replacement stops short of this position, so "A.B.C" becomes "A_B.C" and ".." becomes
  // "_.".
  const size_t last = name.rfind('.');
  if (last != std::string::npos)
    std::replace(name.begin(), name.begin() + last, '.', '_');
  return name;
}

bool IsDupeFileName(const std::string& name) {
  const std::string part = FileNamePart(name);
  const size_t dot = part.rfind('.');
  // Exactly three characters must follow the last dot, which also keeps the indexes below within
  // the string.
  if (dot == std::string::npos || part.size() != dot + 4) return false;
  return (part[dot + 1] == 'D' || part[dot + 1] == 'd') && IsHexDigit(part[dot + 2]) &&
         IsHexDigit(part[dot + 3]);
}

bool IsSkipFile(const std::string& name) {
  std::string base = name, ext;
  size_t dot;
  if (FindExtension(name, &dot)) {
    base = name.substr(0, dot);
    // Longer extensions are cut to three characters before matching.
    ext = name.substr(dot + 1, 3);
  }
  for (const std::string& masks : SkipFileList)
    if (MatchMaskList(base, ext, masks)) return true;
  return false;
}

bool IsDeviceName(const std::string& name) {
  // Without a dot, find gives npos and the whole name is the stem. The comparison is exact, so
  // COM1 differs from COM.
  const std::string stem = name.substr(0, name.find('.'));
  for (const std::string& device : DeviceList)
    if (stem == device) return true;
  return false;
}

// Stops at the first check that fails, so at most one reason is reported.
bool NamePasses(const std::string& name, bool report) {
  // "." passes the character test but names the directory itself, and a
  // name beginning with it would make a hidden file no listing shows.
  if (!ValidFileNameChars(name) || (!name.empty() && name[0] == '.')) {
    if (report) {
      LogLine("Incorrect char(s) in file name: " + name, kLogPlain);
      WriteColored("Incorrect char(s) in file name: " + name + "\r\n", kColorNotice);
    }
    return false;
  }
  if (IsSkipFile(name)) {
    if (report) {
      LogLine("Twit filename: " + name, kLogPlain);
      WriteColored("Twit name: " + name + "\r\n", kColorNotice);
    }
    return false;
  }
  if (IsDeviceName(name)) {
    if (report) {
      LogLine("File name conflicts with device name: " + name, kLogPlain);
      WriteColored("File name conflicts with driver name: " + name + "\r\n", kColorNotice);
    }
    return false;
  }
  return true;
}
