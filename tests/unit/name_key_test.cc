// Tests of the name keys of record fields and texts.
#include "varnek/scan/name_key.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameKeyTest, KeysOfRecordFieldsAndTexts) {
  struct Case {
    std::string field;  // 16 bytes
    std::string name;
    bool separator;
  } cases[] = {
      {std::string("FOO.ZIP\0XXXXXXXX", 16), "FOO.ZIP", false},
      {std::string("\0GARBAGE.GARBAGE", 16), "", false},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", false},  // no NUL: the whole field
      {std::string("ABCDEFGH\0:ZZZZZZ", 16), "ABCDEFGH", false},  // ":" after the end
      {std::string("ABCDEFGHI:Z\0\\\\\\\\", 16), "ABCDEFGHI:Z", true},
      {std::string("C\\D\0\0\0\0\0\0\0\0\0\0\0\0", 16), "C\\D", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // field_name_key gets a bare pointer and no length, so a row that is not 16 bytes must stop
    // the test before the call.
    ASSERT_EQ(c.field.size(), 16u);
    NameKey key = field_name_key(c.field.data());
    NameKey text;
    ASSERT_TRUE(text_name_key(c.name, text));
    // Bytes after the first NUL must leave no trace: the X bytes behind FOO.ZIP would otherwise
    // set the field's key apart from the text's.
    EXPECT_EQ(key, text);
    EXPECT_EQ(key.length, c.name.size());
    EXPECT_EQ(name_key_hash(key), name_key_hash(text));
    EXPECT_EQ(name_key_has_separator(key), c.separator);
  }
  NameKey key;
  // 17 characters, one more than the field holds, are refused and not cut.
  EXPECT_FALSE(text_name_key("ABCDEFGHIJKLMNOPQ", key));
  NameKey a, b;
  text_name_key("FOO.ZIP", a);
  text_name_key("FOO.ZI", b);
  // FOO.ZI is only the beginning of FOO.ZIP, 6 characters against 7, and must not pass for it.
  EXPECT_NE(a, b);
}

}  // namespace
