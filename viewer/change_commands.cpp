#include "viewer/change_commands.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/base_lock.h"
#include "base/index_file.h"
#include "base/queue_file.h"
#include "common/copy_move.h"
#include "common/crc32.h"
#include "common/dates.h"
#include "common/strings.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/tui/controls.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "viewer/base_list.h"
#include "viewer/base_loading.h"
#include "viewer/busy_cursor.h"
#include "viewer/commands.h"
#include "viewer/external_programs.h"
#include "viewer/peek.h"
#include "viewer/repost_request.h"
#include "viewer/screen_services.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

// A CRC-32 over everything a record's stream form holds, taken in memory so
// that comparing costs no file. Complete is left out: the lists work it out
// again whenever they take a record, so it tells nothing about who wrote
// the file.
uint32_t UpdateCrcText(const std::string& text, uint32_t crc) {
  const uint8_t n = static_cast<uint8_t>(std::min<size_t>(text.size(), 255));
  crc = UpdateCrc32(&n, 1, crc);
  return UpdateCrc32(text.data(), n, crc);
}

uint32_t UpdateCrcNumber(int64_t v, uint32_t crc) { return UpdateCrc32(&v, sizeof v, crc); }

uint32_t UpdateCrcSection(const TSectionRecord& s, uint32_t crc) {
  crc = UpdateCrcText(s.FileName, crc);
  for (int64_t v : {int64_t{s.SectionNo}, int64_t{s.MsgTime}, int64_t{s.FromSum}, int64_t{s.Size},
                    static_cast<int64_t>(s.Dupes.size())})
    crc = UpdateCrcNumber(v, crc);
  crc = UpdateCrc32(s.Reserved, sizeof s.Reserved, crc);
  for (const auto& d : s.Dupes) crc = UpdateCrcSection(*d, crc);
  return crc;
}

uint32_t StoredFormCrc(const TIndexRecord& r) {
  uint32_t crc = 0xFFFFFFFF;
  for (const std::string* t : {&r.FileName, &r.Area, &r.IndexName, &r.MsgFrom, &r.MsgTo, &r.MsgDate, &r.Comment})
    crc = UpdateCrcText(*t, crc);
  crc = UpdateCrcNumber(static_cast<int64_t>(r.Sections.size()), crc);
  for (const auto& s : r.Sections) crc = UpdateCrcSection(*s, crc);
  TIndexRecord status;
  uint8_t block[kStatusBlockSize];
  r.PackStatusBlock(block);
  status.UnpackStatusBlock(block);
  status.Complete = 0;
  status.PackStatusBlock(block);
  return ~UpdateCrc32(block, sizeof block, crc);
}

void ZeroCacheTime(TIndexRecord* r) { std::fill(std::begin(r->CacheTime), std::end(r->CacheTime), 0); }

// Boxes of a change that holds the base lock are shown once it lets go: no
// other run waits while the sysop reads them.
bool CantUpdate(TChangeSession& session, TIndexRecord* r) {
  ZeroCacheTime(r);
  BusyCursorOff();
  const std::string text = platform::Format("\x03" "Can't update file %s!", {r->IndexName});
  if (session.depth > 0) session.deferredWarnings.push_back(text);
  else MessageBox(text, mfWarning | mfOKButton);
  return false;
}

// Every list window open now, found among the views.
void CollectListBoxes(TView* v, std::vector<TBaseListBox*>* out) {
  if (auto* d = dynamic_cast<TBaseListWindow*>(v)) out->push_back(d->listBox);
  if (auto* g = dynamic_cast<TGroup*>(v))
    for (TView* c : g->Subviews()) CollectListBoxes(c, out);
}

}  // namespace

// ---------------------------------------------------------------- the base lock

namespace {

// Between tries at a lock another run holds: the wait box, shown at the
// first call; Esc gives up. Other keys meanwhile are dropped.
bool KeepWaiting(TWaitBox** box) {
  if (!*box) *box = new TWaitBox("Wait...", "Waiting for another run on this base...");
  TEvent e;
  while (Application && Application->backend->GetEvent(&e, false))
    if (e.what == evKeyDown && e.keyDown.keyCode == kbEsc) return false;
  return true;
}

}  // namespace

