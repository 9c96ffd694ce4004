// pktview: shows FidoNet packets as readable text (header, addresses, kludges, body).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/files.h"
#include "tools/pktview/packet_file.h"
#include "tools/pktview/packet_print.h"

namespace {

// Reads each named packet file whole into memory, decodes it and writes the formatted text to
// standard output. Options are all parsed before the first file is shown, so -r applies to files
// named ahead of it too. Complaints about a file go to the error output and do not stop the files
// after it.
constexpr char kUsage[] =
    "usage: pktview [-r] FILE...\n"
    "Shows FidoNet packets as text; -r writes texts in code page 437 as stored\n"
    "instead of UTF-8.\n";

constexpr std::size_t kChunk = 65536;

bool read_file(const std::string& path, std::string& bytes) {
  HostFile file;
  if (!file.open_host(path, OpenMode::kRead)) return false;
  char buffer[kChunk];
  long count;
  while ((count = file.read(buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  // A count of zero ends the loop at the end of the file and a negative one on a read error, so a
  // partly read file counts as unreadable.
  return count == 0;
}

void write_out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Shows one file; false when it cannot be read or is no packet.
bool show_file(const std::string& path, Charset charset, bool first) {
  std::string bytes;
  if (!read_file(path, bytes)) {
    std::fprintf(stderr, "pktview: %s: cannot be read\n", path.c_str());
    return false;
  }
  PacketFile packet;
  if (!decode_packet(bytes, packet)) {
    std::fprintf(stderr, "pktview: %s: no type 2 packet\n", path.c_str());
    return false;
  }
  if (!first) write_out("\n");
  write_out(format_packet(path, bytes.size(), packet, charset));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Charset charset = Charset::kUtf8;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-r") {
      charset = Charset::kCp437;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  bool all_shown = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!show_file(files[i], charset, i == 0)) all_shown = false;
  }
  // write_out does not look at the result of fwrite; a failed write shows up here, through the
  // flush or the stream's error flag.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("pktview: standard output");
    return 1;
  }
  // The exit status is 0 when every file was shown, 1 when a file or the output failed, and 2 for
  // wrong usage.
  return all_shown ? 0 : 1;
}
