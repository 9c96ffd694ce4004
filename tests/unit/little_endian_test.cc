// Tests of the little-endian helpers: byte order, bytes from 0x80, unaligned places.
#include "common/little_endian.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LittleEndianTest, LoadStoreAndAppendAgreeOnTheBytes) {
  // Bytes from 0x80 on catch a char that is sign-extended into the word.
  struct Case {
    std::string bytes;
    uint64_t value;
  } cases[] = {
      {std::string("\x34\x12", 2), 0x1234},
      {std::string("\xFF\x80", 2), 0x80FF},
      {std::string("\x04\x03\x02\x01", 4), 0x01020304},
      {std::string("\xFE\xFF\xFF\xFF", 4), 0xFFFFFFFE},
      {std::string("\x00\x00\x00\x80", 4), 0x80000000},
      {std::string("\x08\x07\x06\x05\x04\x03\x02\x81", 8), 0x8102030405060708},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // One byte in front, so that the word stands unaligned.
    std::string buffer = "x" + c.bytes;
    std::string stored(buffer.size(), '\0');
    std::string appended;
    switch (c.bytes.size()) {
      case 2:
        EXPECT_EQ(load_le16(buffer.data() + 1), c.value);
        store_le16(stored.data() + 1, static_cast<uint16_t>(c.value));
        append_le16(appended, static_cast<uint16_t>(c.value));
        break;
      case 4:
        EXPECT_EQ(load_le32(buffer.data() + 1), c.value);
        store_le32(stored.data() + 1, static_cast<uint32_t>(c.value));
        append_le32(appended, static_cast<uint32_t>(c.value));
        break;
      default:
        EXPECT_EQ(load_le64(buffer.data() + 1), c.value);
        store_le64(stored.data() + 1, c.value);
        append_le64(appended, c.value);
        break;
    }
    EXPECT_EQ(stored.substr(1), c.bytes);
    EXPECT_EQ(stored[0], '\0');  // nothing written before the word
    EXPECT_EQ(appended, c.bytes);
  }
}

TEST(LittleEndianTest, SignedLoadKeepsNegativeNumbers) {
  EXPECT_EQ(load_le32_signed("\xFE\xFF\xFF\xFF"), -2);
  EXPECT_EQ(load_le32_signed("\x00\x00\x00\x80"), INT32_MIN);
  EXPECT_EQ(load_le32_signed("\xFF\xFF\xFF\x7F"), INT32_MAX);
}

}  // namespace
