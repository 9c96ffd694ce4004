// A thread of its own that runs one job at a time, for the index files' writes.
#include "tolvik/worker.h"

#include <system_error>
#include <utility>

void Worker::run(Job job) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  start(lock, std::move(job));
}

void Worker::start(std::unique_lock<std::mutex>& lock, Job job) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&Worker::loop, this);
    } catch (const std::system_error&) {
      // No thread to be had: the job runs here and now.
      lock.unlock();
      bool ok = job();
      lock.lock();
      if (!ok) failed_ = true;
      return;
    }
  }
  job_ = std::move(job);
  busy_ = true;
  changed_.notify_all();
}

bool Worker::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  bool ok = !failed_;
  failed_ = false;
  return ok;
}

void Worker::stop() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    changed_.wait(lock, [this] { return !busy_; });
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
  stopping_ = false;
}

void Worker::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    // The job runs unlocked, so that the caller goes on meanwhile.
    Job job = std::move(job_);
    lock.unlock();
    bool ok = job();
    lock.lock();
    if (!ok) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}
