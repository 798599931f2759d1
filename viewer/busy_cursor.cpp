#include "viewer/busy_cursor.h"

#include "platform/tui/services.h"

using namespace tui;

namespace {
// The hourglass is the one terminal's pointer: device state of the process,
// as the pointer masks it saves are.
bool busyOn = false;
TMouseMasks savedMasks;
const TMouseMasks& HourglassMasks() {
  static const TMouseMasks masks = [] {
    TMouseMasks m;
    m.screen = {0xFF, 0x00, 0x00, 0x81, 0x81, 0x81, 0x81, 0xC3,
                0xC3, 0x81, 0x81, 0x81, 0x81, 0x00, 0xFF, 0xFF};
    m.cursor = {0x00, 0x00, 0xFF, 0x42, 0x42, 0x7E, 0x7E, 0x3C,
                0x24, 0x42, 0x5A, 0x7E, 0x7E, 0xFF, 0x00, 0x00};
    return m;
  }();
  return masks;
}
}  // namespace

bool BusyCursorOn() {
  if (!busyOn) {
    busyOn = true;
    savedMasks = GMouseGetMasks();
    GMouseSetMasks(HourglassMasks());
  }
  return true;
}

bool BusyCursorOff() {
  if (busyOn) {
    busyOn = false;
    GMouseSetMasks(savedMasks);
  }
  return true;
}

bool BusyCursorShown() { return busyOn; }

// ---------------------------------------------------------------- mouse

namespace {
// The one terminal's mouse, as the hourglass above.
TViewerMouse mouse;
}

void StartMouse(bool graphicPointer) {
  mouse.running = true;
  mouse.graphicPointer = graphicPointer;
  ++mouse.starts;
  if (graphicPointer) GMouseSetPointerChars(197, 198, 204, 206);
}

void StopMouse() {
  mouse.running = false;
  mouse.graphicPointer = false;
}

const TViewerMouse& ViewerMouse() { return mouse; }
