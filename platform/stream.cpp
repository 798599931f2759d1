/*
 * Buffers binary and text access to the files an Env opens, and reads or writes whole files.
 * BufStream keeps one window on the file, used either for reading or for writing: bufStart_ is its
 * file offset, bufPos_ the place within it, bufLen_ the bytes held, and dirty_ marks it as a write
 * window. Read, Seek and Truncate flush a dirty window first. The first error stays in status_;
 * from then on reads give zeros and writes do nothing. TextReader cuts a file or a text in memory
 * into lines, refilling its own buffer as needed.
 */
#include "platform/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/replace_file.h"

namespace platform {

BufStream::BufStream(const std::string& path, OpenMode mode, size_t bufSize)
    : buf_(std::max<size_t>(bufSize, 16)) {
  int rc = GetEnv()->Open(path, mode, &file_);
  if (rc != kDosOk) {
    file_.reset();
    status_ = stInitError;
    errorInfo_ = rc;
    failed_ = true;
    return;
  }
  if (mode == OpenMode::kAppend) {
    // Positions are counted from the present end of the file; a negative size, as from an error,
    // is taken as 0.
    bufStart_ = std::max<int64_t>(file_->Size(), 0);
    filePos_ = -1;  // every write goes to the end, wherever the offset is
  }
}

// Skips the seek when the file offset is known to be right. A filePos_ of -1 means unknown and
// forces a real seek next time.
int BufStream::SeekFile(int64_t pos) {
  if (pos == filePos_) return kDosOk;
  int rc = file_->Seek(pos);
  filePos_ = rc == kDosOk ? pos : -1;
  return rc;
}

BufStream::~BufStream() { Close(); }

// Later errors are often only consequences, so the first one is kept until status_ is stOk again.
void BufStream::SetError(int status, int info) {
  if (status_ != stOk) return;
  status_ = status;
  errorInfo_ = info;
}

bool BufStream::FlushWrite() {
  if (!dirty_) return true;
  int rc = kDosOk;
  // A large direct write leaves dirty_ set over an empty window; then there is nothing to write.
  if (bufLen_ > 0) {
    rc = SeekFile(bufStart_);
    if (rc == kDosOk) {
      rc = file_->Write(buf_.data(), bufLen_);
      Moved(rc, bufLen_);
    }
  }
  // The window moves past its data even after a failure: 100 bytes at offset 500 leave it empty at
  // 600. The lost bytes are not tried again, and failed_ remembers them for Sync and Close.
  bufStart_ += static_cast<int64_t>(bufLen_);
  bufLen_ = bufPos_ = 0;
  dirty_ = false;
  if (rc != kDosOk) {
    failed_ = true;
    SetError(stWriteError, rc);
    return false;
  }
  return true;
}

void BufStream::Read(void* buf, size_t n) {
  char* out = static_cast<char*>(buf);
  // Zeros replace whatever the caller's buffer held, so after an error ReadWord and its kin return
  // 0.
  if (status_ != stOk || !file_ || (dirty_ && !FlushWrite())) {
    memset(out, 0, n);
    return;
  }
  size_t done = 0;
  int rc = kDosOk;
  bool atEnd = false;
  while (done < n && !atEnd) {
    if (bufPos_ < bufLen_) {
      size_t take = std::min(bufLen_ - bufPos_, n - done);
      memcpy(out + done, buf_.data() + bufPos_, take);
      bufPos_ += take;
      done += take;
      continue;
    }
    // The window is used up; the next one starts where it ended.
    bufStart_ += static_cast<int64_t>(bufLen_);
    bufLen_ = bufPos_ = 0;
    size_t need = n - done;
    rc = SeekFile(bufStart_);
    size_t got = 0;
    if (need >= buf_.size()) {  // large reads bypass the buffer
      if (rc == kDosOk) {
        rc = file_->Read(out + done, need, &got);
        Moved(rc, got);
      }
      bufStart_ += static_cast<int64_t>(got);
      done += got;
      // A direct read that comes up short counts as the end, while the buffered branch below goes
      // on until a read gives nothing.
      atEnd = got < need;
    } else {
      if (rc == kDosOk) {
        rc = file_->Read(buf_.data(), buf_.size(), &got);
        Moved(rc, got);
      }
      bufLen_ = got;
      atEnd = got == 0;
    }
    if (rc != kDosOk) break;
  }
  // At a plain end of file rc is still kDosOk, so errorInfo_ tells it apart from a read that
  // failed.
  if (done < n) {
    memset(out, 0, n);  // a failed read gives nothing, not half a record
    SetError(stReadError, rc);
  }
}

void BufStream::Write(const void* buf, size_t n) {
  if (status_ != stOk || !file_) return;
  // Turns a read window into a write window: one at offset 1000 with 30 bytes consumed becomes an
  // empty one at 1030.
  if (!dirty_) {
    bufStart_ += static_cast<int64_t>(bufPos_);  // leave the read window where we are
    bufLen_ = bufPos_ = 0;
    dirty_ = true;
  }
  // With a 16-byte buffer holding 10, another 6 bytes still fit, but 7 flush the 10 first so the
  // order in the file is kept.
  if (bufLen_ + n > buf_.size()) {
    if (!FlushWrite()) return;
    // FlushWrite cleared the mark, but the window goes on being used for writing.
    dirty_ = true;
    if (n >= buf_.size()) {
      int rc = SeekFile(bufStart_);
      if (rc == kDosOk) {
        rc = file_->Write(buf, n);
        Moved(rc, n);
      }
      if (rc != kDosOk) {
        failed_ = true;
        SetError(stWriteError, rc);
        return;
      }
      bufStart_ += static_cast<int64_t>(n);
      return;
    }
  }
  memcpy(buf_.data() + bufLen_, buf, n);
  bufLen_ += n;
  // Keeps GetPos at the end of what was written.
  bufPos_ = bufLen_;
}

void BufStream::Seek(int64_t pos) {
  if (status_ != stOk || !file_) return;
  if (pos < 0) {
    SetError(stError, kDosGeneralFailure);
    return;
  }
  if (dirty_ && !FlushWrite()) return;
  // A target inside the window, its end included, only moves bufPos_. Elsewhere the window is
  // dropped, and the real seek waits for the next transfer.
  if (pos >= bufStart_ && pos <= bufStart_ + static_cast<int64_t>(bufLen_)) {
    bufPos_ = static_cast<size_t>(pos - bufStart_);
  } else {
    bufStart_ = pos;
    bufLen_ = bufPos_ = 0;
  }
}

int64_t BufStream::GetPos() {
  if (status_ != stOk || !file_) return -1;
  return bufStart_ + static_cast<int64_t>(bufPos_);
}

int64_t BufStream::GetSize() {
  if (status_ != stOk || !file_) return -1;
  int64_t size = file_->Size();
  // Counts bytes not yet written: a file of 100 with 30 bytes waiting at offset 90 reports 120.
  if (dirty_) size = std::max(size, bufStart_ + static_cast<int64_t>(bufLen_));
  return size;
}

void BufStream::Truncate() {
  if (status_ != stOk || !file_) return;
  if (dirty_ && !FlushWrite()) return;
  int64_t pos = bufStart_ + static_cast<int64_t>(bufPos_);
  // Truncate takes no length and cuts at the file's own offset, which buffering may have left
  // elsewhere.
  int rc = SeekFile(pos);
  if (rc == kDosOk) rc = file_->Truncate();
  bufLen_ = bufPos_;  // nothing past the new end stays in the window
  if (rc != kDosOk) {
    failed_ = true;
    SetError(stWriteError, rc);
  }
}

void BufStream::Flush() {
  if (file_) FlushWrite();
}

bool BufStream::Sync() {
  if (!file_) return false;
  if (!FlushWrite()) return false;
  int rc = file_->Sync();
  if (rc != kDosOk) {
    failed_ = true;
    SetError(stWriteError, rc);
    return false;
  }
  // An earlier failed write makes this false even when the sync itself worked.
  return !failed_;
}

// The file is closed even if the flush failed. A second call, such as the destructor's, only
// repeats the verdict.
bool BufStream::Close() {
  if (!file_) return !failed_;
  FlushWrite();
  int rc = file_->Close();
  file_.reset();
  if (rc != kDosOk) {
    failed_ = true;
    SetError(stWriteError, rc);
  }
  return !failed_;
}

bool BufStream::Lock() { return file_ && file_->Lock() == kDosOk; }

uint8_t BufStream::ReadByte() {
  uint8_t b[1];
  Read(b, 1);
  return b[0];
}

uint16_t BufStream::ReadWord() {
  uint8_t b[2];
  Read(b, 2);
  // Low byte first, whatever the machine: 34h 12h gives 1234h.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t BufStream::ReadLong() {
  uint8_t b[4];
  Read(b, 4);
  // The bytes are widened before shifting, so a top byte of 80h or more does not run into the sign
  // bit of an int.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// A length byte, then that many characters. After an error the result is empty rather than a
// string of zeros.
std::string BufStream::ReadStr() {
  uint8_t len = ReadByte();
  std::string s(len, '\0');
  if (len) Read(s.data(), len);
  if (status_ != stOk) s.clear();
  return s;
}

void BufStream::WriteByte(uint8_t v) { Write(&v, 1); }

void BufStream::WriteWord(uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Write(b, 2);
}

void BufStream::WriteLong(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Write(b, 4);
}

void BufStream::WriteStr(const std::string& s) {
  // The length has to fit in one byte: of 300 characters, the first 255 are written.
  size_t len = std::min<size_t>(s.size(), 255);
  WriteByte(static_cast<uint8_t>(len));
  Write(s.data(), len);
}

// --- TextReader ------------------------------------------------------------

namespace {

bool IsLineStop(char c) {
  // The first comparison turns most characters away at once. Without the cast, bytes from 80h up
  // could be negative and would pass it.
  return static_cast<unsigned char>(c) <= 0x1A && (c == '\n' || c == '\r' || c == '\x1A');
}

}  // namespace

int TextReader::Open(const std::string& path, size_t bufSize, OpenMode mode) {
  Close();
  error_ = GetEnv()->Open(path, mode, &file_);
  if (error_ != kDosOk) {
    file_.reset();
    return error_;
  }
  buf_.assign(std::max<size_t>(bufSize, 2), 0);
  pos_ = len_ = 0;
  eof_ = false;
  return kDosOk;
}

void TextReader::OpenText(std::string_view text) {
  Close();
  error_ = kDosOk;
  // A copy, so the caller's text need not outlive the reader.
  buf_.assign(text.begin(), text.end());
  pos_ = 0;
  len_ = buf_.size();
  eof_ = true;  // nothing lies past the text
  inMemory_ = true;
}

// Call it only when the buffer is used up, as it discards what is left. It gives 0 both at the end
// and on an error; error_ tells which.
int TextReader::Fill() {
  pos_ = len_ = 0;
  if (eof_ || !file_) return 0;
  size_t got = 0;
  int rc = file_->Read(buf_.data(), buf_.size(), &got);
  if (rc != kDosOk) {
    error_ = rc;
    eof_ = true;
    return 0;
  }
  len_ = got;
  if (got == 0) eof_ = true;
  return static_cast<int>(got);
}

bool TextReader::ReadLine(std::string* line, size_t maxLen) {
  line->clear();
  if (!IsOpen()) return false;
  if (pos_ == len_ && Fill() == 0) return false;
  if (buf_[pos_] == '\x1A') {
    eof_ = true;
    pos_ = len_ = 0;
    return false;
  }
  for (;;) {
    // The end of the file also ends a line, so a last line without a line break is still returned;
    // the next call gives false.
    if (pos_ == len_ && Fill() == 0) return true;
    // The run of plain characters up to the next CR, LF or 1Ah goes at once.
    const char* begin = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* stop = begin;
    while (stop != end && !IsLineStop(*stop)) ++stop;
    const size_t run = static_cast<size_t>(stop - begin);
    // Characters beyond maxLen are dropped but still passed over: with maxLen 3, abcdef gives abc
    // and the next call starts on the following line.
    if (line->size() < maxLen) line->append(begin, std::min(run, maxLen - line->size()));
    pos_ += run;
    if (stop == end) continue;
    char c = buf_[pos_++];
    if (c == '\n') return true;
    if (c == '\r') {
      // The LF of a CR LF pair may be the first byte of the next buffer; unless it is fetched
      // here, it would read as an extra empty line.
      if (pos_ == len_) Fill();
      if (pos_ < len_ && buf_[pos_] == '\n') ++pos_;
      return true;
    }
    // The DOS end-of-file mark: nothing after it counts.
    eof_ = true;
    pos_ = len_ = 0;
    return true;
  }
}

// Looks ahead without consuming anything, though it may have to read from the file to do so.
bool TextReader::Eof() {
  if (!IsOpen()) return true;
  if (pos_ == len_ && Fill() == 0) return true;
  return buf_[pos_] == '\x1A';
}

void TextReader::Close() {
  if (file_) file_->Close();
  file_.reset();
  inMemory_ = false;
  pos_ = len_ = 0;
  eof_ = false;
}

// --- Whole files -----------------------------------------------------------

int ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  std::unique_ptr<File> f;
  int rc = GetEnv()->Open(path, OpenMode::kRead, &f);
  if (rc != kDosOk) return rc;
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    rc = f->Read(chunk, sizeof chunk, &got);
    // The chunks read so far stay in out, so its content counts only when the result is kDosOk.
    if (rc != kDosOk) return rc;
    if (got == 0) break;
    out->append(chunk, got);
  }
  return f->Close();
}

int WriteFileAtomic(const std::string& path, const std::string& data) {
  size_t cut = path.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  // A drive without a slash, as in C:NAME, keeps C: so the temporary is made in the same directory
  // as the target.
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') dir = path.substr(0, 2);
  static unsigned serial = 0;
  TWriteBeside how;
  // Hidden, so no directory search of the programs picks it up.
  how.name = [&dir](int) {
    // The process number separates running programs and the counter separates calls. The try index
    // is not needed, since each try advances the counter.
    return dir + ".~vd" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".tmp";
  };
  how.tries = 100;
  how.write = [&data](File& f) { return f.Write(data.data(), data.size()); };
  return WriteBeside(path, how);
}

}  // namespace platform
