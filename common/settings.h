// Every value the configuration reader fills, shared by all parts of a
// program, and the keyword lists. Defaults are the initial values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/sorted_list.h"

// The values of the choice fields below. The fields stay bytes (they are
// compared and stored as such), so these are plain constants.
enum TLogging : uint8_t { kLoggingNone = 0, kLoggingNorm = 1, kLoggingFull = 2 };
enum TSectionExist : uint8_t {
  kSectionOverwrite = 0,
  kSectionAppend = 1,
  kSectionRename = 2,
  kSectionSkip = 3
};
enum TDupeCheck : uint8_t { kDupeCheckNo = 0, kDupeCheckIgnore = 1, kDupeCheckMove = 2 };
enum TBadScanMode : uint8_t { kBadScanMode1 = 0, kBadScanMode2 = 1 };
enum TTwitCheckMode : uint8_t { kTwitCheckNorm = 0, kTwitCheckFull = 1 };
enum TResultExist : uint8_t { kResultOverwrite = 0, kResultRename = 1, kResultSkip = 2 };
enum TCopyDescription : uint8_t { kCopyDescNo = 0, kCopyDescYes = 1, kCopyDescIndex = 2 };
enum TPostStat : uint8_t { kPostStatNo = 0, kPostStatFile = 1, kPostStatMsg = 2 };
enum TFakeUueMode : uint8_t { kFakeUueNo = 0, kFakeUueYes = 1, kFakeUueSingle = 2 };
// DESCRIPTORMODE, and a rule's $MD option ('-', '+', 'C', 'M'); 0 in a rule
// when the option names none of them.
enum TDescriptorMode : uint8_t {
  kDescriptorUnset = 0,
  kDescriptorNo = 1,
  kDescriptorNorm = 2,
  kDescriptorCopy = 3,
  kDescriptorMove = 4
};
enum TTicMode : uint8_t { kTicNo = 0, kTicFake = 1, kTicHatch = 2 };
// A rule's $D+/$D- and $F+/$F- options.
enum TRuleSwitch : uint8_t { kRuleDefault = 0, kRuleOn = 1, kRuleOff = 2 };

// One RESULTDIR or RESULTRULES line: where files of matching areas go and
// what is done with them there.
struct TResultRule {
  std::string AreaMask;
  std::string FileMask = "*.*";
  std::string Dir;
  std::string TicArea;
  std::string DescriptorName;
  uint8_t UpdateDescription = kRuleDefault;  // TRuleSwitch
  uint8_t UpdateFilesBbs = kRuleDefault;     // TRuleSwitch
  uint8_t UseFields[5] = {0, 0, 1, 0, 0};  // From, To, Subj, Area, Info
  uint8_t ResultExist = kResultRename;  // TResultExist
  uint8_t DescriptorMode = kDescriptorUnset;  // TDescriptorMode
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

  uint8_t Logging = kLoggingFull;            // TLogging
  uint8_t SectionExist = kSectionRename;     // TSectionExist
  uint8_t DupeCheck = kDupeCheckMove;        // TDupeCheck
  uint8_t BadScanMode = kBadScanMode2;       // TBadScanMode
  uint8_t TwitCheckMode = kTwitCheckNorm;    // TTwitCheckMode (NO is NORM)
  uint8_t ResultExist = kResultRename;       // TResultExist
  uint8_t CopyDescription = kCopyDescNo;     // TCopyDescription
  std::string CopyDescriptionPath;
  uint8_t PostStat = kPostStatNo;  // TPostStat
  std::string PostStatAddress, PostStatPath;
  uint8_t FakeUueMode = kFakeUueNo;  // TFakeUueMode
  uint8_t DescriptorMode = kDescriptorNo;  // TDescriptorMode
  std::string DescriptorName;
  uint8_t UseFields[5] = {0, 0, 1, 0, 0};  // Subj only
  uint8_t TicMode = kTicNo;  // TTicMode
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
