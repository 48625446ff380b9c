/*
 * Runs the build function on a thread of chosen stack size and returns either its configuration or
 * an error text. The caller blocks in the join, so the Job on its stack stays valid while runJob
 * fills it.
 */
#include "lib/config_thread.h"

#include <pthread.h>

#include <exception>

namespace vcc::lib {

namespace {

struct Job {
  const std::function<AppConfig()>* build;
  BuiltConfig result;
};

void* runJob(void* raw) {
  auto* job = static_cast<Job*>(raw);
  pthread_setname_np(pthread_self(), "app-context");
  // Exceptions must not leave a thread's start function, so each becomes the error text.
  try {
    job->result.config = (*job->build)();
  } catch (const std::exception& e) {
    job->result.error = std::string("the generated application context failed during its creation: ") + e.what();
  } catch (...) {
    job->result.error = "the generated application context failed during its creation";
  }
  return nullptr;
}

}  // namespace

BuiltConfig buildConfigOnThread(const std::function<AppConfig()>& build, std::size_t stackSize) {
  Job job{&build, {}};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, stackSize) == 0 &&
              pthread_create(&thread, &attr, runJob, &job) == 0;
    // The attributes matter only for creation; a running thread no longer needs them.
    pthread_attr_destroy(&attr);
  }
  if (!started) return {std::nullopt, "unable to create thread with 8MiB stack"};
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace vcc::lib
