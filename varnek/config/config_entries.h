// The paths of the file entries of varnek.cfg (SENDDATEI, SENDMAIL, REQUESTMAIL, MAGIC).
#pragma once

#include <string>
#include <string_view>

// The path of an entry: the text after its first blank, or the whole entry
// without one, trimmed. A call sends that file; `varnek CFG` checks it.
std::string fixed_entry_path(std::string_view entry);

// The file a REQUESTMAIL entry "NAME FILE [ !PW]" sends: the text after
// the name, before the password part, trimmed.
std::string mail_entry_path(std::string_view entry);

// What a MAGIC entry "NAME TARGET [ !PW]" serves, as a call reads it.
struct MagicTarget {
  std::string name;    // the special name, up to the first blank
  std::string target;  // after the name, before the password part, trimmed
  // The entry (name and target) holds "*" or "?": every file the target
  // matches is sent, or with a leading "#" (not part of target then) the
  // newest of them.
  bool pattern = false;
  bool newest = false;
};

// Splits a MAGIC entry; false for one without a blank, which serves nothing.
bool magic_target_of(std::string_view entry, MagicTarget& out);
