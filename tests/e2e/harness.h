// A small harness for end-to-end tests: scratch directories and program runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // standard output, bytes
  std::string err;  // standard error, bytes
};

// A fresh directory per test case under the build tree, removed and made
// anew when constructed; programs run with it as working directory.
class Scratch {
 public:
  // The name should be unique per case (the test name is a good choice).
  explicit Scratch(std::string_view name);
  // Uses the current gtest test's suite and name.
  Scratch();

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view relative) const;
  // Writes bytes to a file, making its parent directories.
  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  void make_dir(std::string_view relative) const;
  // The names in a directory (relative), sorted.
  std::vector<std::string> list(std::string_view relative) const;
  // Sets a file's last-write time (seconds since the epoch).
  void set_mtime(std::string_view relative, long long epoch) const;

  // The locale (LC_ALL) of the programs run from here on; "C" unless set,
  // whatever locale the tests themselves run in.
  void set_locale(std::string_view locale) { locale_ = std::string(locale); }

  // Runs a program in the directory with the arguments; with a faketime
  // text ("YYYY-MM-DD hh:mm:ss") the clock is frozen at that local time.
  ProgramResult run(const std::string& program,
                    const std::vector<std::string>& args,
                    const std::string& faketime = "") const;
  ProgramResult varnek(const std::vector<std::string>& args,
                       const std::string& faketime = "") const;
  ProgramResult tolvik(const std::vector<std::string>& args,
                       const std::string& faketime = "") const;

  // Starts argv (a program and its arguments, looked up on PATH when it has
  // no "/") in the directory without waiting; standard input is /dev/null,
  // standard output and error both go to the file console (relative).
  pid_t start(const std::vector<std::string>& argv, const std::string& console) const;

 private:
  std::string dir_;
  std::string locale_ = "C";
};

// The exit code of a started program (128 + the signal that ended it), or
// -1 when it cannot be waited for.
int wait_for_exit(pid_t pid);

// Replaces every "DD.MM.YY HH:MM:SS" of log lines by that literal text.
std::string mask_log_times(std::string_view log);

// Splits text into lines at "\n" (a "\r" before it stays).
std::vector<std::string> split_lines(std::string_view text);

// Whether the tests (and the programs, built alike) run under
// AddressSanitizer, which reserves more address space than a limit allows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The paths of the built programs.
std::string varnek_path();
std::string tolvik_path();

// Whether strace is there for the tests that inject faults with it.
bool strace_installed();

// The arguments of "env" that run a program under strace with the faults of
// strace_options; a sanitized build runs there without its leak check,
// which cannot run in a traced process.
std::vector<std::string> traced(const std::vector<std::string>& strace_options,
                                const std::string& program,
                                const std::vector<std::string>& args);
