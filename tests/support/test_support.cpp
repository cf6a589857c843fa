#include "tests/support/test_support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace velmor::testing {

namespace {

// Creates missing parent folders and truncates; throws if the write fails.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened yields an empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the X's in place.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmor-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ignored);
}

TestCertificate TestCertificate::make(const std::filesystem::path& folder) {
  TestCertificate certificate{folder / "cert.pem", folder / "key.pem"};
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
      certificate.key_file.string() + "' -out '" + certificate.cert_file.string() +
      "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("openssl could not make a test certificate");
  return certificate;
}

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {}

TestHttpServer::TestHttpServer(const TestCertificate& tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.cert_file.c_str(), tls.key_file.c_str())),
      scheme_("https") {}

TestHttpServer::~TestHttpServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void TestHttpServer::start() {
  // Closed connections after each response let the server stop at once.
  server_->set_keep_alive_max_count(1);
  // Binding before listening gives the port before the thread starts, so url() is right as soon as
  // start returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
  // start then polls every millisecond until the server runs, so a request sent right after start
  // is served.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string TestHttpServer::url(const std::string& path_and_query) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path_and_query;
}

namespace {

int listen_on_loopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the choice back into port.
  address.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

RawTcpServer::RawTcpServer(std::function<void(int socket)> on_connection) {
  listener_ = listen_on_loopback(port_);
  thread_ = std::thread([this, on_connection = std::move(on_connection)] {
    while (!stopping_) {
      // Once the destructor shuts the listener down, accept4 fails and the loop ends; only EINTR
      // retries.
      int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (socket < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // A connection accepted during shutdown is closed instead of handed on.
      if (stopping_) {
        ::close(socket);
        return;
      }
      // Each connection runs on its own detached thread, so the destructor does not wait for them.
      std::thread(on_connection, socket).detach();
    }
  });
}

RawTcpServer::~RawTcpServer() {
  // shutdown wakes an accept4 blocked in the thread so that join can return.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::string RawTcpServer::url(const std::string& path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path_and_query;
}

// Reads until the blank line that ends the headers, or returns quietly at end of stream or on
// error; the bytes read are discarded.
void read_request_head(int socket) {
  std::string head;
  char buffer[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    head.append(buffer, static_cast<std::size_t>(got));
  }
}

bool send_all(int socket, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE; partial sends repeat
    // until all data is out.
    ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Compresses body whole, as gzip or br, with cpp-httplib's compressors; any other encoding throws
// invalid_argument.
std::string content_encoded(std::string_view encoding, std::string_view body) {
  std::unique_ptr<httplib::detail::compressor> compressor;
  if (encoding == "gzip") compressor = std::make_unique<httplib::detail::gzip_compressor>();
  if (encoding == "br") compressor = std::make_unique<httplib::detail::brotli_compressor>();
  if (!compressor) throw std::invalid_argument("no compressor for " + std::string(encoding));
  std::string encoded;
  compressor->compress(body.data(), body.size(), true, [&](const char* data, std::size_t size) {
    encoded.append(data, size);
    return true;
  });
  return encoded;
}

// The port was free a moment ago and nothing listens on it once it is closed, unless another
// socket takes it meanwhile.
int closed_port() {
  int port = 0;
  int fd = listen_on_loopback(port);
  ::close(fd);
  return port;
}

SilentListener::SilentListener() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 0) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Connections that are never accepted fill the queue; later handshakes
  // are then left unanswered.
  std::vector<pollfd> handshakes;
  // Three non-blocking connects that are never accepted fill the backlog of 0; the poll then waits
  // up to 60 seconds for any one of them to become writable.
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    queued_.push_back(fd);
    handshakes.push_back({fd, POLLOUT, 0});
  }
  // The queue is full once one of them is established.
  if (::poll(handshakes.data(), handshakes.size(), 60'000) <= 0)
    throw std::runtime_error("no connection to the silent listener was established");
}

// Closing the queued connections and then the listener frees the port.
SilentListener::~SilentListener() {
  for (int fd : queued_) ::close(fd);
  ::close(listener_);
}

std::string SilentListener::url(const std::string& path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path_and_query;
}

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  saved_ = ::dup(STDERR_FILENO);
  // Standard error is flushed first so buffered output goes to the real stream, then it is
  // redirected to a file in the capture's own folder; saved_ keeps the original.
  int file =
      ::open((dir_.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
  if (saved_ < 0) return {};
  // Flushing before restoring keeps the captured text whole; a second call, or the destructor
  // after an explicit call, returns an empty string.
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  saved_ = -1;
  return read_text(dir_.path() / "stderr");
}

// Lays out home, config and data folders and the record file under root, then writes a script that
// appends its first argument to the record file, one line per hand-over.
void RecordingSystemHandler::install(const std::filesystem::path& root, bool handle_folders) {
  home_ = root / "home";
  std::filesystem::path config = root / "config";
  std::filesystem::path data = root / "data";
  record_file_ = root / "handed-over.txt";
  std::filesystem::create_directories(home_);
  write_text(record_file_, "");

  std::filesystem::path script = root / "record-handler.sh";
  write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record_file_.string() + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  std::vector<std::string> types = {"x-scheme-handler/http",
                                    "x-scheme-handler/https",
                                    "x-scheme-handler/mailto",
                                    "x-scheme-handler/tel",
                                    "application/pdf",
                                    "image/png",
                                    "text/csv"};
  // Folders go to the recorder only when handle_folders is true.
  if (handle_folders) types.push_back("inode/directory");
  std::string mime_list, defaults = "[Default Applications]\n";
  for (const auto& type : types) {
    mime_list += type + ";";
    defaults += type + "=velmor-test-recorder.desktop\n";
  }
  write_text(data / "applications" / "velmor-test-recorder.desktop",
             "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" +
                 script.string() + " %u\nMimeType=" + mime_list + "\n");
  // mimeapps.list makes the recorder the default for each type; the environment below then points
  // HOME and the XDG folders here, the session bus at a socket that does not exist, and clears the
  // desktop name.
  write_text(config / "mimeapps.list", defaults);

  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-session-bus").string()).c_str(),
           1);
  ::unsetenv("DESKTOP_SESSION");
  ::unsetenv("XDG_CURRENT_DESKTOP");
  // Handlers outlive the launcher's intermediate process; adopt them so that
  // settle() can wait for them.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Blocks in waitpid for any child, own or adopted through the subreaper, until none is left;
// errors other than ECHILD loop again.
void RecordingSystemHandler::settle() const {
  for (;;) {
    pid_t pid = ::waitpid(-1, nullptr, 0);
    if (pid < 0 && errno == ECHILD) return;
  }
}

std::vector<std::string> RecordingSystemHandler::records() const {
  std::vector<std::string> lines;
  std::istringstream in(read_text(record_file_));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("file://")) {
      if (gchar* path = g_filename_from_uri(line.c_str(), nullptr, nullptr)) {
        line = path;
        g_free(path);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// Empties the record file without removing the handler.
void RecordingSystemHandler::clear() const { write_text(record_file_, ""); }

void Gate::wait() {
  std::unique_lock lock(mutex_);
  // Waits at most a minute and returns either way; once opened, the gate stays open.
  opened_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
}

void Gate::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  opened_.notify_all();
}

}  // namespace velmor::testing