TBaseChange::TBaseChange(TChangeSession& session) : session_(session) {
  if (session_.depth++ > 0) return;
  TWaitBox* box = nullptr;
  const BaseLockState state = LockBasePolling(
      ViewerConfig.UuePath, [&box] { return KeepWaiting(&box); }, &session_.heldLock);
  if (box) CloseWindow(box);
  // A base whose lock file can't be made (read-only) is changed as before:
  // its writes fail on their own.
  session_.allowed = state == BaseLockState::kLocked || state == BaseLockState::kNoFile;
  if (state == BaseLockState::kForeign) {
    BusyCursorOff();
    MessageBox("\x03" + ForeignLockText(ViewerConfig.UuePath), mfError | mfOKButton);
  }
}

TBaseChange::~TBaseChange() {
  if (--session_.depth > 0) return;
  session_.heldLock.reset();
  session_.allowed = false;
  for (const std::string& text : std::exchange(session_.deferredWarnings, {}))
    MessageBox(text, mfWarning | mfOKButton);
}

bool TBaseChange::Ok() const { return session_.allowed; }

void RememberStoredForm(TChangeSession& session, const TIndexRecord& record) {
  session.rememberedForms[&record] = StoredFormCrc(record);
}

bool SaveIndexItem(TChangeSession& session, TIndexRecord* record) {
  if (!IsPlainIndexRecord(record)) return false;
  TBaseChange change(session);
  if (!change.Ok()) {
    session.rememberedForms.erase(record);
    return false;
  }
  BusyCursorOn();
  // The form the file must still hold: as remembered before the change, or,
  // for a record saved unchanged, its form now.
  uint32_t wanted = 0;
  const auto remembered = session.rememberedForms.find(record);
  if (remembered != session.rememberedForms.end()) {
    wanted = remembered->second;
    session.rememberedForms.erase(remembered);
  } else {
    wanted = StoredFormCrc(*record);
  }
  platform::Env* env = platform::GetEnv();
  const std::string path = ViewerConfig.UuePath + record->IndexName;
  uint32_t time = 0;
  if (env->GetFileTime(path, &time) != platform::kDosOk) return CantUpdate(session, record);
  {
    // Someone else (scan, decode, Fettle, another viewer) may have written
    // the file since it was read: then it is left alone.
    platform::BufStream in(path, platform::OpenMode::kRead, 2048);
    std::unique_ptr<TIndexRecord> now = in.Ok() ? TIndexRecord::Load(in) : nullptr;
    if (!now || StoredFormCrc(*now) != wanted) return CantUpdate(session, record);
  }
  // The base's own temporary, name and hold: a save broken off leaves a
  // file the next scan knows to remove, and a scan running beside us leaves
  // it alone while we write it. One not put in place is erased before the
  // sysop is told.
  TStoreIndex how;
  how.fileTime = time;
  how.bufSize = 2048;
  if (!StoreIndexFile(*record, path, how)) return CantUpdate(session, record);
  BusyCursorOff();
  return true;
}

void ReplaceRecordEverywhere(TChangeSession& session, TIndexRecord* old,
                             TIndexRecord* replacement) {
  session.rememberedForms.erase(old);
  std::vector<TBaseListBox*> boxes;
  if (Application) CollectListBoxes(Application, &boxes);
  for (TBaseListBox* lb : boxes) {
    TBaseCollection* list = lb->List();
    if (!list) continue;
    TIndexRecord* focused = lb->FocusedRecord();
    int at = lb->focused;
    list->Replace(old, replacement);
    const int count = static_cast<int>(list->Count());
    if (count == lb->range) continue;
    // A list behind the one in use keeps no row for a freed record and
    // its focus on the same file.
    for (int i = 0; i < count; ++i)
      if (list->At(static_cast<size_t>(i)) == focused) at = i;
    lb->SetRange(count);
    lb->FocusItemNum(at);
  }
}

// ---------------------------------------------------------------- selection

bool EnsureSelection(TBaseListBox* listBox) {
  UpdateSelection(listBox);
  TSelection& selection = listBox->State().selection;
  if (selection.count == 0)
    if (TIndexRecord* r = listBox->FocusedRecord()) {
      r->Selected = 1;
      selection.count = 1;
      selection.bytes = r->TotalBytes;
    }
  listBox->DrawView();
  return true;
}

