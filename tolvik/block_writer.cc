// An index file written through a large buffer, in whole blocks, beside the file it replaces.
#include "tolvik/block_writer.h"

bool BlockWriter::create(std::string_view final_text) {
  writes_.stop();
  failed_ = false;
  used_ = 0;
  if (!file_.create(final_text)) return false;
  // Left uninitialised: only the bytes collected are ever written.
  if (!buffer_) buffer_.reset(new char[block_]);
  return true;
}

// The collected block goes to the writing thread, and the block it wrote
// before takes the next bytes. After a failed write nothing more is
// written: the file is not used.
void BlockWriter::hand_over_block() {
  if (!writes_.wait()) failed_ = true;
  if (!failed_ && used_ > 0) {
    if (!spare_) spare_.reset(new char[block_]);
    HostFile* file = &file_.file();
    std::string_view block(buffer_.get(), used_);
    writes_.run([file, block] { return file->write(block); });
    buffer_.swap(spare_);
  }
  used_ = 0;
}

// Writes bytes after every block handed over, in the caller's thread.
void BlockWriter::write_now(std::string_view bytes) {
  if (!writes_.wait()) failed_ = true;
  if (!failed_ && !bytes.empty() && !file_.file().write(bytes)) failed_ = true;
}

void BlockWriter::write_past_block(std::string_view bytes) {
  if (bytes.empty()) return;
  if (used_ + bytes.size() > block_) {
    hand_over_block();
    // A piece larger than a whole block goes out by itself.
    if (bytes.size() >= block_) {
      write_now(bytes);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

bool BlockWriter::flush() {
  write_now(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return !failed_;
}

bool BlockWriter::close() {
  bool ok = flush();
  writes_.stop();
  file_.close();
  return ok;
}

bool BlockWriter::put_in_place() {
  writes_.stop();
  return file_.put_in_place();
}

void BlockWriter::discard() {
  writes_.stop();
  file_.discard();
}
