#include "repair/reindex.h"

#include <algorithm>
#include <cstdint>

#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/dates.h"
#include "common/log.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/path.h"
#include "repair/bad_folder.h"

namespace {

// The section as the section writer takes it. FileTime "0": the date in
// the header is the only time there is.
TCurSection CurrentSection(const TParsedSection& p, const std::string& fileName) {
  TCurSection c;
  c.IsNetmail = p.IsNetmail;
  c.IsBad = false;
  c.IsLast = p.IsLast;
  c.SectionNo = p.SectionNo;
  c.FileName = fileName;
  c.MsgTo = p.To;
  c.MsgFrom = p.From;
  c.Subj = p.Subj;
  c.FromAddr = p.FromAddr;
  c.FileTime = "0";
  c.Area = p.Area;
  c.MsgDate = p.Date;
  return c;
}

// A file left under the temporary name by an earlier run that stopped is
// somebody's section: it goes to the bad folder.
bool ClearTemp(TSectionWriter& writer, const std::string& temp) {
  if (!platform::PathExists(temp)) return true;
  if (!MoveToBadFolder(writer, temp)) return false;
  static const std::string kLine = "Lost " + std::string(kReindexTempName) + " -> bad";
  LogLine(kLine, kLogPlus);
  return true;
}

}  // namespace

bool ReindexSectionFile(TSectionWriter& writer, const std::string& path) {
  TParsedSection parsed;
  if (ParseSectionFile(path, &parsed) != platform::kDosOk || !parsed.Recognised) return false;
  return RegisterParsedSection(writer, path, parsed);
}

bool RegisterParsedSection(TSectionWriter& writer, const std::string& path,
                           const TParsedSection& section, const std::string& intoIndex) {
  const std::string fileName = UpperStr(section.FileName);
  if (!HeaderNamePasses(fileName)) return false;
  platform::Env* env = platform::GetEnv();
  const std::string dir = DirPart(path);
  const std::string temp = (dir.empty() ? dir : EnsureBackslash(dir)) + kReindexTempName;
  if (!ClearTemp(writer, temp)) return false;
  // Under the temporary name the file can't be mistaken for the section
  // file whose name it is about to take.
  if (env->Rename(path, temp) != platform::kDosOk) return false;
  auto giveBack = [&] {
    env->Rename(temp, path);
    return false;
  };

  const TCurSection c = CurrentSection(section, fileName);
  std::unique_ptr<TIndexRecord> index = intoIndex.empty()
                                            ? writer.FindOrCreateIndex(c, fileName)
                                            : writer.FindIndexNamed(c, fileName, intoIndex);
  if (!index) return giveBack();
  const std::string name = writer.Names.SectionFileName(index->Group, c.SectionNo);
  if (name.empty()) return giveBack();

  // The whole file, header included, in the 32-bit size field.
  const int32_t size = static_cast<int32_t>(std::min<int64_t>(section.FileSize, INT32_MAX));
  const int32_t msgTime = static_cast<int32_t>(MsgDateToDosTime(c.MsgDate, c.FileTime));
  const int32_t sum = FromChecksum(c.MsgFrom);
  const std::string part = FileNamePart(name);
  if (TSectionRecord* s = index->FindSection(c.SectionNo)) {
    s->AddDupe(part, c.SectionNo, c.IsLast, msgTime, sum);
    index->TotalBytes =
        static_cast<int32_t>(static_cast<uint32_t>(index->TotalBytes) + static_cast<uint32_t>(size));
  } else {
    index->AddSection(part, c.SectionNo, c.IsLast, msgTime, sum, size);
  }

  // The file is in place before the index names it: a failure between the
  // two leaves a file no index names, which the next check finds again.
  if (platform::MoveFile(temp, name) != platform::kDosOk) return giveBack();
  writer.WriteIndexFile(*index);
  return true;
}
