#include "base/uudecoder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "common/crc32.h"
#include "platform/env.h"

uint16_t SumR(uint16_t sum, const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < len; ++i) {
    sum = static_cast<uint16_t>((sum >> 1) | (sum << 15));
    sum = static_cast<uint16_t>(sum + p[i]);
  }
  return sum;
}

namespace {

constexpr size_t kMaxLineRead = 255;   // longer text lines are cut here
constexpr size_t kMaxUuLine = 128;     // longer lines are not uu-code
constexpr int kMaxLineBytes = 45;      // 15 groups of four characters
// A section file of a message fits in one read; bigger texts take several.
constexpr size_t kReadBlock = 256 << 10;
// Decoded bytes gather here before they are summed and written.
constexpr size_t kStageBytes = 64 << 10;

constexpr uint64_t kOnes = ~uint64_t{0} / 255;  // 0x0101...01

// Any byte of x below n (n at most 128).
constexpr uint64_t HasLess(uint64_t x, unsigned n) { return (x - kOnes * n) & ~x & kOnes * 128; }
// Any byte of x above n (n at most 127).
constexpr uint64_t HasMore(uint64_t x, unsigned n) {
  return ((x + kOnes * (127 - n)) | x) & kOnes * 128;
}

uint64_t Load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

bool IsLineStop(char c) { return c == '\n' || c == '\r' || c == '\x1A'; }

// The lines of a text file as platform::TextReader gives them (CR, LF or
// CR LF end a line, 1Ah ends the file, a line is cut at kMaxLineRead and
// its rest skipped), but read in large blocks and handed out as views into
// the block, so each byte is read once and copied never.
class BlockLines {
 public:
  explicit BlockLines(platform::File* file)
      : file_(file), owned_(new char[kReadBlock]), buf_(owned_.get()) {}
  // The lines of a text in memory, which must outlive the reader.
  explicit BlockLines(std::string_view text)
      : buf_(text.data()), len_(text.size()), lastBlock_(true) {}
  // False at the end of the text; *line is valid until the next call.
  bool Next(std::string_view* line);
  int Error() const { return error_; }

 private:
  bool Fill();
  // The first line stop at or after p, or end.
  const char* FindStop(const char* p, const char* end) const;

  platform::File* file_ = nullptr;
  std::unique_ptr<char[]> owned_;
  const char* buf_;  // the block: owned_, or the text in memory
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool lastBlock_ = false;  // the block read last ended the file
  bool skipLf_ = false;  // the last line ended with the block's last byte, a CR
  int error_ = platform::kDosOk;
  std::string carry_;    // a line that runs across two blocks
};

bool BlockLines::Fill() {
  pos_ = len_ = 0;
  if (lastBlock_) eof_ = true;
  if (eof_) return false;
  size_t got = 0;
  const int rc = file_->Read(owned_.get(), kReadBlock, &got);
  if (rc != platform::kDosOk) error_ = rc;
  if (rc != platform::kDosOk || got == 0) {
    eof_ = true;
    return false;
  }
  len_ = got;
  // A read fills its buffer unless the file ends: a short one was the last.
  lastBlock_ = got < kReadBlock;
  return true;
}

const char* BlockLines::FindStop(const char* p, const char* end) const {
  for (;;) {
    // Eight bytes at a time past text that holds no byte below 1Bh.
    while (end - p >= 8 && !HasLess(Load8(p), 0x1B)) p += 8;
    while (p != end && static_cast<uint8_t>(*p) > 0x1A) ++p;
    if (p == end || IsLineStop(*p)) return p;
    ++p;  // a control byte that ends nothing
  }
}

bool BlockLines::Next(std::string_view* line) {
  bool carrying = false;
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      // A last line without its end still counts.
      if (carrying) *line = carry_;
      return carrying;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (buf_[pos_] == '\n' && ++pos_ == len_) continue;
    }
    if (!carrying && buf_[pos_] == '\x1A') {
      eof_ = true;
      pos_ = len_ = 0;
      return false;
    }
    const char* begin = buf_ + pos_;
    const char* end = buf_ + len_;
    const char* stop = FindStop(begin, end);
    const size_t run = static_cast<size_t>(stop - begin);
    if (stop == end) {
      // The line goes on in the next block.
      if (!carrying) carry_.clear();
      carrying = true;
      if (carry_.size() < kMaxLineRead)
        carry_.append(begin, std::min(run, kMaxLineRead - carry_.size()));
      pos_ = len_;
      continue;
    }
    if (carrying) {
      if (carry_.size() < kMaxLineRead)
        carry_.append(begin, std::min(run, kMaxLineRead - carry_.size()));
      *line = carry_;
    } else {
      *line = std::string_view(begin, std::min(run, kMaxLineRead));
    }
    pos_ += run + 1;
    if (*stop == '\r') {
      if (pos_ == len_)
        skipLf_ = true;
      else if (buf_[pos_] == '\n')
        ++pos_;
    } else if (*stop == '\x1A') {
      // The DOS end-of-file mark: nothing after it counts.
      eof_ = true;
      pos_ = len_ = 0;
    }
    return true;
  }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<uint8_t>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<uint8_t>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of digits that starts at or after *pos; false when none.
