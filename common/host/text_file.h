// Text-mode files: CR LF read as LF, Ctrl-Z ends the file, LF written as CR LF.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/files.h"

// Reads a file in text mode: CR LF becomes LF, a lone CR stays, and a
// Ctrl-Z byte (0x1A) ends the file. A file whose text (up to a Ctrl-Z) is
// UTF-8 with at least one multi-byte sequence is read as code page 437:
// each character becomes its code page 437 byte, or "?" when it has none,
// and a byte order mark at its start is dropped. Any other file is read as
// its bytes stand.
class TextReader {
 public:
  bool open(std::string_view path_text);
  bool is_open() const { return file_.is_open(); }
  void close();

  // Reads the next piece like fgets with a buffer of max_chars + 1: up to
  // and including the next LF, but at most max_chars characters. The piece
  // is cut at its first NUL byte, as a C string would be. Returns false at
  // the end of the file (nothing read); a piece cut to nothing by a NUL is
  // still a piece read. With max_chars 0 nothing is read and it is false.
  bool read_piece(std::string& piece, std::size_t max_chars);
  // The same, giving the piece as a view that holds until the next read or
  // close. A piece that lies whole in the block read last is not copied.
  bool read_piece_view(std::string_view& piece, std::size_t max_chars);
  // Skips what is left of the line the piece read last belongs to, up to
  // and including its LF, so that the rest of a line longer than a piece
  // is never read as a line of its own. Nothing is skipped when that piece
  // ended its line (a NUL in it does not) or the file.
  void skip_rest_of_line();

  // Whether the file is read as UTF-8. Known once a piece with a byte
  // beyond ASCII was read; until then both readings are the same.
  bool is_utf8() const { return coding_ == Coding::kUtf8; }
  // Whether the piece read last holds a "?" for a character that code
  // page 437 lacks.
  bool piece_replaced() const { return piece_replaced_; }

 private:
  bool fill();
  bool fill_block();
  bool piece_in_block(std::string_view& piece, std::size_t max_chars);
  bool read_piece_slowly(std::size_t max_chars);
  int next_byte();  // -1 at the end
  enum class Coding { kUndecided, kCp437, kUtf8 };
  void decide_coding(std::size_t have);
  bool rest_is_utf8(std::size_t from, std::size_t text, std::size_t have);
  void note_replaced(std::size_t up_to);

  HostFile file_;
  std::unique_ptr<char[]> buffer_;  // one block, allocated at the first read
  std::size_t filled_ = 0;          // bytes of the block that hold data
  std::size_t at_ = 0;
  bool ended_ = false;
  // Where the block's text ends (its first Ctrl-Z, or filled_), and its
  // first NUL at or after at_ (text_end_ when it has none); both are kept
  // for the pieces that are taken from the block as they stand.
  std::size_t text_end_ = 0;
  std::size_t nul_at_ = 0;
  std::string piece_;  // a piece put together across blocks
  // UTF-8 files: the start of a sequence that the last block ended in, and
  // where the block's "?" for missing characters stand.
  Coding coding_ = Coding::kUndecided;
  int64_t read_offset_ = 0;             // bytes read from the file so far
  std::unique_ptr<char[]> look_ahead_;  // a block for deciding the coding
  std::string carry_;
  std::vector<std::size_t> replaced_;
  std::size_t next_replaced_ = 0;
  bool piece_replaced_ = false;
  bool line_open_ = false;  // the piece read last did not end its line
};

// The text-mode form of a text: every LF becomes CR LF, other bytes stay.
std::string to_text_mode(std::string_view text);
// The same, appended to out (whose room is reused from line to line).
void append_text_mode(std::string& out, std::string_view text);

// Writes a file in text mode.
class TextWriter {
 public:
  bool open(std::string_view path_text, OpenMode mode);
  // Opens a file that must be a regular one (see HostFile::open_regular).
  bool open_regular(std::string_view path_text, OpenMode mode) {
    return file_.open_regular(path_text, mode);
  }
  bool is_open() const { return file_.is_open(); }
  void close() { file_.close(); }
  // The file written to, for opening it by host path and for the count of
  // the fatal exit.
  HostFile& file() { return file_; }
  // Writes the text with every LF stored as CR LF; false on a write error.
  bool write(std::string_view text);
  // Writes bytes unchanged.
  bool write_raw(std::string_view bytes) { return file_.write(bytes); }

 private:
  HostFile file_;
  std::string stored_;  // the text-mode form of the text written last
};

// Reads a whole file as raw bytes; false when it cannot be opened.
bool read_whole_file(std::string_view path_text, std::string& bytes);
