// The least a served call does for its files and requests, measured beside
// varnek: for every file sent its open, fstat and close and one write each
// to a response list and a report, and for every request one read of a
// block of the name index. It finds nothing and decides nothing: what a
// call costs above this is the request processor's own work.
//
// Usage: call_floor FILE_LIST OUT_DIR NAME_INDEX REQUESTS
//   FILE_LIST  the lines the call's response list holds ("+path"), one a line
//   OUT_DIR    where the response list and report of the floor are written
//   NAME_INDEX the name index the call reads
//   REQUESTS   how many blocks of it to read, spread evenly over it
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kNameBlock = 128 * 20;  // a block of the name index
constexpr std::size_t kReportRow = 60;

int fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "call_floor: %s %s\n", what, name.c_str());
  return 1;
}

std::vector<std::string> read_lines(const char* path) {
  std::vector<std::string> lines;
  FILE* in = std::fopen(path, "r");
  if (in == nullptr) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  std::fclose(in);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: call_floor FILE_LIST OUT_DIR NAME_INDEX REQUESTS\n");
    return 2;
  }
  const std::vector<std::string> lines = read_lines(argv[1]);
  if (lines.empty()) return fail("no files in", argv[1]);
  const std::string out_dir = argv[2];
  const long requests = std::atol(argv[4]);
  int names = ::open(argv[3], O_RDONLY | O_CLOEXEC);
  if (names < 0) return fail("cannot open", argv[3]);
  struct stat info;
  if (::fstat(names, &info) != 0) return fail("cannot stat", argv[3]);
  const long blocks = static_cast<long>(info.st_size) / kNameBlock;
  char block[kNameBlock];
  for (long r = 0; r < requests && blocks > 0; ++r) {
    if (::pread(names, block, kNameBlock, (r * blocks / requests) * kNameBlock) < 0) {
      return fail("cannot read", argv[3]);
    }
  }
  ::close(names);

  int list = ::open((out_dir + "/floor.lst").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int report = ::open((out_dir + "/floor.rpt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (list < 0 || report < 0) return fail("cannot write in", out_dir);
  const std::string row(kReportRow, 'x');
  std::string held_directory;
  int directory = -1;
  for (const std::string& line : lines) {
    const std::string path = line[0] == '+' ? line.substr(1) : line;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return fail("no directory in", path);
    // The files of one directory are opened in it by name, as varnek does.
    const std::string dir = path.substr(0, slash);
    if (dir != held_directory) {
      if (directory >= 0) ::close(directory);
      directory = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      held_directory = dir;
    }
    int file = ::openat(directory, path.c_str() + slash + 1, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0 || ::fstat(file, &info) != 0) return fail("cannot open", path);
    ::close(file);
    const std::string entry = line + "\r\n";
    if (::write(list, entry.data(), entry.size()) < 0 ||
        ::write(report, row.data(), row.size()) < 0) {
      return fail("cannot write in", out_dir);
    }
  }
  if (directory >= 0) ::close(directory);
  ::close(list);
  ::close(report);
  return 0;
}
