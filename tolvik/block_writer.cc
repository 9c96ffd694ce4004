// An index file written through a large buffer, in whole blocks, beside the file it replaces.
#include "tolvik/block_writer.h"

bool BlockWriter::create(std::string_view final_text) {
  failed_ = false;
  buffer_.clear();
  if (!file_.create(final_text)) return false;
  buffer_.reserve(kWriteBlock);
  return true;
}

void BlockWriter::write_block(std::string_view bytes) {
  // After a failed write nothing more is written: the file is not used.
  if (!failed_ && !file_.file().write(bytes)) failed_ = true;
}

void BlockWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriteBlock) {
    write_block(buffer_);
    buffer_.clear();
    // A piece larger than a whole block goes out by itself.
    if (bytes.size() >= kWriteBlock) {
      write_block(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

bool BlockWriter::flush() {
  if (!buffer_.empty()) {
    write_block(buffer_);
    buffer_.clear();
  }
  return !failed_;
}

bool BlockWriter::close() {
  bool ok = flush();
  file_.close();
  return ok;
}
