// The frame key table: the reader, check's "did you mean", unbuild and the
// key reference of docs/source-format.md all follow it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "loomer/build/build.h"
#include "loomer/model/frame_keys.h"
#include "loomer/sources/toml/source_reading.h"
#include "runfile/format.h"

namespace {

using loomer::FrameKey;
using loomer::FrameKeyPart;
using loomer::FrameKeyStore;

// LL_SOURCE_DIR is a macro set when the test is compiled, so the path leads to the document in the
// source tree, and the rewriting below changes that very file.
const std::string kDoc = std::string(LL_SOURCE_DIR) + "/docs/source-format.md";

// Binary mode hands over the bytes as stored, so the comparison and a later rewrite are exact to
// the byte. A file that cannot be opened gives an empty string, not an error, and the caller has
// to check for it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The name is the word looked for in the document's opening marker. A part without a row here is
// neither compared nor rewritten.
const struct {
  FrameKeyPart part;
  const char* name;
} kParts[] = {{FrameKeyPart::kFrame, "frame"}, {FrameKeyPart::kScreen, "screen"}, {FrameKeyPart::kRaw, "raw"}};

// The reference of each part stands between its markers; with
// LL_WRITE_KEY_REFERENCE set the document is written again from the table.
TEST(FrameKeys, TheDocumentsKeyReferenceIsTheTables) {
  std::string doc = ReadFile(kDoc);
  ASSERT_FALSE(doc.empty()) << kDoc;
  bool stale = false;
  for (const auto& p : kParts) {
    // The space after the name makes it match as a whole word. What follows it in the marker, up
    // to the closing arrow, is free text.
    const std::string open = std::string("<!-- frame keys: ") + p.name + " ";
    const size_t at = doc.find(open);
    ASSERT_NE(at, std::string::npos) << "no marker for the " << p.name << " keys in " << kDoc;
    // The 4 is the length of the searched "-->\n", so the compared text starts on the line after
    // the marker. Both markers lie outside the replaced range and are still there for the next
    // run.
    const size_t from = doc.find("-->\n", at) + 4;
    const size_t to = doc.find("<!-- end of frame keys -->", from);
    ASSERT_NE(to, std::string::npos) << "the " << p.name << " keys have no end marker";
    const std::string want = loomer::FrameKeyReference(p.part);
    if (doc.substr(from, to - from) == want) continue;
    stale = true;
    // This changes the length of doc, which does no harm: each part searches for its marker from
    // the start again, so no offset outlives its own round.
    doc.replace(from, to - from, want);
  }
  // Written once after the loop, with all stale parts replaced together. A missing marker ends the
  // test earlier through its ASSERT, so the document is then left as it was.
  if (stale && std::getenv("LL_WRITE_KEY_REFERENCE") != nullptr) {
    std::ofstream(kDoc, std::ios::binary) << doc;
    return;
  }
  EXPECT_FALSE(stale) << kDoc << " does not show the key table of src/loomer/model/frame_keys.cpp: run "
                      << "LL_WRITE_KEY_REFERENCE=1 build/release/tests/test_loomer --gtest_filter='FrameKeys.*'";
}

TEST(FrameKeys, EachKeyOnceAndEveryReadKeyInTheTable) {
  std::set<std::string> names;
  for (const FrameKey& k : loomer::FrameKeys()) {
    // insert() gives false in second when the name is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(names.insert(std::string(k.name)).second) << k.name << " is declared twice";
    EXPECT_FALSE(k.description.empty()) << k.name;
    EXPECT_FALSE(k.sets.empty()) << k.name;
    // For stores other than kOwn the offset is an index into the frame record, so it must lie from
    // 0 to kFrameRecordSize - 1. Rows with kOwn are not held to this.
    if (k.store != FrameKeyStore::kOwn) {
      EXPECT_GE(k.offset, 0) << k.name;
      EXPECT_LT(k.offset, runfile::kFrameRecordSize) << k.name;
    }
  }
  // This goes one way only: a key in the table that the reader never reads is not reported here.
  for (std::string_view read : loomer::KeysReadInOrder())
    EXPECT_NE(loomer::FindFrameKey(read), nullptr) << "the reader reads \"" << read << "\", which the table lacks";
}

// The table's own stores, for a key it alone describes (a made-up row: a
// new key is one row like it).
TEST(FrameKeys, ATableKeyIsStoredAndWrittenBackAsTheRowSays) {
  // The 6 is the bit number within the byte, so the row stands for the mask 1 << 6 = 0x40.
  const FrameKey flag{"demo_flag", FrameKeyPart::kFrame, loomer::FrameKeyValue::kFlag, 0, 1,     "false",
                      "",          FrameKeyStore::kFlag, runfile::fr::frameFlags41,    6, false, "frameFlags41 bit 6",
                      "a test"};
  const FrameKey whole{"demo_number",
                       FrameKeyPart::kFrame,
                       loomer::FrameKeyValue::kWhole,
                       0,
                       80,
                       "",
                       "",
                       FrameKeyStore::kWhole,
                       runfile::fr::fieldLength,
                       0,
                       false,
                       "fieldLength",
                       "a test"};
  uint8_t record[runfile::kFrameRecordSize] = {};
  record[runfile::fr::frameFlags41] = 0x01;  // another bit of the byte stays
  // With bit 6 clear the key gives no line at all, although the byte itself is not zero.
  EXPECT_EQ(loomer::TableKeyLine(flag, record), "");
  loomer::StoreTableKey(flag, 1, record);
  // 0x01 | 0x40 = 0x41: the bit is added and its neighbour kept. Storing 0 further down takes away
  // the 0x40 alone.
  EXPECT_EQ(record[runfile::fr::frameFlags41], 0x41);
  EXPECT_EQ(loomer::TableKeyLine(flag, record), "demo_flag = true\n");
  loomer::StoreTableKey(flag, 0, record);
  EXPECT_EQ(record[runfile::fr::frameFlags41], 0x01);
  loomer::StoreTableKey(whole, 42, record);
  EXPECT_EQ(loomer::StoredTableKey(whole, record), 42);
  EXPECT_EQ(loomer::TableKeyLine(whole, record), "demo_number = 42\n");
  EXPECT_EQ(loomer::TakesText(whole), "0 to 80");
}

// What the table says a key takes is what the reader holds the source to.
TEST(FrameKeys, TheReaderTakesATableKeyInItsRange) {
  const struct {
    const char* keys;
    const char* fault;  // "" when it builds
  } cases[] = {
      {"field_length = 80", ""},
      {"field_length = 81", "inline.toml:4:16: \"field_length\" must be 0 to 80, not 81"},
      {"typing_click = 1", "\"typing_click\" must be true or false"},
      {"frame_flags19 = \"x\"", ""},
      {"efect_speed = 9", "unknown key \"efect_speed\" in a frame (did you mean \"effect_speed\"?)"},
      {"frame_flag19 = 2", "(did you mean \"frame_flags19\"?)"},
  };
  for (const auto& c : cases) {
    const std::string source =
        std::string("[[section]]\n[[section.frame]]\ntype = \"E\"\n") + c.keys + "\nscreen = \"x\"\n";
    const loomer::BuildResult r = loomer::BuildSource(source);
    if (*c.fault == 0) {
      EXPECT_TRUE(r.ok()) << c.keys << ": " << r.ErrorText();
    } else {
      ASSERT_FALSE(r.ok()) << c.keys;
      // Only a part of the error text is looked for, so a row may leave out the position or the
      // start of the message.
      EXPECT_NE(r.ErrorText().find(c.fault), std::string::npos) << c.keys << ": " << r.ErrorText();
    }
  }
}

}  // namespace
