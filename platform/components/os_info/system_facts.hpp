#pragma once

// Facts about the running system, from uname(2).

#include <string>
#include <string_view>

namespace velmor {

struct SystemFacts {
  std::string arch;            // "x86_64", "aarch64", ...
  std::string kernel_release;  // e.g. "6.1.0-18-amd64"
  std::string hostname;
};

SystemFacts read_system_facts();

// The architecture name for a uname machine text: "x86_64", "x86", "aarch64",
// "arm", "riscv64", "powerpc64", "powerpc", "s390x", "loongarch64", "mips64",
// "mips"; other texts unchanged.
std::string arch_name(std::string_view machine);

}  // namespace velmor
