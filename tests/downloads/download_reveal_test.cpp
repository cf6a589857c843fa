#include <gio/gio.h>
#include <httplib.h>
#include <signal.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "tests/downloads/download_fixture.hpp"

namespace velmor::download_test {
namespace {

// A session bus of its own with a file manager that records what it is asked
// to show. The bus starts before the handler's environment makes this process
// a subreaper, so the daemon is no child that settle() would wait for.
class FileManagerEnvironment : public HandlerEnvironment {
 public:
  FileManagerEnvironment() : HandlerEnvironment(true) {}

  void SetUp() override {
    start_bus();
    HandlerEnvironment::SetUp();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    service_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }

  void TearDown() override {
    if (loop_) g_main_loop_quit(loop_);
    if (service_.joinable()) service_.join();
    if (daemon_pid_ > 0) ::kill(daemon_pid_, SIGTERM);
    HandlerEnvironment::TearDown();
  }

  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
  }

 private:
  void start_bus() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!out) throw std::runtime_error("cannot start dbus-daemon");
    char line[512];
    if (std::fgets(line, sizeof line, out)) address_ = std::string(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, out)) daemon_pid_ = std::atoi(line);
    ::pclose(out);
    if (address_.empty() || daemon_pid_ <= 0)
      throw std::runtime_error("dbus-daemon gave no address");
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
    auto* environment = static_cast<FileManagerEnvironment*>(self);
    if (std::string_view(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const gchar* startup_id = nullptr;
      g_variant_get(parameters, "(as&s)", &uris, &startup_id);
      std::lock_guard lock(environment->mutex_);
      for (const gchar* uri = nullptr; g_variant_iter_loop(uris, "&s", &uri);) {
        gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
        environment->shown_.push_back(path ? path : uri);
        g_free(path);
      }
      g_variant_iter_free(uris);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  void serve() {
    GMainContext* context = g_main_context_new();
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
    loop_ = g_main_loop_new(context, false);
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    g_dbus_node_info_unref(node);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::string address_;
  pid_t daemon_pid_ = -1;
  std::thread service_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::vector<std::string> shown_;
};

auto* const file_manager = static_cast<FileManagerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new FileManagerEnvironment));

TEST_F(DownloadTest, FileManagerShowsTheFileSelected) {
  file_manager->clear();
  testing::TestHttpServer server;
  server.server().Get("/api/files/data.bin",
                      [](const httplib::Request&, httplib::Response& response) {
                        response.set_content("shown", "application/octet-stream");
                      });
  server.start();
  Outcome outcome = run_download(server.url("/api/files/data.bin?sig=secret"));

  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(file_manager->shown(), std::vector<std::string>{(downloads() / "data.bin").string()});
  EXPECT_EQ(outcome.handed_over, std::vector<std::string>{});  // the folder is not opened besides
  EXPECT_EQ(read_file(downloads() / "data.bin"), "shown");
}

}  // namespace
}  // namespace velmor::download_test
