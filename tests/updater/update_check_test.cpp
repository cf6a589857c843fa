#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/updater/updater.hpp"
#include "tests/support/test_support.hpp"
#include "tests/updater/updater_test_support.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;

using testing::Gate;

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SSL_CERT_FILE", certificate_.cert_file.c_str(), 1);
    key_ = test::make_minisign_key(folder_.path(), "release");
    client_.current_version = *parse_version("1.2.0");
    client_.target = "windows";
    client_.arch = "x86_64";
    client_.installer_kind = "nsis";
    client_.timeout = 5s;
    client_.app_name = "velmor";
    client_.config.pubkey = key_.pubkey_base64;
    client_.config.require_signed_version = true;
  }
  void TearDown() override { gate_.open(); }

  void start() {
    https_.start();
    http_.start();
  }
  // Endpoints as the component reads them from its section.
  void set_endpoints(std::vector<std::string> endpoints) {
    const JsonValue section = {{"endpoints", endpoints}};
    auto config = read_updater_config(&section);
    ASSERT_TRUE(config.ok()) << config.error().message();
    client_.endpoints = config->endpoints;
  }
  static void answer_json(httplib::Response& response, const JsonValue& json) {
    response.set_content(json.dump(), "application/json");
  }
  JsonValue release(std::string_view version,
                    std::string_view url = "https://example.test/p.zip") const {
    return {{"version", version}, {"url", url}, {"signature", "c2ln"}};
  }
  Result<std::optional<AvailableUpdate>> check() {
    return test::run_task(runtime_, updater_check(client_));
  }

  testing::TempDir folder_;
  testing::TestCertificate certificate_ = testing::TestCertificate::make(folder_.path());
  testing::TestHttpServer https_{certificate_};
  testing::TestHttpServer http_;
  test::MinisignKey key_;
  UpdateClient client_;
  TaskRuntime runtime_;
  Gate gate_;
};

TEST_F(UpdateCheck, FillsPlaceholdersAndSendsItsHeaders) {
  httplib::Request seen;
  https_.server().Get(R"(/.*)", [&](const httplib::Request& request, httplib::Response& response) {
    seen = request;
    response.status = 204;
  });
  start();
  client_.current_version = *parse_version("1.2.0+build.7");
  set_endpoints(
      {https_.url("/u/{{target}}/{{arch}}/{{current_version}}/"
                  "{{bundle_type}}?v={{current_version}}&t={{target}}")});
  auto result = check();
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(seen.target, "/u/windows/x86_64/1.2.0%2Bbuild.7/nsis?v=1.2.0%2Bbuild.7&t=windows");
  EXPECT_EQ(seen.get_header_value("User-Agent"), updater_user_agent());
  EXPECT_EQ(updater_user_agent(), "velmor-updater/1.2.0");
  EXPECT_EQ(seen.get_header_value("Accept"), "application/json");
}

TEST_F(UpdateCheck, KeepsAnAcceptHeaderOfItsHeaderSet) {
  std::vector<std::string> accepts;
  https_.server().Get("/latest.json",
                      [&](const httplib::Request& request, httplib::Response& response) {
                        accepts.push_back(request.get_header_value("Accept"));
                        response.status = 204;
                      });
  start();
  set_endpoints({https_.url("/latest.json")});
  client_.headers = {{"accept", "application/vnd.velmor+json"}, {"X-\xC3\xA9", "v"}};
  auto result = check();
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(accepts, std::vector<std::string>{"application/vnd.velmor+json"});
}

TEST_F(UpdateCheck, OffersOnlyStrictlyGreaterVersions) {
  std::string answer;
  https_.server().Get("/latest.json", [&](const httplib::Request&, httplib::Response& response) {
    answer_json(response, release(answer));
  });
  start();
  set_endpoints({https_.url("/latest.json")});
  const struct {
    const char* version;
    const char* offered;
  } cases[] = {
      {"1.2.0", nullptr},
      {"1.1.9", nullptr},
      {"1.2.0-beta.1", nullptr},
      {"v1.2.0", nullptr},
      {"1.2.1-beta.1", "1.2.1-beta.1"},
      {"v1.3.0", "1.3.0"},
      {"vv1.3.0+b1", "1.3.0+b1"},
  };
  for (const auto& c : cases) {
    answer = c.version;
    auto result = check();
    ASSERT_TRUE(result.ok()) << c.version << ": " << result.error().message();
    if (c.offered) {
      ASSERT_TRUE(result->has_value()) << c.version;
      EXPECT_EQ((*result)->version, c.offered);
      EXPECT_EQ((*result)->download_url, "https://example.test/p.zip");
      EXPECT_EQ((*result)->signature, "c2ln");
    } else {
      EXPECT_FALSE(result->has_value()) << c.version;
    }
  }
}

TEST_F(UpdateCheck, NoContentEndsTheCheckWhateverEndpointsRemain) {
  std::atomic<int> second_asked = 0;
  https_.server().Get("/first", [](const httplib::Request&, httplib::Response& response) {
    response.status = 204;
  });
  https_.server().Get("/second", [&](const httplib::Request&, httplib::Response& response) {
    ++second_asked;
    answer_json(response, release("9.0.0"));
  });
  start();
  set_endpoints({https_.url("/first"), https_.url("/second")});
  auto result = check();
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(second_asked, 0);
}

