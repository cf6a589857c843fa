// Saves one store over and over, alternating two contents, until killed.
// Usage: store_save_loop <folder>. Writes "saved" on stdout after the first save.

#include <cstdio>
#include <string>

#include "platform/components/store/store_collection.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  velmor::StoreCollection stores{std::filesystem::path(argv[1])};
  velmor::StoreOptions options;
  options.auto_save = false;
  if (!stores.load("atomic.json", options)) return 1;
  const std::string contents[] = {std::string(256 * 1024, 'a'), std::string(256 * 1024, 'b')};
  for (unsigned round = 0;; ++round) {
    const velmor::JsonValue& content = contents[round % 2];
    auto changed =
        stores.modify("atomic.json", [&](velmor::JsonValue& data, const velmor::JsonValue&) {
          data["content"] = content;
          data["round"] = round % 2;
          return velmor::JsonValue();
        });
    if (!changed || !stores.save("atomic.json")) return 1;
    if (round == 0) {
      std::puts("saved");
      std::fflush(stdout);
    }
  }
}
