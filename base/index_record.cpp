#include "base/index_record.h"

#include <cstring>

#include "common/dates.h"
#include "common/strings.h"

namespace {

// The smallest stream form of a section record: an empty name, the number
// block and a dupe count.
constexpr int64_t kMinSectionBytes = 1 + kSectionBlockSize + 4;

// Reads from a stream while keeping count of the bytes a record may still
// use; a read that would pass them fails without touching the stream.
class BoundedReader {
 public:
  BoundedReader(platform::BufStream& s, int64_t left) : s_(s), left_(left) {}

  bool Take(void* buf, size_t n) {
    if (!ok_ || left_ < static_cast<int64_t>(n)) return ok_ = false;
    s_.Read(buf, n);
    if (!s_.Ok()) return ok_ = false;
    left_ -= static_cast<int64_t>(n);
    return true;
  }
  bool Long(int32_t* v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    *v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
    return true;
  }
  bool Byte(uint8_t* v) { return Take(v, 1); }
  bool Str(std::string* v) {
    uint8_t len;
    if (!Byte(&len)) return false;
    v->assign(len, '\0');
    return len == 0 || Take(v->data(), len);
  }
  bool Ok() const { return ok_; }
  int64_t Left() const { return left_; }
  void Use(int64_t n) { left_ -= n; }

