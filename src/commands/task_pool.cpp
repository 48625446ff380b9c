/*
 * Runs posted tasks on detached threads that share one State with the pool. Under its mutex,
 * post() queues a task and either wakes an idle worker or starts a new one; work() takes tasks in
 * order and runs them unlocked, so a long task blocks neither posting nor other workers.
 */
#include "commands/task_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vcc::commands {

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(60);
}

// Shared with the detached workers, so it outlives the pool object until the
// last worker has let go of it.
struct TaskPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable allGone;
  std::deque<std::function<void()>> tasks;
  int workers = 0;
  int idle = 0;
  std::atomic<bool> stopping{false};
};

TaskPool::TaskPool() : state_(std::make_shared<State>()) {}

TaskPool::~TaskPool() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  // Tasks still queued are dropped unrun; only running ones are waited for.
  state_->tasks.clear();
  state_->wake.notify_all();
  state_->allGone.wait(lock, [&] { return state_->workers == 0; });
}

void TaskPool::post(std::function<void()> task) {
  std::lock_guard lock(state_->mutex);
  state_->tasks.push_back(std::move(task));
  // A notified worker counts as idle until it takes its task, so the whole queue is compared: two
  // queued tasks and one idle worker start another.
  if (static_cast<int>(state_->tasks.size()) > state_->idle) {
    ++state_->workers;
    std::thread([state = state_] { work(state); }).detach();
  } else {
    state_->wake.notify_one();
  }
}

const std::atomic<bool>& TaskPool::stopping() const { return state_->stopping; }

void TaskPool::work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    // A timeout returns the predicate's value, so a task posted just then is still taken.
    const bool woken = state->wake.wait_for(
        lock, kIdleLifetime, [&] { return state->stopping || !state->tasks.empty(); });
    --state->idle;
    if (!woken || state->stopping) break;
    auto task = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // release captures before taking the lock again
    lock.lock();
  }
  if (--state->workers == 0) state->allGone.notify_all();
}

}  // namespace vcc::commands
