#include "decoder/index_decode.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/dupe_base.h"
#include "base/index_file.h"
#include "base/index_record.h"
#include "base/queue_file.h"
#include "common/console.h"
#include "common/copy_move.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"
#include "decoder/archivers.h"
#include "decoder/decoding.h"
#include "decoder/destination.h"
#include "decoder/erasure_batch.h"
#include "decoder/external_decoder.h"
#include "decoder/file_compare.h"
#include "decoder/file_choices.h"
#include "decoder/file_lists.h"
#include "decoder/process_list.h"
#include "decoder/report.h"
#include "decoder/tic.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "platform/stream.h"

namespace {

// A name from mail that stays inside its directory.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// The index names a file this program may rewrite or erase as an index, and
// a posted name that can't leave TEMP_PATH or the destination.
bool NamesAreSafe(const TIndexRecord& index) {
  return PlainFileName(index.FileName) && PlainFileName(index.IndexName) &&
         IsIndexFileName(index.IndexName);
}

// The extension after the last dot, whole (names are never cut to 8.3).
std::string WholeExtension(const std::string& path) {
  size_t pos;
  if (!FindExtension(path, &pos)) return {};
  return path.substr(pos + 1);
}

bool SameName(const std::string& a, const std::string& b) { return UpperStr(a) == UpperStr(b); }

// The treatment of one index that passed the checks, with its working values.
class IndexDecode {
 public:
  IndexDecode(TDecoderRun& run, const std::string& indexPath, TIndexRecord& index)
      : run_(run), indexPath_(indexPath), index_(index) {}
  void Run();

 private:
  bool Decode();
  void DecodeFailed();
  void CheckDupeBase();
  void PrepareResult();
  void DupeFound();
  bool DestinationExists(bool* overwrite);
  bool Place(bool overwrite);
  bool MoveOver();
  void PlacementFailed();
  void Followers();
  void LearnDupe();
  void CopyDeferredDescriptor();
  bool ReplacesItself() const;
  void EraseOrUpdate();
  void CleanUp();

