// An index file written through a large buffer, in whole blocks, beside the file it replaces.
#include "tolvik/block_writer.h"

bool BlockWriter::create(std::string_view final_text) {
  failed_ = false;
  used_ = 0;
  if (!file_.create(final_text)) return false;
  // Left uninitialised: only the bytes collected are ever written.
  if (!buffer_) buffer_.reset(new char[kWriteBlock]);
  return true;
}

void BlockWriter::write_block(std::string_view bytes) {
  // After a failed write nothing more is written: the file is not used.
  if (!failed_ && !file_.file().write(bytes)) failed_ = true;
}

void BlockWriter::write_past_block(std::string_view bytes) {
  if (bytes.empty()) return;
  if (used_ + bytes.size() > kWriteBlock) {
    write_block(std::string_view(buffer_.get(), used_));
    used_ = 0;
    // A piece larger than a whole block goes out by itself.
    if (bytes.size() >= kWriteBlock) {
      write_block(bytes);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

bool BlockWriter::flush() {
  if (used_ > 0) {
    write_block(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  return !failed_;
}

bool BlockWriter::close() {
  bool ok = flush();
  file_.close();
  return ok;
}
