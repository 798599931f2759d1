// The base list commands that change the base or run the decoder: saving
// one index record, re-reading records, deleting, freezing, status and
// comment changes, writing sections into one file, decoding through decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "platform/tui/types.h"
#include "viewer/viewer_app.h"

class TBaseListBox;

// The base lock held for one change of the base (scan, decode and Fettle
// hold it for their whole run), never over a question to the sysop nor
// while decode runs. While another run holds it, the box "Waiting for
// another run on this base..." shows until it is free or Esc gives up; a
// lock file that isn't ours is told in an error box. Check Ok(): false
// means the change must not be made. A change inside another shares its
// hold. The boxes of failed updates meanwhile show once it lets go.
class TBaseChange {
 public:
  explicit TBaseChange(TChangeSession& session);
  ~TBaseChange();
  TBaseChange(const TBaseChange&) = delete;
  TBaseChange& operator=(const TBaseChange&) = delete;
  bool Ok() const;

 private:
  TChangeSession& session_;
};

// Remembers the stored form of a record as it is now (as it was read, for a
// record not yet changed); SaveIndexItem then refuses to overwrite a file
// that holds another record meanwhile.
void RememberStoredForm(TChangeSession& session, const TIndexRecord& record);
// Writes the record over its index file (beside it first, then renamed),
// keeping the file's date and time, under the base lock. On any failure, or when the file
// changed since the record was read, "Can't update file %s!" is shown, the
// file stays as it is and the record's CacheTime is zeroed so the next
// loading reads the file again.
bool SaveIndexItem(TChangeSession& session, TIndexRecord* record);

// Takes a record out of every open list window, the remembered forms and the
// dupes result; with replacement, that record takes its place in each.
void ReplaceRecordEverywhere(TChangeSession& session, TIndexRecord* old,
                             TIndexRecord* replacement);

// Re-reads every selected record of the list from its index file.
void ReloadSelected(TBaseListBox* listBox);
// At least one item selected (the focused one when none was); true.
bool EnsureSelection(TBaseListBox* listBox);
// Erases the files of every selected item and drops the items. Under the
// base lock each index is read again: every section file it names then
// goes, those added since it was loaded too.
void DeleteSelected(TBaseListBox* listBox);
// These change each record as its index file holds it when they have the
// base lock, read again then.
void FreezeCmd(TBaseListBox* listBox);
void ResetStatus(TBaseListBox* listBox);
void ToggleTotal(TBaseListBox* listBox);
void ToggleCommentFlag(TBaseListBox* listBox);
void EditComment(TBaseListBox* listBox);
void WriteSectionsTo(TBaseListBox* listBox);

// The Decode to dialog's data.
struct TDecodeToRec {
  int32_t Files = 0;
  int32_t KBytes = 0;
  std::string Dir;
  int32_t Options = 0;
};

// The words decode gets for Decode to: /C, /D with the directory (one word
// whatever it holds), /$E /$F /$U /$D with + or -.
std::vector<std::string> DecodeToOptions(const std::string& dir, int32_t bits);
// The whole argument vector after the program: "/L_decode_.$$$", options,
// then "-Sort" and "-Run" by the setup.
std::vector<std::string> DecodeProgramArgs(const std::vector<std::string>& options);
// Decode to, in two halves around the dialog its window shows: at least one
// item selected, and the dialog's data for it (the remembered directory and
// options); then, unless the dialog was cancelled (rec null), decode runs
// into the chosen directory, which is remembered with the options. The
// selection ends either way.
TDecodeToRec DecodeToSelection(TBaseListBox* listBox);
void DecodeSelectedTo(TBaseListBox* listBox, const TDecodeToRec* rec);
// Writes _decode_.$$$ (real host paths of the selected complete index
// files), copies selected decoded files to destDir, and runs decode.
void RunDecodeProgram(TBaseListBox* listBox, const std::vector<std::string>& options,
                      const std::string& destDir);

// The dispatch of these commands for the list box; true when handled.
bool HandleChangeCommand(TBaseListBox* listBox, tui::TEvent& event);
