// Bridge round trip: 10,000 sequential allowed calls from the page (after a
// warm-up), against a raw replying script message timed the same way in the
// minimal WebKitGTK host. Run under a display (xvfb-run).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/startup/bench_support.hpp"

using namespace velmor::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 7;

// Mean microseconds per call of `once`, over 10,000 calls after 500.
const std::string kPage = R"(<!doctype html><html><body><script>
async function time(once) {
  for (let i = 0; i < 500; ++i) await once();
  const start = performance.now();
  for (let i = 0; i < 10000; ++i) await once();
  return (performance.now() - start) * 1000 / 10000;
}
addEventListener('load', async () => {
  let us;
  if (window.velmor) us = await time(() => window.velmor.call('plugin:app|name'));
  else us = await time(() => window.webkit.messageHandlers.raw.postMessage('plugin:app|name'));
  fetch('/report/done', { method: 'POST', body: String(us) });
});
</script></body></html>)";

double run_once(PageServer& server, std::vector<std::string> argv) {
  std::string program = argv.front();
  BenchProcess process(std::move(argv));
  auto done = server.take("done", 120s);
  if (!done) {
    std::fprintf(stderr, "no result from %s\n", program.c_str());
    std::exit(1);
  }
  return std::stod(done->first);
}

}  // namespace

int main() {
  PageServer server(VELMOR_TEST_CHAT_PORT, {{"/index.html", kPage}});
  std::vector<double> bridge;
  std::vector<double> raw;
  for (int round = 0; round < kRounds; ++round) {
    bridge.push_back(run_once(server, {VELMOR_BENCH_PROGRAM}));
    raw.push_back(
        run_once(server, {VELMOR_MINIMAL_HOST, server.url("/index.html"), "--raw-reply"}));
  }
  std::printf("bridge_round_trip_us %.1f\n", median(bridge));
  std::printf("raw_round_trip_us %.1f\n", median(raw));
  std::printf("bridge_vs_raw_ratio %.3f\n", median(bridge) / median(raw));
  return 0;
}
