// Runs command work off the main loop. Relays last as long as their streams,
// so the pool grows instead of queueing: a task never waits for another one to
// finish. Idle workers are reused and leave after a minute without work.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace vcc::commands {

class TaskPool {
 public:
  TaskPool();
  // Raises stopping() and waits for every running task to return.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);

  // Long tasks poll this to end early when the program shuts down.
  const std::atomic<bool>& stopping() const;

 private:
  struct State;
  static void work(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace vcc::commands
