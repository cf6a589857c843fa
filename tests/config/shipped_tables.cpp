#include "shipped_tables.hpp"

#include <cstdlib>
#include <iostream>

namespace velmor::testing {

const AppContext& shipped_context() {
  static const AppContext context = [] {
    auto built = build_app_context(AssetTable{});
    if (!built) {
      std::cerr << "build_app_context failed: " << built.error().message() << "\n";
      std::abort();
    }
    return std::move(*built);
  }();
  return context;
}

}  // namespace velmor::testing
