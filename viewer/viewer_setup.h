// The viewer's own settings and the setup file GLIMMER.STP that keeps them:
// 1253 bytes, a mark, then the fields in a fixed order, little-endian,
// strings as a length byte and their whole capacity.
#pragma once

#include <cstdint>
#include <string>

// Options bits.
enum : uint32_t {
  kOptSaveOnExit = 1u << 0,
  kOptGraphicMouse = 1u << 1,
  kOptFastIndexLoading = 1u << 2,
  kOptExternalMsgViewer = 1u << 3,
  kOptManualViewerSelect = 1u << 4,
  kOptSortBeforeDecoding = 1u << 5,
  kOptSwapViewPeek = 1u << 6,
  kOptBuiltInDecoderFirst = 1u << 7,
  kOptTryExternalOnFail = 1u << 8,
  kOptReleaseTimeSlices = 1u << 9,
  kOptCheckLostLinks = 1u << 10,
  kOptReloadAfterDecoding = 1u << 11,
  kOptRunToStartDecoder = 1u << 12,
};

struct TViewerSetup {
  uint8_t SortBy = 1;
  uint8_t Filter = 0xFF;
  uint8_t Direction = 0;
  // "/RUN to start decoder" is on by default: decode without it only prints
  // its help.
  int32_t Options = 0x10A5;
  int32_t Confirmations = 7;
  int32_t LastViewer = 0;
  std::string DecodeDir;
  uint8_t CmtMode = 0;
  int32_t DupeCriteria = 3;
  std::string UserName = "SysOp";
  std::string TemplateFile = "REQUEST.TPL";
  std::string NetmailPath;
  uint16_t Spare = 0;
  uint8_t AgeFilter = 0;
  int32_t AgeDays = 0;
  int32_t DecodeOptions = 4;
  // The programs by their names on Linux; DefaultViewerSetup puts in the
  // viewer and editor the user's environment names.
  std::string DecodeProgram = "decode";
  std::string RepairTool = "Fettle";
  std::string MsgViewer = "less";
  std::string Editor = "vi";
  std::string ExtFile = "vcview.ext";
  int32_t DisplayOptions = 7;
};

extern TViewerSetup ViewerSetup;

// The setup of a node without a setup file: the defaults above, with the
// message viewer $PAGER (else less) and the editor $VISUAL, else $EDITOR,
// else Debian's editor alternative when it is installed (Glimmer's program
// directory, then PATH), else vi. Either may carry arguments ("less -R").
TViewerSetup DefaultViewerSetup();

inline constexpr size_t kSetupFileSize = 1253;

// The file form of a setup (exactly kSetupFileSize bytes; bytes past a
// string's length and the reserved bytes are zeros), and back: a wrong mark
// gives false and leaves setup alone; a short image fills only the fields
// wholly inside it; a length byte above its field's capacity is cut to it.
std::string SetupToBytes(const TViewerSetup& setup);
bool SetupFromBytes(const std::string& bytes, TViewerSetup* setup);

// Reads the setup file into ViewerSetup; true when there was no file.
bool LoadSetup(const std::string& path);
// Writes ViewerSetup beside the old file and renames it into place; false
// when that failed (the old file is kept).
bool SaveSetup(const std::string& path);
