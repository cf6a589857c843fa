/*
 * Turns a page's store path into checked components. The raw text first gets fast size and
 * character checks, then is split at "/" with a check on each name, then the folder depth and
 * temporary-name checks run, and last the normalised text is built. Refusals made through refuse
 * carry ErrorKind::permission_denied, while the empty-path and bound errors keep the default kind.
 */
#include "platform/components/store/store_path.hpp"

#include "platform/components/store/temporary_file_name.hpp"
#include "platform/core/json.hpp"

namespace velmor {

std::string quoted_store_text(std::string_view text) {
  // The replace handler turns invalid UTF-8 into replacement characters instead of throwing, so
  // any bytes can be quoted.
  return JsonValue(std::string(text)).dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

Result<StorePath> parse_store_path(std::string_view path) {
  auto refuse = [&](std::string_view why) {
    return ErrorValue("store path " + quoted_store_text(path) + " " + std::string(why),
                      ErrorKind::permission_denied);
  };
  if (path.empty()) return ErrorValue("store path is empty");
  // Not quoted: the text may be huge.
  if (path.size() > kMaxStorePathBytes) {
    return ErrorValue("store path of " + std::to_string(path.size()) +
                      " bytes is longer than the limit of " + std::to_string(kMaxStorePathBytes) +
                      " bytes");
  }
  if (path.front() == '/') return refuse("is absolute; give a path inside the store folder");
  if (path.find('\0') != std::string_view::npos) return refuse("holds a NUL character");

  std::vector<std::string> components;
  std::size_t start = 0;
  // Using <= lets the text after the last "/" be read, even when it is empty, and a missing "/"
  // gives npos, which is clamped to the end; e.g. "team//./state.json" keeps team and state.json.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return refuse("leaves the store folder");
    if (part.size() > kMaxStoreNameBytes) {
      return ErrorValue("store path " + quoted_store_text(path) + " holds a name longer than " +
                        std::to_string(kMaxStoreNameBytes) + " bytes");
    }
    if (!part.empty() && part != ".") components.emplace_back(part);
    start = end + 1;
  }
  if (components.empty()) return refuse("names no file");
  // size() - 1 counts the folders above the file, so a path with 65 folders is refused and one
  // with 64 passes.
  if (components.size() - 1 > kMaxStoreFolderDepth) {
    return ErrorValue("store path " + quoted_store_text(path) + " nests folders deeper than " +
                      std::to_string(kMaxStoreFolderDepth) + " levels");
  }

  // The start-up clean-up would take such a file for one that a killed save left.
  if (temporary_file_writer(components.back())) {
    return refuse(
        "has the form of the store's temporary files, which are removed at start; choose another "
        "name");
  }

  StorePath result;
  for (const std::string& part : components) {
    if (!result.text.empty()) result.text += '/';
    result.text += part;
  }
  result.file_name = std::move(components.back());
  components.pop_back();
  result.directories = std::move(components);
  return result;
}

}  // namespace velmor
