// The console texts of tolvik: banner, usage lines and error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Width of the banner's title bar and of the line under it.
inline constexpr std::size_t kBannerWidth = 79;

// The banner: screen cleared, the title with the target tag on a blue bar
// padded to the banner width, then a line of box-drawing characters.
std::string banner_text();

inline constexpr std::string_view kUsageText =
    "\n\nAufruf z.B.: tolvik -H (Erstellt die HD-Indexdateien)"
    "\n\nAufruf z.B.: tolvik -C (Erstellt die CD-Indexdateien)\n\n\n";

// A file that cannot be opened or created, with its name.
std::string cannot_open_text(std::string_view name);
inline constexpr std::string_view kPathHint =
    "     Ist der Pfad angelegt ?\n\n";
// On the error output, when writing an index file fails (a full disk) or
// the new set cannot be put in place, with the file's name:
// "\nDatei NAME kann nicht geschrieben werden\n\n".
std::string write_failed_text(std::string_view name);
// When the set's lock stays taken while the new set is to be put in place
// (the old set stays), with the main index's name.
std::string locked_set_text(std::string_view name);
// When the switch that a stopped build left cannot be completed, with the
// journal's name; the build does not begin.
std::string unfinished_switch_text(std::string_view name);

// The console line of a list file that is read, and of one that cannot be.
std::string list_file_text(std::string_view name);
std::string missing_list_file_text(std::string_view name);
