/*
 * Opens addresses and files with the desktop's default handler through GIO and shows files in the
 * file manager. Direct opens run on the calling thread under one process-wide mutex. Reveals go to
 * a lazily started thread with its own GLib main loop: each asks the session bus's file manager to
 * ShowItems and, on a failure other than cancellation, opens the parent folders instead. A heap
 * Request carries paths and callback through the asynchronous steps and is deleted after its
 * callback runs.
 */
#include "platform/opener/opener.hpp"

#include <gio/gio.h>

#include <future>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace velmor {

namespace {

// GIO's default-application lookups share process-wide caches.
std::mutex& gio_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string file_uri(const std::filesystem::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  // The std::string is built from uri before g_autofree releases it at scope exit.
  return uri;
}

Status launch_default_for_uri(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  gboolean launched;
  {
    // Only the launch is serialized; the GError belongs to this call and is read after unlocking.
    std::lock_guard lock(gio_mutex());
    launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  }
  if (!launched)
    return ErrorValue(error ? error->message : "cannot open with the default application");
  return {};
}

// Each distinct folder of `paths` once, in their order; the first failure is
// the outcome.
Status open_folders(const std::vector<std::filesystem::path>& paths) {
  std::set<std::filesystem::path> opened;
  Status outcome;
  for (const auto& path : paths) {
    // insert fails for a folder already seen, so "/a/x" and "/a/y" open "/a" once.
    if (!opened.insert(path.parent_path()).second) continue;
    Status status = launch_default_for_uri(file_uri(path.parent_path()));
    // Later folders are still tried, but outcome keeps the first error since it stays failed once
    // set.
    if (!status && outcome) outcome = std::move(status);
  }
  return outcome;
}

ErrorValue cancelled() {
  return ErrorValue("the file manager was not asked: the opener has ended");
}

}  // namespace

// A thread with a GLib main loop of its own, on which every reveal runs: the
// session bus is reached asynchronously and a file manager that does not
// answer holds up nothing but its own reveal.
class OpenerState::RevealThread {
 public:
  // thread_ is declared last, so context, loop and cancellable exist before run starts using them.
  RevealThread()
      : context_(g_main_context_new()),
        loop_(g_main_loop_new(context_, false)),
        cancellable_(g_cancellable_new()),
        thread_([this] { run(); }) {}

  ~RevealThread() {
    // Stopping runs on the loop thread, where pending_ and stopping_ live; the cancel makes
    // outstanding bus calls end with G_IO_ERROR_CANCELLED, and each settle retries the quit until
    // none remain.
    post([this] {
      stopping_ = true;
      g_cancellable_cancel(cancellable_);
      quit_when_idle();
    });
    // The objects are unreferenced only after the join, once the loop thread no longer touches
    // them.
    thread_.join();
    g_object_unref(cancellable_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  void reveal(std::vector<std::filesystem::path> paths, std::function<void(Status)> done) {
    // From here the Request belongs to the callback chain and is freed in finish.
    auto* request = new Request{this, std::move(paths), std::move(done)};
    post([request] { request->owner->start(request); });
  }

 private:
  struct Request {
    RevealThread* owner;
    std::vector<std::filesystem::path> paths;
    std::function<void(Status)> done;
  };

  void run() {
    // As thread default, this context receives the callbacks of g_bus_get and
    // g_dbus_connection_call.
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  }

  void post(std::function<void()> job) {
    // The job is copied to the heap for the context; the destroy notify deletes it once the source
    // is done.
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(job)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void start(Request* request) {
    // After stopping, a new request is answered at once with the cancelled error without reaching
    // the bus.
    if (stopping_) return finish(request, cancelled());
    // pending_ counts requests between the bus lookup and settle; the loop quits only at zero, so
    // no callback is left waiting.
    ++pending_;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, request);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<Request*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    if (!bus) return request->owner->fall_back(request, error);

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& path : request->paths) {
      g_variant_builder_add(&uris, "s", file_uri(path).c_str());
    }
    // ShowItems takes the file URIs and a startup id, passed empty; -1 leaves the timeout at its
    // default.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           request->owner->cancellable_, on_shown, request);
  }

  static void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<Request*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (!reply) return request->owner->fall_back(request, error);
    // Any reply counts as success; its contents are not read.
    request->owner->settle(request, {});
  }

  void fall_back(Request* request, const GError* error) {
    // A cancelled call is reported as the opener having ended instead of opening folders during
    // teardown.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      return settle(request, cancelled());
    }
    // open_folders runs synchronously here, holding up this loop until the launches return.
    settle(request, open_folders(request->paths));
  }

  void settle(Request* request, Status status) {
    --pending_;
    finish(request, std::move(status));
    if (stopping_) quit_when_idle();
  }

  static void finish(Request* request, Status status) {
    request->done(std::move(status));
    delete request;
  }

  void quit_when_idle() {
    if (pending_ == 0) g_main_loop_quit(loop_);
  }

  GMainContext* context_;
  GMainLoop* loop_;
  GCancellable* cancellable_;
  // Touched only on the thread.
  int pending_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

OpenerState::OpenerState() = default;
OpenerState::~OpenerState() = default;

Status OpenerState::open_with_system_handler(std::string_view text) const {
  std::string owned(text);
  // Text with a scheme goes to the handler as it stands; anything else is a path made absolute
  // against the current directory and turned into a file URI.
  if (g_uri_peek_scheme(owned.c_str()) != nullptr) return launch_default_for_uri(owned);
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(owned, error);
  if (error) return ErrorValue("cannot open " + owned + ": " + error.message());
  return launch_default_for_uri(file_uri(path));
}

OpenerState::RevealThread& OpenerState::reveals() const {
  // The first reveal from any thread starts the thread; later calls get the same one.
  std::call_once(reveals_started_, [this] { reveals_ = std::make_unique<RevealThread>(); });
  return *reveals_;
}

void OpenerState::reveal_in_folders(std::vector<std::filesystem::path> paths,
                                    std::function<void(Status)> done) const {
  reveals().reveal(std::move(paths), std::move(done));
}

Status OpenerState::reveal_in_folder(const std::filesystem::path& path) const {
  std::promise<Status> outcome;
  std::future<Status> revealed = outcome.get_future();
  reveal_in_folders({path}, [&outcome](Status status) { outcome.set_value(std::move(status)); });
  // Blocks until done runs on the reveal thread; the promise on this stack outlives the callback's
  // reference because of this wait.
  return revealed.get();
}

}  // namespace velmor
