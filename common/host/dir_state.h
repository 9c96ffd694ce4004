// The state of a directory as far as its listing goes: who it is and when its entries last changed.
#pragma once

#include <cstdint>
#include <string>

// A directory's device, inode and change time: while these stay the same,
// its entries are the ones they were (an entry added, removed or renamed
// moves the change time, and no program can set it back).
struct DirectoryState {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t changed_seconds = 0;
  uint32_t changed_nanoseconds = 0;
  bool operator==(const DirectoryState&) const = default;
};

// The state of the directory a host path names (through links); false
// when it names none.
bool directory_state(const std::string& host, DirectoryState& state);

// Whether the change time lies far enough back before now (seconds since
// the epoch) that any change made from now on shows as a new time: a file
// system stamps a change with a clock of coarse steps, so a change made
// within the same step may leave it.
bool directory_state_settled(const DirectoryState& state, int64_t now);
