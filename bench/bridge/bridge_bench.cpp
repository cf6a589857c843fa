// Bridge round trip: 10,000 sequential allowed calls from the page (after a
// warm-up), against a raw replying script message timed the same way in the
// minimal WebKitGTK host. Then large values: a store set and get of a 1 MiB
// and an 8 MiB text, against the raw message echoing the same text. Run under
// a display (xvfb-run).

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/startup/bench_support.hpp"

using namespace velmor::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 7;

// The page reports lines "name value": the mean microseconds of a round trip
// over 10,000 calls after 500, and the median milliseconds of each large
// value's calls over 3 after one. The texts hold escapes and characters
// beyond Latin-1 and are read back whole.
const std::string kPage = R"(<!doctype html><html><body><script>
async function time(once) {
  for (let i = 0; i < 500; ++i) await once();
  const start = performance.now();
  for (let i = 0; i < 10000; ++i) await once();
  return (performance.now() - start) * 1000 / 10000;
}
async function median_ms(once) {
  await once();
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const start = performance.now();
    await once();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[1];
}
function text(mib) {
  const piece = '\u{1F600} Chat message: "quoted", back\\slash, caf\u00e9, 10 \u20ac\n'.padEnd(64, '.');
  return piece.repeat(mib * 16384);
}
function same(expected) {
  return (value) => { if (value !== expected) throw new Error('the value came back changed'); };
}
async function bridge() {
  const call = window.velmor.call;
  const lines = ['round_trip_us ' + await time(() => call('plugin:app|name'))];
  for (const mib of [1, 8]) {
    const value = text(mib);
    const where = { path: 'bench.json', key: 'k' };
    lines.push(`set_${mib}mib_ms ` +
        await median_ms(() => call('plugin:store|set', Object.assign({ value }, where))));
    lines.push(`get_${mib}mib_ms ` +
        await median_ms(() => call('plugin:store|get', where).then(same(value))));
  }
  return lines;
}
async function raw() {
  const handler = window.webkit.messageHandlers.raw;
  const lines = ['round_trip_us ' + await time(() => handler.postMessage('plugin:app|name'))];
  for (const mib of [1, 8]) {
    const value = text(mib);
    lines.push(`echo_${mib}mib_ms ` +
        await median_ms(() => handler.postMessage(value).then(same(value))));
  }
  return lines;
}
addEventListener('load', async () => {
  let lines;
  try {
    lines = await (window.velmor ? bridge() : raw());
  } catch (error) {
    lines = ['error ' + error];
  }
  fetch('/report/done', { method: 'POST', body: lines.join('\n') });
});
</script></body></html>)";

using Figures = std::map<std::string, double>;

Figures run_once(PageServer& server, std::vector<std::string> argv) {
  std::string program = argv.front();
  BenchProcess process(std::move(argv));
  auto done = server.take("done", 600s);
  if (!done) {
    std::fprintf(stderr, "no result from %s\n", program.c_str());
    std::exit(1);
  }
  Figures figures;
  std::istringstream lines(done->first);
  std::string name;
  std::string value;
  while (lines >> name >> std::ws && std::getline(lines, value)) {
    if (name == "error") {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), value.c_str());
      std::exit(1);
    }
    figures[name] = std::stod(value);
  }
  return figures;
}

// The median of each figure over the rounds.
Figures medians(const std::vector<Figures>& rounds) {
  std::map<std::string, std::vector<double>> values;
  for (const Figures& round : rounds) {
    for (const auto& [name, value] : round) values[name].push_back(value);
  }
  Figures result;
  for (auto& [name, list] : values) result[name] = median(std::move(list));
  return result;
}

}  // namespace

int main() {
  PageServer server(VELMOR_TEST_CHAT_PORT, {{"/index.html", kPage}});
  std::vector<Figures> bridge_rounds;
  std::vector<Figures> raw_rounds;
  for (int round = 0; round < kRounds; ++round) {
    bridge_rounds.push_back(run_once(server, {VELMOR_BENCH_PROGRAM}));
    raw_rounds.push_back(
        run_once(server, {VELMOR_MINIMAL_HOST, server.url("/index.html"), "--raw-reply"}));
  }
  // Each round's pair shows how much the machine moved the figures.
  for (int round = 0; round < kRounds; ++round) {
    std::printf("round_%d_round_trip_us bridge %.1f raw %.1f\n", round,
                bridge_rounds[round]["round_trip_us"], raw_rounds[round]["round_trip_us"]);
  }
  Figures bridge = medians(bridge_rounds);
  Figures raw = medians(raw_rounds);
  std::printf("bridge_round_trip_us %.1f\n", bridge["round_trip_us"]);
  std::printf("raw_round_trip_us %.1f\n", raw["round_trip_us"]);
  std::printf("bridge_vs_raw_ratio %.3f\n", bridge["round_trip_us"] / raw["round_trip_us"]);
  for (const char* mib : {"1", "8"}) {
    const std::string suffix = std::string("_") + mib + "mib_ms";
    std::printf("store_set%s %.1f\n", suffix.c_str(), bridge["set" + suffix]);
    std::printf("store_get%s %.1f\n", suffix.c_str(), bridge["get" + suffix]);
    std::printf("raw_echo%s %.1f\n", suffix.c_str(), raw["echo" + suffix]);
  }
  return 0;
}
