// The hourglass shown while the viewer works, and the mouse as the viewer
// runs it, stopped while another program has the screen.
#pragma once

// The hourglass: kept as a flag and the pointer masks (a terminal draws no
// pointer). Calls don't nest: the first Off ends it. Both answer true.
bool BusyCursorOn();
bool BusyCursorOff();
bool BusyCursorShown();

// The mouse as the viewer runs it: started with the mouse kit's graphic
// pointer (its four drawing characters given) only with "Graphic mouse".
// A terminal draws no pointer of its own, so the state is what is kept.
struct TViewerMouse {
  bool running = false;
  bool graphicPointer = false;
  int starts = 0;
};
void StartMouse(bool graphicPointer);
void StopMouse();
const TViewerMouse& ViewerMouse();

// While a program has the screen: the mouse is stopped, and started again
// as it was when the guard goes.
class TMouseDown {
 public:
  TMouseDown() : before_(ViewerMouse()) { StopMouse(); }
  ~TMouseDown() {
    if (before_.running) StartMouse(before_.graphicPointer);
  }
  TMouseDown(const TMouseDown&) = delete;
  TMouseDown& operator=(const TMouseDown&) = delete;

 private:
  const TViewerMouse before_;
};
