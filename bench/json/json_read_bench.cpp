// Reading the JSON texts the bridge receives: a store set of a long text (the
// escapes and characters beyond ASCII of a chat message every 64 bytes) and a
// small call's arguments, by read_json and by the JSON library's own parser.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/core/json.hpp"

namespace velmor {
namespace {

std::string store_set_text(std::size_t mib) {
  std::string piece =
      "\xF0\x9F\x98\x80 Chat message: \"quoted\", back\\slash, caf\xC3\xA9, 10 \xE2\x82\xAC\n";
  piece.resize(64, '.');
  std::string value;
  for (std::size_t i = 0; i < mib * 16384; ++i) value += piece;
  return JsonValue{{"path", "bench.json"}, {"key", "k"}, {"value", value}}.dump();
}

const std::string kSmallCall = R"({"path":"settings.json","key":"theme","value":{"dark":true}})";

void read_with(benchmark::State& state, const std::string& text, bool library) {
  for (auto _ : state) {
    if (library) {
      benchmark::DoNotOptimize(JsonValue::parse(text));
    } else {
      auto value = read_json(text);
      if (!value) state.SkipWithError(value.error().message().c_str());
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadJsonStoreSet(benchmark::State& state) {
  static const std::string text = store_set_text(8);
  read_with(state, text, state.range(0) != 0);
}
BENCHMARK(BM_ReadJsonStoreSet)->ArgName("library")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadJsonSmallCall(benchmark::State& state) {
  read_with(state, kSmallCall, state.range(0) != 0);
}
BENCHMARK(BM_ReadJsonSmallCall)->ArgName("library")->Arg(0)->Arg(1);

}  // namespace
}  // namespace velmor

BENCHMARK_MAIN();