// The value wraps at the width of T, as the old fixed-width fields did.
template <typename T>
bool NextNumber(std::string_view s, size_t* pos, T* out) {
  size_t i = *pos;
  while (i < s.size() && !IsDigit(s[i])) ++i;
  if (i == s.size()) return false;
  uint32_t value = 0;
  while (i < s.size() && IsDigit(s[i])) value = value * 10u + static_cast<uint32_t>(s[i++] - '0');
  *pos = i;
  *out = static_cast<T>(value);
  return true;
}

// The checksum and size figures of a "sum -r" line; absent ones keep theirs.
void ReadSumFigures(std::string_view line, uint16_t* sum, int32_t* size) {
  size_t pos = 0;
  if (NextNumber(line, &pos, sum)) NextNumber(line, &pos, size);
}

bool IsBackquoteLine(std::string_view s) { return s == "`" || s == "``"; }

bool IsUuChar(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  return c >= 0x20 && c <= 0x60;
}

bool IsDataLine(std::string_view s) {
  auto first = static_cast<uint8_t>(s.front());
  if (first < 0x21 || first > 0x60) return false;
  const char* p = s.data();
  const char* end = p + s.size();
  for (; end - p >= 8; p += 8) {
    const uint64_t x = Load8(p);
    if (HasLess(x, 0x20) | HasMore(x, 0x60)) return false;
  }
  return std::all_of(p, end, IsUuChar);
}

uint8_t UuValue(std::string_view s, size_t i) {
  // Characters the line doesn't hold decode as zero.
  return i < s.size() ? static_cast<uint8_t>((static_cast<uint8_t>(s[i]) - 0x20) & 0x3F) : 0;
}

uint8_t Sextet(char c) { return static_cast<uint8_t>((static_cast<uint8_t>(c) - 0x20) & 0x3F); }

// Decodes one data line: its first character tells how many bytes it holds.
// out has room for kMaxLineBytes.
size_t DecodeLine(std::string_view s, uint8_t* out) {
  int n = std::min<int>(UuValue(s, 0), kMaxLineBytes);
  const size_t groups = (static_cast<size_t>(n) + 2) / 3;
  if (s.size() >= 1 + groups * 4) {
    // Every character is there: whole groups, the last one's spare bytes
    // within out and never counted.
    const char* p = s.data() + 1;
    for (size_t g = 0; g < groups; ++g, p += 4, out += 3) {
      const uint8_t a = Sextet(p[0]), b = Sextet(p[1]), c = Sextet(p[2]), d = Sextet(p[3]);
      out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
      out[1] = static_cast<uint8_t>((b << 4) | (c >> 2));
      out[2] = static_cast<uint8_t>((c << 6) | d);
    }
    return static_cast<size_t>(n);
  }
  for (int j = 0; j < n; ++j) {
    size_t g = 1 + static_cast<size_t>(j / 3) * 4;
    uint8_t a = UuValue(s, g), b = UuValue(s, g + 1), c = UuValue(s, g + 2), d = UuValue(s, g + 3);
    switch (j % 3) {
      case 0: out[j] = static_cast<uint8_t>((a << 2) | (b >> 4)); break;
      case 1: out[j] = static_cast<uint8_t>((b << 4) | (c >> 2)); break;
      default: out[j] = static_cast<uint8_t>((c << 6) | d); break;
    }
  }
  return static_cast<size_t>(n);
}

