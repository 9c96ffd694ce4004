// Text-mode reading and writing on top of HostFile.
#include "common/host/text_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kTextBlock = 64 * 1024;  // bytes per read from the file
constexpr char kEndOfText = '\x1A';            // Ctrl-Z ends a text file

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
  return file_.open(path_text, OpenMode::kRead);
}

void TextReader::close() {
  file_.close();
  filled_ = 0;
  at_ = 0;
  ended_ = false;
}

bool TextReader::read_piece(std::string& piece, std::size_t max_chars) {
  piece.clear();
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
  // The caller sees the piece as a C string would.
  std::size_t nul = piece.find('\0');
  if (nul != std::string::npos) piece.resize(nul);
  return got_any;
}

bool TextReader::fill() {
  // Not cleared: only the bytes read count.
  if (!buffer_) buffer_.reset(new char[kTextBlock]);
  long got = file_.read(buffer_.get(), kTextBlock);
  filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  at_ = 0;
  return got > 0;  // a read error ends the text like the end of the file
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
