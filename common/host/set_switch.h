// An index set switched to its new files as a whole: the set's lock and its journal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/host/replacement.h"

// A set is named by the host path of its main index.
//
// Its lock is the directory that holds the main index, locked with flock:
// a reader holds it shared while it opens the set's files, a builder holds
// it exclusive while it renames its new files into place, and so does any
// program that completes a switch that a stopped build left. No lock file
// is made.
//
// Its journal is the main index's name followed by ".jnl", beside it. A
// builder writes and syncs it once every new file is complete and closed,
// before the first rename; it names each temporary and its final name, and
// is removed after the last rename. A program that finds it completes the
// switch: every temporary it names that is still there is renamed onto its
// final name, in its order, and then the journal is removed.

// How long a call waits for the lock of a set, and how long a build waits
// to put its set in place.
inline constexpr int kCallLockWaitMilliseconds = 5000;
inline constexpr int kBuildLockWaitMilliseconds = 60000;
// The largest journal read: a set has a handful of files.
inline constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 16;

// The journal's host path for a main index.
std::string journal_path(const std::string& main_host);

// The lock of one set, taken by polling without blocking, so that a
// stopped holder never stops the waiter for ever.
class SetLock {
 public:
  explicit SetLock(std::string main_host);
  ~SetLock();
  SetLock(const SetLock&) = delete;
  SetLock& operator=(const SetLock&) = delete;

  // Takes the lock exclusive, trying until the wait has passed; false when
  // another holds it that long, or the directory cannot be locked.
  bool take_exclusive(int wait_milliseconds);
  // Takes the lock shared for opening the set's files, once the set is
  // whole: a switch that a stopped build left is completed first (under
  // the lock exclusive). False when the lock stays taken beyond the wait,
  // or a journal is there that cannot be completed; the set must then not
  // be read. A directory that cannot be held (none there) holds no set to
  // switch: true, unless a journal is seen.
  bool take_for_reading(int wait_milliseconds);
  void release();

 private:
  bool take(int operation, long long deadline);

  std::string main_;
  int fd_ = -1;
};

enum class JournalCompletion {
  kNone,       // no journal there
  kCompleted,  // its renames done and the journal removed
  kFailed,     // the journal stays: not one a build wrote, or a rename failed
};

// Completes the switch that a journal beside the main index names; to be
// called with the set's lock held exclusive. A journal is taken only when
// it is a regular file (not a link) of the running user or of root, of the
// form a build writes, whose every temporary is one of its final name
// (".NAME.<pid>-<n>.tmp" beside it).
JournalCompletion complete_journal(const std::string& main_host);

// Completes, under the lock exclusive, the switch that a stopped build
// left, before a new build begins: kNone when there is no journal.
JournalCompletion complete_left_switch(const std::string& main_host, int wait_milliseconds);

enum class SwitchResult {
  kSwitched,        // every file in place, the journal removed
  kLocked,          // the lock stayed taken, or a left journal stays: the old set stays
  kJournalFailed,   // the journal could not be written: the old set stays
  kRenameFailed,    // a rename failed after the journal was written: it stays
};

struct SwitchOutcome {
  SwitchResult result = SwitchResult::kSwitched;
  // With kRenameFailed, the file (its place in the list) that failed.
  std::size_t failed = 0;
};

// Puts the closed temporaries of a set in place as one switch, in the
// order of the list (the main index last): the journal is written and
// synced, the lock taken exclusive, a journal left by another build
// completed, the files handed to the journal, the journal put in place,
// the files renamed, the journal removed. Before the journal is in place
// nothing of the set has changed (the caller may discard the files); once
// it is, the temporaries are kept for its completion.
SwitchOutcome switch_set(const std::string& main_host, const std::vector<ReplacementFile*>& files,
                         int wait_milliseconds = kBuildLockWaitMilliseconds);
