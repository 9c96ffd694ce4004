// Names in either coding: a name written in code page 437 and one written in UTF-8 compared by their characters.
#pragma once

#include <string>
#include <string_view>

// Whether a name holds ASCII bytes only; such a name is compared byte by
// byte, ignoring the case of ASCII letters, as ever.
bool is_ascii_name(std::string_view name);

// Whether a name beyond ASCII is UTF-8 as a whole, so that a name on disk
// is read as UTF-8 (any other name is read as code page 437).
bool reads_as_utf8(std::string_view name);

// The characters of a name, read as a name on disk is read (UTF-8 when
// reads_as_utf8, else code page 437; with as_cp437, code page 437 whatever
// the bytes are), folded for comparing: ASCII letters and the umlauts
// ä, ö, ü (the letters whose case the system changes) in lower case, and
// the characters that code page 437 writes with one byte (ß and the Greek
// beta written for it) as one.
std::u32string folded_characters(std::string_view name, bool as_cp437 = false);

// The key under which a directory's listing keeps an entry: its folded
// characters in UTF-8. For an ASCII name that is its bytes with ASCII
// letters in lower case; no other name has an ASCII key.
std::string listing_key(std::string_view name);

// The keys under which a name from a text is looked for, best first: the
// one an entry of exactly that name is listed under, then, for a name that
// reads as UTF-8, the key of its code page 437 reading (empty when there is
// none). A name written in code page 437 so finds its UTF-8 form on disk,
// and a name written in UTF-8 its code page 437 form.
struct LookupKeys {
  std::string first;
  std::string second;
};
LookupKeys lookup_keys(std::string_view name);

// Whether a name from a text names an entry of a directory that is listed
// under disk_name: the same characters in either coding, ignoring case as
// the listing does.
bool same_component(std::string_view text_name, std::string_view disk_name);

// A name on disk in the coding of the system's texts: a UTF-8 name in code
// page 437 (a character without a form there becomes "?", as the text
// reader makes it); any other name as it is.
std::string name_in_text_coding(std::string_view disk_name);
