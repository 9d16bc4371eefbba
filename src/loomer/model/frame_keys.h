// Every key a frame's source table may hold, declared once: its name, what
// it takes, its range and default, the stored field it sets and a line on
// what it does. The TOML reader checks a frame's keys against this table
// (and names the nearest for an unknown one), reads the keys it describes
// whole, unbuild writes them, and docs/source-format.md's key reference is
// made from it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loomer {

// Where the reference shows a key.
enum class FrameKeyPart {
  kFrame,   // the frame's behaviour: type, waits, text, links, hot keys, menus
  kScreen,  // what the frame shows
  kRaw,     // raw values by number, for files the named keys cannot describe
};

// What a key takes.
enum class FrameKeyValue {
  kText,         // a string (a label, a name, a text with {Step} escapes)
  kLetter,       // one letter, or a number for any byte
  kWhole,        // a whole number min..max
  kByte,         // a number 0..255 or a string of one character (code page 437)
  kFlag,         // true or false
  kColour,       // a colour name or attribute number
  kKey,          // a key name
  kSeconds,      // seconds in tenths
  kLink,         // a label or a word ("end", "stop", "none", { section = N })
  kList,         // a list (its shape told in the line)
  kTable,        // a table of its own
  kRawPosition,  // a number, or a label
};

// How the key's value reaches the stored frame.
enum class FrameKeyStore {
  kOwn,    // read by its own function of the reader, written by unbuild's own code
  kWhole,  // the table's: a whole number min..max into the record byte at offset
  kByte,   // the table's: ByteOf into the record byte at offset
  kFlag,   // the table's: true or false into bit `bit` of the record byte at offset
};

struct FrameKey {
  std::string_view name;
  FrameKeyPart part;
  FrameKeyValue value;
  int min = 0, max = 255;         // of a kWhole value
  std::string_view defaultValue;  // "" when leaving it out stores nothing
  std::string_view readBy;        // type letters that read it ("" every type): others warn
  FrameKeyStore store = FrameKeyStore::kOwn;
  int offset = -1;  // in the frame record, of the table's own stores
  int bit = 0;      // of a kFlag
  // unbuild writes the key itself (every key of kOwn store, and table keys
  // it has always written in its own place); false: the table's writer
  // writes `name = value` when the stored value is not the default.
  bool ownWriting = true;
  std::string_view sets;         // the stored field, in the format's words
  std::string_view description;  // one line, for the reference
};

// Every frame key, in the order messages name them ("did you mean" takes
// the first of equally near ones).
std::span<const FrameKey> FrameKeys();
const FrameKey* FindFrameKey(std::string_view name);
std::vector<std::string> FrameKeyNames();

// A key of the table's own store (kWhole, kByte, kFlag) put into the
// 55-byte frame record, its value already read and checked (a flag as 0 or
// 1), and taken out again.
void StoreTableKey(const FrameKey& key, int value, uint8_t* record);
int StoredTableKey(const FrameKey& key, const uint8_t* record);
// "name = value\n" for a key the table writes, from the record, or "" when
// the record holds what leaving the key out stores.
std::string TableKeyLine(const FrameKey& key, const uint8_t* record);

// What a key takes, in words ("0 to 255", "true or false", "a colour").
std::string TakesText(const FrameKey& key);
// The reference of one part as a Markdown table (| key | takes | meaning |).
std::string FrameKeyReference(FrameKeyPart part);

}  // namespace loomer
