/*
 * Serves a file through one buffer window that callers can read, scan or step back in. Refill
 * moves the window on and is the one place that reads the file; a read error there sticks until
 * the next Open.
 */
#include "scanner/packet_stream.h"

#include <algorithm>
#include <cstring>

int TPktStream::Open(const std::string& path, size_t bufSize) {
  Close();
  hitEnd_ = failed_ = false;
  pos_ = len_ = 0;
  bufStart_ = 0;
  filePos_ = 0;
  buf_.assign(std::max<size_t>(bufSize, 512), '\0');
  return platform::GetEnv()->Open(path, platform::OpenMode::kRead, &file_);
}

void TPktStream::Close() {
  if (file_) file_->Close();
  file_.reset();
}

int64_t TPktStream::Size() { return file_ ? file_->Size() : 0; }

bool TPktStream::Refill() {
  if (!file_ || failed_) return false;
  // The old window's length moves the start on: 512 bytes read at offset 1024 put the next window
  // at 1536.
  bufStart_ += static_cast<int64_t>(len_);
  pos_ = len_ = 0;
  size_t got = 0;
  // Reading on from where the last read ended needs no seek.
  if ((bufStart_ != filePos_ && file_->Seek(bufStart_) != 0) ||
      file_->Read(buf_.data(), buf_.size(), &got) != 0) {
    failed_ = true;
    return false;
  }
  filePos_ = bufStart_ + static_cast<int64_t>(got);
  len_ = got;
  return got > 0;
}

size_t TPktStream::Read(void* dest, size_t n) {
  char* out = static_cast<char*>(dest);
  size_t done = 0;
  while (done < n) {
    if (pos_ == len_ && !Refill()) {
      hitEnd_ = true;
      break;
    }
    size_t take = std::min(n - done, len_ - pos_);
    std::memcpy(out + done, buf_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

void TPktStream::StepBack(size_t n) {
  if (n <= pos_) {
    pos_ -= n;
    return;
  }
  // Before the window: start a fresh one there.
  int64_t target = std::max<int64_t>(0, Pos() - static_cast<int64_t>(n));
  // With len_ at 0 the next Refill adds nothing to this start. It sees that filePos_ differs and
  // seeks there.
  bufStart_ = target;
  pos_ = len_ = 0;
}

bool TPktStream::AtEnd() { return pos_ == len_ && !Refill(); }

uint16_t ReadUntilNul(TPktStream& stream, uint16_t count, char* dest, bool* cut) {
  if (cut) *cut = false;
  size_t copied = 0;
  while (copied < count) {
    if (stream.WindowSize() == 0 && !stream.Refill()) {
      // The result is 0 even when bytes were already copied, so an unterminated tail can't pass
      // for a field; dest then holds no closing NUL.
      stream.NoteEnd();
      return 0;
    }
    size_t span = std::min<size_t>(count - copied, stream.WindowSize());
    const char* window = stream.Window();
    const void* nul = std::memchr(window, '\0', span);
    if (nul) {
      size_t take = static_cast<const char*>(nul) - window;
      std::memcpy(dest + copied, window, take);
      dest[copied + take] = '\0';
      stream.Consume(take + 1);
      return static_cast<uint16_t>(copied + take);
    }
    std::memcpy(dest + copied, window, span);
    stream.Consume(span);
    copied += span;
  }
  // count bytes without a NUL: the next byte is consumed, not stored.
  if (stream.WindowSize() == 0 && !stream.Refill()) {
    stream.NoteEnd();
    return 0;
  }
  // The byte is looked at before it is consumed: with count 72, a 72-byte string has its NUL here,
  // while a longer one has its 73rd byte.
  if (cut) *cut = *stream.Window() != '\0';
  stream.Consume(1);
  return count;
}

void ReadPktString(TPktStream& stream, std::string& s, bool* cut) {
  char field[73];
  uint16_t n = ReadUntilNul(stream, 72, field, cut);
  s.assign(field, n);
}
