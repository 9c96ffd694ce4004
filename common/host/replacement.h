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
// removed by the next replacement of the same name.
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
  // The temporary, open for writing while it is created and not closed.
  HostFile& file() { return file_; }
  bool is_open() const { return file_.is_open(); }
  // Closes the temporary; it stays until put in place or discarded.
  void close() { file_.close(); }
  // Closes the temporary and renames it onto the final name; false when
  // that fails (the temporary is then removed).
  bool put_in_place();
  // Closes and removes the temporary, if there is one.
  void discard();

  const std::string& temporary_path() const { return temporary_; }
  const std::string& final_path() const { return final_; }

 private:
  HostFile file_;
  std::string final_;
  std::string temporary_;
  int slot_ = -1;  // in the record of temporaries removed at a signal
};
