#pragma once

// The open key-value stores, kept in memory and saved as one JSON file each
// below the store folder. Safe to use from any thread.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/components/store/store_path.hpp"
#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace velmor {

// How deeply arrays and objects may nest in a store's content, the content
// object itself being the first level. Copying and writing a value recurse
// once per level, so deeper values are refused rather than copied.
inline constexpr std::size_t kMaxStoreNesting = 128;

// Whether arrays and objects nest in `value` more than `levels` deep.
bool nests_deeper_than(const JsonValue& value, std::size_t levels);

struct StoreOptions {
  JsonValue defaults = JsonValue::object();  // the content without a file, and after reset
  bool auto_save = true;                     // save shortly after each change
};

class StoreCollection {
 public:
  // `folder` is where the stores live, or why there is none (reported by every
  // call). Temporary files that killed processes left there are removed.
  explicit StoreCollection(
      Result<std::filesystem::path> folder,
      std::chrono::milliseconds auto_save_delay = std::chrono::milliseconds(100));
  ~StoreCollection();  // writes pending automatic saves
  StoreCollection(const StoreCollection&) = delete;
  StoreCollection& operator=(const StoreCollection&) = delete;

  // Opens the store (reading its file) unless it is open; gives its normalised path.
  Result<std::string> load(std::string_view path, const StoreOptions& options);
  // The normalised path when the store is open, else none.
  Result<std::optional<std::string>> find(std::string_view path);

  // Runs `read` on the store's content. A store that is not open is opened
  // with default options when its file exists; without a file `read` sees
  // the default content and nothing is kept.
  Result<JsonValue> inspect(std::string_view path,
                            const std::function<JsonValue(const JsonValue& data)>& read);
  // Runs `change` on the content; `defaults` are the store's defaults. The
  // store is saved soon after when it saves automatically.
  Result<JsonValue> modify(
      std::string_view path,
      const std::function<JsonValue(JsonValue& data, const JsonValue& defaults)>& change);

  // Replaces the content with the file's (or the defaults without a file).
  // Like inspect, keeps a store that is not open only when its file exists.
  Status reload(std::string_view path);
  // Writes the content to the file now, atomically.
  Status save(std::string_view path);

 private:
  struct OpenStore;
  enum class Keep { always, when_on_disk };
  // The open store, or one read from its file (the defaults without one);
  // kept open unless `keep` is when_on_disk and there is no file.
  Result<std::shared_ptr<OpenStore>> open(std::string_view path, const StoreOptions& options,
                                          Keep keep);
  Result<std::optional<JsonValue>> read_content(const StorePath& path);  // none: no file
  Status write(OpenStore& store, bool always);  // else only when changed since the last write
  // Writes when changed. A failure keeps the store due, tried again a second
  // later, then after twice the previous wait up to a minute; it is reported
  // once until an automatic save of the store succeeds.
  void save_automatically(const std::shared_ptr<OpenStore>& store);
  void schedule_save(const std::shared_ptr<OpenStore>& store);
  void run_auto_saves();
  void flush_auto_saves();   // writes what is pending now; the saver goes on
  void finish_auto_saves();  // writes what is pending and stops the saver
  friend void flush_automatic_saves();

  const Result<std::filesystem::path> folder_;
  const std::chrono::milliseconds auto_save_delay_;

  std::mutex mutex_;  // the map and every store's content; taken after a store's write_mutex
  std::map<std::string, std::shared_ptr<OpenStore>> stores_;

  std::mutex schedule_mutex_;
  std::condition_variable schedule_changed_;
  std::map<std::shared_ptr<OpenStore>, std::chrono::steady_clock::time_point> due_;
  std::shared_ptr<OpenStore> saving_;  // taken from due_ by the saver, being written
  bool stopping_ = false;
  std::thread saver_;  // started with the first automatic save
};

// Writes the pending automatic saves of every store collection now; those
// that fail stay pending. The collections go on saving later changes, so the
// process may go on after a planned end that did not happen. Runs by itself when the process exits
// through std::exit or by returning from main; call it before ending the
// process any other way (_Exit, exec).
void flush_automatic_saves();

}  // namespace velmor
