// A buffered binary file stream in the manner of the old object library:
// errors set a sticky status instead of raising, reads past the end give
// zeros and set stReadError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace platform {

enum StreamStatus : int {
  stOk = 0,
  stError = -1,
  stInitError = -2,   // could not open
  stReadError = -3,   // read past the end or read failure
  stWriteError = -4,
  stGetError = -5,
  stPutError = -6,
};

class BufStream {
 public:
  BufStream(const std::string& path, OpenMode mode, size_t bufSize = 4096);
  ~BufStream();  // flushes and closes; errors are lost, so callers Close()
  BufStream(const BufStream&) = delete;
  BufStream& operator=(const BufStream&) = delete;

  int Status() const { return status_; }
  int ErrorInfo() const { return errorInfo_; }  // the DOS error behind the status
  void Reset() { status_ = stOk; errorInfo_ = 0; }
  bool Ok() const { return status_ == stOk; }

  void Read(void* buf, size_t n);
  void Write(const void* buf, size_t n);
  void Seek(int64_t pos);
  int64_t GetPos();
  int64_t GetSize();
  void Truncate();
  void Flush();
  bool Sync();   // flush and fsync; false on failure (status set)
  bool Close();  // flush and close; false when anything failed
  // An advisory exclusive lock on the open file, not waiting (File::Lock).
  bool Lock();

  // Little-endian helpers and length-prefixed strings (at most 255 bytes).
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadLong();
  std::string ReadStr();
  void WriteByte(uint8_t v);
  void WriteWord(uint16_t v);
  void WriteLong(uint32_t v);
  void WriteStr(const std::string& s);  // cut to 255
  void WriteText(const std::string& s) { Write(s.data(), s.size()); }

 private:
  void SetError(int status, int info);
  bool FlushWrite();
  // Seeks the file unless it is known to be at pos already.
  int SeekFile(int64_t pos);
  void Moved(int rc, size_t n) { filePos_ = rc == kDosOk && filePos_ >= 0 ? filePos_ + n : -1; }
  std::unique_ptr<File> file_;
  int64_t filePos_ = 0;  // the file's own offset; -1 = not known
  std::vector<uint8_t> buf_;
  size_t bufPos_ = 0, bufLen_ = 0;  // read buffer window
  int64_t bufStart_ = 0;            // file offset of buf_[0]
  bool dirty_ = false;              // buf_[0..bufLen_) holds unwritten bytes
  int status_ = stOk;
  int errorInfo_ = 0;
  bool failed_ = false;  // a write, flush, sync or close failed, or the open did
};

// Reads a text file as the DOS programs did: CR, LF or CR LF end a line,
// 1Ah ends the file, a line longer than maxLen is cut and its rest skipped.
class TextReader {
 public:
  int Open(const std::string& path, size_t bufSize = 8192,
           OpenMode mode = OpenMode::kRead);  // DOS error
  // Reads the lines of a text already in memory, as from a file of it.
  void OpenText(std::string_view text);
  bool IsOpen() const { return file_ != nullptr || inMemory_; }
  // False at the end of the file (no line read).
  bool ReadLine(std::string* line, size_t maxLen = 255);
  bool Eof();
  int Error() const { return error_; }
  void Close();

 private:
  int Fill();
  std::unique_ptr<File> file_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool inMemory_ = false;  // buf_ holds the whole text
  int error_ = 0;
};

// Whole-file helpers for small files.
int ReadWholeFile(const std::string& path, std::string* out);
// Writes to a temporary name in the same directory, syncs, then replaces.
int WriteFileAtomic(const std::string& path, const std::string& data);

}  // namespace platform
