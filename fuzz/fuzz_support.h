// Shared helpers of the fuzz targets: a private scratch directory per
// process, quiet console, input splitting and the open-file check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/host/files.h"

namespace fuzz {

// Makes a fresh directory under TMPDIR (or /tmp), removed at exit, and
// works inside its subdirectory "work", so that a relative ".." still stays inside the
// process's own tree. Standard output goes to /dev/null: the programs write
// their console texts there, and libFuzzer reports on standard error.
inline const std::filesystem::path& scratch_root() {
  static const std::filesystem::path root = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") +
                          "/varnek-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::path made(pattern);
    std::filesystem::create_directory(made / "work");
    if (chdir((made / "work").c_str()) != 0) std::abort();
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    // A run that ends normally leaves nothing behind; after a crash the
    // directory stays for a look.
    static const std::string* kept = new std::string(pattern);  // never freed
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(*kept, error);
    });
    return made;
  }();
  return root;
}

inline void enter_scratch() { (void)scratch_root(); }

// Empties the scratch tree (the work directory is kept), so that files and
// directories a case made do not pile up or leak into the next case.
inline void clean_scratch() {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(scratch_root(), error)) {
    if (entry.path().filename() == "work") continue;
    std::filesystem::remove_all(entry.path(), error);
  }
  for (const auto& entry :
       std::filesystem::directory_iterator(scratch_root() / "work", error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

// Writes bytes to a file in the work directory.
inline void write_file(const std::string& name, std::string_view bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Splits at the first separator byte: the part before and the part after
// (empty when the byte does not occur).
inline std::pair<std::string_view, std::string_view> split_at(
    std::string_view data, char separator) {
  std::size_t at = data.find(separator);
  if (at == std::string_view::npos) return {data, {}};
  return {data.substr(0, at), data.substr(at + 1)};
}

inline std::vector<std::string_view> split_lines(std::string_view data) {
  std::vector<std::string_view> lines;
  while (!data.empty()) {
    std::size_t end = data.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(data);
      break;
    }
    lines.push_back(data.substr(0, end + 1));
    data.remove_prefix(end + 1);
  }
  return lines;
}

// Configuration lines that name a file or directory to make (LOGFILE,
// TEMPDIR) keep only letters, digits, blanks, "." and "@", are cut well
// below a read piece, and get a "T" after each keyword: so their value is
// never empty (an empty TEMPDIR is "\" and the task number, a directory
// at the root), never starts at the root, and names an entry of the work
// directory only.
inline std::string confine_config(std::string_view data) {
  constexpr std::size_t kMaxConfinedLine = 200;
  std::string out;
  out.reserve(data.size());
  for (std::string_view line : split_lines(data)) {
    std::string upper(line);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper.find("LOGFILE") == std::string::npos &&
        upper.find("TEMPDIR") == std::string::npos) {
      out += line;
      continue;
    }
    std::string kept;
    for (char c : line) {
      bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '@';
      if (safe) kept += c;
      if (kept.size() >= kMaxConfinedLine) break;
    }
    std::string confined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      confined += kept[i];
      std::string tail = confined.size() >= 7 ? confined.substr(confined.size() - 7) : "";
      for (char& c : tail) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      if (tail == "TEMPDIR" || tail == "LOGFILE") confined += " T";
    }
    out += confined;
    if (line.back() == '\n') out += '\n';
  }
  return out;
}

// A case must leave no file of the host layer open.
inline void expect_no_open_files(const char* where) {
  if (open_file_count() != 0) {
    std::fprintf(stderr, "%d file(s) left open after %s\n", open_file_count(),
                 where);
    std::abort();
  }
}

}  // namespace fuzz
