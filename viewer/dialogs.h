// The viewer's dialogs: select, search files and dupes, options, decode to,
// display parameters, and the repost request setup and request. Each is
// built whole by its constructor; the commands run it with its record,
// whose fields follow the order of the controls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/tui/views.h"

// A string field of a dialog record: a length byte and N bytes.
template <size_t N>
struct TPStr {
  uint8_t len = 0;
  char text[N] = {};
  std::string Get() const { return std::string(text, len <= N ? len : N); }
  void Set(const std::string& s) {
    len = static_cast<uint8_t>(s.size() < N ? s.size() : N);
    for (size_t i = 0; i < N; ++i) text[i] = i < len ? s[i] : '\0';
  }
};

#pragma pack(push, 1)
struct TSelectFilesRecord {
  TPStr<128> FileMasks;
  TPStr<180> AreaMasks;
};
struct TSearchFilesRecord {
  TPStr<128> FileMasks;
  TPStr<180> AreaMasks;
  TPStr<72> Text;
  uint16_t Range = 0;
};
struct TOptionsRecord {
  uint16_t Options = 0;
  TPStr<128> DecodeProgram, RepairTool, MsgViewer, Editor, ExtFile;
  uint16_t Confirmations = 0;
};
struct TDecodeToRecord {
  int32_t Files = 0, KBytes = 0;
  TPStr<128> Dir;
  uint16_t Options = 0;
};
struct TDisplayParamsRecord {
  uint16_t SortBy = 0, Filter = 0, DisplayOptions = 0, CmtMode = 0, Direction = 0, AgeFilter = 0;
  int32_t AgeDays = 0;
};
struct TRepostSetupRecord {
  TPStr<50> UserName;
  TPStr<128> NetmailPath;
  TPStr<128> TemplateFile;
  uint16_t MemoLength = 0;
  char Memo[512] = {};
};
struct TRepostRequestRecord {
  TPStr<40> FromName;
  TPStr<30> FromAddr;
  TPStr<40> ToName;
  TPStr<30> ToAddr;
  TPStr<80> Subj;
  uint16_t Flags = 0, OtherFlags = 0;
};
#pragma pack(pop)

// The attribute boxes the sysop can't change.
constexpr uint16_t kFixedAttributes = 0x8C3C;
constexpr size_t kAkaMemoSize = 512;

class TSelectFilesDialog : public tui::TDialog {
 public:
  TSelectFilesDialog();
};
class TSearchFilesDialog : public tui::TDialog {
 public:
  TSearchFilesDialog();
};
class TSearchDupesDialog : public tui::TDialog {
 public:
  TSearchDupesDialog();
};
class TOptionsDialog : public tui::TDialog {
 public:
  TOptionsDialog();
};
class TDecodeToDialog : public tui::TDialog {
 public:
  TDecodeToDialog();
};
class TDisplayParamsDialog : public tui::TDialog {
 public:
  TDisplayParamsDialog();
};
class TRepostSetupDialog : public tui::TDialog {
 public:
  TRepostSetupDialog();
};
class TRepostRequestDialog : public tui::TDialog {
 public:
  TRepostRequestDialog();
};
