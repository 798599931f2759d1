/*
 * Holds the cell grid that stands for the screen and the one-line buffer used to compose a row for
 * it. The grid's accessors trust their coordinates, whereas the buffer's Move and Put methods drop
 * whatever falls outside its kMax cells, so callers may pass a text that is partly out of range.
 */
#include "platform/tui/screen.h"

namespace tui {

void TScreenBuffer::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  // Earlier contents are lost, so the caller has to draw everything again.
  cells_.assign(static_cast<size_t>(width) * height, TCell{});
}

std::string TScreenBuffer::RowText(int y) const {
  std::string s;
  for (int x = 0; x < width_; ++x) s.push_back(static_cast<char>(At(x, y).ch));
  return s;
}

std::vector<uint8_t> TScreenBuffer::RowAttrs(int y) const {
  std::vector<uint8_t> a;
  for (int x = 0; x < width_; ++x) a.push_back(At(x, y).attr);
  return a;
}

void TScreenBuffer::Fill(TCell cell) { cells_.assign(cells_.size(), cell); }

void TDrawBuffer::MoveChar(int indent, uint8_t ch, uint8_t attr, int count) {
  for (int i = indent; i < indent + count && i < kMax; ++i) {
    if (i < 0) continue;
    if (ch) cells_[i].ch = ch;
    if (attr) cells_[i].attr = attr;
  }
}

int TDrawBuffer::MoveStr(int indent, std::string_view text, uint8_t attr) {
  int n = 0;
  for (char c : text) {
    int i = indent + n++;
    if (i < 0) continue;
    if (i >= kMax) break;
    cells_[i].ch = static_cast<uint8_t>(c);
    if (attr) cells_[i].attr = attr;
  }
  // Characters clipped on the left count too: "abcd" at -2 stores c and d and returns 4.
  return n;
}

int TDrawBuffer::MoveCStr(int indent, std::string_view text, uint16_t attrs) {
  uint8_t both[2] = {static_cast<uint8_t>(attrs & 0xFF), static_cast<uint8_t>(attrs >> 8)};
  int which = 0, n = 0;
  for (char c : text) {
    if (c == '~') {
      // With attrs 0x7470, "~Y~es" gives Y 0x74 and es 0x70, and returns 3.
      which ^= 1;
      continue;
    }
    int i = indent + n++;
    if (i < 0) continue;
    if (i >= kMax) break;
    cells_[i].ch = static_cast<uint8_t>(c);
    cells_[i].attr = both[which];
  }
  return n;
}

void TDrawBuffer::PutAttribute(int indent, uint8_t attr) {
  if (indent >= 0 && indent < kMax) cells_[indent].attr = attr;
}

void TDrawBuffer::PutChar(int indent, uint8_t ch) {
  if (indent >= 0 && indent < kMax) cells_[indent].ch = ch;
}

int CStrLen(std::string_view text) {
  int n = 0;
  for (char c : text) n += c != '~';
  return n;
}

}  // namespace tui
