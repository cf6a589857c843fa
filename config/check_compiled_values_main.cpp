// Checks the values compiled into the program; the build runs it before it
// links the program. Arguments NAME=VALUE (NAME a build variable such as
// VELMOR_CHAT_ORIGIN) check other values in place of single compiled-in ones.

#include <cstdio>
#include <string_view>

#include "config/compiled_values_check.hpp"

namespace {

using velmor::CompiledValues;

struct Variable {
  std::string_view name;
  std::string_view CompiledValues::*field;
};

constexpr Variable kVariables[] = {
    {"VELMOR_CHAT_ORIGIN", &CompiledValues::chat_origin},
    {"VELMOR_SERVICE_DOMAIN", &CompiledValues::service_domain},
    {"VELMOR_SHAREPOINT_DOMAIN", &CompiledValues::sharepoint_domain},
    {"VELMOR_DEV_URL", &CompiledValues::dev_url},
    {"VELMOR_BRIDGE_ORIGIN", &CompiledValues::bridge_origin},
    {"VELMOR_UPDATE_ENDPOINT", &CompiledValues::update_endpoint},
    {"VELMOR_UPDATE_PUBKEY", &CompiledValues::update_pubkey},
    {"VELMOR_NAVIGATION_SECTION", &CompiledValues::navigation_section},
};

bool set_value(CompiledValues& values, std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return false;
  for (const Variable& variable : kVariables) {
    if (argument.substr(0, equals) == variable.name) {
      values.*variable.field = argument.substr(equals + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CompiledValues values = velmor::compiled_values;
  for (int i = 1; i < argc; ++i) {
    if (!set_value(values, argv[i])) {
      std::fprintf(stderr, "unknown argument \"%s\": expected VELMOR_<NAME>=<value>\n", argv[i]);
      return 2;
    }
  }
  const velmor::Status status = velmor::check_compiled_values(values);
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().message().c_str());
    return 1;
  }
  return 0;
}
