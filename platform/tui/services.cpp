#include "platform/tui/services.h"

#include <new>

namespace tui {

namespace {
// The one terminal's pointer shape and the one heap: device state.
TMouseMasks mouseMasks;
bool allocationFailed = false;

void OnAllocationFailure() {
  allocationFailed = true;
  throw std::bad_alloc();
}
}  // namespace

void GMouseSetPointerChars(uint8_t, uint8_t, uint8_t, uint8_t) {}
void GMouseSetMasks(const TMouseMasks& masks) { mouseMasks = masks; }
TMouseMasks GMouseGetMasks() { return mouseMasks; }

int DetectMultitasker() { return 0; }
void ReleaseTimeSlice() {}
bool EmsPresent() { return false; }

void InstallLowMemoryWatch() { std::set_new_handler(OnAllocationFailure); }
bool LowMemory() { return allocationFailed; }

}  // namespace tui
