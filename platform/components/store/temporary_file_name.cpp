/*
 * Builds and recognises the names of the temporary files written by atomic saves.
 * temporary_file_writer accepts the digit shape that make_temporary_file_name produces, so
 * start-up clean-up and path checks agree on which names are temporary.
 */
#include "platform/components/store/temporary_file_name.hpp"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <random>

namespace velmor {

namespace {

constexpr std::string_view kTemporaryPrefix = ".store-";
constexpr std::string_view kTemporarySuffix = ".tmp";

}  // namespace

std::string make_temporary_file_name() {
  static std::atomic<unsigned> counter{0};
  // One generator per thread needs no lock; together with the process id and the shared counter it
  // keeps names apart across threads and processes.
  thread_local std::mt19937_64 random{std::random_device{}()};
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(random() & 0xffffffu) +
         std::string(kTemporarySuffix);
}

std::optional<pid_t> temporary_file_writer(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return {};
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  std::uint64_t numbers[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? name.find('-') : name.size();
    // A number may have at most 19 digits, so it stays below 10^19 and cannot overflow 64 bits; an
    // empty or missing number fails.
    if (end == 0 || end == std::string_view::npos || end > 19) return {};
    for (const char c : name.substr(0, end)) {
      if (c < '0' || c > '9') return {};
      numbers[i] = numbers[i] * 10 + static_cast<std::uint64_t>(c - '0');
    }
    name.remove_prefix(i < 2 ? end + 1 : end);
  }
  // A process id of 0 or one above INT_MAX is not accepted, so such a name is not taken as a
  // temporary one.
  if (numbers[0] == 0 || numbers[0] > static_cast<std::uint64_t>(INT_MAX)) return {};
  return static_cast<pid_t>(numbers[0]);
}

}  // namespace velmor
