// The process-wide curl engine: one platform thread drives every transfer
// through curl's multi interface. Tasks never block on it; they register a
// completion, and the engine resumes them on their own executor.

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/http/http_transfer.hpp"

namespace velmor {

namespace {

class Engine {
 public:
  static Engine& get() {
    static Engine* engine = new Engine();  // lives as long as the process
    return *engine;
  }

  void add(std::shared_ptr<HttpTransfer> transfer) { enqueue(adds_, std::move(transfer)); }
  void cancel(std::shared_ptr<HttpTransfer> transfer) { enqueue(cancels_, std::move(transfer)); }
  void resume(std::shared_ptr<HttpTransfer> transfer) { enqueue(resumes_, std::move(transfer)); }

 private:
  using Queue = std::vector<std::shared_ptr<HttpTransfer>>;

  Engine() : multi_(curl().multi_init()) {
    // One transfer per connection: the read time-out reads the connection's
    // last received byte, which a multiplexed neighbour would keep fresh.
    curl().multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
    std::thread([this] { run(); }).detach();
  }

  void enqueue(Queue& queue, std::shared_ptr<HttpTransfer> transfer) {
    {
      std::lock_guard lock(mutex_);
      queue.push_back(std::move(transfer));
    }
    curl().multi_wakeup(multi_);
  }

  void remove(CURL* easy) {
    curl().multi_remove_handle(multi_, easy);
    active_.erase(easy);
  }

  void apply_requests() {
    Queue adds, cancels, resumes;
    {
      std::lock_guard lock(mutex_);
      adds.swap(adds_);
      cancels.swap(cancels_);
      resumes.swap(resumes_);
    }
    for (auto& transfer : adds) {
      if (curl().multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
        transfer->on_done(CURLE_FAILED_INIT);
        continue;
      }
      active_.emplace(transfer->easy(), transfer);
    }
    for (auto& transfer : cancels) {
      if (active_.contains(transfer->easy())) remove(transfer->easy());
    }
    for (auto& transfer : resumes) {
      if (!active_.contains(transfer->easy())) continue;
      transfer->on_unpaused();
      curl().easy_pause(transfer->easy(), CURLPAUSE_CONT);
    }
  }

  void collect_finished() {
    int left = 0;
    while (CURLMsg* message = curl().multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = active_.find(message->easy_handle);
      if (found == active_.end()) continue;
      auto transfer = found->second;
      CURLcode code = message->data.result;
      remove(message->easy_handle);
      transfer->on_done(code);
    }
  }

  // Ends transfers whose read time-out ran out; gives the wait until the next one.
  std::chrono::milliseconds expire_reads() {
    auto now = std::chrono::steady_clock::now();
    std::chrono::milliseconds wait(1000);
    std::vector<std::shared_ptr<HttpTransfer>> expired;
    for (auto& [easy, transfer] : active_) {
      if (transfer->read_timed_out(now)) {
        expired.push_back(transfer);
      } else if (auto deadline = transfer->read_deadline()) {
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
      }
    }
    for (auto& transfer : expired) {
      remove(transfer->easy());
      transfer->on_read_timeout();
    }
    return expired.empty() ? wait : std::chrono::milliseconds(0);
  }

  void run() {
    for (;;) {
      apply_requests();
      int running = 0;
      curl().multi_perform(multi_, &running);
      collect_finished();
      auto wait = expire_reads();
      if (wait.count() > 0)
        curl().multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  CURLM* multi_;
  std::mutex mutex_;
  Queue adds_, cancels_, resumes_;
  std::unordered_map<CURL*, std::shared_ptr<HttpTransfer>> active_;
};

}  // namespace

void start_transfer(std::shared_ptr<HttpTransfer> transfer) {
  Engine::get().add(std::move(transfer));
}

void cancel_transfer(const std::shared_ptr<HttpTransfer>& transfer) {
  Engine::get().cancel(transfer);
}

void resume_transfer(const std::shared_ptr<HttpTransfer>& transfer) {
  Engine::get().resume(transfer);
}

}  // namespace velmor
