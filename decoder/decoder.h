// The body of the program `decode`: the command line, the start-up checks
// of the configuration, the walk over one index, a list of indexes or the
// whole base, the run statistics, and the decoder's own run-time error texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decoder_run.h"

// The command-line values the walk doesn't read (those are the run's
// TDecoderOptions); all empty or 0 at the start of a run.
struct TDecoderCommandLine {
  bool Run = false;          // /RUN: without it the help is shown
  std::string IndexName;     // index file or mask, case kept
  std::string ListFile;      // -L, case kept
  std::string BName;         // -B, kept and unused
  uint8_t SwitchD = 0;       // $D+ / $D-, kept and unused
};

// The whole run; args are the command-line arguments without the program name.
void DecoderMain(const std::vector<std::string>& args);

// Sets options and the common options from args and returns the rest of
// the command line; writes the banner, and shows the help (ending with exit
// code 255) when /RUN is missing or help was asked for.
TDecoderCommandLine ParseDecoderOptions(const std::vector<std::string>& args,
                                        TDecoderOptions& options);

// The text of a run-time or DOS error number; empty for an unknown one.
std::string RunErrorText(int code);
// The decoder's run-time error line: "VELDRIM: " + text + " at %08x".
std::string DecoderErrorLine(int code, uint32_t address);
// Makes the exit handler report run-time errors with DecoderErrorLine.
void InstallDecoderErrorExitProc();
// The start-up checks of the configuration that come before the log is
// opened (the first six, and the TIC template); each failure is fatal.
void CheckDecoderSettings();

// The statistics block on the console (unless Quiet) and the two log lines
// of the run's counters.
void WriteDecoderStatistics(const TDecoderCounters& counters);

// Reports one run-time error as the exit handler does (uu_error.log when
// Debug, the console unless Quiet).
void DecoderErrorExitProc(int code, uint32_t address);

// The temporary directory of the run: TEMP_PATH, else the variables TEMP,
// TMP and TMPDIR, each with a trailing separator; empty when none is set.
std::string ChooseTempPath();

// When the temporary directory is shared with other users, the run works in
// a private directory made inside it (mode 0700), which is removed with its
// content when the guard ends, by a normal end or an error alike.
class PrivateTempDir {
 public:
  PrivateTempDir() = default;
  ~PrivateTempDir() { Remove(); }
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;
  // Returns the directory to work in: tempPath itself when it is private
  // already, else a new directory inside it. Fatal when none can be made.
  std::string Enter(const std::string& tempPath);
  void Remove();
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;  // the directory made, empty when none
};