 private:
  platform::BufStream& s_;
  int64_t left_;
  bool ok_ = true;
};

void PutLong(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = u & 0xFF;
  p[1] = (u >> 8) & 0xFF;
  p[2] = (u >> 16) & 0xFF;
  p[3] = (u >> 24) & 0xFF;
}

int32_t GetLong(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

void PutStr(platform::BufStream& s, const std::string& v) {
  size_t n = v.size() > 255 ? 255 : v.size();
  s.WriteByte(static_cast<uint8_t>(n));
  if (n) s.Write(v.data(), n);
}

void PutWord(uint8_t* p, uint16_t v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8;
}

uint16_t GetWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Section records in a stream: the record's own part, then its dupes.
bool LoadSection(TSectionRecord* r, BoundedReader& in, bool isDupe) {
  uint8_t block[kSectionBlockSize];
  int32_t dupes;
  if (!in.Str(&r->FileName) || !in.Take(block, sizeof block) || !in.Long(&dupes)) return false;
  r->SectionNo = GetLong(block);
  r->MsgTime = GetLong(block + 4);
  r->FromSum = GetLong(block + 8);
  r->Size = GetLong(block + 12);
  std::memcpy(r->Reserved, block + 16, sizeof r->Reserved);
  r->Dupes.clear();
  if (dupes <= 0) return true;
  // A dupe carries no dupes of its own, and no count may promise more
  // records than the bytes left can hold.
  if (isDupe || dupes > in.Left() / kMinSectionBytes) return false;
  for (int32_t i = 0; i < dupes; ++i) {
    auto d = std::make_unique<TSectionRecord>();
    if (!LoadSection(d.get(), in, true)) return false;
    r->Dupes.push_back(std::move(d));
  }
  return true;
}

}  // namespace

TSectionRecord::TSectionRecord(const std::string& fileName, uint16_t sectionNo, int32_t msgTime,
                               int32_t fromSum, int32_t size)
    : FileName(fileName), SectionNo(sectionNo), MsgTime(msgTime), FromSum(fromSum), Size(size) {}

bool TSectionRecord::Load(platform::BufStream& s, int64_t bytesLeft, bool isDupe) {
  BoundedReader in(s, bytesLeft);
  return LoadSection(this, in, isDupe);
}

void TSectionRecord::Store(platform::BufStream& s) const {
  PutStr(s, FileName);
  uint8_t block[kSectionBlockSize];
  PutLong(block, SectionNo);
  PutLong(block + 4, MsgTime);
  PutLong(block + 8, FromSum);
  PutLong(block + 12, Size);
  std::memcpy(block + 16, Reserved, sizeof Reserved);
  s.Write(block, sizeof block);
  s.WriteLong(static_cast<uint32_t>(Dupes.size()));
  for (const auto& d : Dupes) d->Store(s);
}

TSectionRecord* TSectionRecord::AddDupe(const std::string& fileName, uint16_t sectionNo,
                                        bool /*isLast*/, int32_t msgTime, int32_t fromSum) {
  Dupes.push_back(std::make_unique<TSectionRecord>(fileName, sectionNo, msgTime, fromSum, 0));
  return Dupes.back().get();
}

TIndexRecord::TIndexRecord(const std::string& fileName, const std::string& indexName,
                           int32_t group)
    : IndexName(indexName), FileName(fileName), Group(group) {}

bool TIndexRecord::LoadFrom(platform::BufStream& s, bool cacheTail) {
  *this = TIndexRecord();
  int64_t size = s.GetSize(), pos = s.GetPos();
  if (!s.Ok() || size < pos) return false;
  BoundedReader in(s, size - pos);
  const int64_t tail = kStatusBlockSize + (cacheTail ? kCacheTailSize : 0);

  int32_t mark, count;
  bool ok = in.Long(&mark) && static_cast<uint32_t>(mark) == kIndexMark && in.Str(&FileName) &&
            in.Str(&Area) && in.Str(&IndexName) && in.Str(&MsgFrom) && in.Str(&MsgTo) &&
            in.Str(&MsgDate) && in.Str(&Comment) && in.Long(&count);
  // The records must leave room for the status block (and tail) behind them.
  ok = ok && in.Left() >= tail;
  if (ok && count > 0) {
    BoundedReader sections(s, in.Left() - tail);
    ok = count <= sections.Left() / kMinSectionBytes;
    for (int32_t i = 0; ok && i < count; ++i) {
      auto r = std::make_unique<TSectionRecord>();
      ok = LoadSection(r.get(), sections, false);
      if (ok) Sections.push_back(std::move(r));
    }
    if (ok) in.Use(in.Left() - tail - sections.Left());
  }

  uint8_t block[kStatusBlockSize];
  ok = ok && in.Take(block, sizeof block);
  if (ok) UnpackStatusBlock(block);
  if (ok && cacheTail) {
    uint8_t t[kCacheTailSize];
    ok = in.Take(t, sizeof t);
    if (ok) {
      for (int i = 0; i < 6; ++i) CacheTime[i] = GetWord(t + 2 * i);
      CacheAge = GetWord(t + 12);
    }
  }
  if (!ok) *this = TIndexRecord();
  Selected = 0;
  return ok;
}

std::unique_ptr<TIndexRecord> TIndexRecord::Load(platform::BufStream& s, bool cacheTail) {
  auto r = std::make_unique<TIndexRecord>();
  if (!r->LoadFrom(s, cacheTail)) return nullptr;
  return r;
}

void TIndexRecord::Store(platform::BufStream& s, bool cacheTail) const {
  s.WriteLong(kIndexMark);
  PutStr(s, FileName);
  PutStr(s, Area);
  PutStr(s, IndexName);
  PutStr(s, MsgFrom);
  PutStr(s, MsgTo);
  PutStr(s, MsgDate);
  PutStr(s, Comment);
  s.WriteLong(static_cast<uint32_t>(Sections.size()));
  for (const auto& r : Sections) r->Store(s);

  uint8_t block[kStatusBlockSize];
  PackStatusBlock(block);
  s.Write(block, sizeof block);

  if (cacheTail) {
    uint8_t t[kCacheTailSize];
    for (int i = 0; i < 6; ++i) PutWord(t + 2 * i, CacheTime[i]);
    PutWord(t + 12, CacheAge);
    s.Write(t, sizeof t);
  }
}

TSectionRecord* TIndexRecord::AddSection(const std::string& fileName, uint16_t sectionNo,
                                         bool isLast, int32_t msgTime, int32_t fromSum,
                                         int32_t size) {
  Sections.push_back(std::make_unique<TSectionRecord>(fileName, sectionNo, msgTime, fromSum, size));
  TotalBytes = static_cast<int32_t>(static_cast<uint32_t>(TotalBytes) + static_cast<uint32_t>(size));
  if (isLast) TotalSections = sectionNo;
  return Sections.back().get();
}

TSectionRecord* TIndexRecord::FindSection(uint16_t sectionNo) const {
  for (const auto& r : Sections)
    if (r->SectionNo == sectionNo) return r.get();
  return nullptr;
}

bool TIndexRecord::IsComplete() {
  bool answer = TotalSections != 0 && static_cast<int64_t>(Sections.size()) <= TotalSections;
  if (answer) {
    uint16_t total = static_cast<uint16_t>(TotalSections);
    for (uint32_t n = 1; n <= total; ++n) {
      if (!FindSection(static_cast<uint16_t>(n))) {
        answer = false;
        break;
      }
    }
  }
  Complete = answer ? 1 : 0;
  return answer;
}

void TIndexRecord::PackStatusBlock(uint8_t* block) const {
  uint8_t* p = block;
  PutLong(p, ErrorNo), PutLong(p + 4, TotalSections), PutLong(p + 8, FileDate);
  PutLong(p + 12, ErrorLevel), PutLong(p + 16, Group), PutLong(p + 20, TotalBytes);
  p += 24;
  p[0] = Frozen, p[1] = Reserved1, p[2] = CommentFlag, p[3] = Complete, p[4] = Reserved2;
  p += 5;
  PutLong(p, FromZone), PutLong(p + 4, FromNet), PutLong(p + 8, FromNode);
  PutLong(p + 12, FromPoint);
  p += 16;
  p[0] = Dupe, p[1] = DupeMoved;
  std::memcpy(p + 2, Reserved3, sizeof Reserved3);
}

void TIndexRecord::UnpackStatusBlock(const uint8_t* block) {
  const uint8_t* p = block;
  ErrorNo = GetLong(p), TotalSections = GetLong(p + 4), FileDate = GetLong(p + 8);
  ErrorLevel = GetLong(p + 12), Group = GetLong(p + 16), TotalBytes = GetLong(p + 20);
  p += 24;
  Frozen = p[0], Reserved1 = p[1], CommentFlag = p[2], Complete = p[3], Reserved2 = p[4];
  p += 5;
  FromZone = GetLong(p), FromNet = GetLong(p + 4), FromNode = GetLong(p + 8);
  FromPoint = GetLong(p + 12);
  p += 16;
  Dupe = p[0], DupeMoved = p[1];
  std::memcpy(Reserved3, p + 2, sizeof Reserved3);
}

bool IsIndexFileName(const std::string& path) {
  size_t sep = path.find_last_of("/\\:");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() != dot + 4) return false;
  return (name[dot + 1] == 'J' || name[dot + 1] == 'j') && IsHexDigit(name[dot + 2]) &&
         IsHexDigit(name[dot + 3]);
}

std::unique_ptr<TIndexRecord> LoadIndexFile(const std::string& path, size_t bufSize,
                                            bool* readable) {
  platform::BufStream in(path, platform::OpenMode::kRead, bufSize);
  std::unique_ptr<TIndexRecord> record;
  if (in.Ok()) record = TIndexRecord::Load(in);
  if (readable) *readable = in.Ok();
  in.Close();
  return record;
}

uint32_t PackedCacheTime(const TIndexRecord& r) {
  DosDateTime dt;
  dt.Year = r.CacheTime[0], dt.Month = r.CacheTime[1], dt.Day = r.CacheTime[2];
  dt.Hour = r.CacheTime[3], dt.Min = r.CacheTime[4], dt.Sec = r.CacheTime[5];
  return PackDosDateTime(dt);
}
