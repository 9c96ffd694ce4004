// Files opened through the host layer, with the record of what is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class OpenMode {
  kRead,             // existing file, read only
  kCreate,           // create or empty, write only
  kCreateExclusive,  // create; fails when the name exists already (a link too)
  kAppend,           // create if missing, every write goes to the end
};

// The unit in which the systems the programs run on read a file into the
// page cache: a read of scattered places costs a page for each.
inline constexpr std::size_t kReadPageBytes = 4096;

// Who a file is and how it stands: an equal identity means the same file,
// not written since (a file replaced by a rename has another inode; one
// written in place has another size or modification time).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

class HostDirectory;

// How the name of a scratch file begins where the file system takes no
// file without a name (".scratch.<pid>-<n>").
inline constexpr char kScratchPrefix[] = ".scratch.";

// One open file of the program (raw bytes; text mode lives in text_file.h).
// Every open file is entered in a process-wide record, the way the C
// library's own stream table works, so that close_all_files can count them.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;

  // Opens the file named by a path text (resolved through host_path).
  // Returns false when it cannot be opened. For reading, a regular file
  // only: a directory, FIFO or device does not open (nor blocks).
  bool open(std::string_view path_text, OpenMode mode);
  // The same for an output that must be a file (a log, a list that another
  // program reads): a directory, FIFO or device does not open for writing
  // either, nor blocks.
  bool open_regular(std::string_view path_text, OpenMode mode);
  // Opens a host path as it is, without host_path.
  bool open_host(const std::string& host, OpenMode mode);
  // Opens an entry of a held directory by its name there, as open_host
  // opens the directory's path joined with the name, without walking that
  // path again. A name with a "/" is no entry's name and opens nothing.
  bool open_in(const HostDirectory& directory, const std::string& name, OpenMode mode);
  bool is_open() const { return fd_ >= 0; }
  void close();
  // Whether the last open failed because the path names something other
  // than a regular file (a FIFO, device or directory); false once closed.
  bool refused_not_regular() const { return not_regular_; }
  // Opens a new file that has no name, for writing and reading, in the
  // directory of a host path; its bytes are gone when it is closed, or when
  // the process ends in any way. False when the directory takes none.
  bool open_scratch(const std::string& directory);

  // Whether close_all_files counts this file when it closes it. A file that
  // the run holds open for all its additions is counted only while one of
  // them is being written, so that the count of the fatal exit names the
  // files in use at that moment.
  void set_counted(bool counted) { counted_ = counted; }
  bool counted() const { return counted_; }

  // Writes all bytes; false on any error (a full disk among them). While
  // writes are held, the bytes may wait in memory and a false may come
  // from bytes held before.
  bool write(std::string_view bytes);
  // From now on gathers what write is given, so that many small additions
  // cost one write of the system: the bytes go to the file once limit of
  // them are held, when a write comes in another second than the first one
  // held (a process killed loses at most the bytes of its last second), at
  // flush_held and at close. A limit of 0 writes each at once again, after
  // what is held.
  bool hold_writes(std::size_t limit);
  // Writes the bytes held; false when the file did not take them all (what
  // is left is dropped).
  bool flush_held();
  // Reads up to n bytes from the current position; returns the count read,
  // 0 at the end, -1 on error.
  long read(char* buffer, std::size_t n);
  // Reads up to n bytes at offset without moving the position.
  long read_at(int64_t offset, char* buffer, std::size_t n);
  // Whether the byte at offset can be read without waiting for the disk
  // (it is in the page cache); true where the system cannot tell.
  bool cached_at(int64_t offset);
  // Asks the system to start reading n bytes at offset into the page
  // cache, so that reads of many places wait for the disk together. Ranges
  // asked for one after another whose pages touch or follow each other go
  // to the system as one, at the latest before the next read of the file.
  void will_need(int64_t offset, std::size_t n);
  // Tells the system that the file is read at scattered places: a read
  // that waits for the disk reads what it asks for, not the bytes after it.
  void reads_scattered();
  // Size in bytes, or -1; for a file opened for reading, its size when it
  // was opened.
  int64_t size() const;
  // Last-write time in seconds since 1970 (UTC), or -1.
  int64_t modified_time() const;
  // The identity of the open file as it stands now; false when unknown.
  bool identity(FileIdentity& out) const;
  // Gives the open file to a user and group; false when that fails.
  bool change_owner(uint32_t user, uint32_t group) const;

 private:
  enum class Opened { kYes, kNoEntry, kFailed };
  Opened open_descriptor(int directory, const std::string& host, OpenMode mode, int flags);
  bool write_now(std::string_view bytes);
  // Gives the system the range that will_need gathers.
  void ask_ahead();

  int fd_ = -1;
  int64_t read_size_ = -1;  // of a file opened for reading
  std::string held_;             // bytes written and not yet in the file
  std::size_t hold_limit_ = 0;   // 0: each write goes out at once
  int64_t held_second_ = 0;      // when the first of held_ came
  int64_t ahead_from_ = 0;       // the range will_need gathers, none while
  int64_t ahead_end_ = 0;        // ahead_end_ is 0
  bool counted_ = true;
  bool not_regular_ = false;  // the last open met no regular file
  bool regular_output_ = false;  // while open_regular opens
};

// A directory held open so that the files in it are opened by their
// names alone: the many files of one directory cost no walk of its path
// each. It is no file of the run: close_all_files neither closes nor
// counts it.
class HostDirectory {
 public:
  HostDirectory() = default;
  ~HostDirectory();
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;
  HostDirectory(HostDirectory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostDirectory& operator=(HostDirectory&& other) noexcept;

  // Holds the directory a host path names, as it is; false when it names
  // none.
  bool open_host(const std::string& host);
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  friend class HostFile;
  int fd_ = -1;
};

// Counts a held file while in scope and restores what was set before.
class CountedScope {
 public:
  explicit CountedScope(HostFile& file) : file_(file), before_(file.counted()) {
    file_.set_counted(true);
  }
  ~CountedScope() { file_.set_counted(before_); }
  CountedScope(const CountedScope&) = delete;
  CountedScope& operator=(const CountedScope&) = delete;

 private:
  HostFile& file_;
  bool before_;
};

// Closes every file still open through HostFile (and the text files built
// on it) and returns how many were closed, leaving out held files that are
// not counted right now. The console is not counted.
int close_all_files();

// The number of files open through HostFile right now.
int open_file_count();

// Whether the path text names an existing file that can be opened for
// reading (opened and closed again).
bool can_open_for_reading(std::string_view path_text);