namespace {

// The record as its index file holds it now, or null when the file is gone
// or reads as no record.
std::unique_ptr<TIndexRecord> ReadIndexNow(const TIndexRecord& r) {
  const std::string path = ViewerConfig.UuePath + r.IndexName;
  uint32_t time = 0;
  if (!IsPlainIndexRecord(&r) || !platform::FileExists(path) ||
      platform::GetEnv()->GetFileTime(path, &time) != platform::kDosOk)
    return nullptr;
  TRecordList one;
  LoadIndexInto(path, one, time, TodayDate());
  return one.empty() ? nullptr : std::move(one.front());
}

// now takes old's place in every view and the records, and old is freed;
// a null now takes old out of them.
void PutInPlace(TViewerState& state, TIndexRecord* old, std::unique_ptr<TIndexRecord> now) {
  TRecordList& records = state.records;
  TIndexRecord* fresh = now.get();
  if (fresh) records.push_back(std::move(now));
  ReplaceRecordEverywhere(state.change, old, fresh);
  auto at = std::find_if(records.begin(), records.end(),
                         [old](const std::unique_ptr<TIndexRecord>& p) { return p.get() == old; });
  if (at != records.end()) records.erase(at);
}

// The record takes what its index file holds now, so that a change lands
// on what other runs wrote meanwhile; change makes the sysop's change on it
// (loaded: the record as it was shown) or declines it, and it is saved
// (true when it was). A file gone or unreadable keeps the record as it was
// and is told as a failed update. Under the base lock (the caller's).
bool ChangeAsOnDisk(TChangeSession& session, TIndexRecord* r,
                    const std::function<bool(TIndexRecord& now, const TIndexRecord& loaded)>& change) {
  std::unique_ptr<TIndexRecord> loaded = ReadIndexNow(*r);
  if (!loaded) return CantUpdate(session, r);
  std::swap(*r, *loaded);
  r->Selected = loaded->Selected;
  r->IsComplete();
  RememberStoredForm(session, *r);
  if (change(*r, *loaded)) return SaveIndexItem(session, r);
  session.rememberedForms.erase(r);
  return false;
}

}  // namespace

void ReloadSelected(TBaseListBox* listBox) {
  TBaseCollection* list = listBox->List();
  if (!list) return;
  auto* box = new TWaitBox("", "Updating information...");
  std::vector<TIndexRecord*> selected;
  for (TIndexRecord* r : *list)
    if (r->Selected) selected.push_back(r);
  // Out of every view before it is freed; the fresh record takes its place.
  for (TIndexRecord* old : selected)
    PutInPlace(listBox->State(), old, ReadIndexNow(*old));
  CloseWindow(box);
}

// ---------------------------------------------------------------- deleting

namespace {

void RedrawAndTell(TBaseListBox* listBox) {
  listBox->SetRange(listBox->List() ? static_cast<int>(listBox->List()->Count()) : 0);
  listBox->DrawView();
  if (listBox->owner) Message(listBox->owner, evBroadcast, cmUpdatePanes, nullptr);
}

void UnselectAll(TBaseListBox* listBox) {
  if (TBaseCollection* list = listBox->List())
    for (TIndexRecord* r : *list) r->Selected = 0;
  UpdateSelection(listBox);
}

}  // namespace

