#pragma once

// A session bus of the test's own (dbus-daemon) with a stand-in file manager
// that owns org.freedesktop.FileManager1 and records each ShowItems call.
//
//   start(with_file_manager) starts the daemon and, unless false, the file
//                  manager; address() is the bus's address for
//                  DBUS_SESSION_BUS_ADDRESS.
//   calls()        the paths of each ShowItems call so far, one list a call;
//                  clear() forgets them.
//   hold()         leaves the following calls unanswered until release().
//   wait_for_calls(n) waits until n calls have arrived (false after a
//                  generous hang guard).
//   stop()         ends the file manager and the daemon (also when released).

#include <gio/gio.h>
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmor::testing {

class FileManagerBus {
 public:
  FileManagerBus() = default;
  ~FileManagerBus();
  FileManagerBus(const FileManagerBus&) = delete;
  FileManagerBus& operator=(const FileManagerBus&) = delete;

  void start(bool with_file_manager = true);
  void stop();
  const std::string& address() const { return address_; }

  std::vector<std::vector<std::string>> calls();
  void clear();
  void hold();
  void release();
  bool wait_for_calls(std::size_t count);

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  void serve();

  std::string address_;
  pid_t daemon_pid_ = -1;
  std::thread service_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool holding_ = false;
  std::vector<GDBusMethodInvocation*> held_;
  std::vector<std::vector<std::string>> calls_;
};

}  // namespace velmor::testing
