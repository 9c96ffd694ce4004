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
constexpr std::size_t kKeptRoom = 4096;         // room a writer keeps between writes
constexpr std::size_t kSkippedPiece = 4096;     // characters passed over at once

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
  text_end_ = 0;
  nul_at_ = 0;
  coding_ = Coding::kUndecided;
  read_offset_ = 0;
  carry_.clear();
  replaced_.clear();
  next_replaced_ = 0;
  piece_replaced_ = false;
  line_open_ = false;
}

// A file is read as UTF-8 when its whole text is. Up to its first byte
// beyond ASCII both readings give the same bytes, so the question is asked
// only there, by looking ahead over the rest of the file without moving
// its position: a code page 437 file mostly gives itself away at once, and
// a file of ASCII alone costs nothing. Bytes after a Ctrl-Z are no text.
void TextReader::decide_coding(std::size_t have) {
  const char* bytes = buffer_.get();
  std::size_t first_high = ascii_prefix_length(bytes, have);
  if (first_high == have) return;  // ASCII alone: a Ctrl-Z in it ends all
  const void* stop = std::memchr(bytes, kEndOfText, have);
  std::size_t text =
      stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - bytes) : have;
  if (first_high > text) {
    coding_ = Coding::kCp437;  // ASCII up to the end of the text
    return;
  }
  coding_ = rest_is_utf8(first_high, text, have) ? Coding::kUtf8 : Coding::kCp437;
}

// Whether the text from position from of the block on, and every block of
// the file after it up to a Ctrl-Z, is UTF-8 (with a multi-byte sequence,
// which the byte at from begins). A file that cannot be read at an offset
// (no regular file) is read as its bytes stand.
bool TextReader::rest_is_utf8(std::size_t from, std::size_t text, std::size_t have) {
  Utf8Scan scan;
  if (!scan.feed(buffer_.get() + from, text - from)) return false;
  if (text < have) return scan.is_utf8_text();  // a Ctrl-Z ends it
  if (!look_ahead_) look_ahead_.reset(new char[kTextBlock]);
  int64_t offset = read_offset_;
  for (;;) {
    long got = file_.read_at(offset, look_ahead_.get(), kTextBlock);
    if (got < 0) return false;
    if (got == 0) break;
    std::size_t length = static_cast<std::size_t>(got);
    const void* stop = std::memchr(look_ahead_.get(), kEndOfText, length);
    if (stop != nullptr) {
      length = static_cast<std::size_t>(static_cast<const char*>(stop) - look_ahead_.get());
    }
    if (!scan.feed(look_ahead_.get(), length)) return false;
    if (stop != nullptr) break;
    offset += got;
  }
  return scan.is_utf8_text();
}

void TextReader::note_replaced(std::size_t up_to) {
  while (next_replaced_ < replaced_.size() && replaced_[next_replaced_] < up_to) {
    piece_replaced_ = true;
    ++next_replaced_;
  }
}

bool TextReader::read_piece(std::string& piece, std::size_t max_chars) {
  std::string_view read;
  bool got = read_piece_view(read, max_chars);
  piece.assign(read);
  return got;
}

bool TextReader::read_piece_view(std::string_view& piece, std::size_t max_chars) {
  piece_replaced_ = false;
  if (piece_in_block(piece, max_chars)) {
    note_replaced(at_);
    return true;
  }
  bool got_any = read_piece_slowly(max_chars);
  piece = piece_;
  return got_any;
}

void TextReader::skip_rest_of_line() {
  std::string_view ignored;
  while (line_open_ && read_piece_view(ignored, kSkippedPiece)) {
  }
  line_open_ = false;
}

