// The screen the views draw into: a grid of cells, each a code page 866 byte
// and a PC attribute (foreground in the low nibble, background in bits 4-6,
// bit 7 blink). Back ends show it; nothing else reaches the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tui {

struct TCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const TCell&) const = default;
};

class TScreenBuffer {
 public:
  TScreenBuffer() = default;
  TScreenBuffer(int width, int height) { Resize(width, height); }
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  TCell& At(int x, int y) { return cells_[y * width_ + x]; }
  const TCell& At(int x, int y) const { return cells_[y * width_ + x]; }
  // A row's characters (bytes) and attributes, for tests and back ends.
  std::string RowText(int y) const;
  std::vector<uint8_t> RowAttrs(int y) const;
  void Fill(TCell cell);

 private:
  int width_ = 0, height_ = 0;
  std::vector<TCell> cells_;
};

// One line of cells that a view prepares before writing it.
class TDrawBuffer {
 public:
  static constexpr int kMax = 132;
  TCell& operator[](int i) { return cells_[i]; }
  const TCell* Data() const { return cells_; }
  // count cells from indent: the character (0 keeps it) and attribute (0 keeps it).
  void MoveChar(int indent, uint8_t ch, uint8_t attr, int count);
  // Text from indent in attr (0 keeps the attributes); returns the cells written.
  int MoveStr(int indent, std::string_view text, uint8_t attr);
  // Text with "~" switching between the two attributes (the low byte of
  // attrs first, then the high byte); "~" itself is not shown.
  int MoveCStr(int indent, std::string_view text, uint16_t attrs);
  void PutAttribute(int indent, uint8_t attr);
  void PutChar(int indent, uint8_t ch);

 private:
  TCell cells_[kMax];
};

// The length of a "~" text as shown.
int CStrLen(std::string_view text);

}  // namespace tui
