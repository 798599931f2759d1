// The layer's colour scheme: one attribute per screen element, with a set
// of window and dialog colours for each kind of window. The viewer's NC
// palette changes a few of them (SetNcPalette).
#pragma once

#include <cstdint>

namespace tui {

enum class WindowKind { kBlue = 0, kCyan = 1, kGray = 2 };

struct TWindowColors {
  uint8_t framePassive, frameActive, frameIcon;
  uint8_t scrollPage, scrollControls;
  uint8_t scrollerNormal, scrollerSelected;
  uint8_t staticText;
  uint8_t labelNormal, labelSelected, labelShortcut;
  uint8_t buttonNormal, buttonDefault, buttonSelected, buttonDisabled, buttonShortcut,
      buttonShadow;
  uint8_t clusterNormal, clusterSelected, clusterShortcut, clusterDisabled;
  uint8_t inputNormal, inputSelected, inputArrows;
  uint8_t historyArrow, historySides;
  uint8_t listNormal, listFocused, listSelected, listDivider;
  uint8_t infoPane;
};

struct TColorScheme {
  uint8_t desktop;
  // The top line and the status line share these.
  uint8_t menuNormal, menuDisabled, menuShortcut, menuSelected, menuSelDisabled,
      menuSelShortcut;
  TWindowColors window[3];  // by WindowKind
  const TWindowColors& Of(WindowKind k) const { return window[static_cast<int>(k)]; }
};

// The scheme in force.
const TColorScheme& Scheme();
// The NC palette on or off.
void SetNcPalette(bool on);
bool NcPalette();

// The screen kind, as the framework knew it: colour, black-and-white or
// monochrome. Terminals here always show colour.
enum { apColor = 0, apBlackWhite = 1, apMonochrome = 2 };
int AppPalette();

}  // namespace tui