// A counted line adds its length and its line end to the part's size.
void CountLine(std::string_view s, UuDecodeCheck& check) {
  check.PartSize += static_cast<int32_t>(s.size() + 1);
}

}  // namespace

namespace uudecoder_detail {

// Takes the "sum -r" and the CRC-32 of the decoded bytes on a thread of its
// own: both are a chain of steps, one byte after the other, that would
// otherwise hold up the decoding.
class BackgroundSums {
 public:
  struct Chunk {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };

  BackgroundSums(uint16_t sum, uint32_t crc) : sum_(sum), crcRegister_(~crc) {
    worker_ = std::thread([this] { Work(); });
  }
  ~BackgroundSums() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  BackgroundSums(const BackgroundSums&) = delete;
  BackgroundSums& operator=(const BackgroundSums&) = delete;

  // Takes a filled chunk and gives back an empty one; waits while the
  // thread is kMaxQueued chunks behind, so memory stays bounded.
  Chunk Hand(Chunk full) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return todo_.size() < kMaxQueued; });
    todo_.push_back(std::move(full));
    Chunk empty;
    if (!spare_.empty()) {
      empty = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    if (!empty.bytes) empty.bytes.reset(new uint8_t[kStageBytes]);
    empty.size = 0;
    return empty;
  }
  // Waits until every chunk handed over is summed.
  void Settle(uint16_t* sum, uint32_t* crc) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return todo_.empty() && !busy_; });
    *sum = sum_;
    *crc = ~crcRegister_;
  }

 private:
  static constexpr size_t kMaxQueued = 4;

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !todo_.empty(); });
      if (todo_.empty()) return;  // stopped
      Chunk chunk = std::move(todo_.front());
      todo_.pop_front();
      busy_ = true;
      uint16_t sum = sum_;
      uint32_t reg = crcRegister_;
      lock.unlock();
      changed_.notify_all();
      sum = SumR(sum, chunk.bytes.get(), chunk.size);
      reg = UpdateCrc32(chunk.bytes.get(), chunk.size, reg);
      lock.lock();
      sum_ = sum;
      crcRegister_ = reg;
      busy_ = false;
      spare_.push_back(std::move(chunk));
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> todo_;
  std::vector<Chunk> spare_;
  bool busy_ = false, stop_ = false;
  uint16_t sum_;
  uint32_t crcRegister_;  // the CRC complemented, as UpdateCrc32 carries it
  std::thread worker_;
};

// The decoded bytes of a file on their way out: gathered into chunks,
// written in large pieces, and summed behind.
class DecodedOutput {
 public:
  DecodedOutput(platform::BufStream& output, UuDecodeCheck& check)
      : output_(output), check_(check), sums_(check.FileSum, check.FileCrc) {
    stage_.bytes.reset(new uint8_t[kStageBytes]);
  }

  void DataLine(std::string_view line) {
    CountLine(line, check_);
    // Room for a whole group past the counted bytes.
    if (kStageBytes - stage_.size < kMaxLineBytes + 3) Flush();
    const size_t n = DecodeLine(line, stage_.bytes.get() + stage_.size);
    stage_.size += n;
    check_.FileSize += static_cast<int32_t>(n);
  }
  // Writes what was gathered and hands it to the sums.
  void Flush() {
    if (stage_.size == 0) return;
    output_.Write(stage_.bytes.get(), stage_.size);
    stage_ = sums_.Hand(std::move(stage_));
  }
  // FileSum and FileCrc of the check record cover every byte decoded so far.
  void Settle() {
    Flush();
    sums_.Settle(&check_.FileSum, &check_.FileCrc);
  }

 private:
  platform::BufStream& output_;
  UuDecodeCheck& check_;
  BackgroundSums sums_;
  BackgroundSums::Chunk stage_;
};

}  // namespace uudecoder_detail

namespace {

using uudecoder_detail::DecodedOutput;

void DecodeText(BlockLines& reader, DecodedOutput& decoded, UuDecodeCheck& check,
                const UuDecodeOptions& options);

void StartPart(UuDecodeCheck& check) { check.PartSize = 0; }

}  // namespace