void DeleteSelected(TBaseListBox* listBox) {
  TBaseCollection* list = listBox->List();
  if (!list) return;
  TBaseChange change(listBox->State().change);
  if (!change.Ok()) return;
  BusyCursorOn();
  auto* box = new TWaitBox("Info", "Erasing, please wait...");
  std::vector<TIndexRecord*> selected;
  for (TIndexRecord* r : *list)
    if (r->Selected) selected.push_back(r);
  for (TIndexRecord* r : selected) {
    if (auto* d = dynamic_cast<TDecodedRecord*>(r)) {
      EraseFileWithStatus(ViewerConfig.DescriptionDir + d->IndexName);
      if (!d->DecodedPath.empty()) EraseFileWithStatus(d->DecodedPath);
    } else if (const std::string path = ViewerConfig.UuePath + r->IndexName; platform::FileExists(path)) {
      // What the index names now, sections another run added since it was
      // loaded included; an index name taken meanwhile by another file is
      // that file's, and stays. An index gone names nothing to erase.
      std::unique_ptr<TIndexRecord> now = ReadIndexNow(*r);
      if (!now || UpperStr(now->FileName) == UpperStr(r->FileName)) {
        EraseSectionList(now ? now->Sections : r->Sections);
        EraseFileWithStatus(path);
      }
    }
    PutInPlace(listBox->State(), r, nullptr);
  }
  BusyCursorOff();
  CloseWindow(box);
  const int count = static_cast<int>(list->Count());
  listBox->SetRange(count);
  if (listBox->focused >= count) listBox->FocusItemNum(std::max(count - 1, 0));
  UpdateSelection(listBox);
}

// ---------------------------------------------------------------- record changes

void FreezeCmd(TBaseListBox* listBox) {
  UnselectAll(listBox);
  TIndexRecord* r = listBox->FocusedRecord();
  if (!IsPlainIndexRecord(r)) return;
  // The sysop's answers first: the base lock is never held over a question.
  bool frozen = r->Frozen != 0;
  bool eraseSections = false;
  if (r->Frozen) {
    if (MessageBox(platform::Format("\x03" "Unfreeze file %s?", {r->FileName}),
                   mfConfirmation | mfYesButton | mfNoButton) == cmYes)
      frozen = false;
  } else if (MessageBox(platform::Format("\x03" "Freeze file %s?", {r->FileName}),
                        mfConfirmation | mfYesButton | mfNoButton) == cmYes) {
    frozen = true;
    eraseSections = !r->Sections.empty() &&
                    MessageBox("\x03" "Erase all attached sections & dupes after freezing?",
                               mfConfirmation | mfYesButton | mfNoButton) == cmYes;
  }
  listBox->DrawView();
  if (frozen == (r->Frozen != 0)) return;  // nothing to change
  TBaseChange lock(listBox->State().change);
  if (!lock.Ok()) return;
  // Every section the index names now, those added since it was loaded too.
  std::vector<std::unique_ptr<TSectionRecord>> erased;
  const bool saved = ChangeAsOnDisk(listBox->State().change, r, [&](TIndexRecord& now, const TIndexRecord&) {
    now.Frozen = frozen ? 1 : 0;
    if (eraseSections) erased = std::move(now.Sections);
    return true;
  });
  // The section files go only once the index no longer names them; an
  // index that couldn't be written keeps its sections, files and all.
  if (saved) {
    BusyCursorOn();
    EraseSectionList(erased);
    BusyCursorOff();
  } else if (!erased.empty()) {
    r->Sections = std::move(erased);
  }
  RedrawAndTell(listBox);
}

namespace {

// Each selected index record changed as on disk under one hold of the base
// lock; the others lose their selection.
void ChangeSelected(TBaseListBox* listBox,
                    const std::function<bool(TIndexRecord& now, const TIndexRecord& loaded)>& change) {
  TBaseCollection* list = listBox->List();
  if (!list) return;
  std::vector<TIndexRecord*> selected;
  for (TIndexRecord* r : *list) {
    if (r->Selected && IsPlainIndexRecord(r)) selected.push_back(r);
    else r->Selected = 0;
  }
  if (selected.empty()) return;
  TBaseChange lock(listBox->State().change);
  if (!lock.Ok()) return;
  for (TIndexRecord* r : selected) ChangeAsOnDisk(listBox->State().change, r, change);
}

// The focused index record changed as on disk under the base lock.
void ChangeFocused(TBaseListBox* listBox, const std::function<void(TIndexRecord& now)>& change) {
  TIndexRecord* r = listBox->FocusedRecord();
  if (!IsPlainIndexRecord(r)) return;
  TBaseChange lock(listBox->State().change);
  if (!lock.Ok()) return;
  ChangeAsOnDisk(listBox->State().change, r, [&](TIndexRecord& now, const TIndexRecord&) {
    change(now);
    return true;
  });
}

}  // namespace

