// What the viewer expects of its DOS platform and has no counterpart here:
// the graphic mouse kit (its settings are kept, nothing is drawn), the
// multitasker idle calls, EMS, and the low-memory test.
#pragma once

#include <array>
#include <cstdint>

namespace tui {

// The graphic mouse pointer: the four character codes it would draw with
// and its 16-byte screen and cursor masks, kept and given back.
struct TMouseMasks {
  std::array<uint8_t, 16> screen{}, cursor{};
};
void GMouseSetPointerChars(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void GMouseSetMasks(const TMouseMasks& masks);
TMouseMasks GMouseGetMasks();

// No multitasker is known (type 0); giving up the time slice does nothing.
int DetectMultitasker();
void ReleaseTimeSlice();
bool EmsPresent();

// True only after an allocation failed (the handler is installed once).
void InstallLowMemoryWatch();
bool LowMemory();

}  // namespace tui
