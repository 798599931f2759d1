// The state of one decoder run: what the command line asks, the counters
// of the statistics, the choices for the file being decoded, the list of
// files placed, and the program-wide objects of the run. DecoderMain makes
// one and hands it down the walk; a test makes its own.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "decoder/archivers.h"
#include "decoder/file_choices.h"
#include "decoder/process_list.h"

class TDupeBase;
class TReport;

// Counted over the whole run (every SearchBase call), printed at the end.
struct TDecoderCounters {
  // The indexes looked at, and what came of each.
  uint32_t Scanned = 0, Decoded = 0, Bad = 0, Incomplete = 0, Invalid = 0;
  // Of the files placed: TIC files made, files sent elsewhere, FILE_ID.DIZ found.
  uint32_t Tics = 0, Redirected = 0, Diz = 0;
};

// The '$X+' / '$X-' switch bytes.
enum : uint8_t { kSwitchNotGiven = 0, kSwitchPlus = 1, kSwitchMinus = 2 };

// What the command line asks of the walk and of each decode; the decoder
// program fills it before the first SearchBase.
struct TDecoderOptions {
  std::string FileMask;               // -F, upper case; empty when not given
  std::string AreaMask;               // -A, upper case; forces the walk in directory order
  std::string DestOverride;           // -D, a checked directory ending in a separator
  bool NoDupeCheck = false;           // -C
  bool Sorted = false;                // -Sort
  uint8_t SwitchE = kSwitchNotGiven;  // the program applies it to ERASEAFTERDECODING
  uint8_t SwitchF = kSwitchNotGiven;  // FILES.BBS, over every rule
  uint8_t SwitchU = kSwitchNotGiven;  // DESCRIPT.ION, over every rule
  uint8_t SwitchI = kSwitchNotGiven;  // queue files
};

// Full paths of DECODERNAME and ALTDECODERNAME, found at start-up; Alt is
// empty when no alternative is set.
struct TDecoderPaths {
  std::string Decoder;
  std::string Alt;
};

// The TIC files of the run.
struct TTicRun {
  uint32_t Counter = 0;             // the next "%08x.TIC" number to try; only goes up
  bool PasswordWarned = false;      // the dropped password was logged once
  std::set<std::string> SweptDirs;  // swept of a killed run's TIC temporaries
};

struct TDecoderRun {
  TDecoderOptions Options;
  TDecoderCounters Counters;
  // The choices for the file being decoded, filled before each decode.
  TFileChoices Choices;
  // The final path of every file moved to its destination, in run order.
  std::vector<std::string> LastDecoded;
  // The run's dupe base (nullptr: no dupe check) and the new-files report
  // of POSTSTAT (nullptr for NO); owned by whoever made the run.
  TDupeBase* Dupes = nullptr;
  TReport* Report = nullptr;
  TDecoderPaths Decoders;
  // COMPRESSFILE's archivers and repacker; empty with DIZINFO off.
  TArchiverTable Archivers;
  // The PROCESSFILE blocks run on every placed file; null without one.
  std::unique_ptr<TProcessList> Processes;
  TTicRun Tic;
};