  TDecoderRun& run_;
  const std::string indexPath_;
  TIndexRecord& index_;
  std::string dest_;
  TSectionRecord* first_ = nullptr;
  std::string firstPath_;
  std::string tempOut_, finalName_, destPath_, descriptorPath_, descriptorDest_, destExt_;
  std::string overwriteTemp_;
  int64_t size_ = 0;
  bool decoderRan_ = false;
  uint16_t exitCode_ = 0;  // the last outside decoder's, when one ran
  TSectionDecode internal_;  // what the internal decoder made of the sections
  bool internalCrc_ = false;  // the internal decoder made tempOut_: internal_.Crc is its CRC
  bool isDupe_ = false, repacked_ = false;
  // What the dupe base is told once the file is placed.
  bool dupeChecked_ = false;
  int32_t dupeSize_ = 0;
  uint32_t dupeCrc_ = 0, nameCrc_ = 0;
  // The descriptor beside the file: copied before placement when new,
  // put over an old one only after.
  bool descriptorCopied_ = false, descriptorDeferred_ = false;
  TPreparedSections prepared_;
  TLineList dizLines_;
};

void IndexDecode::Run() {
  dest_ = EnsureBackslash(
      ChooseDestination(run_.Options, index_.Area, index_.FileName, run_.Choices));
  const std::string shownIndex = platform::ShownPath(indexPath_);
  WriteColored("\r\n\xFE Uuencode: '" + index_.FileName + "', Index: " + shownIndex + "\r\n",
               kColorInfo);
  LogLine("\xFE Decode " + FileNamePart(shownIndex) + " (" + index_.FileName + ")", kLogPlus);
  tempOut_ = Settings.TempPath + index_.FileName;

  first_ = index_.FindSection(1);
  if (!first_) return;
  const std::string firstName = FileNamePart(first_->FileName);
  firstPath_ = Settings.UuePath + firstName;
  if (firstName.empty() || !platform::FileExists(firstPath_)) {
    WriteColored("\r\nFile not found: " + first_->FileName + "\r\n", kColorError);
    LogLine("File not found: " + first_->FileName, kLogPlus);
    return;
  }
  prepared_ = PrepareSections(firstPath_, index_, run_.Choices);
  dizLines_.clear();

  if (!Decode()) {
    DecodeFailed();
    return;
  }
  ++run_.Counters.Decoded;
  WriteMsg(std::to_string(size_) + " bytes decoded: ");
  WriteColored("Ok\r\n", kColorBanner);

  CheckDupeBase();
  PrepareResult();
  if (isDupe_) {
    DupeFound();
    return;
  }
  bool overwrite = false;
  if (!DestinationExists(&overwrite)) return;
  if (!Place(overwrite)) {
    PlacementFailed();
    return;
  }
  Followers();
}

bool IndexDecode::Decode() {
  // Whatever lies under the output name from before is no decoder's work.
  if (!platform::RemoveLeftover(tempOut_)) return false;
  const TSectionText* known = prepared_.FirstText ? &*prepared_.FirstText : nullptr;
  if (Settings.InternalDecoder)
    internal_ = DecodeWithInternal(index_, tempOut_, Settings.UuePath, known);
  prepared_.FirstText.reset();  // held no longer than the decoding
  if (internal_.Ok) {
    // The decoder knows what it wrote: no look at the file again.
    size_ = internal_.Bytes;
    if (size_ > 0) {
      LogLine("INT: " + std::to_string(internal_.Bytes) + "b, Ok!", kLogEquals);
      internalCrc_ = true;
      return true;
    }
  }
  TExternalDecodeResult result = DecodeWithExternal(run_.Decoders, index_, tempOut_, dest_);
  decoderRan_ = result.DecoderRan;
  exitCode_ = result.Exit.ExitCode;
  size_ = result.Size;
  return result.Ok;
}

void IndexDecode::DecodeFailed() {
  ++run_.Counters.Bad;
  WriteColored("\r\nError running external decoder!\r\n", kColorError);
  LogLine("Error running external decoder!", kLogError);
  if (decoderRan_ && exitCode_ != 0) {
    index_.ErrorLevel = exitCode_;
    std::vector<std::string> kept;  // where the bad output is kept, to be on disk first
    if (!Settings.TemporaryBadPath.empty() &&
        CopyMoveFile(tempOut_, Settings.TemporaryBadPath + FileNamePart(tempOut_), true))
      kept.push_back(Settings.TemporaryBadPath);
    if (Settings.EraseBadDecoded)
      EraseOnceOnDisk(index_, kept, 0, false);
    else
      UpdateIndexStatus(index_);
  }
  EraseIfExists(tempOut_);  // what a failed decoder left is nobody's
}

// Only asks: the dupe base learns of the file once it is in place.
void IndexDecode::CheckDupeBase() {
  if (Settings.DupeCheck == kDupeCheckNo || run_.Options.NoDupeCheck || !run_.Dupes) return;
  if (internalCrc_) {
    // Summed while it was written, the file needs no second read.
    dupeSize_ = static_cast<int32_t>(static_cast<uint32_t>(size_));
    dupeCrc_ = internal_.Crc;
  } else {
    TDupeBase::FileCrc(tempOut_, dupeSize_, dupeCrc_);
  }
  if (dupeSize_ < 0) return;  // unreadable: never judged, never recorded
  nameCrc_ = TDupeBase::NameCrc(index_.FileName);
  dupeChecked_ = true;
  isDupe_ = dupeSize_ == 0 || run_.Dupes->Search(nameCrc_, dupeSize_, dupeCrc_);
}

void IndexDecode::PrepareResult() {
  finalName_ = index_.FileName;
  const std::string ext = WholeExtension(tempOut_);
  const TArchiverTable& archivers = run_.Archivers;
  if (archivers.RepackerDefined && !SameName(ext, archivers.RepackerExt) &&
      (Settings.RearchKnown || !IsKnownArchiveExt(archivers, ext))) {
    repacked_ = RepackArchive(archivers, tempOut_);
    finalName_ = FileNamePart(tempOut_);
  }
  destPath_ = dest_ + FileNamePart(tempOut_);
  descriptorPath_ = Settings.TempPath + SetExtension(index_.FileName, Settings.UdExtension);
  descriptorDest_ = dest_ + FileNamePart(descriptorPath_);
  WriteDescriptorFile(firstPath_, descriptorPath_, destPath_, index_.FileName,
                      run_.Choices.ResultExist == kResultRename);

  const uint8_t mode = Settings.DescriptorMode;
  if (!isDupe_ && (mode == kDescriptorNorm || mode == kDescriptorCopy)) {
    const bool exists = platform::FileExists(descriptorDest_);
    if (!exists)
      descriptorCopied_ = CopyMoveFile(descriptorPath_, descriptorDest_, false);
    else if (run_.Choices.ResultExist != kResultSkip)
      descriptorDeferred_ = true;
  }
  if (Settings.CopyDescription == kCopyDescYes)
    CopyMoveFile(descriptorPath_,
                 EnsureBackslash(Settings.CopyDescriptionPath) + FileNamePart(descriptorPath_),
                 false);
  if (run_.Choices.DescriptorMode == kDescriptorCopy ||
      run_.Choices.DescriptorMode == kDescriptorMove) {
    TArchiveChoice choice;
    choice.ArchiveType = run_.Choices.ArchiveType;
    choice.ArchivePlus = run_.Choices.ArchivePlus != 0;
    choice.DescriptorName = run_.Choices.DescriptorName;
    tempOut_ =
        AddDescriptorToArchive(run_.Archivers, tempOut_, descriptorPath_, repacked_, choice);
    destPath_ = dest_ + FileNamePart(tempOut_);
  }
  destExt_ = WholeExtension(destPath_);
}

void IndexDecode::DupeFound() {
  WriteColored("CRC Dupecheck: ", kColorNormal);
  if (Settings.DupeCheck == kDupeCheckIgnore) {
    WriteColored("Dupe ignored.\r\n", kColorNotice);
    LogLine("Dupe ignored.", kLogDollar);
    index_.Dupe = 1;
    EraseOrUpdate();
    CleanUp();
    return;
  }
  WriteColored("Dupe moved.\r\n", kColorNotice);
  const std::string name = UniqueFileName(Settings.DupePath + FileNamePart(destPath_));
  if (name.empty()) {
    PlacementFailed();
    return;
  }
  destPath_ = Settings.DupePath + name;
  LogLine("Dupe moved: " + name, kLogDollar);
  if (!CopyMoveFile(tempOut_, destPath_, true)) {
    PlacementFailed();
    return;
  }
  index_.Dupe = 1;
  index_.DupeMoved = 1;
  if (Settings.EraseAfterDecoding)
    EraseOnceOnDisk(index_, {Settings.DupePath}, size_, false);
  else
    UpdateIndexStatus(index_);
  CleanUp();
}

// False when the flow ends here (skipped, identical, no free name).
bool IndexDecode::DestinationExists(bool* overwrite) {
  if (!platform::FileExists(destPath_)) return true;
  WriteColored("Comparing dupe...", kColorNormal);
  // An update posted under the same name replaces the old file, never
  // leaves it beside a renamed copy only to erase it.
  const uint8_t mode = ReplacesItself() ? uint8_t{kResultOverwrite} : run_.Choices.ResultExist;
  if (mode == kResultSkip) {
    WriteColored("dupe skipped.\r\n", kColorNotice);
    LogLine("Dupe skipped", kLogDollar);
    CleanUp();
    return false;
  }
  if (mode == kResultOverwrite) {
    WriteColored("overwriting...\r\n", kColorNotice);
    LogLine("dupe, previous erased", kLogDollar);
    *overwrite = true;
    return true;
  }
  const bool same = CompareFiles(destPath_, tempOut_);
  WriteColored(same ? " match Ok, " : "different, ", kColorBanner);
  if (same) {
    WriteColored("ignored.\r\n", kColorNotice);
    LogLine("Match Ok - ignored", kLogDollar);
    LearnDupe();
    CopyDeferredDescriptor();
    if (Settings.EraseBadDecoded) EraseOnceOnDisk(index_, {dest_}, 0, false);
    CleanUp();
    return false;
  }
  const std::string name = UniqueFileName(destPath_);
  if (name.empty()) {
    PlacementFailed();
    return false;
  }
  destPath_ = dest_ + name;
  WriteMsg("renamed to ");
  WriteColored("'" + name + "'\r\n", kColorNotice);
  LogLine("Dupe, renamed: " + name, kLogDollar);
  return true;
}

bool IndexDecode::Place(bool overwrite) {
  const std::string shownDest = platform::ShownPath(destPath_);
  WriteColored("Move to destination: " + shownDest + "...", kColorNormal);
  LogLine("Move: " + shownDest, kLogPlus);
  if (!(overwrite ? MoveOver() : CopyMoveFile(tempOut_, destPath_, true))) return false;
  WriteColored("Ok\r\n", kColorBanner);
  return true;
}

// The new file goes beside the old one and is renamed over it, so a
// failure leaves the old file where it was.
bool IndexDecode::MoveOver() {
  // A read-only file is the sysop's to keep, as DOS would not erase it.
  uint8_t old = 0;
  if (platform::GetEnv()->GetAttr(destPath_, &old) == platform::kDosOk &&
      (old & platform::kAttrReadOnly))
    return false;
  for (int i = 0; i < 256; ++i) {
    std::string temp = destPath_ + platform::Format(".~%02x", {i});
    uint8_t attr;
    if (platform::GetEnv()->GetAttr(temp, &attr) == platform::kDosOk) continue;
    if (!CopyMoveFile(tempOut_, temp, true)) return false;
    overwriteTemp_ = temp;
    if (platform::GetEnv()->Replace(temp, destPath_) != platform::kDosOk) return false;
    overwriteTemp_.clear();
    return true;
  }
  return false;
}

// Nothing follows a file that is not in place: the index and its sections
// stay for the next run, and what this run left in the destination goes.
void IndexDecode::PlacementFailed() {
  WriteColored("Error!\r\n", kColorError);
  LogLine("Error moving to destination!", kLogError);
  --run_.Counters.Decoded;
  ++run_.Counters.Bad;
  if (!overwriteTemp_.empty()) platform::GetEnv()->Erase(overwriteTemp_);
  if (descriptorCopied_) EraseIfExists(descriptorDest_);
  CleanUp();
}

void IndexDecode::Followers() {
  LearnDupe();
  CopyDeferredDescriptor();
  tempOut_ = destPath_;
  for (const std::string& name : prepared_.Replaces) EraseReplacedFile(dest_, name, destPath_);

  if (index_.FileDate != 0 && Settings.CorrectFileTime)
    CorrectFileTime(destPath_, static_cast<uint32_t>(index_.FileDate));
  else if (Settings.UseMessageDate && Settings.CorrectFileTime)
    CorrectFileTime(destPath_, static_cast<uint32_t>(first_->MsgTime));
  run_.LastDecoded.push_back(destPath_);

  const TFileChoices& c = run_.Choices;
  const std::string placedName = FileNamePart(destPath_);
  const TLineList& description = prepared_.Description;
  const TLineList* lines = nullptr;
  if (Settings.DizInfo && (!c.NoFilesBbs || !c.NoDescriptIon) && index_.CommentFlag == 0) {
    GetFileIdDiz(run_.Archivers, destPath_, finalName_, dizLines_);
    if (!dizLines_.empty()) ++run_.Counters.Diz;
  }
  if (!c.NoDescriptIon) {
    // A FILE_ID.DIZ that opens with words says less than the poster did.
    lines = !dizLines_.empty() && !LooksLikeText(dizLines_[0]) ? &dizLines_ : &description;
    if (!lines->empty()) UpdateDescriptIon(dest_ + "DESCRIPT.ION", placedName, *lines);
  }
  if (!c.NoFilesBbs) {
    lines = !dizLines_.empty() ? &dizLines_ : &description;
    if (!lines->empty()) UpdateFilesBbs(dest_ + "FILES.BBS", placedName, *lines);
  }

  const bool autoCreate = !Settings.AutoCreateResult.empty();
  if ((c.Redirected && c.TicFlag) ||
      (Settings.TicMode != kTicNo && (!c.Redirected || autoCreate))) {
    const std::string area =
        c.Redirected && !c.TicArea.empty() ? c.TicArea : FindTicArea(index_.Area);
    if (!area.empty() &&
        MakeTic(run_.Tic, area, placedName, dest_, description, dizLines_, Settings.TicMode == kTicHatch))
      ++run_.Counters.Tics;
  }
  if (c.Redirected) ++run_.Counters.Redirected;
  if (Settings.PostStat != 0 && lines && run_.Report)
    run_.Report->AddFile(destPath_, *lines, static_cast<int32_t>(size_), index_);

  if (run_.Options.SwitchI != kSwitchMinus && Settings.CopyDescription == kCopyDescIndex)
    WriteQueueFile(index_, destPath_, descriptorPath_, destExt_, static_cast<int32_t>(size_));
  EraseIfExists(descriptorPath_);

  if (Settings.EraseAfterDecoding) {
    std::vector<std::string> written = {dest_};
    if (!Settings.TicPath.empty()) written.push_back(Settings.TicPath);
    EraseOnceOnDisk(index_, written, size_, true);
  }
  RunProcessList(run_.Processes.get(), destPath_, index_.FileName);
}

void IndexDecode::LearnDupe() {
  if (dupeChecked_ && !isDupe_ && run_.Dupes) run_.Dupes->Add(nameCrc_, dupeSize_, dupeCrc_);
}

void IndexDecode::CopyDeferredDescriptor() {
  if (descriptorDeferred_) CopyMoveFile(descriptorPath_, descriptorDest_, false);
  descriptorDeferred_ = false;
}

bool IndexDecode::ReplacesItself() const {
  const std::string placed = FileNamePart(destPath_);
  return std::any_of(prepared_.Replaces.begin(), prepared_.Replaces.end(),
                     [&](const std::string& name) { return SameName(FileNamePart(name), placed); });
}

// A dupe's sections go once the file it repeats is on disk: placed in this
// run, that file may still wait for its batch's sync.
void IndexDecode::EraseOrUpdate() {
  if (Settings.EraseAfterDecoding)
    EraseOnceOnDisk(index_, {dest_}, 0, false);
  else
    UpdateIndexStatus(index_);
}

void IndexDecode::CleanUp() {
  EraseIfExists(tempOut_);
  EraseIfExists(descriptorPath_);
}

}  // namespace

