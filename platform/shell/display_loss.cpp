#include "platform/shell/display_loss.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace velmor {

namespace {

// GDK ends the process with _exit when the connection to the X server is
// lost, past the exit handlers: the clean-ups run first, then its handler.
ApplicationHandle* display_loss_app = nullptr;
XIOErrorHandler gdk_io_error_handler = nullptr;

int on_display_lost(Display* display) {
  display_loss_app->cleanup_before_exit();
  return gdk_io_error_handler != nullptr ? gdk_io_error_handler(display) : 0;
}

}  // namespace

void clean_up_on_display_loss(const ApplicationHandle& app) {
  if (display_loss_app != nullptr || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
  display_loss_app = new ApplicationHandle(app);
  gdk_io_error_handler = XSetIOErrorHandler(on_display_lost);
}

}  // namespace velmor