// Most pieces end in a line end inside the block, with no Ctrl-Z before
// it: such a piece is the block's own bytes, its CR LF turned into LF where
// it lies. Anything else (a piece that runs to the block's or the text's
// end) is read byte by byte.
bool TextReader::piece_in_block(std::string_view& piece, std::size_t max_chars) {
  if (ended_ || max_chars == 0 || at_ >= text_end_) return false;
  char* bytes = buffer_.get();
  // max_chars characters and a CR LF that ends them
  std::size_t window = std::min(text_end_ - at_, max_chars + 1);
  const void* found = std::memchr(bytes + at_, '\n', window);
  std::size_t length = max_chars;  // characters of the piece
  std::size_t used = max_chars;    // bytes of the block it takes
  bool line_open = found == nullptr;
  if (found != nullptr) {
    std::size_t line_end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    used = line_end + 1 - at_;
    length = used;
    if (line_end > at_ && bytes[line_end - 1] == '\r') {
      bytes[line_end - 1] = '\n';
      length = used - 1;
    } else if (length > max_chars) {
      length = used = max_chars;  // the LF begins the next piece
      line_open = true;
    }
  } else if (window <= max_chars) {
    return false;  // the line goes on past what the block holds
  }
  if (nul_at_ < at_) {
    const void* nul = std::memchr(bytes + at_, '\0', text_end_ - at_);
    nul_at_ = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : text_end_;
  }
  // The caller sees the piece as a C string would.
  if (nul_at_ < at_ + length) length = nul_at_ - at_;
  piece = std::string_view(bytes + at_, length);
  at_ += used;
  line_open_ = line_open;
  return true;
}

bool TextReader::read_piece_slowly(std::size_t max_chars) {
  std::string& piece = piece_;
  piece.clear();
  bool got_any = false;
  bool line_end = false;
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
    if (c == '\n') {
      line_end = true;
      break;
    }
  }
  // A piece cut at max_chars leaves its line open unless the file ended.
  line_open_ = got_any && !line_end && !ended_;
  note_replaced(at_);
  // The caller sees the piece as a C string would.
  std::size_t nul = piece.find('\0');
  if (nul != std::string::npos) piece.resize(nul);
  return got_any;
}

bool TextReader::fill() {
  bool got = fill_block();
  const void* stop = got ? std::memchr(buffer_.get(), kEndOfText, filled_) : nullptr;
  text_end_ = stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.get())
                   : filled_;
  const void* nul = std::memchr(buffer_.get(), '\0', text_end_);
  nul_at_ = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.get())
                : text_end_;
  return got;
}

bool TextReader::fill_block() {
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
  std::size_t read = got > 0 ? static_cast<std::size_t>(got) : 0;
  bool at_start = read_offset_ == 0;
  read_offset_ += static_cast<int64_t>(read);
  std::size_t have = kept + read;
  at_ = 0;
  if (coding_ == Coding::kUndecided) decide_coding(have);
  if (coding_ != Coding::kUtf8) {
    filled_ = have;
    return filled_ > 0;
  }
  std::size_t from = 0;
  if (at_start && have >= kByteOrderMarkLength &&
      std::memcmp(buffer_.get(), kByteOrderMark, kByteOrderMarkLength) == 0) {
    from = kByteOrderMarkLength;  // a byte order mark is no text
  }
  std::size_t keep_from = have;
  filled_ = utf8_block_to_cp437(buffer_.get() + from, have - from, got <= 0, keep_from,
                                replaced_);
  if (from > 0) std::memmove(buffer_.get(), buffer_.get() + from, filled_);
  keep_from += from;
  carry_.assign(buffer_.get() + keep_from, have - keep_from);
  // A block that held only the start of a sequence needs the next one.
  if (filled_ == 0 && got > 0) return fill_block();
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
  append_text_mode(stored, text);
  return stored;
}

void append_text_mode(std::string& out, std::string_view text) {
  // Whole runs between line ends at a time, found with memchr: most texts
  // are one line or a few long ones.
  std::size_t line_ends = 0;
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at) {
    ++line_ends;
  }
  out.reserve(out.size() + text.size() + line_ends);
  while (line_ends > 0) {
    std::size_t end = text.find('\n');
    out.append(text.data(), end);
    out += "\r\n";
    text.remove_prefix(end + 1);
    --line_ends;
  }
  out += text;
}

bool TextWriter::open(std::string_view path_text, OpenMode mode) {
  return file_.open(path_text, mode);
}

bool TextWriter::write(std::string_view text) {
  stored_.clear();
  append_text_mode(stored_, text);
  bool written = file_.write(stored_);
  // The room of a line is kept for the next; that of a whole text is not.
  if (stored_.capacity() > kKeptRoom) std::string().swap(stored_);
  return written;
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
