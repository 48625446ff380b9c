// An event sink that records what the commands emit, dropping names the
// shell would refuse, as the real shell does.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/event_name.h"
#include "shell/shell.h"

namespace vcc::testing_support {

class RecordingSink : public shell::EventSink {
 public:
  void emit(std::string_view name, shell::Json payload) override {
    if (!shell::isValidEventName(name)) return;
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), std::move(payload));
  }

  std::vector<std::pair<std::string, shell::Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, shell::Json>> events_;
};

}  // namespace vcc::testing_support
