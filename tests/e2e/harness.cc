// A small harness for end-to-end tests: scratch directories and program runs.
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same result as an empty file, so a
// caller that must tell them apart checks Scratch::exists first.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// Parameterized gtest names contain slashes; turning them into underscores keeps the result a
// single directory level, so "Sizes/Copy.Works/0" becomes "Sizes_Copy.Works_0". Outside a running
// test the name is the fixed "no_test".
std::string case_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                          : std::string("no_test");
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

}  // namespace

Scratch::Scratch() : Scratch(case_name()) {}

Scratch::Scratch(std::string_view name) {
  dir_ = std::string(SCRATCH_ROOT) + "/" + std::string(name);
  std::error_code ec;
  // Removal comes first so that files left by an earlier run cannot satisfy a check. A second
  // Scratch of the same name therefore empties the directory of the first.
  fs::remove_all(dir_, ec);
  fs::create_directories(dir_, ec);
}

std::string Scratch::path(std::string_view relative) const {
  return dir_ + "/" + std::string(relative);
}

void Scratch::write(std::string_view relative, std::string_view bytes) const {
  fs::path p = path(relative);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Scratch::read(std::string_view relative) const {
  return slurp(path(relative));
}

bool Scratch::exists(std::string_view relative) const {
  std::error_code ec;
  return fs::exists(path(relative), ec);
}

void Scratch::make_dir(std::string_view relative) const {
  std::error_code ec;
  fs::create_directories(path(relative), ec);
}

std::vector<std::string> Scratch::list(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec passed, a directory that cannot be opened gives an empty list instead of an exception.
  // Iteration order is unspecified, hence the sort below.
  for (const auto& entry : fs::directory_iterator(path(relative), ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Scratch::set_mtime(std::string_view relative, long long epoch) const {
  struct timespec times[2];
  times[0].tv_sec = epoch;
  times[0].tv_nsec = 0;
  // Index 0 is the access time and index 1 the modification time; both get the same whole second.
  times[1] = times[0];
  utimensat(AT_FDCWD, path(relative).c_str(), times, 0);
}

namespace {

// The environment of a program run: this one's, with LC_ALL set to locale.
std::vector<std::string> environment_with(const std::string& locale) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // An inherited LC_ALL is dropped, because with two entries of one name it would be unclear
    // which the program obeys.
    if (!text.starts_with("LC_ALL=")) env.emplace_back(text);
  }
  env.push_back("LC_ALL=" + locale);
  return env;
}

// Starts argv in dir with standard input /dev/null and standard output and
// error in the files named (the same file for both when the names are equal).
pid_t spawn_in(const std::string& dir, std::vector<std::string> argv,
               const std::string& out_path, const std::string& err_path,
               const std::string& locale) {
  std::vector<std::string> env = environment_with(locale);
  std::vector<char*> raw_env;
  // The pointers refer to the strings inside env, so env must stay alive and unchanged until the
  // exec.
  for (auto& e : env) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves only through exec or _exit, which skips the exit handlers and buffered
    // output copied from the test process. The directory changes first, so a relative program path
    // containing a slash is resolved against dir.
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one descriptor means sharing one file offset, so the two streams append after each
    // other; opening the same file twice would let them overwrite each other.
    int err = err_path == out_path ? out
                                   : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execvpe(raw[0], raw.data(), raw_env.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

int wait_for_exit(pid_t pid) {
  int status = 0;
  // A failed fork arrives here as -1, which waitpid would take to mean any child, so it is refused
  // first. A successful wait reaps the process, and a second call for the same pid returns -1.
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  // An exit with 3 gives 3, and death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t Scratch::start(const std::vector<std::string>& argv, const std::string& console) const {
  std::string path = dir_ + "/" + console;
  return spawn_in(dir_, argv, path, path, locale_);
}

ProgramResult Scratch::run(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& faketime) const {
  std::vector<std::string> argv;
  // With a time given, faketime becomes the program started and the real one follows as its
  // argument: faketime, -f, the text, program, args.
  if (!faketime.empty()) {
    argv = {"faketime", "-f", faketime};
  }
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());

  std::string out_path = dir_ + "/.stdout";
  std::string err_path = dir_ + "/.stderr";
  ProgramResult result;
  // The wait must finish before the files are read, or the output could be incomplete. Both
  // capture files have fixed names, so runs on one Scratch must not overlap; they are removed
  // afterwards to keep them out of later listings.
  result.exit_code = wait_for_exit(spawn_in(dir_, argv, out_path, err_path, locale_));
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  std::error_code ec;
  fs::remove(out_path, ec);
  fs::remove(err_path, ec);
  return result;
}

ProgramResult Scratch::varnek(const std::vector<std::string>& args,
                              const std::string& faketime) const {
  return run(varnek_path(), args, faketime);
}

ProgramResult Scratch::tolvik(const std::vector<std::string>& args,
                              const std::string& faketime) const {
  return run(tolvik_path(), args, faketime);
}

std::string mask_log_times(std::string_view log) {
  std::string out(log);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // "dd.mm.yy hh:mm:ss" is 17 characters.
  for (std::size_t i = 0; i + 17 <= out.size(); ++i) {
    const char* p = out.data() + i;
    if (digit(p[0]) && digit(p[1]) && p[2] == '.' && digit(p[3]) && digit(p[4]) &&
        p[5] == '.' && digit(p[6]) && digit(p[7]) && p[8] == ' ' && digit(p[9]) &&
        digit(p[10]) && p[11] == ':' && digit(p[12]) && digit(p[13]) && p[14] == ':' &&
        digit(p[15]) && digit(p[16])) {
      out.replace(i, 17, "DD.MM.YY HH:MM:SS");
      // The mask has the same length as the stamp, so later offsets hold; 16 here plus the loop's
      // own increment steps past it.
      i += 16;
    }
  }
  return out;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
  // and "b". Empty text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string varnek_path() { return VARNEK_BIN; }
std::string tolvik_path() { return TOLVIK_BIN; }

bool strace_installed() { return access("/usr/bin/strace", X_OK) == 0; }

std::vector<std::string> traced(const std::vector<std::string>& strace_options,
                                const std::string& program,
                                const std::vector<std::string>& args) {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string kept = options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
  // The leak setting goes last because a later option overrides an earlier one: an inherited
  // "verbosity=1" becomes "verbosity=1:detect_leaks=0". Sending the trace to /dev/null keeps it
  // out of the standard error that tests read.
  std::vector<std::string> line = {"ASAN_OPTIONS=" + kept + "detect_leaks=0", "strace", "-f",
                                   "-o", "/dev/null"};
  line.insert(line.end(), strace_options.begin(), strace_options.end());
  line.push_back(program);
  line.insert(line.end(), args.begin(), args.end());
  return line;
}
