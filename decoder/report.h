// The new-files report of a decode run (POSTSTAT FILE or MSG): one entry
// per decoded file, written either into STATnnnn.ST text files or into
// netmail stored messages from and to the system's own address. A report
// that grows past the line limit is continued in a new file or message.
// Each file is written under a temporary name (VLDRnnn.$$$) and gets its
// STAT or message name only when whole, since tossers take every *.msg of
// the netmail directory and a sysop's tools the STAT files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "base/section_temp.h"
#include "common/settings.h"
#include "common/text_stream.h"
#include "base/stored_msg.h"

// File lines after which a report is continued (tested after whole entries).
constexpr uint16_t kReportLineLimit = 45;

class TReport {
 public:
  virtual ~TReport() = default;
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // One line of report text; CR LF is added, and 8Dh becomes 'H'.
  void WriteLine(const std::string& text);
  // Reports one decoded file: path is its final path (not shown), lines the
  // description chosen for the file lists, size the decoded size; the
  // index gives the posted name and the area.
  void AddFile(const std::string& path, const std::vector<std::string>& lines, int32_t size,
               const TIndexRecord& index);
  // Writes the report end and closes; an empty report leaves no file. Safe
  // at any time and more than once: the program's unwinding after an error
  // calls it, and only the first call does anything.
  void Finish();

  uint16_t Count = 0;  // file lines since the last report head

 protected:
  TReport() = default;
  // Opens the next report file and writes the report head.
  virtual void OpenReport() = 0;
  // Closes the current file and puts it under its final name; an empty one
  // (no file reported since it was opened) or one that could not be
  // written is erased.
  void CloseReport();
  // Creates the temporary of the next report file; Stream is set on success.
  bool CreateTemp(const std::string& dir);
  // Gives the finished temporary its final name, never over a file.
  virtual bool PublishReport() = 0;
  // The path of the current report file, for error messages and erasing.
  virtual std::string ReportPath() const = 0;
  void WriteReportHead();
  void WriteReportEnd();
  // Announces a report file that can't be created or written: "Report
  // error: " + path on the console (colour 12) and in the log (kind 4),
  // once per report file.
  void ReportError();
  // Call when a new report file is tried; Stream is set on success.
  void StartFile() {
    Stream = nullptr;
    Temp.reset();
    errorShown_ = false;
  }
  void CheckStream() {
    if (Stream && !Stream->Ok()) ReportError();
  }

  std::unique_ptr<TSectionTemp> Temp;  // the report file being written
  TTextStream* Stream = nullptr;       // Temp's stream

 private:
  bool finished_ = false;
  bool errorShown_ = false;
  // The area of the last reported file, emptied at every report head and
  // end.
  std::string lastArea_;
};

// STATnnnn.ST files in a directory.
class TFileReport final : public TReport {
 public:
  // Opens the first report file, trying STAT names from firstStat on;
  // address is not used by this kind.
  TFileReport(const std::string& dir, const std::string& address, int32_t firstStat = 0);
  ~TFileReport() override { Finish(); }

  std::string Dir;
  // The current STAT file, without directory: the name meant for it while
  // it is written, the name it took once placed.
  std::string FileName;
  // The next STAT number to try; it only goes up during the run.
  int32_t StatCounter = 0;

 private:
  void OpenReport() override;
  bool PublishReport() override;
  std::string ReportPath() const override;
  // FileName := the next STAT name not present, counting StatCounter up;
  // false when the names are spent.
  bool NextStatName();
};

// Netmail stored messages in the netmail directory, from "veldrim poster"
// to "SysOp" at the POSTSTAT address.
class TMsgReport final : public TReport {
 public:
  // Fills the header from the address text and opens the first message.
  TMsgReport(const std::string& dir, const std::string& address);
  ~TMsgReport() override { Finish(); }

  // Full path of the current message: the next message name when it was
  // begun, the name it took once placed.
  std::string MsgPath;
  std::string Dir;
  TMsgHeader Header;
  std::string Address;

 private:
  void OpenReport() override;
  bool PublishReport() override;
  std::string ReportPath() const override;
};

// The report that settings.PostStat asks for (FILE or MSG) on its
// directory and address; nullptr for NO. The caller has refused an empty
// directory or address.
std::unique_ptr<TReport> MakeReport(const TSettings& settings);

// Removes the report temporaries a killed run left in dir: VLDRnnn.$$$
// that nobody holds and that begin as a report file or message does (or
// are empty), each logged (FULL).
void RemoveStaleReportTemps(const std::string& dir);
