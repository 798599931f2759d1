// The section writer: stores one received section in the UUE base (section
// file plus index record), and the names of all files of the base. It is the
// one place where the base is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/index_record.h"
#include "base/section_names.h"
#include "base/section_temp.h"
#include "common/sorted_list.h"
#include "common/text_stream.h"
#include "platform/env.h"

// The area a netmail section is filed under (netmail has no area tag).
inline constexpr char kNetmailArea[] = "NetMail";

// One section to store: the message it came in and its stretch of the
// message text. The scanner keeps its current one in the writer's
// CurSection.
struct TCurSection {
  bool IsNetmail = false;
  bool IsBad = false;   // bad or non-standard uu-code: store in BAD_PATH
  bool IsLast = false;  // the last section of the file
  uint16_t SectionNo = 0;
  // The section's stretch of the message text: TextSize bytes from
  // TextStart (0 when the section is the whole message text).
  uint16_t TextSize = 0;
  uint16_t TextStart = 0;
  std::string FileName;  // at most 255
  std::string MsgTo;     // at most 72
  std::string MsgFrom;   // at most 72
  std::string Subj;      // at most 72
  std::string FromAddr;  // at most 40
  std::string FileTime;  // hexadecimal seconds since 1970, at most 15
  std::string Area;      // at most 80; "NetMail" for netmail
  std::string MsgDate;   // at most 21
  uint16_t MsgNumber = 0;
};

constexpr uint16_t kMsgTextSize = 64512;

std::string SubjToComment(const TCurSection& section);  // CleanSubject of its Subj

struct TIndexHold;

// One run's section writer: scan and Fettle make one in their mains and
// hand it to what stores sections. It owns the section being stored, the
// names of the files that became complete, the shared message text buffer,
// the names it hands out and the index writes it holds back.
class TSectionWriter {
 public:
  TSectionWriter();
  ~TSectionWriter();
  TSectionWriter(const TSectionWriter&) = delete;
  TSectionWriter& operator=(const TSectionWriter&) = delete;

  // The section the scanner (or an import) fills in for WriteSection.
  TCurSection CurSection;
  // Index names of the files that became complete in this run; the main
  // program reads them at its end.
  TSortedStrings ReceivedList;
  // The names of the base's files this run hands out.
  TSectionNames Names;

  // Stores the section in the base. text is the message text the section's
  // TextStart/TextSize stretch lies in (a stretch reaching past its end is
  // cut there). The section's fields are cut to their stored lengths in
  // place, and an empty or bad section's FileName becomes "???".
  void WriteSection(TCurSection& section, std::string_view text);

  // The index of fileName the section belongs to, loaded or new; nullptr when
  // no index name or group is free (reported).
  std::unique_ptr<TIndexRecord> FindOrCreateIndex(const TCurSection& section,
                                                 const std::string& fileName);
  // The index file indexName (a name part in UUE_PATH) when it is one of
  // fileName's and the section belongs to it as FindOrCreateIndex judges;
  // nullptr otherwise (no other index is tried, none is made).
  std::unique_ptr<TIndexRecord> FindIndexNamed(const TCurSection& section,
                                               const std::string& fileName,
                                               const std::string& indexName);

  // Index writes held back: while on, an index a section changed stays in
  // memory, marked changed, and FlushIndexFiles writes it, once for all the
  // sections it took since; an index needed again is found in memory first.
  // The listing of the base is trusted meanwhile (TrustBaseListing). Off
  // (every section writes its index at once) unless set; turning it off
  // flushes. journal (the base lock's file, held by the run; may be null):
  // before a section file that no index on disk names yet takes its name, a
  // line naming it and its index is appended there, and FlushIndexFiles
  // empties it once every index is written.
  void HoldIndexWrites(bool hold, platform::File* journal = nullptr);
  // Writes every changed index held back (temporary file, then rename); a
  // failure stops the program as any failed write of the base does. Called
  // before the mail the sections came from may go.
  void FlushIndexFiles();
  // Forgets the indexes held back (a new run; tests).
  void DropHeldIndexes();
  // A new run of the writer (and tests): the name counters and caches cleared
  // and the indexes held back forgotten.
  void Reset();

  // Rewrites UUE_PATH + IndexName through a temporary file; a failure is
  // reported as a failed write and stops the program (the old index stays).
  void WriteIndexFile(const TIndexRecord& index);

  // The buffer of the live TMsgText (nullptr when there is none) and its size.
  char* MsgTextBuffer() const { return textBuffer_.get(); }
  uint16_t MsgTextCapacity() const { return textCapacity_; }
  // The same buffer as one view (empty when there is none).
  std::string_view MsgTextView() const {
    return {textBuffer_.get(), textBuffer_ ? textCapacity_ : 0u};
  }

 private:
  friend class TMsgText;
  std::unique_ptr<char[]> textBuffer_;
  uint16_t textCapacity_ = 0;
  std::unique_ptr<TIndexHold> hold_;
};

// Owns the writer's message text buffer while it lives (one at a time).
class TMsgText {
 public:
  TMsgText(TSectionWriter& writer, uint16_t size);  // 64512 for message texts
  ~TMsgText();
  TMsgText(const TMsgText&) = delete;
  TMsgText& operator=(const TMsgText&) = delete;

 private:
  TSectionWriter& writer_;
};

// Under the base lock at the start of a run: the section files a killed
// run journaled (journal open at path) that no index names are removed
// (FULL log line each), and the journal emptied.
void RecoverSectionJournal(const std::string& path, platform::File& journal);
// Starts the section file name for the section (reported on the console and
// in the log). It is written under a temporary name in its directory and
// only its Commit puts it in place; check Ok() first.
std::unique_ptr<TSectionTemp> CreateSectionFile(const TCurSection& section,
                                                const std::string& name);
// Erases every section and dupe section file the index names; true when all
// erases succeeded. The index file is left to the caller.
bool EraseSectionFiles(const TIndexRecord& index);
