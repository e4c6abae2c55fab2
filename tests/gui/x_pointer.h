#pragma once

namespace tamsu::testing {

// The pointer of the display GTK uses, driven through the X server's test extension: the events
// reach every client as a hand's would. Kept apart because Xlib's macros clash with C++ code.
void move_pointer(int root_x, int root_y);
void press_primary_button(bool down);

} // namespace tamsu::testing
