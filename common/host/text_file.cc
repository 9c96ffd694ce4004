// Placeholder until the host layer lands.
#include "common/host/text_file.h"
bool TextReader::open(std::string_view) { return false; }
void TextReader::close() {}
bool TextReader::read_piece(std::string&, std::size_t) { return false; }
bool TextReader::fill() { return false; }
int TextReader::next_byte() { return -1; }
std::string to_text_mode(std::string_view text) { return std::string(text); }
bool TextWriter::open(std::string_view, OpenMode) { return false; }
bool TextWriter::write(std::string_view) { return false; }
bool read_whole_file(std::string_view, std::string&) { return false; }
