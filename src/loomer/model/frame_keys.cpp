/*
 * Holds the table of keys a frame's source may use and answers questions about it: lookup by name,
 * one key's value moved into or out of the record, and the printed reference. Four small helpers
 * build the rows, and the helper chosen fixes how a key is stored: by code of its own, as a whole
 * byte, or as one bit. The store and its reverse work from the row's offset and bit alone, so a
 * row must agree with the record's layout. The table is constant and nothing else is kept between
 * calls.
 */
#include "loomer/model/frame_keys.h"

#include "runfile/format.h"

namespace loomer {
namespace {

using P = FrameKeyPart;
using V = FrameKeyValue;
using S = FrameKeyStore;

// A key read and written by functions of its own.
constexpr FrameKey Own(std::string_view name, P part, V value, std::string_view sets, std::string_view description,
                       std::string_view readBy = "") {
  // The values fill FrameKey's members by position, so a member added or moved there changes what
  // all four helpers set. The offset -1 names no byte: a key made here must not reach
  // StoreTableKey or StoredTableKey, which index the record with it. The range 0 to 255 is only a
  // filler, and TakesText does not print it for such a key.
  return {name, part, value, 0, 255, "", readBy, S::kOwn, -1, 0, true, sets, description};
}
// A whole number min..max into the record byte at offset.
constexpr FrameKey Whole(std::string_view name, P part, int offset, int max, std::string_view sets,
                         std::string_view description, std::string_view readBy = "") {
  // The lowest value is fixed at 0 and max is inclusive. It must not pass 255, because
  // StoreTableKey keeps just the low eight bits: 300 would be stored as 44.
  return {name, part, V::kWhole, 0, max, "", readBy, S::kWhole, offset, 0, true, sets, description};
}
// A byte by number or one character into the record byte at offset.
constexpr FrameKey Byte(std::string_view name, int offset, std::string_view sets) {
  // These keys belong to the raw part and take the full range of a byte. Several name a byte that
  // a friendlier key also sets, as pace does beside typing_speed, so the order in which a caller
  // stores the two decides what stays.
  return {name, P::kRaw, V::kByte, 0, 255, "", "", S::kByte, offset, 0, true, sets, "the byte, as given"};
}
// true or false into one bit of the record byte at offset.
constexpr FrameKey Flag(std::string_view name, P part, int offset, int bit, std::string_view sets,
                        std::string_view description) {
  // The bit is a position counted from 0, not a mask: typing_click is bit 7, which is the value
  // 128 in its byte.
  return {name, part, V::kFlag, 0, 1, "false", "", S::kFlag, offset, bit, true, sets, description};
}

using namespace runfile;

// The order of the keys is the order "did you mean" tries them in.
constexpr FrameKey kFrameKeys[] = {
    Own("label", P::kFrame, V::kText, "none (positions are found by it)",
        "the frame's name, unique in the presentation"),
    Own("type", P::kFrame, V::kLetter, "frameType",
        "the type letter: `T` timed, `A` any key, `S` specific key, `E`/`O` entry, `M` vertical menu, `K` key choice, "
        "`H` horizontal menu, `P` tune, `R` DOS command; any other capital is shown and play goes on. A small letter "
        "is refused (`\"t\"`: did you mean `\"T\"`), and so is anything but a capital; a number stores any byte"),
    Own("effect", P::kFrame, V::kLetter, "effect",
        "transition: one of `A B D H L R T V a h v` (see *Transitions* below), or `\"none\"` (default); any other "
        "letter is refused (a number stores any byte)"),
    Whole("effect_speed", P::kFrame, fr::effectSpeed, 255, "effectSpeed",
          "speed of the transition, 0 (slowest) to 255; default 93 when `effect` is given (a side wipe of about half "
          "a second), see below"),
    Own("cursor", P::kFrame, V::kList, "cursorCol, cursorRow",
        "`[column, row]` where the cursor is put, default `[1, 1]`"),
    Own("cursor_shape", P::kFrame, V::kList, "cursorStart, cursorEnd, frameFlags19 bit 1",
        "sets the cursor shape: `\"underline\"`, `\"half\"`, `\"block\"`, `\"hidden\"`, or `[first line, last line]` "
        "as scan lines (the names give a colour adapter's lines, 0 to 7: underline 6..7, half 4..7, block 0..7; "
        "hidden sets the adapter's no-cursor bit). Without it the shape found at start-up is used"),
    Own("wait", P::kFrame, V::kSeconds, "waitSeconds, waitTenths", "`T` frames: seconds to wait, in tenths (`2.5`)",
        "T"),
    Own("key", P::kFrame, V::kKey, "waitKeyChar, waitKeyScan", "`S` frames: the key that lets play go on", "S"),
    Own("text", P::kFrame, V::kText, "the text and textLength",
        "the frame's text: the typed text, the `R` frame's command line, or the `E`/`O` script"),
    Flag("typed", P::kFrame, fr::frameFlags41, ff41::kTypeText, "frameFlags41 bit 0",
         "true: type `text` onto the screen, character by character (else the signal is given)"),
    Whole("typing_speed", P::kFrame, fr::pace, 255, "pace",
          "0 to 100, higher is faster: a pause of (100 − speed) × 3 ms after each character; above 100 there is no "
          "pause. Default 83 for typed text (51 ms, about 20 characters a second); 0 is the slowest, 300 ms"),
    Flag("typing_click", P::kFrame, fr::frameFlags19, ff19::kTypeClick, "frameFlags19 bit 7",
         "true: click with every typed character"),
    Own("text_attr", P::kFrame, V::kColour, "typeColourMode 'C', typeAttr",
        "colour given to the text the frame shows or types (whole attribute)"),
    Own("text_fg", P::kFrame, V::kColour, "typeColourMode 'F', typeAttr",
        "`E`/`O` frames: only the foreground is taken from this colour"),
    Whole("field_length", P::kFrame, fr::fieldLength, 80, "fieldLength",
          "`E`/`O` frames: cells taken from the screen as the starting edit text", "EO"),
    Own("edit_mode", P::kFrame, V::kText, "editMode",
        "`E`/`O` frames: `\"overwrite\"`, `\"insert\"` or `\"append\"` (default)", "EO"),
    Own("any_case", P::kFrame, V::kFlag, "matchAnyCase", "`E`/`O` frames: a letter also matches the other case", "EO"),
    Own("signal", P::kFrame, V::kText, "frameFlags19 bits 2 to 5",
        "`\"none\"` (default), `\"bell\"`, `\"click\"`, `\"tone\"`, `\"disk\"` (touch the disk)"),
    Own("bell_when", P::kFrame, V::kText, "soundValue",
        "with `\"bell\"`: `\"at once\"` (default), `\"after 1 second\"`, `\"after frame\"`"),
    Own("tone", P::kFrame, V::kList, "soundValue, pace", "with `\"tone\"`: `[frequency Hz, milliseconds]`"),
    Own("tune", P::kFrame, V::kList, "the tune block, pace",
        "`P` frames: the notes, `[[NOTE, MILLISECONDS], ...]`, at most 65"),
    Own("hotkey", P::kFrame, V::kKey, "hotKeyKind 'N', hotKeyChar, hotKeyScan",
        "makes this frame a hot-key frame on the named key"),
    Own("hotkey_action", P::kFrame, V::kText, "hotKeyKind",
        "`\"jump\"` (default): the key jumps here; `\"subprogram\"`: it runs the frames from here and comes back"),
    Own("next", P::kFrame, V::kLink, "nextPos, nextFile",
        "where play goes after the frame: a label, `\"end\"` (end of the presentation), `\"stop\"` (end this run of "
        "frames, e.g. back to the menu that started it), or `{ section = N }` (position 0 of section file N). "
        "Default: the next frame in the file, and `\"end\"` after the last one"),
    Own("back", P::kFrame, V::kLink, "prevPos",
        "the frame Backspace goes back to in page mode: a label or `\"none\"`. Default: the frame before it in the "
        "file"),
    Own("next_hotkey", P::kFrame, V::kLink, "nextHotKeyPos",
        "the next frame of the hot-key chain: a label or `\"none\"`. Default: the chain loomer computes (below)"),
    Own("menu", P::kFrame, V::kTable, "the menu record and item places", "`M`, `K` and `H` frames: the menu (below)"),
    Own("screen", P::kScreen, V::kText, "the screen data",
        "up to 25 lines of up to 80 characters of text; shorter lines and missing lines are blank. Any code page 437 "
        "glyph may be used (`╔═╗`, `░▒▓`, `♪`, `é`, ...)"),
    Own("screen_file", P::kScreen, V::kText, "the screen data",
        "instead of `screen`: the characters and colours from an art file (`.ans`, `.bin`, `.xb`; see *Screens from "
        "art files*), at the top left; cells it does not cover are blank in `attr`. The name is taken from the "
        "source's folder"),
    Own("layers", P::kFrame, V::kList, "the screen data",
        "the layers drawn over the frame's screen, in order: `layers = [\"header\", \"footer\"]` (see *Shared "
        "parts*)"),
    Own("title", P::kFrame, V::kText, "nothing",
        "a title for the frame's layers to show as `{title}`; it is not stored"),
    Own("notes", P::kFrame, V::kText, "nothing",
        "the speaker's notes of the frame (a Markdown deck's speaker_note comments); kept in the source, not stored"),
    Own("boxes", P::kScreen, V::kList, "the screen data", "boxes drawn over that, in order (see *Layout helpers*)"),
    Own("attr", P::kScreen, V::kColour, "the screen data",
        "the colour of every cell (default `\"light grey on black\"`)"),
    Own("fill", P::kScreen, V::kList, "the screen data",
        "rectangles painted over that, in order: `{ rect = [left, top, right, bottom], attr = COLOUR, char = \"░\" }` "
        "(`attr` and `char` each optional)"),
    Own("colours", P::kScreen, V::kText, "the screen data",
        "a grid laid over the screen, line for line and column for column: each character is a letter from `legend` "
        "giving that cell's colour; a blank or `.` leaves the cell as `attr` and `fill` made it"),
    Own("legend", P::kScreen, V::kTable, "nothing", "`{ LETTER = COLOUR, ... }` for `colours`"),
    Own("put", P::kScreen, V::kList, "the screen data",
        "pieces of text written over the screen: `{ at = [column, row], text = \"...\", attr = COLOUR }`, or placed "
        "by loomer: a line aligned in a row, a paragraph wrapped into a box (see *Layout helpers*)"),
    Own("base", P::kScreen, V::kText, "the screen data",
        "a label (or `\"previous\"`, the frame before in the file, or `\"blank\"`, the blank screen the player "
        "starts with): the frame starts from that frame's screen instead of a blank one, and only the cells that "
        "differ are stored. The player lays those changes on whatever screen play left (a menu still shows its "
        "bar), so use it where play reaches this frame from that one. With a base, `screen` and `attr` replace the "
        "base's text and colours only when they are given"),
    Own("cells", P::kRaw, V::kList, "the screen data",
        "`[[column, row, character code, attribute], ...]`: single cells by number"),
    Own("screen_data", P::kRaw, V::kTable, "screenForm, screenDataSize, charRunCount and the screen data",
        "`{ form = \"C\", size = N, char_runs = N, bytes = [..] }`: the screen data exactly as given"),
    Own("form", P::kScreen, V::kText, "screenForm",
        "how the screen is stored: `\"cells\"` (a list of the cells that differ from the base, every cell without "
        "one), `\"rows\"` (block rows) or `\"runs\"` (a run-length block). Default: whichever takes fewest bytes"),
    Own("region", P::kScreen, V::kList, "the screen data",
        "with `form = \"rows\"` or `\"runs\"`: `[left, top, right, bottom]`, the rectangle stored (default: the "
        "smallest one holding every changed cell). It must hold every cell that differs from the base; without a "
        "base it is the whole screen"),
    Own("record", P::kRaw, V::kTable, "any byte of the frame record",
        "`{ \"23\" = 5 }`: bytes of the frame record by offset, after everything else"),
    Own("menu_record", P::kRaw, V::kTable, "any byte of the menu record",
        "`{ \"141\" = 40 }`: bytes of the menu record by offset (and adds one to any frame)"),
    Own("next_pos", P::kRaw, V::kRawPosition, "nextPos", "written over what the other keys computed"),
    Own("prev_pos", P::kRaw, V::kRawPosition, "prevPos", "written over what the other keys computed"),
    Own("next_hotkey_pos", P::kRaw, V::kRawPosition, "nextHotKeyPos", "written over what the other keys computed"),
    Byte("next_file", fr::nextFile, "nextFile"),
    Byte("frame_flags19", fr::frameFlags19, "frameFlags19"),
    Byte("frame_flags41", fr::frameFlags41, "frameFlags41"),
    Own("sound_value", P::kRaw, V::kWhole, "soundValue", "-32768 to 65535, the stored word"),
    Byte("pace", fr::pace, "pace"),
    Byte("show_flags", fr::showFlags, "showFlags"),
    Byte("exit_key_code", fr::exitKeyCode, "exitKeyCode"),
    Byte("auto_seconds", fr::autoSeconds, "autoSeconds"),
    Byte("wait_seconds", fr::waitSeconds, "waitSeconds"),
    Byte("wait_tenths", fr::waitTenths, "waitTenths"),
    Byte("wait_key_char", fr::waitKeyChar, "waitKeyChar"),
    Byte("wait_key_scan", fr::waitKeyScan, "waitKeyScan"),
    Byte("type_colour_mode", fr::typeColourMode, "typeColourMode"),
    Byte("type_attr", fr::typeAttr, "typeAttr"),
    Byte("hotkey_kind", fr::hotKeyKind, "hotKeyKind"),
    Byte("hotkey_char", fr::hotKeyChar, "hotKeyChar"),
    Byte("hotkey_scan", fr::hotKeyScan, "hotKeyScan"),
    Byte("edit_mode_code", fr::editMode, "editMode"),
    Byte("match_any_case", fr::matchAnyCase, "matchAnyCase"),
    Byte("cursor_start", fr::cursorStart, "cursorStart"),
    Byte("cursor_end", fr::cursorEnd, "cursorEnd"),
    Own("text_bytes", P::kRaw, V::kList, "the text and textLength",
        "`[..]`: the text byte for byte (longer than 80 if need be)"),
    Own("text_length_byte", P::kRaw, V::kWhole, "textLength", "gives the text's length byte another value"),
    Own("hotkey_extra", P::kRaw, V::kList, "the hot-key extra block, frameFlags41 bit 1",
        "`[6 bytes]`: adds the hot-key extra block"),
    Own("item_places", P::kRaw, V::kList, "the item places", "`[40 bytes]`: the item places as given"),
    Own("tune_frequencies", P::kRaw, V::kList, "the tune's frequencies", "65 numbers: the tune's frequencies as given"),
    Own("tune_durations", P::kRaw, V::kList, "the tune's duration codes",
        "65 numbers: the tune's duration codes as given"),
};

}  // namespace

// The span covers a constant array that lasts as long as the program, so callers may keep it, and
// pointers to its rows too.
std::span<const FrameKey> FrameKeys() { return kFrameKeys; }

// Compares the exact spelling, case included, so "Label" does not find "label". The result points
// into the constant table: it stays valid and is not the caller's to free.
const FrameKey* FindFrameKey(std::string_view name) {
  for (const FrameKey& k : kFrameKeys)
    if (k.name == name) return &k;
  // Null tells the caller that the name is unknown; FrameKeyNames then gives the candidates for a
  // suggestion.
  return nullptr;
}

// Keeps the table's order, which matters to DidYouMean: of two names equally near to a mistyped
// one it takes the first. Sorting the list here would change which key the message suggests.
std::vector<std::string> FrameKeyNames() {
  std::vector<std::string> out;
  for (const FrameKey& k : kFrameKeys) out.emplace_back(k.name);
  return out;
}

// Needs a key with a real offset and a value already checked against its range, for neither is
// tested here. The record must be long enough to hold that offset.
void StoreTableKey(const FrameKey& key, int value, uint8_t* record) {
  uint8_t& byte = record[key.offset];
  // A flag shares its byte with other settings, so only its own bit may change. With 0x04 in the
  // byte and bit 7, a value of 1 gives 0x84 and a value of 0 gives 0x04 again. The other stores
  // replace the byte whole, so frame_flags19 stored after typing_click also decides bit 7.
  if (key.store == FrameKeyStore::kFlag)
    byte = static_cast<uint8_t>(value != 0 ? byte | (1u << key.bit) : byte & ~(1u << key.bit));
  else
    byte = static_cast<uint8_t>(value);
}

// Undoes StoreTableKey: a flag comes back as 0 or 1 and any other store as the byte's value, 0 to
// 255. The same precondition holds, a key with an offset in the record.
int StoredTableKey(const FrameKey& key, const uint8_t* record) {
  const uint8_t byte = record[key.offset];
  // The bit is shifted down before it is masked, so the answer is 1 and not the bit's weight: 0x84
  // with bit 7 gives 1, with bit 0 it gives 0.
  return key.store == FrameKeyStore::kFlag ? (byte >> key.bit) & 1 : byte;
}

// Gives one whole line of source with its line break, or nothing, so a caller can append the
// result without a test. The key's ownWriting is not looked at here: a caller that writes such
// keys itself has to leave them out, or they would appear twice.
std::string TableKeyLine(const FrameKey& key, const uint8_t* record) {
  // This test has to come before the record is read, since a key of this kind has the offset -1.
  if (key.store == FrameKeyStore::kOwn) return "";
  const int v = StoredTableKey(key, record);
  if (v == 0) return "";  // what a record without the key holds
  // A byte key is written as a number even where the source may also give a character: 65 is
  // written as 65, not as "A". That form is good for any byte, whether or not it has a printable
  // character.
  const std::string value = key.store == FrameKeyStore::kFlag ? "true" : std::to_string(v);
  return std::string(key.name) + " = " + value + "\n";
}

// The words follow from the kind of value, and only a whole number needs the row's range as well:
// field_length gives "0 to 80".
std::string TakesText(const FrameKey& key) {
  // There is no default case, so a compiler that checks enum switches can point here when a new
  // kind of value is added.
  switch (key.value) {
    case V::kText: return "text";
    case V::kLetter: return "a letter";
    case V::kWhole:
      // The range of a key with its own reader stands in its description, not in the row. For
      // sound_value the row says 0 to 255 while the key takes -32768 to 65535, so printing the
      // row's range would mislead.
      if (key.store == FrameKeyStore::kOwn) return "a number";
      return std::to_string(key.min) + " to " + std::to_string(key.max);
    case V::kByte: return "0 to 255 or a character";
    case V::kFlag: return "true or false";
    case V::kColour: return "a colour";
    case V::kKey: return "a key name";
    case V::kSeconds: return "seconds";
    case V::kLink: return "a label or a word";
    case V::kList: return "a list";
    case V::kTable: return "a table";
    case V::kRawPosition: return "a number or a label";
  }
  // Reached only with a value outside the enum's names; the empty text keeps every path returning
  // something.
  return "";
}

// Goes through the whole table and keeps the rows of one part, in the order they are declared. A
// key added to the table therefore turns up in the reference with no change here.
std::string FrameKeyReference(FrameKeyPart part) {
  // The raw values are the format's fields: their table names them.
  const bool raw = part == FrameKeyPart::kRaw;
  // The heading must have as many columns as the rows below it, four for the raw part and three
  // for the others, so a change to one needs the same change to the other.
  std::string out =
      raw ? "| key | takes | sets | meaning |\n|---|---|---|---|\n" : "| key | takes | meaning |\n|---|---|---|\n";
  // Descriptions go in unescaped, which lets them use Markdown of their own. A "|" or a line break
  // in one would split the row, so the table's texts must not hold either.
  for (const FrameKey& k : kFrameKeys)
    if (k.part == part)
      out += "| `" + std::string(k.name) + "` | " + TakesText(k) + " | " + (raw ? std::string(k.sets) + " | " : "") +
             std::string(k.description) + " |\n";
  return out;
}

}  // namespace loomer
