// The operator's side of the peer tests: file areas, index, templates, varnek.cfg.
#pragma once

#include <string>

// Texts of the answering system that the checks compare with.
inline constexpr char kRulesText[] =
    "Regeln der Testbox\r\nH\x94""chstens zehn Dateien je Anruf.\r\nGr\x81\xE1""e vom Sysop\r\n";
inline constexpr char kInfoText[] = "Neu in der Testbox: das Archiv BAZ.LZH.\r\n";
inline constexpr char kOurSysop[] = "Hans M\x81ller";

// Writes the answering system into dir (a hard-disk and a CD file area with
// FILES.BBS lists, a nodelist directory for the newest-file magic name, the
// REQUESTMAIL and SENDMAIL texts, German templates in code page 437,
// tolvik.cfg and varnek.cfg with MAILER BINKD followed by extra_config) and
// builds both indexes with tolvik. Returns an empty text, or what went wrong.
std::string set_up_answering_system(const std::string& dir, const std::string& extra_config);

// The lines of varnek.cfg that every peer test shares.
std::string common_varnek_config();
