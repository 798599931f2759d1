#include "base/queue_file.h"

#include "base/section_temp.h"
#include "common/console.h"
#include "common/log.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/format.h"

std::string QueueDir;

namespace {

constexpr size_t kQueueBufSize = 4096;
// Q00 .. QFF: the extension keeps its three characters.
constexpr int kQueueNames = 0x100;

}  // namespace

void SetQueueDir(const std::string& dir) { QueueDir = dir; }

std::string NextQueueFileName(const std::string& indexName) {
  // The whole name part: cutting a long name would make different files
  // share their queue names.
  const std::string base = FileNamePart(indexName);
  platform::Env* env = platform::GetEnv();
  for (int n = 0; n < kQueueNames; ++n) {
    std::string name = SetExtension(base, platform::Format("Q%02x", {n}));
    uint8_t attr = 0;
    // Any entry takes the name, since the file could not be put there.
    if (env->GetAttr(QueueDir + name, &attr) != platform::kDosOk) return name;
  }
  WriteColored("No free queue file name: " + indexName + "\r\n", kColorError);
  LogLine("No free queue file name: " + indexName, kLogError);
  return {};
}

TDecodedRecord::TDecodedRecord(const TIndexRecord& index, const std::string& decodedPath)
    : DecodedPath(decodedPath) {
  FileName = index.FileName;
  Area = index.Area;
  MsgFrom = index.MsgFrom;
  MsgTo = index.MsgTo;
  Comment = index.Comment;
  MsgDate = index.MsgDate;
  uint8_t block[kStatusBlockSize];
  index.PackStatusBlock(block);
  UnpackStatusBlock(block);
}

void TDecodedRecord::Store(platform::BufStream& s, bool cacheTail) const {
  uint8_t block[kStatusBlockSize];
  PackStatusBlock(block);
  s.Write(block, sizeof block);
  for (const std::string* text :
       {&Area, &MsgFrom, &MsgTo, &Comment, &MsgDate, &FileName, &IndexName, &DecodedPath,
        &Extension})
    s.WriteStr(*text);
  for (uint16_t word : CacheTime) s.WriteWord(word);
  if (cacheTail) s.WriteLong(static_cast<uint32_t>(TextPos));
}

std::unique_ptr<TDecodedRecord> TDecodedRecord::Load(platform::BufStream& s, bool cacheTail) {
  auto r = std::make_unique<TDecodedRecord>();
  uint8_t block[kStatusBlockSize];
  s.Read(block, sizeof block);
  if (!s.Ok()) return nullptr;
  r->UnpackStatusBlock(block);
  for (std::string* text : {&r->Area, &r->MsgFrom, &r->MsgTo, &r->Comment, &r->MsgDate,
                            &r->FileName, &r->IndexName, &r->DecodedPath, &r->Extension})
    *text = s.ReadStr();
  for (uint16_t& word : r->CacheTime) word = s.ReadWord();
  if (cacheTail)
    r->TextPos = static_cast<int32_t>(s.ReadLong());
  else
    r->TextPos = static_cast<int32_t>(s.GetPos());
  // A read past the end gives zeros, so a record cut anywhere is refused.
  if (!s.Ok()) return nullptr;
  return r;
}

bool TDecodedRecord::IsComplete() { return true; }

void AppendDescriptionLines(platform::BufStream& s, const std::string& textFile) {
  platform::TextReader in;
  if (in.Open(textFile, kQueueBufSize) != platform::kDosOk) return;
  std::string line;
  while (in.ReadLine(&line, kMaxStr)) {
    // A leading '@' would read as a kludge mark where the lines are shown.
    if (!line.empty() && line[0] == '@') line[0] = '\x01';
    s.WriteStr(line);
  }
  in.Close();
  platform::GetEnv()->Erase(textFile);
}

bool WriteQueueFile(const TIndexRecord& index, const std::string& decodedPath,
                    const std::string& textFile, const std::string& extension, int32_t size) {
  const std::string name = NextQueueFileName(index.IndexName);
  if (name.empty()) return false;

  // Written under a name the viewer's search for queue files passes by,
  // and given its queue name only when whole, never over another file.
  TSectionTemp temp(QueueDir, kQueueBufSize);
  if (!temp.Ok()) return false;
  TDecodedRecord record(index, platform::GetEnv()->HostPath(decodedPath));
  record.IndexName = name;
  record.Extension = extension;
  record.TotalBytes = size;
  record.Store(temp.Stream());
  AppendDescriptionLines(temp.Stream(), textFile);
  return temp.Finish() && temp.Commit(QueueDir + name, false);
}