TEST_F(UpdateCheck, EndpointLoopAndItsLastError) {
  https_.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
  });
  https_.server().Get("/no-url", [&](const httplib::Request&, httplib::Response& response) {
    answer_json(response, {{"version", "2.0.0"}, {"signature", "c2ln"}});
  });
  https_.server().Get("/good", [&](const httplib::Request&, httplib::Response& response) {
    answer_json(response, release("2.0.0"));
  });
  https_.server().Get("/not-json", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{ not json", "application/json");
  });
  start();
  const std::string refused =
      "https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/latest.json";

  const struct {
    std::vector<std::string> endpoints;
    std::optional<std::string> error;  // nullopt: an update is offered
  } cases[] = {
      {{https_.url("/missing"), https_.url("/good")}, std::nullopt},
      {{https_.url("/no-url"), https_.url("/good")}, std::nullopt},
      {{refused, https_.url("/good")}, std::nullopt},
      {{https_.url("/missing")}, "Could not fetch a valid release JSON from the remote"},
      {{https_.url("/no-url")}, "the `url` field was not set on the updater response"},
      {{https_.url("/no-url"), https_.url("/missing")},
       "the `url` field was not set on the updater response"},
      {{https_.url("/not-json"), https_.url("/good")}, ""},
      {{refused, https_.url("/missing")}, ""},
  };
  for (const auto& c : cases) {
    set_endpoints(c.endpoints);
    auto result = check();
    if (!c.error) {
      ASSERT_TRUE(result.ok()) << c.endpoints[0] << ": " << result.error().message();
      EXPECT_TRUE(result->has_value()) << c.endpoints[0];
    } else {
      ASSERT_FALSE(result.ok()) << c.endpoints[0];
      if (c.error->empty()) {
        // The JSON reader's or the connection's own message.
        EXPECT_NE(result.error().message(), "Could not fetch a valid release JSON from the remote")
            << c.endpoints[0];
      } else {
        EXPECT_EQ(result.error().message(), *c.error);
      }
    }
  }
}

TEST_F(UpdateCheck, ASlowEndpointFailsWithTheTimeout) {
  https_.server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    gate_.wait();
    response.status = 204;
  });
  start();
  set_endpoints({https_.url("/slow")});
  client_.timeout = 300ms;
  auto result = check();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::timed_out) << result.error().message();
}

class UpdateDownload : public UpdateCheck {
 protected:
  AvailableUpdate update(const std::string& url, std::string_view package) {
    AvailableUpdate result;
    result.version = "1.3.0";
    result.download_url = url;
    result.signature =
        test::minisign_signature(key_, folder_.path(), package, "timestamp:1\tversion:1.3.0");
    result.config = client_.config;
    result.download_timeout = 5s;
    return result;
  }
  Result<PackageBuffer> download(const AvailableUpdate& update) {
    return test::run_task(runtime_, updater_download(update));
  }
  const std::string package_ = std::string(300000, 'p') + "end";
};

TEST_F(UpdateDownload, FetchesAndVerifiesOverAnyScheme) {
  std::string accept;
  http_.server().Get("/package.zip",
                     [&](const httplib::Request& request, httplib::Response& response) {
                       accept = request.get_header_value("Accept");
                       response.set_content(package_, "application/octet-stream");
                     });
  start();
  auto bytes = download(update(http_.url("/package.zip"), package_));
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes->bytes().data()), bytes->size()),
            package_);
  EXPECT_EQ(accept, "application/octet-stream");

  auto tampered = download(update(http_.url("/package.zip"), package_ + "x"));
  EXPECT_FALSE(tampered.ok());
}

TEST_F(UpdateDownload, StatusAndTimeoutFailures) {
  https_.server().Get(
      "/gone", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  https_.server().Get("/stalls", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [&](size_t offset, httplib::DataSink& sink) {
                                            if (offset == 0) return sink.write("first bytes", 11);
                                            gate_.wait();
                                            sink.done();
                                            return true;
                                          });
  });
  start();
  auto missing = download(update(https_.url("/gone"), package_));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Download request failed with status: 404 Not Found");

  AvailableUpdate slow = update(https_.url("/stalls"), package_);
  slow.download_timeout = 300ms;
  auto stalled = download(slow);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().kind(), ErrorKind::timed_out) << stalled.error().message();
}

// The status text names the code and its reason phrase, also when the status
// line carries none.
TEST_F(UpdateDownload, StatusTextWithAndWithoutAReasonPhrase) {
  const struct {
    std::string status_line;
    std::string message;
  } cases[] = {
      {"HTTP/1.1 404 Not Found", "Download request failed with status: 404 Not Found"},
      {"HTTP/1.1 405", "Download request failed with status: 405 Method Not Allowed"},
      {"HTTP/1.1 416 ", "Download request failed with status: 416 Range Not Satisfiable"},
      {"HTTP/1.1 599", "Download request failed with status: 599"},
  };
  for (const auto& c : cases) {
    testing::RawTcpServer server([line = c.status_line](int socket) {
      testing::read_request_head(socket);
      const std::string head = line + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
      ::close(socket);
    });
    AvailableUpdate failing = update(server.url("/package"), package_);
    auto result = download(failing);
    ASSERT_FALSE(result.ok()) << c.status_line;
    EXPECT_EQ(result.error().message(), c.message);
  }
}

}  // namespace
}  // namespace velmor
