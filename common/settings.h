// Every value the configuration reader fills, shared by all parts of a
// program, and the keyword lists. Defaults are the initial values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/sorted_list.h"

// One RESULTDIR or RESULTRULES line: where files of matching areas go and
// what is done with them there.
struct TResultRule {
  std::string AreaMask;
  std::string FileMask = "*.*";
  std::string Dir;
  std::string TicArea;
  std::string DescriptorName;
  uint8_t UpdateDescription = 0;  // $D+ 1, $D- 2
  uint8_t UpdateFilesBbs = 0;     // $F+ 1, $F- 2
  uint8_t UseFields[5] = {0, 0, 1, 0, 0};  // From, To, Subj, Area, Info
  uint8_t ResultExist = 1;
  uint8_t DescriptorMode = 0;  // '-' 1, '+' 2, 'C' 3, 'M' 4
  uint8_t APlus = 0;
  uint8_t TicFlag = 0;
  uint8_t RemoveMsg = 0;
  std::string ArchiveType;  // at most 4
};

// One echo area mask of a TICAREANAME line and the TIC area it maps to.
struct TTicAreaPair {
  std::string EchoArea;  // mask
  std::string TicArea;
};

enum UseField : int { kFieldFrom = 0, kFieldTo, kFieldSubj, kFieldArea, kFieldInfo };

// The values of every configuration keyword and a few command-line options.
struct TSettings {
  // Stream buffer sizes (no keyword changes them; CheckMemory quarters the first three).
  uint16_t SectionBufSize = 4096;
  uint16_t PktOutBufSize = 64512;
  uint16_t PktInBufSize = 64512;
  uint16_t IndexBufSize = 4096;
  uint16_t ListBufSize = 4096;
  uint16_t DecodeBufSize = 16384;

  // Command line.
  uint8_t Quiet = 0, NoColor = 0, NoCheck = 0;
  uint8_t Debug = 1;

  uint8_t ScanAreaGiven = 0, FieldsGiven = 0, RemoveGiven = 0, AutoCreateGiven = 0;
  uint8_t MergeFirst = 0;

  // Paths (backslash added, checked).
  std::string UuePath, DupePath, TempPath, ResultPath, BadPath, FlagsPath, TemporaryBadPath;
  std::string ReadyList, LogFile, LastDecodedList;

  uint8_t Logging = 2;        // 0 none, 1 NORM, 2 FULL
  uint8_t SectionExist = 2;   // OVERWRITE 0, APPEND 1, RENAME 2, SKIP 3
  uint8_t DupeCheck = 2;      // NO 0, IGNORE 1, MOVE 2
  uint8_t BadScanMode = 1;    // MODE1 0, MODE2 1
  uint8_t TwitCheckMode = 0;  // NO/NORM 0, FULL 1
  uint8_t ResultExist = 1;    // OVERWRITE 0, RENAME 1, SKIP 2
  uint8_t CopyDescription = 0;  // NO 0, YES 1, INDEX 2
  std::string CopyDescriptionPath;
  uint8_t PostStat = 0;  // NO 0, FILE 1, MSG 2
  std::string PostStatAddress, PostStatPath;
  uint8_t FakeUueMode = 0;  // YES 1, SINGLE 2
  uint8_t DescriptorMode = 1;  // NO 1, NORM 2, COPY 3, MOVE 4
  std::string DescriptorName;
  uint8_t UseFields[5] = {0, 0, 1, 0, 0};  // Subj only
  uint8_t TicMode = 0;  // NO 0, FAKE 1, HATCH 2
  std::string TicAddress, TicPath;
  std::string TicPassword;
  std::string TicTemplate = "TIC.TPL";
  std::string HatchTemplate = "HATCH.TPL";
  std::string FakeTag = "VELDRIM";  // FAKETAG / ADDTAG
  std::string ChangeAddress;
  std::string AutoCreateResult;
  std::string LongDescChar = ">";
  std::string ZeroCounter;
  std::string UdExtension = "UD";
  std::string DecoderName = "uudecode.exe";
  std::string AltDecoderName;
  std::string DecoderParams, AltDecoderParams;
  std::string ProcessFile;
  std::string CompressFile = "COMPRESS.LST";
  uint16_t Days2Keep = 25;
  uint8_t CheckDeep = 10;  // CHECKDEEP / DAMAGEDDEEP
  uint8_t IdentFill = 0;

  // Yes-flags (1 exactly when "YES").
  uint8_t CreateDirs = 0, EnableRepack = 0, RepackNetmail = 0;
  uint8_t CheckUuCode = 1;  // CHECKUUCODE / SCANDAMAGED
  uint8_t InternalDecoder = 1, CutNumbers = 1, DizInfo = 1;
  uint8_t UseMessageDate = 0, UpdateFilesBbs = 0, UpdateDescription = 0;
  uint8_t RearchKnown = 0, CorrectFileTime = 1, DeleteAfterScan = 0;
  uint8_t EraseBadDecoded = 0, EraseAfterDecoding = 0;
  // No-flags (0 exactly when "NO").
  uint8_t CreateBackup = 1, KeepSeenBy = 1, KeepKludges = 1;
};

// Marker texts that the section finders and writers compare with.
namespace marker {
inline constexpr const char* kSection = "ection ";
inline constexpr const char* kBegin = "begin ";
inline constexpr const char* kOfFile = " of file ";
inline constexpr const char* kSumR = "sum -r/size ";
inline constexpr const char* kArea = "AREA:";
inline constexpr const char* kEntire = " entire input file";
inline constexpr const char* kMsgId = "\x01MSGID: ";
inline constexpr const char* kFileTime = "filetime ";
inline constexpr const char* kUuEnd = "\r`\rend\r";
}  // namespace marker

extern TSettings Settings;

// The keyword lists (created by CreateConfigLists).
extern TSortedStrings SkipFileList, IgnorePacketList, DisableRepackList, FakeUueAreaList,
    PktPathList, AreaList, PktExtensionsList, TwitSubjList, TwitNameList, TwitAddressList,
    CutWordList, DisableAutoCreateList, IgnoreNetmailList;
extern std::vector<std::unique_ptr<TResultRule>> ResultRulesList, ResultDirList;
extern std::vector<std::unique_ptr<TTicAreaPair>> TicAreaNameList;
