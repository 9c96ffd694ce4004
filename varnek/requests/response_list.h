// The response list: the files the mailer sends for this call, one line each.
#pragma once

#include <string>
#include <string_view>

struct Run;

// What a response-list line names.
enum class ListedFile {
  kToSend,       // a file that stays where it is
  kMadeForCall,  // reply and text packets, a staged CD copy
};

// The response-list line for a file by mailer kind (with "\n"): files made
// for the call after "^" ("=" for BINKD), files to send bare (kinds 0 and
// 1) or after "+" (XENIA, BINKD).
std::string response_line(const Run& run, std::string_view host_file,
                          ListedFile kind);

// Whether the mailer reads a line naming the host file as that one file:
// binkd (mailer kind BINKD) reads a line only up to its first white space
// (blank, tab, CR, LF, VT, FF).
bool mailer_reads_whole(const Run& run, std::string_view host_file);

// The name a file goes out under when the mailer would cut its path: each
// white-space byte made "_".
std::string name_for_mailer(std::string_view name);

// Appends one line for the file (given as the system's path text; the line
// names its resolved host path, made absolute), in one write on the list
// held since create_response_list, or else on the list opened for it. False
// when the list could not be opened; a list that cannot take the line ends
// the run.
bool append_response_line(Run& run, std::string_view path_text,
                          ListedFile kind);
// The same for a file whose host path is resolved already.
bool append_response_host_line(Run& run, const std::string& host, ListedFile kind);

// Creates the response list anew with the reply packet's line and keeps it
// open for the run (LogCode::kCantOpenResponseList with the list's path when it cannot be
// created; a list that cannot take the line ends the run).
void create_response_list(Run& run);

// From now on the lines added to the held response list are gathered and
// written in blocks (see HostFile::hold_writes). write_held_response_lines
// writes what is held and goes back to one write a line; a list that
// cannot take them ends the run, as a line that fails does.
void hold_response_lines(Run& run);
void write_held_response_lines(Run& run);

// Closes the held response list so that a program may append to it; true
// when it was open. reopen_response_list opens it again for appending.
bool release_response_list(Run& run);
void reopen_response_list(Run& run);
