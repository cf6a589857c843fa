/*
 * Keeps JSON stores in memory, keyed by their canonical path text, and writes them to files
 * beneath one folder, either on request or automatically after a delay. open reads a store once
 * and caches it, and inspect and modify work on the in-memory data under mutex_. modify also
 * queues an automatic save in due_, which a lazily started saver thread writes, retrying failures
 * with growing delays. Comparing a store's generation with its written_generation decides whether
 * a write is needed, and an exit handler flushes what is still queued in every live collection.
 */
#include "platform/components/store/store_collection.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/components/store/confined_files.hpp"
#include "platform/core/printable_line.hpp"

namespace velmor {

namespace {

// The collections alive in the process, for flush_automatic_saves. Never
// destroyed, so that it outlives every exit handler.
struct LiveCollections {
  std::mutex mutex;
  std::set<StoreCollection*> members;
};

LiveCollections& live_collections() {
  static auto* live = new LiveCollections;
  return *live;
}

}  // namespace

bool nests_deeper_than(const JsonValue& value, std::size_t levels) {
  // Uses an explicit stack, so deep input does not deepen the call stack. Example with levels 1:
  // {"a":{}} holds an object at depth 1 and is too deep, while {"a":1} is not, since scalars never
  // count.
  std::vector<std::pair<const JsonValue*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    if (depth == levels) return true;
    for (const JsonValue& child : *current) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

void flush_automatic_saves() {
  LiveCollections& live = live_collections();
  std::lock_guard lock(live.mutex);
  // Runs on the calling thread, possibly while the saver thread also writes; write_mutex keeps two
  // writes of one store from overlapping.
  for (StoreCollection* collection : live.members) collection->flush_auto_saves();
}

struct StoreCollection::OpenStore {
  StorePath path;
  JsonValue data;
  JsonValue defaults;
  bool auto_save = true;
  // A store read from a file starts equal to written_generation (0); one built from defaults
  // starts at 1, so it counts as not yet written.
  std::uint64_t generation = 0;  // counts changes; guarded by mutex_

  std::mutex write_mutex;                // serialises writes of this store
  std::uint64_t written_generation = 0;  // the generation on disk; guarded by write_mutex

  // Zero, or the wait before the next try after failed automatic saves;
  // guarded by schedule_mutex_.
  std::chrono::milliseconds retry_delay{0};
};

StoreCollection::StoreCollection(Result<std::filesystem::path> folder,
                                 std::chrono::milliseconds auto_save_delay)
    : folder_(std::move(folder)), auto_save_delay_(auto_save_delay) {
  // A function-local static, so the handler is registered once per process however many
  // collections are built.
  static const int exit_handler = std::atexit(flush_automatic_saves);
  (void)exit_handler;
  if (folder_) remove_stale_temporary_files(*folder_);
  LiveCollections& live = live_collections();
  std::lock_guard lock(live.mutex);
  live.members.insert(this);
}

StoreCollection::~StoreCollection() {
  {
    LiveCollections& live = live_collections();
    std::lock_guard lock(live.mutex);
    // Removed first, so the exit handler cannot reach a collection being destroyed;
    // finish_auto_saves then drains the queue and joins the saver.
    live.members.erase(this);
  }
  finish_auto_saves();
}

void StoreCollection::flush_auto_saves() {
  std::vector<std::shared_ptr<OpenStore>> pending;
  {
    std::lock_guard lock(schedule_mutex_);
    // Every queued store is taken, whether or not its deadline has passed.
    for (const auto& entry : due_) pending.push_back(entry.first);
    due_.clear();
    // Its write may have begun with older content; waits for it and writes what followed.
    if (saving_) pending.push_back(saving_);
  }
  for (const auto& store : pending) save_automatically(store);
}

void StoreCollection::finish_auto_saves() {
  {
    std::lock_guard lock(schedule_mutex_);
    // From here schedule_save queues nothing, and the saver ignores deadlines and exits once due_
    // is empty. Failures are not requeued while stopping, so that loop ends.
    stopping_ = true;
  }
  schedule_changed_.notify_all();
  if (saver_.joinable()) saver_.join();
}

Result<std::optional<JsonValue>> StoreCollection::read_content(const StorePath& path) {
  if (!folder_) return folder_.error();
  auto folder = open_store_folder(*folder_, path, false);
  if (!folder) return folder.error();
  if (!*folder) return std::optional<JsonValue>{};
  auto text = read_confined_file((*folder)->get(), path);
  if (!text) return text.error();
  if (!*text) return std::optional<JsonValue>{};
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // reaches the error below.
  JsonValue content = JsonValue::parse(**text, nullptr, false);
  if (!content.is_object()) {
    return ErrorValue("store file " + quoted_store_text(path.text) +
                      " does not hold a JSON object");
  }
  if (nests_deeper_than(content, kMaxStoreNesting)) {
    return ErrorValue("store file " + quoted_store_text(path.text) + " nests deeper than " +
                      std::to_string(kMaxStoreNesting) + " levels");
  }
  return std::optional<JsonValue>(std::move(content));
}

Result<std::shared_ptr<StoreCollection::OpenStore>> StoreCollection::open(
    std::string_view path, const StoreOptions& options, Keep keep) {
  auto parsed = parse_store_path(path);
  if (!parsed) return parsed.error();
  // The lock is held across the file read, so two threads opening the same path share one store.
  std::lock_guard lock(mutex_);
  if (auto it = stores_.find(parsed->text); it != stores_.end()) return it->second;

  auto content = read_content(*parsed);
  if (!content) return content.error();
  auto store = std::make_shared<OpenStore>();
  store->path = std::move(*parsed);
  store->data = content->value_or(options.defaults);
  store->generation = content->has_value() ? 0 : 1;  // without a file, not yet on disk
  store->defaults = options.defaults;
  store->auto_save = options.auto_save;
  // With Keep::when_on_disk a path with no file is left out of stores_, so inspect or reload on it
  // adds nothing that find would later report.
  if (keep == Keep::always || content->has_value()) stores_.emplace(store->path.text, store);
  return store;
}

Result<std::string> StoreCollection::load(std::string_view path, const StoreOptions& options) {
  auto store = open(path, options, Keep::always);
  if (!store) return store.error();
  return (*store)->path.text;
}

Result<std::optional<std::string>> StoreCollection::find(std::string_view path) {
  auto parsed = parse_store_path(path);
  if (!parsed) return parsed.error();
  std::lock_guard lock(mutex_);
  if (stores_.contains(parsed->text)) return std::optional<std::string>(parsed->text);
  return std::optional<std::string>{};
}

Result<JsonValue> StoreCollection::inspect(
    std::string_view path, const std::function<JsonValue(const JsonValue& data)>& read) {
  auto store = open(path, StoreOptions{}, Keep::when_on_disk);
  if (!store) return store.error();
  std::lock_guard lock(mutex_);
  return read((*store)->data);
}

Result<JsonValue> StoreCollection::modify(
    std::string_view path,
    const std::function<JsonValue(JsonValue& data, const JsonValue& defaults)>& change) {
  // These options matter only when the store is not yet open; an open store keeps the auto_save
  // and defaults it was opened with.
  auto store = open(path, StoreOptions{}, Keep::always);
  if (!store) return store.error();
  JsonValue answer;
  bool auto_save = false;
  {
    std::lock_guard lock(mutex_);
    answer = change((*store)->data, (*store)->defaults);
    ++(*store)->generation;
    auto_save = (*store)->auto_save;
  }
  if (auto_save) schedule_save(*store);
  return answer;
}

Status StoreCollection::reload(std::string_view path) {
  auto store = open(path, StoreOptions{}, Keep::when_on_disk);
  if (!store) return store.error();
  OpenStore& s = **store;
  // Takes write_mutex before mutex_, the same order write uses, so the two cannot deadlock; a
  // write in flight cannot record its generation after this reload.
  std::lock_guard write_lock(s.write_mutex);
  std::lock_guard lock(mutex_);
  auto content = read_content(s.path);
  if (!content) return content.error();
  s.data = content->value_or(s.defaults);
  ++s.generation;
  // With no file the data falls back to defaults and stays marked as unwritten.
  if (content->has_value()) s.written_generation = s.generation;
  return {};
}

Status StoreCollection::save(std::string_view path) {
  auto store = open(path, StoreOptions{}, Keep::always);
  if (!store) return store.error();
  return write(**store, true);
}

Status StoreCollection::write(OpenStore& store, bool always) {
  std::lock_guard write_lock(store.write_mutex);
  std::string text;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = store.generation;
    // The snapshot is taken under mutex_, and the disk work runs without it. Changes made
    // meanwhile raise generation above the one recorded, so the next automatic save writes them.
    text = store.data.dump(2, ' ', false, JsonValue::error_handler_t::replace);
  }
  if (!always && generation == store.written_generation) return {};  // the file is up to date
  if (!folder_) return folder_.error();
  auto folder = open_store_folder(*folder_, store.path, true);
  if (!folder) return folder.error();
  if (auto written = write_confined_file((*folder)->get(), store.path, text); !written) {
    return written;
  }
  store.written_generation = generation;
  return {};
}

void StoreCollection::save_automatically(const std::shared_ptr<OpenStore>& store) {
  constexpr std::chrono::milliseconds kFirstRetry = std::chrono::seconds(1);
  constexpr std::chrono::milliseconds kLongestRetry = std::chrono::minutes(1);
  const Status saved = write(*store, false);
  bool first_failure = false;
  {
    std::lock_guard lock(schedule_mutex_);
    if (saved) {
      store->retry_delay = {};
      return;
    }
    first_failure = store->retry_delay == std::chrono::milliseconds::zero();
    // Example: consecutive failures wait 1 s, 2 s, 4 s and so on up to 32 s, then 60 s, because 64
    // s is capped; a success resets the delay to zero.
    store->retry_delay =
        first_failure ? kFirstRetry : std::min(store->retry_delay * 2, kLongestRetry);
    // A stopping saver tries what is due until nothing is: the last try is this one.
    if (!stopping_)
      due_.insert_or_assign(store, std::chrono::steady_clock::now() + store->retry_delay);
  }
  schedule_changed_.notify_all();
  // Only the first failure in a run of failures is printed.
  if (first_failure) print_error_line("store save failed: " + saved.error().message());
}

void StoreCollection::schedule_save(const std::shared_ptr<OpenStore>& store) {
  {
    std::lock_guard lock(schedule_mutex_);
    if (stopping_) return;
    // try_emplace keeps an existing deadline. With a 500 ms delay, changes at 0 ms and 300 ms are
    // both saved at 500 ms.
    due_.try_emplace(store, std::chrono::steady_clock::now() + auto_save_delay_);
    if (!saver_.joinable()) saver_ = std::thread([this] { run_auto_saves(); });
  }
  schedule_changed_.notify_all();
}

void StoreCollection::run_auto_saves() {
  std::unique_lock lock(schedule_mutex_);
  for (;;) {
    if (due_.empty()) {
      if (stopping_) return;
      schedule_changed_.wait(lock);
      continue;
    }
    auto next = due_.begin();
    // Linear search for the earliest deadline.
    for (auto it = due_.begin(); it != due_.end(); ++it) {
      if (it->second < next->second) next = it;
    }
    // A copy: the entry may go while the lock is released during the wait.
    const auto deadline = next->second;
    if (!stopping_ && std::chrono::steady_clock::now() < deadline) {
      // Wakes at the deadline or on a schedule change, then re-evaluates from the top.
      schedule_changed_.wait_until(lock, deadline);
      continue;
    }
    std::shared_ptr<OpenStore> store = next->first;
    // saving_ lets flush_auto_saves include a store that has left due_ but whose write is still
    // under way.
    saving_ = store;
    due_.erase(next);
    // Unlocked during the write, so schedule_save is not held up by disk I/O.
    lock.unlock();
    save_automatically(store);
    lock.lock();
    saving_.reset();
  }
}

}  // namespace velmor
