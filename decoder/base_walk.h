// The decoder's walk over the index files of the UUE base: the run's
// counters, the command-line values the walk and the per-index flow read,
// and the two walks (in directory order, or sorted by area).
#pragma once

#include <cstdint>
#include <string>

class TDupeBase;
class TReport;

// Counted over the whole run (every SearchBase call), printed at the end.
struct TDecoderCounters {
  uint32_t Scanned = 0;
  uint32_t Decoded = 0;
  uint32_t Bad = 0;
  uint32_t Incomplete = 0;
  uint32_t Invalid = 0;
  uint32_t Tics = 0;
  uint32_t Redirected = 0;
  uint32_t Diz = 0;
};
extern TDecoderCounters DecoderCounters;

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
extern TDecoderOptions DecoderOptions;

// The program-wide objects the program makes before the first SearchBase
// (not owned here): the dupe base (nullptr: no dupe check) and the
// new-files report of POSTSTAT (nullptr for NO).
extern TDupeBase* DupeBase;
extern TReport* Report;

// Decodes the index files of UUE_PATH that match mask (a DOS wildcard such
// as "*.J*", or one index file name).
void SearchBase(const std::string& mask);
// The two walks SearchBase chooses from.
void DecodeUnsorted(const std::string& mask);
void DecodeSorted(const std::string& mask);
// Polls the keyboard without waiting: true when the key read was Esc (and
// says so on the console and in the log); other keys are consumed.
bool CheckUserAbort();

// Zeroes the counters and the options (a new run; tests).
void ResetDecoderRun();
