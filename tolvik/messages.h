// The console texts of tolvik: banner, usage lines and error messages.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Findings of a build, each one line without its line end. An area of
// tolvik.cfg, with its line number (from 1) and the line as written:
// "tolvik.cfg Zeile N: WHAT: LINE".
inline constexpr std::string_view kNoAreaDirectory = "Verzeichnis fehlt";
inline constexpr std::string_view kNoListFile = "Listendatei fehlt";
inline constexpr std::string_view kNoListFileNamed = "keine Listendatei genannt";
std::string area_finding_text(int32_t line_no, std::string_view what,
                              std::string_view area_line);
// A directory of a directory area, with the area's line number and the
// directory: "tolvik.cfg Zeile N: WHAT: DIRECTORY".
inline constexpr std::string_view kDirectoryUnreadable = "Verzeichnis nicht lesbar";
inline constexpr std::string_view kDirectoryCut =
    "mehr als 10000 Eintraege, der Rest ausgelassen";
inline constexpr std::string_view kWalkSpent =
    "Grenze von 1000000 Eintraegen erreicht, der Rest ausgelassen";
inline constexpr std::string_view kDirectoryTooLong = "Verzeichnis zu lang, nicht indiziert";
inline constexpr std::string_view kUnusableName =
    "Name mit Steuerzeichen oder \\, nicht indiziert";
std::string walk_finding_text(int32_t line_no, std::string_view what,
                              std::string_view directory);
// A line of a list file, with its line number (from 1) and the line:
// "LIST Zeile N: WHAT: LINE".
inline constexpr std::string_view kNoBlankAfterName =
    "kein Leerzeichen nach dem Namen, nicht indiziert";
inline constexpr std::string_view kTabInName = "Tabulator im Namen";
inline constexpr std::string_view kNameCut = "Name gekuerzt";
std::string list_finding_text(std::string_view list_file, int32_t line_no,
                              std::string_view what, std::string_view line);
// The findings of an area beyond those written:
// "tolvik.cfg Zeile N: COUNT weitere Befunde in diesem Bereich".
std::string more_findings_text(int32_t area_line_no, int32_t count);
// tolvik -L when tolvik.cfg names neither list.
inline constexpr std::string_view kNoFileListNamed =
    "Err: In tolvik.cfg ist keine Dateiliste genannt (ALLFILESLIST, NEWFILESLIST) !?!\n";
// The last line of tolvik -L on the error output:
// "Bereiche: A, Dateien gelistet: F, davon neu: N, Befunde: B".
std::string lists_summary_text(int32_t areas, int32_t files, int32_t fresh, int32_t findings);
// The last line of a build on the error output:
// "Bereiche: A, Dateien indiziert: F, Befunde: B".
std::string build_summary_text(int32_t areas, int32_t files, int32_t findings);
