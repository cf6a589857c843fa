/*
 * Runs a private dbus-daemon and, on request, a service thread that owns
 * org.freedesktop.FileManager1 on it and records the paths of each ShowItems call. start reads the
 * daemon's address and pid through popen, then starts serve() and blocks until it has registered
 * the object and published its main loop. on_method runs on that thread under mutex_: it appends
 * to calls_, then answers at once or, while hold() is in effect, parks the invocation in held_
 * until release(). stop answers what is parked, quits the loop, joins the thread and signals the
 * daemon.
 */
#include "tests/support/file_manager_bus.hpp"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace velmor::testing {

FileManagerBus::~FileManagerBus() { stop(); }

void FileManagerBus::start(bool with_file_manager) {
  // --fork lets pclose return while the daemon keeps running; it prints its address on the first
  // line and its pid on the second.
  FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
  if (!out) throw std::runtime_error("cannot start dbus-daemon");
  char line[512];
  if (std::fgets(line, sizeof line, out)) address_ = std::string(line, std::strcspn(line, "\n"));
  if (std::fgets(line, sizeof line, out)) daemon_pid_ = std::atoi(line);
  ::pclose(out);
  // A missing line leaves the address empty or the pid at -1, and start throws.
  if (address_.empty() || daemon_pid_ <= 0) throw std::runtime_error("dbus-daemon gave no address");
  if (!with_file_manager) return;
  service_ = std::thread([this] { serve(); });
  std::unique_lock lock(mutex_);
  // Waiting for ready_ means the name is owned and the object registered before a test points its
  // session bus here.
  changed_.wait(lock, [this] { return ready_; });
}

void FileManagerBus::stop() {
  // Parked invocations are answered before the loop quits, so no client is left waiting.
  release();
  if (loop_) g_main_loop_quit(loop_);
  if (service_.joinable()) service_.join();
  // Resetting loop_ and daemon_pid_ turns a second stop, such as the destructor's after an
  // explicit one, into a no-op instead of quitting a freed loop.
  loop_ = nullptr;
  if (daemon_pid_ > 0) ::kill(daemon_pid_, SIGTERM);
  daemon_pid_ = -1;
}

std::vector<std::vector<std::string>> FileManagerBus::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FileManagerBus::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FileManagerBus::hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void FileManagerBus::release() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  for (GDBusMethodInvocation* invocation : held_) {
    // A null value answers with an empty reply; each invocation is answered once and then dropped.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  held_.clear();
}

bool FileManagerBus::wait_for_calls(std::size_t count) {
  std::unique_lock lock(mutex_);
  // Returns false if fewer than count calls have arrived after 60 seconds.
  return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return calls_.size() >= count; });
}

void FileManagerBus::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self) {
  auto* bus = static_cast<FileManagerBus*>(self);
  std::lock_guard lock(bus->mutex_);
  // Only ShowItems is recorded, but any method is still answered or held.
  if (std::string_view(method) == "ShowItems") {
    GVariantIter* uris = nullptr;
    const gchar* startup_id = nullptr;
    // "&s" borrows the startup id from parameters; the URI array comes as an iterator, freed after
    // the loop.
    g_variant_get(parameters, "(as&s)", &uris, &startup_id);
    std::vector<std::string> paths;
    for (const gchar* uri = nullptr; g_variant_iter_loop(uris, "&s", &uri);) {
      // A URI that is not a file URI is recorded as given.
      gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
      paths.push_back(path ? path : uri);
      g_free(path);
    }
    g_variant_iter_free(uris);
    bus->calls_.push_back(std::move(paths));
    // Wakes wait_for_calls.
    bus->changed_.notify_all();
  }
  if (bus->holding_) {
    bus->held_.push_back(invocation);
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void FileManagerBus::serve() {
  GMainContext* context = g_main_context_new();
  // With this context as the thread default, the connection dispatches its calls on this thread's
  // loop, not on the test thread's main context.
  g_main_context_push_thread_default(context);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
      "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
      nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                    &vtable, this, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, nullptr);
  if (owned) g_variant_unref(owned);
  GMainLoop* loop = g_main_loop_new(context, false);
  {
    std::lock_guard lock(mutex_);
    loop_ = loop;
    // loop_ and ready_ are published together under the lock that start waits on.
    ready_ = true;
  }
  changed_.notify_all();
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_dbus_node_info_unref(node);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace velmor::testing
