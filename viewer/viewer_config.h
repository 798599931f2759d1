// The few values the viewer takes from VELDRIM.CFG, read by a small reader of
// its own that never fails: unknown keywords, unreadable files and values
// that don't convert are passed over.
#pragma once

#include <cstdint>
#include <string>

struct TViewerConfig {
  std::string DecoderName = "uudecode.exe";  // the external uudecoder
  std::string UuePath;                       // base directory, trailing separator
  std::string DescriptionDir;                // queue-file directory, trailing separator
  std::string DecoderParams = "-y -l %s %f";  // the external decoder's template
  bool MergeFirst = false;                    // the template holds "%M "
  std::string TempPath;                       // trailing separator
  std::string FlagsPath;                      // trailing separator
  int32_t Days2Keep = 25;
  uint8_t Palette = 1;  // 0 = the layer's standard colours, 1 = NC
};

extern TViewerConfig ViewerConfig;

inline constexpr uint8_t kPaletteTV = 0;
inline constexpr uint8_t kPaletteNC = 1;

// Reads the configuration file and, as they come, its included files (at
// most 16 levels deep, so a file that includes itself ends, and at most 1000
// included files in all). Keywords are
// matched upper-cased; values naming files, directories or programs and the
// decoder's arguments keep the case they were written in.
void ReadViewerConfig(const std::string& path);