void ResetStatus(TBaseListBox* listBox) {
  ChangeSelected(listBox, [](TIndexRecord& r, const TIndexRecord&) {
    r.ErrorLevel = 0;
    r.Dupe = 0;
    r.DupeMoved = 0;
    r.Reserved3[0] = r.Reserved3[1] = 0;
    return true;
  });
  UnselectAll(listBox);
}

void ToggleTotal(TBaseListBox* listBox) {
  TBaseCollection* list = listBox->List();
  if (!list) return;
  // Only files without errors; the others lose their selection.
  for (TIndexRecord* r : *list)
    if (r->ErrorLevel != 0) r->Selected = 0;
  ChangeSelected(listBox, [](TIndexRecord& r, const TIndexRecord& loaded) {
    if (r.ErrorLevel != 0) {
      r.Selected = 0;
      return false;
    }
    // Toggled from what the sysop saw.
    r.TotalSections = loaded.TotalSections != 0 ? 0 : static_cast<int32_t>(r.Sections.size());
    return true;
  });
  ReloadSelected(listBox);
  if (TBaseListWindow* d = WindowOf(listBox)) RebuildBaseView(d);
  UpdateSelection(listBox);
}

void ToggleCommentFlag(TBaseListBox* listBox) {
  if (TIndexRecord* r = listBox->FocusedRecord()) {
    const uint8_t flag = r->CommentFlag ? 0 : 1;  // from what the sysop saw
    ChangeFocused(listBox, [flag](TIndexRecord& now) { now.CommentFlag = flag; });
  }
  RedrawAndTell(listBox);
}

namespace {

// The comment's input line, run modally over the list row: it reads and
// handles the events itself until Enter or Esc (or cmOK, cmCancel) ends it.
class TCommentLine : public TInputLine {
 public:
  explicit TCommentLine(const TRect& bounds) : TInputLine(bounds, 255) { helpCtx = hcOkCancel; }
  uint16_t Execute() override {
    for (;;) {
      TEvent e;
      Application->GetEvent(e);
      if (e.what == evKeyDown && e.keyDown.keyCode == kbEnter) return cmOK;
      if (e.what == evKeyDown && e.keyDown.keyCode == kbEsc) return cmCancel;
      if (e.what == evCommand && (e.message.command == cmOK || e.message.command == cmCancel))
        return e.message.command;
      if (e.what == evMouseDown && StatusLine && StatusLine->MouseInView(e.mouse.where)) {
        StatusLine->HandleEvent(e);
        continue;
      }
      HandleEvent(e);
    }
  }
};

}  // namespace

void EditComment(TBaseListBox* listBox) {
  TIndexRecord* r = listBox->FocusedRecord();
  if (!IsPlainIndexRecord(r) || !listBox->owner) return;
  TGroup* window = listBox->owner;
  const uint8_t mode = ViewerSetup.CmtMode;
  TRect place;
  if (mode == 3) {
    place = TRect(14, window->size.y - 1, 73, window->size.y);
  } else {
    const int row = 2 + (listBox->focused - listBox->topItem);
    place = TRect(mode == 2 ? 35 : 14, row, 79, row + 1);
  }
  auto* line = new TCommentLine(place);
  line->data = r->Comment;
  line->SelectAll(true);
  window->Insert(line);
  line->Select();
  const uint16_t result = window->ExecView(line);
  const std::string text = line->data;
  window->Destroy(line);
  if (result == cmOK) {
    ChangeFocused(listBox, [&text](TIndexRecord& now) {
      now.Comment = text;
      now.CommentFlag = 1;
    });
  }
  RedrawAndTell(listBox);
}

