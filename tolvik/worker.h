// A thread of its own that runs one job at a time, for the index files' writes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs the jobs handed to it in the order they are handed, one at a time,
// on a thread that starts with the first job. Where no thread can be
// started, a job runs at once in the caller's thread.
class Worker {
 public:
  using Job = std::function<bool()>;  // false: the job failed

  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { stop(); }

  // Hands the job over once the one before it is done.
  void run(Job job);
  // Waits until the job in hand is done. False when a job has failed since
  // the last wait.
  bool wait();
  // Waits for the job in hand and ends the thread; run starts a new one.
  void stop();

 private:
  void start(std::unique_lock<std::mutex>& lock, Job job);
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  Job job_;
  bool busy_ = false;    // a job is handed over and not yet done
  bool failed_ = false;  // a job failed since the last wait
  bool stopping_ = false;
  std::thread thread_;
};
