// Start-up cost of velmor against a minimal WebKitGTK host and surf, on the
// same local page: time from exec to the page's load event, and the process
// tree's proportional set size two seconds after it. Rounds alternate the
// three programs; medians of each. All three windows are 1280×800 (surf's own
// default is smaller, so its window is resized as soon as it is shown). Run
// under a display (xvfb-run).

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup/bench_support.hpp"

using namespace velmor::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 9;

const std::string kPage = R"(<!doctype html><html><head><title>velmor bench</title></head><body>
<h1>velmor</h1><p>A page of the chat origin.</p>
<script>addEventListener('load', () => fetch('/report/loaded', { method: 'POST', body: '' }));</script>
</body></html>)";

struct Sample {
  std::vector<double> startup_ms;
  std::vector<double> pss_mib;
};

}  // namespace

int main() {
  PageServer server(VELMOR_TEST_CHAT_PORT, {{"/index.html", kPage}});
  std::string url = server.url("/index.html");
  std::map<std::string, std::vector<std::string>> programs = {
      {"velmor", {VELMOR_BENCH_PROGRAM}},
      {"minimal_host", {VELMOR_MINIMAL_HOST, url}},
      {"surf", {"/usr/bin/surf", url}},
  };
  std::vector<std::string> order = {"velmor", "minimal_host", "surf"};
  std::map<std::string, Sample> samples;

  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& name = order[(i + round) % order.size()];
      BenchProcess process(programs[name]);
      std::thread resize;
      if (name == "surf") {
        std::string command = "w=$(timeout 20 xdotool search --sync --onlyvisible --pid " +
                              std::to_string(process.pid()) +
                              ") && xdotool windowsize \"$w\" 1280 800 >/dev/null 2>&1";
        resize = std::thread([command] { (void)std::system(command.c_str()); });
      }
      auto loaded = server.take("loaded", 60s);
      if (!loaded) {
        if (resize.joinable()) resize.join();
        std::fprintf(stderr, "%s did not load the page\n", name.c_str());
        return 1;
      }
      double ms =
          std::chrono::duration<double, std::milli>(loaded->second - process.started()).count();
      std::this_thread::sleep_for(2s);
      if (resize.joinable()) resize.join();
      samples[name].startup_ms.push_back(ms);
      samples[name].pss_mib.push_back(process.tree_pss_kib() / 1024.0);
    }
  }

  for (const auto& name : order) {
    std::printf("%s_startup_ms %.1f\n%s_pss_mib %.1f\n", name.c_str(),
                median(samples[name].startup_ms), name.c_str(), median(samples[name].pss_mib));
  }
  auto ratio = [&](const std::string& other, bool memory) {
    auto& a = memory ? samples["velmor"].pss_mib : samples["velmor"].startup_ms;
    auto& b = memory ? samples[other].pss_mib : samples[other].startup_ms;
    return median(a) / median(b);
  };
  std::printf("startup_vs_minimal_host_ratio %.3f\n", ratio("minimal_host", false));
  std::printf("pss_vs_minimal_host_ratio %.3f\n", ratio("minimal_host", true));
  std::printf("startup_vs_surf_ratio %.3f\n", ratio("surf", false));
  std::printf("pss_vs_surf_ratio %.3f\n", ratio("surf", true));
  return 0;
}