void DecodeIndex(TDecoderRun& run, const std::string& rawPath, TIndexRecord* index) {
  ReportFinishedBatch();
  SetColor(kColorNormal);
  const std::string indexPath = TrimBlanks(UpperStr(rawPath));
  ++run.Counters.Scanned;
  if (!index || !NamesAreSafe(*index)) {
    WriteColored("Invalid file format: " + platform::ShownPath(indexPath) + "\r\n", kColorError);
    LogLine("Invalid format: " + platform::ShownPath(indexPath), kLogError);
    ++run.Counters.Invalid;
    return;
  }
  if (!run.Options.FileMask.empty()) {
    std::string name, ext;
    SplitName(UpperStr(index->FileName), &name, &ext);
    if (!MatchMaskList(name, ext, run.Options.FileMask)) return;
  }
  const bool complete = index->IsComplete();
  if (complete && index->Frozen) {
    LogLine("Freezed file: " + platform::ShownPath(indexPath) + ", erased.", kLogPlain);
    WriteColored("Freezed file " + platform::ShownPath(indexPath) + " (" + index->FileName + ").\r\n" +
                     "Erasing uue & index...\r\n",
                 kColorInfo);
    if (IsLogFull()) LogLine("Erasing freezed...", kLogPlain);
    EraseIndexAndSections(*index);
    WriteColored("Ok.\r\n", kColorBanner);
    return;
  }
  if (!complete || index->Frozen || index->Sections.empty() || index->ErrorLevel != 0) {
    if (IsLogFull()) LogLine("Incomplete: " + index->FileName, kLogDollar);
    ++run.Counters.Incomplete;
    return;
  }
  if (!run.Options.AreaMask.empty() && !TextMatchesList(index->Area, run.Options.AreaMask))
    return;
  IndexDecode(run, indexPath, *index).Run();
}

bool UpdateIndexStatus(const TIndexRecord& index) {
  const std::string path = Settings.UuePath + FileNamePart(index.IndexName);
  TStoreIndex how;
  how.bufSize = Settings.IndexBufSize;
  if (!StoreIndexFile(index, path, how)) {
    WriteColored("Error writting file!\r\n", kColorError);
    LogLine("Can't update index: " + platform::ShownPath(path), kLogError);
    return false;
  }
  LogLine("Status updated!", kLogPlus);
  return true;
}
