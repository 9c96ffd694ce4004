// Tests of the checks of `varnek CFG`: the key suggested for a word no key takes.
#include "varnek/config/config_check.h"

#include <gtest/gtest.h>

#include <string>

TEST(ConfigCheckTest, NearestKeyIsAtMostTwoEditsAway) {
  struct Case {
    const char* word;
    const char* nearest;
  } cases[] = {
      {"PKTPAHT", "PKTPATH"},        // two letters swapped
      {"MUSIC", "MUSIK"},            // one replaced
      {"LOGFLE", "LOGFILE"},         // one missing
      {"TEMPDIRR", "TEMPDIR"},       // one too many
      {"ULIMITFILE", "ULIMITFILES"},
      {"TEXTMAILNAM", "TEXTMAILNAME"},
      {"LOGUTF", "LOGUTF8"},
      {"HDINDEX", ""},               // four away
      {"FOO", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(std::string(nearest_keyword(c.word)), c.nearest);
  }
}
