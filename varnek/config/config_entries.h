// The path of a file entry of varnek.cfg (SENDDATEI, SENDMAIL, REQUESTMAIL).
#pragma once

#include <string>
#include <string_view>

// The path of an entry: the text after its first blank, or the whole entry
// without one, trimmed. A call sends that file; `varnek CFG` checks it.
std::string fixed_entry_path(std::string_view entry);
