// A thread that writes one block at a time to an index file while the next block is collected.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "common/host/files.h"

// Writes the blocks handed to it in the order they are handed, one at a
// time, on a thread of its own that starts with the first block. Where no
// thread can be started, a block is written at once by the caller.
class BlockThread {
 public:
  BlockThread() = default;
  BlockThread(const BlockThread&) = delete;
  BlockThread& operator=(const BlockThread&) = delete;
  ~BlockThread() { stop(); }

  // Starts writing bytes to file, after the block handed before. The bytes
  // stay untouched by the caller until wait returns.
  void hand_over(HostFile& file, std::string_view bytes);
  // Waits until the block in hand is written. False when a write has
  // failed since the last wait.
  bool wait();
  // Waits for the block in hand and ends the thread; hand_over starts a
  // new one.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  HostFile* file_ = nullptr;
  std::string_view bytes_;
  bool busy_ = false;     // a block is handed over and not yet written
  bool failed_ = false;   // a write failed since the last wait
  bool stopping_ = false;
  std::thread thread_;
};
