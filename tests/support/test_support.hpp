#pragma once

// Shared helpers for tests that meet real components.
//
//   TempDir                  a fresh folder under $TMPDIR (or /tmp), removed with
//                            its content when released; path().
//   TestCertificate          make(folder): a self-signed certificate for 127.0.0.1
//                            and "localhost", made with the openssl command;
//                            cert_file, key_file.
//   TestHttpServer           a cpp-httplib server (plain or TLS) on 127.0.0.1 and
//                            a port of its own; register handlers on server()
//                            before start(); url("/path") gives the address;
//                            stops when released.
//   RawTcpServer             a loopback TCP listener running a callback with each
//                            accepted socket, for responses httplib cannot
//                            produce (resets, truncations).
//   closed_port()            a loopback port on which nothing listens.
//   SilentListener           a loopback listener whose queue of pending
//                            connections is full, so that a new connection is
//                            never established (connect time-outs); url().
//   StderrCapture            sends standard error (fd 2) into a file until
//                            finish(), which restores it and gives the text.
//   RecordingSystemHandler   install(root, handle_folders): points HOME, XDG_CONFIG_HOME,
//                            XDG_DATA_HOME and XDG_DATA_DIRS at folders under
//                            root, installs a desktop entry as the default
//                            application for http, https, mailto, tel, PDF,
//                            PNG, CSV and (unless handle_folders is false)
//                            folders, and makes the session bus
//                            unreachable. The entry appends each address or
//                            file it is given to a record file. Call before
//                            the process's first GIO call (a gtest Environment).
//                            settle() waits for every launched handler to end
//                            (it reaps every child process of this process);
//                            records() then gives what was handed over, file
//                            URIs as paths; clear() forgets them.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace velmor::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct TestCertificate {
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
  static TestCertificate make(const std::filesystem::path& folder);
};

class TestHttpServer {
 public:
  TestHttpServer();                                     // plain HTTP
  explicit TestHttpServer(const TestCertificate& tls);  // HTTPS
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }
  std::string url(const std::string& path_and_query) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
};

class RawTcpServer {
 public:
  explicit RawTcpServer(std::function<void(int socket)> on_connection);
  ~RawTcpServer();
  RawTcpServer(const RawTcpServer&) = delete;
  RawTcpServer& operator=(const RawTcpServer&) = delete;
  int port() const { return port_; }
  std::string url(const std::string& path_and_query) const;

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Reads an HTTP request head from `socket` (up to the blank line).
void read_request_head(int socket);

// Sends the whole of `data`; false when the peer went away.
bool send_all(int socket, std::string_view data);

// `body` compressed for the Content-Encoding `encoding` ("gzip" or "br").
std::string content_encoded(std::string_view encoding, std::string_view body);

int closed_port();

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string url(const std::string& path_and_query) const;

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> queued_;
};

// Holds server handlers back until the test opens it.
class Gate {
 public:
  void wait();  // returns when opened; after a minute at most, a guard against hanging only
  void open();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string finish();

 private:
  TempDir dir_;
  int saved_ = -1;
};

class RecordingSystemHandler {
 public:
  void install(const std::filesystem::path& root, bool handle_folders = true);
  void settle() const;
  std::vector<std::string> records() const;
  void clear() const;
  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path home_;
  std::filesystem::path record_file_;
};

}  // namespace velmor::testing
