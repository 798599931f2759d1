#include "base/section_join.h"

#include <algorithm>
#include <vector>

#include "base/uudecoder.h"
#include "platform/env.h"
#include "platform/path.h"

namespace {

// Appends in to out; false when in could not be read whole.
bool AppendFile(platform::BufStream& in, platform::BufStream& out, size_t bufSize) {
  std::vector<char> buf(bufSize ? bufSize : 4096);
  for (int64_t left = in.GetSize(); left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    in.Read(buf.data(), n);
    if (!in.Ok()) return false;
    out.Write(buf.data(), n);
    if (!out.Ok()) return true;  // the caller sees the write error on out
    left -= static_cast<int64_t>(n);
  }
  return in.Ok();
}

}  // namespace

bool JoinSections(const TIndexRecord& index, const std::string& uueDir, platform::BufStream& out,
                  const TSectionProgress& progress, size_t bufSize, TJoinReadError onReadError) {
  const size_t count = index.Sections.size();
  for (size_t i = 1; i <= count && out.Ok(); ++i) {
    if (progress) progress(i, count);
    const TSectionRecord* section = index.FindSection(static_cast<uint16_t>(i));
    if (!section) continue;
    const std::string path = uueDir + section->FileName;
    platform::BufStream in(path, platform::OpenMode::kRead, bufSize);
    bool read = in.Ok() ? AppendFile(in, out, bufSize) : !platform::FileExists(path);
    in.Close();
    if (!read && onReadError == TJoinReadError::kFail) return false;
  }
  return out.Ok();
}

TSectionDecode DecodeSections(const TIndexRecord& index, const std::string& uueDir,
                              platform::BufStream& out, const TSectionProgress& progress,
                              const TKnownSectionText* known) {
  TSectionDecode result;
  const size_t count = index.Sections.size();
  UuFileDecoder decoder(out);
  bool ok = out.Ok();
  for (size_t i = 1; ok && i <= count; ++i) {
    const TSectionRecord* section = index.FindSection(static_cast<uint16_t>(i));
    if (!section) break;
    const std::string path = uueDir + section->FileName;
    // The open tells whether the file is there; only a failed one asks more.
    if (known && path == known->Path) {
      decoder.SectionText(known->Text);
    } else if (decoder.Section(path) != platform::kDosOk && !platform::FileExists(path)) {
      result.Missing = path;
      decoder.Check();  // the decoder is done with out before the caller takes it
      return result;
    }
    ok = out.Ok();
    if (progress) progress(i, count);
  }
  const UuDecodeCheck& check = decoder.Check();  // every byte summed and written
  ok = ok && out.Ok();
  if (ok) result.Bytes = out.GetSize();
  result.Ok = ok && check.FileOk;
  if (result.Ok) result.Crc = check.FileCrc;
  return result;
}
