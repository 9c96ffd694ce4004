// A thread that writes one block at a time to an index file while the next block is collected.
#include "tolvik/block_thread.h"

#include <system_error>

void BlockThread::hand_over(HostFile& file, std::string_view bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&BlockThread::run, this);
    } catch (const std::system_error&) {
      // No thread to be had: the block is written here and now.
      if (!file.write(bytes)) failed_ = true;
      return;
    }
  }
  file_ = &file;
  bytes_ = bytes;
  busy_ = true;
  changed_.notify_all();
}

bool BlockThread::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  bool ok = !failed_;
  failed_ = false;
  return ok;
}

void BlockThread::stop() {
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

void BlockThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    // The write runs unlocked, so that the caller collects the next block
    // meanwhile; it touches neither the block nor the file until busy_ is
    // false again.
    HostFile* file = file_;
    std::string_view bytes = bytes_;
    lock.unlock();
    bool ok = file->write(bytes);
    // Written out while the next block is collected, not all at once when
    // the file is put in place.
    if (ok) file->start_write_back();
    lock.lock();
    if (!ok) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}
