// Serves generated files of given sizes from 127.0.0.1 on a free port:
// GET /<bytes>/<name> answers <bytes> bytes of a fixed pattern.
//
//   velmor_download_bench_server      prints "port <n>" once listening

#include <httplib.h>

#include <cstdio>
#include <string>

int main() {
  static const std::string block = [] {
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<char>((i * 2654435761u) >> 13);
    return data;
  }();
  httplib::Server server;
  server.Get(R"(/(\d+)/[^/]+)", [](const httplib::Request& request, httplib::Response& response) {
    std::size_t size = std::stoull(request.matches[1]);
    response.set_content_provider(size, "application/octet-stream",
                                  [](size_t offset, size_t length, httplib::DataSink& sink) {
                                    std::size_t at = offset % block.size();
                                    std::size_t count = std::min(length, block.size() - at);
                                    return sink.write(block.data() + at, count);
                                  });
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("port %d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
