// Text-mode files: CR LF read as LF, Ctrl-Z ends the file, LF written as CR LF.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/host/files.h"

// Reads a file in text mode: CR LF becomes LF, a lone CR stays, and a
// Ctrl-Z byte (0x1A) ends the file.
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

 private:
  bool fill();
  int next_byte();  // -1 at the end

  HostFile file_;
  std::unique_ptr<char[]> buffer_;  // one block, allocated at the first read
  std::size_t filled_ = 0;          // bytes of the block that hold data
  std::size_t at_ = 0;
  bool ended_ = false;
};

// The text-mode form of a text: every LF becomes CR LF, other bytes stay.
std::string to_text_mode(std::string_view text);

// Writes a file in text mode.
class TextWriter {
 public:
  bool open(std::string_view path_text, OpenMode mode);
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
};

// Reads a whole file as raw bytes; false when it cannot be opened.
bool read_whole_file(std::string_view path_text, std::string& bytes);
