/*
 * Fakes pointer motion and presses of button 1 on GTK's default display, flushing each time
 * because Xlib otherwise holds requests in its buffer.
 */
#include "x_pointer.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace tamsu::testing {

namespace {

Display* display() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

} // namespace

void move_pointer(int root_x, int root_y) {
    XTestFakeMotionEvent(display(), -1, root_x, root_y, 0);
    XFlush(display());
}

void press_primary_button(bool down) {
    XTestFakeButtonEvent(display(), 1, down ? True : False, 0);
    XFlush(display());
}

} // namespace tamsu::testing
