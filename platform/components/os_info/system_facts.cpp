/*
 * Reads uname(2) into SystemFacts, normalising the machine name through a table of common aliases.
 */
#include "platform/components/os_info/system_facts.hpp"

#include <sys/utsname.h>

#include <array>
#include <utility>

namespace velmor {

std::string arch_name(std::string_view machine) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> names{{
      {"x86_64", "x86_64"},
      {"amd64", "x86_64"},
      {"i386", "x86"},
      {"i486", "x86"},
      {"i586", "x86"},
      {"i686", "x86"},
      {"aarch64", "aarch64"},
      {"arm64", "aarch64"},
      {"riscv64", "riscv64"},
      {"ppc64", "powerpc64"},
      {"ppc64le", "powerpc64"},
      {"ppc", "powerpc"},
      {"s390x", "s390x"},
      {"loongarch64", "loongarch64"},
      {"mips64", "mips64"},
      {"mips", "mips"},
  }};
  for (const auto& [uname_text, name] : names) {
    if (machine == uname_text) return std::string(name);
  }
  // Checked after the table, so "arm64" has already become "aarch64". "armv7l" gives "arm", and an
  // unlisted text such as "sparc64" passes through.
  if (machine.starts_with("arm")) return "arm";
  return std::string(machine);
}

SystemFacts read_system_facts() {
  struct utsname info {};
  // On failure every fact is an empty string.
  if (uname(&info) != 0) return {};
  return {arch_name(info.machine), info.release, info.nodename};
}

}  // namespace velmor