void WriteSectionsTo(TBaseListBox* listBox) {
  TIndexRecord* r = listBox->FocusedRecord();
  if (!r) return;
  if (IsPlainIndexRecord(r) && r->Complete) {
    auto* dialog = new TFileDialog("*.*", "Write sections to file", "~E~nter filename:", fdOKButton, 101);
    dialog->fileName->data = SetExtension(r->FileName, "UUE");
    const uint16_t result = DeskTop ? DeskTop->ExecView(dialog) : static_cast<uint16_t>(cmCancel);
    const std::string name = dialog->GetFileName();
    delete dialog;
    if (result != cmCancel && !name.empty()) {
      // A file written into the base or the description directory changes it.
      auto within = [&name](const std::string& dir) {
        const std::string where = DirPart(name);
        return !dir.empty() && platform::SamePath(where.empty() ? "." : where, dir);
      };
      std::optional<TBaseChange> lock;
      if (within(ViewerConfig.UuePath) || within(ViewerConfig.DescriptionDir)) {
        lock.emplace(listBox->State().change);
        if (!lock->Ok()) return;
      }
      const int32_t count = static_cast<int32_t>(r->Sections.size());
      auto* progress = new TProgressWindow("Writting, wait...", count, kProgressBar);
      platform::BufStream out(name, platform::OpenMode::kCreate, 16384);
      std::string buf(4096, '\0');
      for (int32_t n = 1; n <= count && out.Ok(); ++n) {
        const TSectionRecord* s = r->FindSection(static_cast<uint16_t>(n));
        if (!s) continue;
        platform::BufStream in(ViewerConfig.UuePath + s->FileName, platform::OpenMode::kRead, 4096);
        progress->SetProgress(n);
        for (int64_t left = in.Ok() ? in.GetSize() : 0; left > 0 && in.Ok();) {
          const size_t k = static_cast<size_t>(std::min<int64_t>(left, 4096));
          in.Read(buf.data(), k);
          if (!in.Ok()) break;
          out.Write(buf.data(), k);
          left -= static_cast<int64_t>(k);
        }
      }
      out.Close();
      CloseWindow(progress);
    }
  } else if (IsPlainIndexRecord(r)) {
    return;
  }
  UnselectAll(listBox);
}

// ---------------------------------------------------------------- decoding

std::vector<std::string> DecodeToOptions(const std::string& dir, int32_t bits) {
  std::vector<std::string> words;
  if (bits & 0x10) words.push_back("/C");
  // Handed to another program: the real host form, when there is one.
  const std::string host = platform::ResolveHostPath(dir);
  words.push_back("/D" + (host.empty() ? dir : host));
  words.push_back(std::string("/$E") + (bits & 0x01 ? "+" : "-"));
  words.push_back(std::string("/$F") + (bits & 0x04 ? "+" : "-"));
  words.push_back(std::string("/$U") + (bits & 0x08 ? "+" : "-"));
  words.push_back(std::string("/$D") + (bits & 0x02 ? "+" : "-"));
  return words;
}

std::vector<std::string> DecodeProgramArgs(const std::vector<std::string>& options) {
  std::vector<std::string> args{"/L_decode_.$$$"};
  args.insert(args.end(), options.begin(), options.end());
  if (ViewerSetup.Options & kOptSortBeforeDecoding) args.push_back("-Sort");
  if (ViewerSetup.Options & kOptRunToStartDecoder) args.push_back("-Run");
  return args;
}

void RunDecodeProgram(TBaseListBox* listBox, const std::vector<std::string>& options,
                      const std::string& destDir) {
  const TProgramCommand prog = FindConfiguredProgram(ViewerSetup.DecodeProgram);
  if (prog.path.empty()) {
    MessageBox(ProgramErrorText("DECODE program not found! Check options and configure decode.exe name please.",
                                prog.name),
               mfWarning | mfOKButton);
    return;
  }
  const std::string listName = "_decode_.$$$";
  std::unique_ptr<platform::BufStream> s;
  platform::GetEnv()->Erase(listName);
  s = std::make_unique<platform::BufStream>(listName, platform::OpenMode::kCreateNew, 4096);
  if (!s->Ok()) {
    MessageBox("\x03" "Error running decoder!", mfError | mfOKButton);
    return;
  }
  int written = 0;
  if (TBaseCollection* list = listBox->List())
    for (TIndexRecord* r : *list) {
      if (!(r->Selected && r->Complete && r->ErrorLevel == 0)) {
        r->Selected = 0;
        continue;
      }
      if (auto* d = dynamic_cast<TDecodedRecord*>(r)) {
        d->Selected = 0;
        const std::string target =
            (destDir.empty() ? std::string() : EnsureBackslash(destDir)) + FileNamePart(d->DecodedPath);
        CopyMoveFile(d->DecodedPath, target, false);
      } else {
        s->WriteText(platform::ResolveHostPath(ViewerConfig.UuePath + r->IndexName) + "\r\n");
        ++written;
      }
    }
  const bool listOk = s->Close();
  s.reset();
  if (written > 0 && listOk) {
    std::vector<std::string> args = prog.args;
    for (std::string& a : DecodeProgramArgs(options)) args.push_back(std::move(a));
    const platform::RunResult result = ExecWithSwap(listBox->State().dosScreen, prog.path, args);
    if (result.dosError != 0) MessageBox(ProgramErrorText("Error running decoder!", prog.name), mfError | mfOKButton);
    if (ViewerSetup.Options & kOptReloadAfterDecoding) {
      if (Application) Application->PutEvent(TEvent::Command(cmOK));
    } else {
      ReloadSelected(listBox);
      if (TBaseListWindow* d = WindowOf(listBox)) RebuildBaseView(d);
      UpdateSelection(listBox);
    }
  } else if (written > 0) {
    MessageBox("\x03" "Error running decoder!", mfError | mfOKButton);
  }
  EraseFileWithStatus(listName);
}

