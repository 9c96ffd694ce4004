// Text-mode reading and writing on top of HostFile.
#include "common/host/text_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/host/charset.h"

namespace {

constexpr std::size_t kTextBlock = 64 * 1024;  // bytes per read from the file
constexpr char kEndOfText = '\x1A';            // Ctrl-Z ends a text file
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = 3;

// The first byte in [from, end) that text mode translates or stops at (LF,
// CR, Ctrl-Z), or end. LF is looked for first, and each search ends where
// the one before found its byte, so that no search runs past a line end.
const char* first_translated(const char* from, const char* end) {
  for (char byte : {'\n', '\r', kEndOfText}) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    if (found != nullptr) end = static_cast<const char*>(found);
  }
  return end;
}

}  // namespace

bool TextReader::open(std::string_view path_text) {
  close();
  if (!file_.open(path_text, OpenMode::kRead)) return false;
  utf8_ = holds_utf8_text();
  if (utf8_) skip_byte_order_mark();
  return true;
}

void TextReader::close() {
  file_.close();
  filled_ = 0;
  at_ = 0;
  ended_ = false;
  utf8_ = false;
  carry_.clear();
  replaced_.clear();
  next_replaced_ = 0;
  piece_replaced_ = false;
}

// A first pass over the file, without moving its position: the decision
// needs the whole text, and most files give themselves away as code page
// 437 in their first block. A file that cannot be read this way (no
// regular file) is read as its bytes stand.
bool TextReader::holds_utf8_text() {
  if (!buffer_) buffer_.reset(new char[kTextBlock]);
  Utf8Scan scan;
  int64_t offset = 0;
  for (;;) {
    long got = file_.read_at(offset, buffer_.get(), kTextBlock);
    if (got < 0) return false;
    if (got == 0) break;
    std::size_t length = static_cast<std::size_t>(got);
    const void* end = std::memchr(buffer_.get(), kEndOfText, length);
    if (end != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.get());
    if (!scan.feed(buffer_.get(), length)) return false;
    if (end != nullptr) break;
    offset += got;
  }
  return scan.is_utf8_text();
}

void TextReader::skip_byte_order_mark() {
  char head[kByteOrderMarkLength];
  if (file_.read_at(0, head, sizeof head) == static_cast<long>(sizeof head) &&
      std::memcmp(head, kByteOrderMark, sizeof head) == 0) {
    file_.read(head, sizeof head);
  }
}

void TextReader::note_replaced(std::size_t up_to) {
  while (next_replaced_ < replaced_.size() && replaced_[next_replaced_] < up_to) {
    piece_replaced_ = true;
    ++next_replaced_;
  }
}

bool TextReader::read_piece(std::string& piece, std::size_t max_chars) {
  piece.clear();
  piece_replaced_ = false;
  bool got_any = false;
  while (piece.size() < max_chars && !ended_) {
    // Ordinary bytes are copied in one run; the loop below sees only the
    // bytes that text mode translates, and the block ends.
    if (at_ < filled_) {
      std::size_t room = max_chars - piece.size();
      std::size_t end = std::min(filled_, at_ + room);
      const char* bytes = buffer_.get();
      std::size_t stop = static_cast<std::size_t>(first_translated(bytes + at_, bytes + end) - bytes);
      if (stop > at_) {
        piece.append(bytes + at_, stop - at_);
        at_ = stop;
        got_any = true;
        if (piece.size() == max_chars) break;
      }
    }
    int c = next_byte();
    if (c < 0) break;
    got_any = true;
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  note_replaced(at_);
  // The caller sees the piece as a C string would.
  std::size_t nul = piece.find('\0');
  if (nul != std::string::npos) piece.resize(nul);
  return got_any;
}

bool TextReader::fill() {
  // Not cleared: only the bytes read count.
  if (!buffer_) buffer_.reset(new char[kTextBlock]);
  // What is left of the block went into the piece being read.
  note_replaced(filled_);
  replaced_.clear();
  next_replaced_ = 0;
  std::size_t kept = carry_.size();
  std::memcpy(buffer_.get(), carry_.data(), kept);
  carry_.clear();
  long got = file_.read(buffer_.get() + kept, kTextBlock - kept);
  // A read error ends the text like the end of the file.
  std::size_t have = kept + (got > 0 ? static_cast<std::size_t>(got) : 0);
  at_ = 0;
  if (!utf8_) {
    filled_ = have;
    return filled_ > 0;
  }
  std::size_t keep_from = have;
  filled_ = utf8_block_to_cp437(buffer_.get(), have, got <= 0, keep_from, replaced_);
  carry_.assign(buffer_.get() + keep_from, have - keep_from);
  // A block that held only the start of a sequence needs the next one.
  if (filled_ == 0 && got > 0) return fill();
  return filled_ > 0;
}

int TextReader::next_byte() {
  if (ended_) return -1;
  if (at_ == filled_ && !fill()) {
    ended_ = true;
    return -1;
  }
  char c = buffer_[at_++];
  if (c == kEndOfText) {
    ended_ = true;
    return -1;
  }
  if (c == '\r') {
    // The LF that makes this a line end may be the first byte of the next block.
    if (at_ == filled_ && !fill()) {
      ended_ = true;
      return '\r';
    }
    if (buffer_[at_] == '\n') {
      ++at_;
      return '\n';
    }
  }
  return static_cast<unsigned char>(c);
}

std::string to_text_mode(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + static_cast<std::size_t>(
                                   std::count(text.begin(), text.end(), '\n')));
  // Whole runs between line ends at a time.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      stored += text;
      break;
    }
    stored += text.substr(0, end);
    stored += "\r\n";
    text.remove_prefix(end + 1);
  }
  return stored;
}

bool TextWriter::open(std::string_view path_text, OpenMode mode) {
  return file_.open(path_text, mode);
}

bool TextWriter::write(std::string_view text) {
  return file_.write(to_text_mode(text));
}

bool read_whole_file(std::string_view path_text, std::string& bytes) {
  bytes.clear();
  HostFile file;
  if (!file.open(path_text, OpenMode::kRead)) return false;
  std::string block(kTextBlock, '\0');
  for (;;) {
    long got = file.read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(block, 0, static_cast<std::size_t>(got));
  }
}
