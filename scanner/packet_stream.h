// The read side of a packet: a buffered file reader whose buffer the packet
// reader scans directly for the NUL that ends each header string and text.
// It can step back over bytes already read, and it remembers whether a read
// ran into the end of the file or failed, so a cut or unreadable packet is
// never taken for a whole one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

class TPktStream {
 public:
  // Opens an existing file for reading; the DOS error (0 on success).
  int Open(const std::string& path, size_t bufSize);
  void Close();

  int64_t Size();
  int64_t Pos() const { return bufStart_ + static_cast<int64_t>(pos_); }

  // Copies up to n bytes; the number copied. Fewer than n means the end of
  // the file (HitEnd) or a read error (Failed).
  size_t Read(void* dest, size_t n);
  // Moves the read position back by n bytes (not before the file's start).
  void StepBack(size_t n);
  // True when no byte is left to read (a read error counts as well).
  bool AtEnd();

  bool HitEnd() const { return hitEnd_; }
  bool Failed() const { return failed_; }

  // The buffer window, for ReadUntilNul: bytes [pos, len) are unread.
  // Refill returns false at the end of the file or on an error.
  bool Refill();
  const char* Window() const { return buf_.data() + pos_; }
  size_t WindowSize() const { return len_ - pos_; }
  void Consume(size_t n) { pos_ += n; }
  void NoteEnd() { hitEnd_ = true; }

 private:
  std::unique_ptr<platform::File> file_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  int64_t bufStart_ = 0;  // file offset of buf_[0]
  int64_t filePos_ = 0;  // the file's offset: where the last read ended
  bool hitEnd_ = false;
  bool failed_ = false;
};

// Copies bytes from the stream into dest until a NUL (stored and consumed)
// or until count non-NUL bytes are copied; in that case one more byte is
// consumed and not stored. Result: the non-NUL bytes copied, 0 when the end
// of the file was reached during the call. *cut (when given) tells whether
// count bytes were copied and the byte after them was not a NUL.
uint16_t ReadUntilNul(TPktStream& stream, uint16_t count, char* dest, bool* cut = nullptr);

// A header string of at most 72 characters (ReadUntilNul with count 72).
void ReadPktString(TPktStream& stream, std::string& s, bool* cut = nullptr);