TDecodeToRec DecodeToSelection(TBaseListBox* listBox) {
  EnsureSelection(listBox);
  const TSelection& selection = listBox->State().selection;
  return {selection.count, selection.bytes / 1024, ViewerSetup.DecodeDir, ViewerSetup.DecodeOptions};
}

void DecodeSelectedTo(TBaseListBox* listBox, const TDecodeToRec* rec) {
  if (rec) {
    RunDecodeProgram(listBox, DecodeToOptions(rec->Dir, rec->Options), rec->Dir);
    // The directory keeps the case typed: Linux names differ by case.
    ViewerSetup.DecodeDir = rec->Dir;
    ViewerSetup.DecodeOptions = rec->Options;
  }
  UnselectAll(listBox);
}

// ---------------------------------------------------------------- dispatch

bool HandleChangeCommand(TBaseListBox* listBox, TEvent& event) {
  if (event.what != evCommand) return false;
  switch (event.message.command) {
    case cmDeleteFiles:
      if (MessageBox("\x03" "Delete all selected files?", mfConfirmation | mfYesButton | mfNoButton) == cmYes) {
        EnsureSelection(listBox);
        DeleteSelected(listBox);
      }
      return true;
    case cmFreeze: FreezeCmd(listBox); return true;
    case cmResetStatus:
      EnsureSelection(listBox);
      ResetStatus(listBox);
      return true;
    case cmToggleTotal:
      // Shift-F4 on a file changes that file when nothing is selected.
      EnsureSelection(listBox);
      ToggleTotal(listBox);
      return true;
    case cmForceComment: ToggleCommentFlag(listBox); return true;
    case cmEditComment: EditComment(listBox); return true;
    case cmWriteTo: WriteSectionsTo(listBox); return true;
    case cmSaveCurrent:
      if (TIndexRecord* r = listBox->FocusedRecord()) Message(Application, evCommand, cmSaveIndex, r);
      UpdateSelection(listBox);
      return true;
    case cmDecodeBatch:
      if (MessageBox("\x03" "Decode selected files, are you sure?", mfConfirmation | mfYesButton | mfNoButton) ==
          cmYes) {
        EnsureSelection(listBox);
        RunDecodeProgram(listBox, {}, "");
      }
      return true;
    case cmPeek:
      if (ViewerSetup.Options & kOptSwapViewPeek) return false;  // the view command's
      listBox->TListViewer::HandleEvent(event);
      listBox->ClearEvent(event);
      PeekItem(listBox->State(), listBox->FocusedRecord());
      return true;
    case cmView:
      if (!(ViewerSetup.Options & kOptSwapViewPeek)) return false;  // viewing is the view command's
      listBox->TListViewer::HandleEvent(event);
      listBox->ClearEvent(event);
      PeekItem(listBox->State(), listBox->FocusedRecord());
      return true;
    case cmUserScreen: ShowUserScreen(listBox->State().dosScreen); return true;
    default: return false;
  }
}