int DecodeSectionFile(const std::string& fileName, platform::BufStream& output,
                      UuDecodeCheck& check, const UuDecodeOptions& options) {
  UuFileDecoder decoder(output, options, check);
  const int rc = decoder.Section(fileName);
  check = decoder.Check();
  return rc;
}

UuFileDecoder::UuFileDecoder(platform::BufStream& output, const UuDecodeOptions& options,
                             const UuDecodeCheck& start)
    : check_(start), options_(options), output_(std::make_unique<DecodedOutput>(output, check_)) {}

UuFileDecoder::~UuFileDecoder() = default;

int UuFileDecoder::Section(const std::string& fileName) {
  std::unique_ptr<platform::File> file;
  const int openError = platform::GetEnv()->Open(fileName, platform::OpenMode::kRead, &file);
  if (openError != platform::kDosOk) {
    // Reported through the record, so the caller sees a failed decode.
    check_.FileOk = false;
    check_.ReadFailed = true;
    return openError;
  }
  BlockLines reader(file.get());
  DecodeText(reader, *output_, check_, options_);
  file->Close();
  return platform::kDosOk;
}

void UuFileDecoder::SectionText(std::string_view text) {
  BlockLines reader(text);
  DecodeText(reader, *output_, check_, options_);
}

const UuDecodeCheck& UuFileDecoder::Check() {
  output_->Settle();
  return check_;
}

namespace {

// Decodes the text of one section file.
void DecodeText(BlockLines& reader, DecodedOutput& decoded, UuDecodeCheck& check,
                const UuDecodeOptions& options) {
  bool inData = options.StartInData;
  bool partDone = false, gotBackquote = false, gotSum = false;
  std::string_view raw;

  while (reader.Next(&raw)) {
    if (raw.empty() || raw.size() > kMaxUuLine) continue;
    std::string_view line = Trim(raw);
    if (line.empty()) continue;

    if (inData && line.front() != '-' && line.front() != '`' && IsDataLine(line)) {
      // Most lines: plain data, which none of the marks below can be.
      decoded.DataLine(line);
      continue;
    }
    if (!inData && options.TearlineSwitch && line.size() == 61 && line.front() == 'M') {
      // A part posted without its begin line.
      StartPart(check);
      inData = true;
      gotSum = false;
    }

    if (!inData && StartsWith(line, "begin ")) {
      if (partDone) break;  // a second file in the same text
      StartPart(check);
      CountLine(line, check);
      inData = true;
      gotSum = false;
    } else if (!inData && StartsWith(line, "section ")) {
      if (partDone) break;
      inData = true;
    } else if (inData && options.TearlineSwitch && StartsWith(line, "--- ")) {
      inData = false;
      partDone = true;
    } else if (inData && line == "table") {
      inData = false;
      partDone = false;
    } else if (inData && StartsWith(line, "end")) {
      CountLine(line, check);
      inData = false;
      partDone = true;
    } else if (StartsWith(line, "sum -r")) {
      partDone = true;
      gotSum = true;
      if (line.find(" section ") != std::string_view::npos) {
        ReadSumFigures(line, &check.ExpPartSum, &check.ExpPartSize);
        check.PartOk = check.ExpPartSize == check.PartSize;
      }
      if (line.find(" entire ") != std::string_view::npos) {
        decoded.Settle();
        ReadSumFigures(line, &check.ExpFileSum, &check.ExpFileSize);
        check.FileOk = !check.ReadFailed && check.ExpFileSum == check.FileSum &&
                       check.ExpFileSize == check.FileSize;
      }
      inData = false;
    } else if (inData && IsBackquoteLine(line)) {
      CountLine(line, check);
      gotBackquote = true;
    } else if (inData && IsDataLine(line)) {
      decoded.DataLine(line);
    }
  }
  decoded.Flush();

  if (reader.Error() != platform::kDosOk) {
    // Part of the text was never read: nothing vouches for the result.
    check.FileOk = false;
    check.ReadFailed = true;
  } else if (gotBackquote && !gotSum) {
    check.FileOk = !check.ReadFailed;
  }
}

}  // namespace
