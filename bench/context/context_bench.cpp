/*
 * Google Benchmark timings of start-up configuration work: building the whole application context
 * from an empty asset table, and resolving a command's access against that context's permission
 * tables for a local granted call, a remote granted call and a refused one. The three resolution
 * benchmarks share one context, built lazily on first use, so each timed loop measures only the
 * lookup.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "config/app_context.hpp"
#include "platform/acl/command_access.hpp"

namespace velmor {
namespace {

void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    auto context = build_app_context(AssetTable{});
    // A failed build reports its message through the benchmark run instead of being timed as if it
    // had succeeded.
    if (!context) {
      state.SkipWithError(context.error().message().c_str());
    }
    // Keeps the built context from being optimised away, since nothing else reads it.
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

const AppContext& shared_context() {
  // A function-local static, so the context is built once, on the first benchmark that asks, and
  // C++ makes that first initialisation thread-safe.
  static const AppContext context = [] {
    auto built = build_app_context(AssetTable{});
    if (!built) {
      // No benchmark State is in scope here to report an error through, so a failed build ends the
      // run.
      std::abort();
    }
    return std::move(*built);
  }();
  return context;
}

// A granted call from a local page in "main".
void BM_ResolveLocalGranted(benchmark::State& state) {
  // Fetched before the loop so that only resolve_command_access is timed.
  const PermissionTables& tables = shared_context().permission_tables;
  const CallOrigin origin = CallOrigin::local();
  for (auto _ : state) {
    auto access = resolve_command_access(tables, "plugin:store|get", "main", "main", origin);
    benchmark::DoNotOptimize(access);
  }
}
BENCHMARK(BM_ResolveLocalGranted);

// A granted call from a remote page that the origin pattern must accept.
void BM_ResolveRemoteGranted(benchmark::State& state) {
  const PermissionTables& tables = shared_context().permission_tables;
  const CallOrigin origin = CallOrigin::remote(
      *parse_url(std::string(compiled_values.chat_origin) + "/rooms/42?tab=files"));
  for (auto _ : state) {
    auto access = resolve_command_access(tables, "plugin:store|get", "quick", "quick", origin);
    benchmark::DoNotOptimize(access);
  }
}
BENCHMARK(BM_ResolveRemoteGranted);

// A key without an entry.
void BM_ResolveRefused(benchmark::State& state) {
  const PermissionTables& tables = shared_context().permission_tables;
  const CallOrigin origin = CallOrigin::local();
  for (auto _ : state) {
    auto access = resolve_command_access(tables, "plugin:window|set_title", "main", "main", origin);
    benchmark::DoNotOptimize(access);
  }
}
BENCHMARK(BM_ResolveRefused);

}  // namespace
}  // namespace velmor

BENCHMARK_MAIN();
