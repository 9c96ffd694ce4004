// A file written under a temporary name beside the one it replaces, renamed into place whole.
#pragma once

#include <string>
#include <string_view>

#include "common/host/files.h"

// A new file for the name a path text gives. Until put_in_place, the name
// keeps the file it had (or stays free); the new bytes go to a temporary
// file in the same directory, named after the final name and this process
// (".NAME.<pid>-<n>.tmp"). A temporary that is neither put in place nor
// discarded is removed when the object goes, and when the process is ended
// by SIGINT, SIGTERM or SIGHUP; one left by a process killed outright is
// removed by the next replacement of the same name. A temporary kept for
// a journal (see set_switch.h) is never removed: the journal's completion
// puts it in place.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Resolves the final name through host_path and creates the temporary
  // exclusively (never through a link). False when the final name is an
  // entry other than a regular file (a directory, a device), or when the
  // temporary cannot be created (no such directory, no permission).
  bool create(std::string_view final_text);
  // As create, for a host path taken as it is.
  bool create_host(const std::string& final_host);
  // The temporary, open for writing while it is created and not closed.
  HostFile& file() { return file_; }
  bool is_open() const { return file_.is_open(); }
  // Closes the temporary; it stays until put in place or discarded.
  void close() { file_.close(); }
  // Closes the temporary and renames it onto the final name; false when
  // that fails (the temporary is then removed).
  bool put_in_place();
  // Closes and removes the temporary, if there is one (not one kept for a
  // journal).
  void discard();

  // From now on a signal that ends the process leaves the temporary where
  // it is: a journal is about to name it.
  void keep_at_signal();
  // From now on the temporary is never removed, not by discard, by a
  // put_in_place that fails or by the destructor: a journal names it.
  void keep_for_journal() { kept_ = true; }

  const std::string& temporary_path() const { return temporary_; }
  const std::string& final_path() const { return final_; }

 private:
  HostFile file_;
  std::string final_;
  std::string temporary_;
  int slot_ = -1;  // in the record of temporaries removed at a signal
  bool kept_ = false;
};

// Whether a host path is one of the temporaries that create makes for a
// final host path: in the same directory, ".NAME.<pid>-<n>.tmp".
bool is_temporary_of(const std::string& temporary_host, const std::string& final_host);

// Removes the named scratch files (see HostFile::open_scratch) that
// processes no longer running left in a directory (a host path).
void remove_stale_scratch_files(const std::string& directory);
