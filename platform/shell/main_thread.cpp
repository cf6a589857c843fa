#include "platform/shell/main_thread.hpp"

#include <glib.h>

namespace velmor {

void run_on_main_thread(std::function<void()> task) {
  // Not g_main_context_invoke: from a thread of its own, it runs the task on
  // that thread whenever the main loop is not iterating at that moment.
  if (g_main_context_is_owner(g_main_context_default())) {
    task();
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace velmor
