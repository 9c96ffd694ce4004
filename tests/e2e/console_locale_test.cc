// End-to-end runs of varnek and tolvik in the C locale and in a UTF-8 one:
// the bytes of standard output and standard error, through a pipe and on a
// terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kTag = VARNEK_TARGET_TAG;
const std::string kClear = "\x1b[2J\x1b[44m";
const std::string kBlack = "\x1b[40m";
const std::string kLineCp437(79, '\xC4');

std::string line_utf8() {
  std::string line;
  for (int i = 0; i < 79; ++i) line += "\xE2\x94\x80";
  return line;
}

std::string title(const std::string& name) {
  std::string bar = " " + name + kTag;
  bar.resize(79, ' ');
  return bar;
}

// The banner as the C locale writes it, and as a UTF-8 pipe gets it.
std::string banner_c(const std::string& name) {
  return kClear + title(name) + kBlack + "\n" + kLineCp437 + "\n";
}
std::string banner_utf8_pipe(const std::string& name) {
  return title(name) + "\n" + line_utf8() + "\n";
}

// varnek CFG on a configuration of one misspelt key.
void write_varnek_system(const Scratch& s) { s.write("varnek.cfg", "PKTPAHT x\r\n"); }

std::string cfg_listing(const std::string& u_umlaut) {
  return "\n\nTeste varnek.cfg mit Task 1\n\n\nPr" + u_umlaut +
         "fe Zeile 0\n\nScheinbar alles ok...\n";
}
std::string cfg_findings(const std::string& u_umlaut) {
  return "Zeile 1 (Pr" + u_umlaut + "fe Zeile 0): PKTPAHT ist kein Schl" + u_umlaut +
         "ssel - gemeint ist wohl PKTPATH\n"
         "HDMAININDEX fehlt in varnek.cfg\n"
         "VNHEADER fehlt in varnek.cfg\n"
         "VNFOOTER fehlt in varnek.cfg\n"
         "4 Befunde\n";
}

// tolvik -H on one area whose directory and list file are missing.
void write_tolvik_system(const Scratch& s) {
  s.write("tolvik.cfg",
          "HDMAININDEX m.idx\r\nHDMAINPATHINDEX p.idx\r\nHDMAINDESCINDEX d.idx\r\n"
          "HD 0 \x9a" "BRIG\\ \x9a" "BRIG\\FILES.BBS\r\n");
}

std::string tolvik_console(const std::string& u_upper) {
  return u_upper + "BRIG\\FILES.BBS ???????\n";
}
std::string tolvik_area_line(const std::string& u_upper) {
  return "HD 0 " + u_upper + "BRIG\\ " + u_upper + "BRIG\\FILES.BBS";
}
std::string tolvik_directory_finding(const std::string& u_upper) {
  return "tolvik.cfg Zeile 4: Verzeichnis fehlt: " + tolvik_area_line(u_upper) + "\n";
}
std::string tolvik_list_finding(const std::string& u_upper) {
  return "tolvik.cfg Zeile 4: Listendatei fehlt: " + tolvik_area_line(u_upper) + "\n" +
         "Bereiche: 1, Dateien indiziert: 0, Befunde: 2\n";
}
std::string tolvik_findings(const std::string& u_upper) {
  return tolvik_directory_finding(u_upper) + tolvik_list_finding(u_upper);
}

const std::string kCp437U = "\x81";
const std::string kUtf8U = "\xC3\xBC";
const std::string kCp437UUpper = "\x9A";
const std::string kUtf8UUpper = "\xC3\x9C";

// Runs the program in the directory with standard output and error on one
// terminal (no line-end translation) and returns what the terminal got.
std::string run_on_terminal(const Scratch& s, const std::string& program,
                            const std::vector<std::string>& args, const std::string& locale) {
  int master = -1;
  int slave = -1;
  struct termios raw {};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return "openpty failed";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw_argv;
  for (auto& a : argv) raw_argv.push_back(a.data());
  raw_argv.push_back(nullptr);
  std::string locale_entry = "LC_ALL=" + locale;
  char* env[] = {locale_entry.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(s.dir().c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    execve(raw_argv[0], raw_argv.data(), env);
    _exit(127);
  }
  close(slave);
  std::string got;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  wait_for_exit(pid);
  return got;
}

struct ProgramCase {
  const char* name;
  bool varnek;
  std::vector<std::string> args;
};

const ProgramCase kPrograms[] = {
    {"varnek CFG", true, {"CFG"}},
    {"tolvik -H", false, {"-H"}},
};

void write_system(const Scratch& s, const ProgramCase& program) {
  if (program.varnek) {
    write_varnek_system(s);
  } else {
    write_tolvik_system(s);
  }
}

// What a program writes to each stream, given the forms of ü (Ü for tolvik).
std::string expected_out(const ProgramCase& program, const std::string& banner,
                         const std::string& cp437_form) {
  return program.varnek ? banner + cfg_listing(cp437_form)
                        : banner + tolvik_console(cp437_form);
}
std::string expected_err(const ProgramCase& program, const std::string& form) {
  return program.varnek ? cfg_findings(form) : tolvik_findings(form);
}

std::string banner_name(const ProgramCase& program) {
  return program.varnek ? "Varnek/2 V1.02b" : "Tolvik V0.99g";
}

}  // namespace

TEST(ConsoleLocaleE2E, PipedOutputFollowsTheLocale) {
  struct LocaleCase {
    const char* locale;
    bool utf8;
  } locales[] = {
      {"C", false},
      {"POSIX", false},
      // A locale the system does not have is the C locale to the C library.
      {"xx_XX.UTF-8", false},
      {"C.UTF-8", true},
      {"C.utf8", true},
  };
  for (const ProgramCase& program : kPrograms) {
    for (const LocaleCase& l : locales) {
      SCOPED_TRACE(std::string(program.name) + " in " + l.locale);
      Scratch s;
      write_system(s, program);
      s.set_locale(l.locale);
      ProgramResult r = program.varnek ? s.varnek(program.args) : s.tolvik(program.args);
      EXPECT_EQ(r.exit_code, 0);
      const std::string name = banner_name(program);
      const std::string u = program.varnek ? (l.utf8 ? kUtf8U : kCp437U)
                                           : (l.utf8 ? kUtf8UUpper : kCp437UUpper);
      EXPECT_EQ(r.out, expected_out(program, l.utf8 ? banner_utf8_pipe(name) : banner_c(name), u));
      EXPECT_EQ(r.err, expected_err(program, u));
    }
  }
}

TEST(ConsoleLocaleE2E, ATerminalGetsScreenControlInEitherLocale) {
  for (const ProgramCase& program : kPrograms) {
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(program.name) + (utf8 ? " in C.UTF-8" : " in C"));
      Scratch s;
      write_system(s, program);
      const std::string path = program.varnek ? varnek_path() : tolvik_path();
      std::string got = run_on_terminal(s, path, program.args, utf8 ? "C.UTF-8" : "C");
      const std::string name = banner_name(program);
      const std::string banner =
          utf8 ? kClear + title(name) + kBlack + "\n" + line_utf8() + "\n" : banner_c(name);
      const std::string u = program.varnek ? (utf8 ? kUtf8U : kCp437U)
                                           : (utf8 ? kUtf8UUpper : kCp437UUpper);
      // A terminal shows both streams in the order they were written.
      EXPECT_EQ(got, program.varnek ? banner + cfg_listing(u) + cfg_findings(u)
                                    : banner + tolvik_directory_finding(u) +
                                          tolvik_console(u) + tolvik_list_finding(u));
    }
  }
}
