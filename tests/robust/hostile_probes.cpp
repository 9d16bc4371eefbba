/*
 * Builds a table of hostile presentations, each pairing a key script with a lambda that assembles
 * the section files as bytes. No section is assembled until a caller runs the lambda, which gives
 * fresh bytes on each call. Frames lie end to end in a section and link to each other by byte
 * position: 0 is the first frame, and 55 is the second when the first is a plain record without
 * cells or text. Behind a menu or a tune the position is measured instead, so the order in which
 * frames are added must match the links.
 */
#include "robust/hostile_probes.h"

#include <string>

#include "runfile/format.h"

namespace robust {
namespace {

// Builds the whole frame just to measure it. The links below are right only if the frame has the
// same size when it is added as it had here.
int32_t SizeOf(const fw::Frame& f) { return static_cast<int32_t>(f.Build().size()); }
constexpr int kShowRepeat = 1 << runfile::show::kRepeat;

// Gives a menu frame ordinary borders, columns 10 to 40 and rows 5 to 9, so that a probe need set
// just the values it wants to be odd.
fw::Frame Menu(char type) {
  fw::Frame f(type);
  f.SetMenu("menuLeft", 10).SetMenu("menuRight", 40).SetMenu("menuTop", 5).SetMenu("menuBottom", 9);
  return f;
}

// Wraps a section as number 0, the file that play starts with. A probe built this way has no other
// file, so a link to another number leads to a missing one.
std::vector<std::pair<int, fw::Bytes>> One(const fw::Section& s) { return {{0, s.Data()}}; }

}  // namespace

const std::vector<Probe>& HostileProbes() {
  static const std::vector<Probe> kProbes = {
      {"hot_key_chain_loops_on_itself",
       [] {
         // The second frame, at 55, names itself as the next hot key. A walk along the chain that
         // waits for a link of 0 would go round for ever, most plainly for a key that is not in
         // the chain.
         fw::Section s;
         s.Add(
             fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'H').Set("nextHotKeyPos", 55).Set("nextPos", 55));
         s.Add(fw::Frame('A').Set("hotKeyChar", 'J').Set("nextHotKeyPos", 55).Set("nextPos", -1));
         return One(s);
       },
       "Space H J Space Space"},
      {"hot_key_chain_of_thirty",
       [] {
         // Thirty plain frames at 0, 55, 110 and so on up to 1595, linked both as hot keys and as
         // the order of play. The letters start again after 26, so A to D each stand in the chain
         // twice.
         fw::Section s;
         for (int i = 0; i < 30; ++i)
           s.Add(fw::Frame('A')
                     .Set("hotKeyKind", i % 2 ? 'R' : 'N')
                     .Set("hotKeyChar", 'A' + (i % 26))
                     .Set("nextHotKeyPos", i == 29 ? 0 : 55 * (i + 1))
                     .Set("nextPos", i == 29 ? -1 : 55 * (i + 1)));
         return One(s);
       },
       "B D F Z Y X Space Space Space Space Space Space"},
      {"key_choice_plays_itself_again_and_again",
       [] {
         // Choice A leads to position 0, which is the menu itself, so each A can start the menu
         // again from within its own choice. B names the file already open, and C names file 5,
         // which this probe does not supply.
         fw::Section s;
         s.Add(Menu('K').SetMenu("stayFlag", 1).Choice(1, 'A', 'S', 0).Choice(2, 'B', 'F', 0).Choice(3, 'C', 'F', 5));
         return One(s);
       },
       "A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A B B B C C A A A A"},
      {"subprogram_hot_key_calls_itself",
       [] {
         // The frame that S calls is the frame on view, and its next frame is itself too, so the
         // calls can nest as deep as the script has keys.
         fw::Section s;
         s.Add(fw::Frame('A').Set("hotKeyKind", 'R').Set("hotKeyChar", 'S').Set("nextPos", 0));
         return One(s);
       },
       "S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S"},
      {"branch_targets_past_the_section_numbers",
       [] {
         // File numbers below 0, past the two digits of a file name and at both ends of the 32-bit
         // range, then positions before and far behind the section. 0x7FFFFFF0 is 15 below the
         // largest int32_t, so adding even one 55-byte record to it would overflow. The last two
         // choices have kinds other than S and F.
         fw::Section s;
         s.Add(Menu('K')
                   .SetMenu("stayFlag", 1)
                   .Choice(1, 'A', 'F', -1)
                   .Choice(2, 'B', 'F', 100)
                   .Choice(3, 'C', 'F', 254)
                   .Choice(4, 'D', 'F', 0x7FFFFFFF)
                   .Choice(5, 'E', 'F', static_cast<int32_t>(0x80000000))
                   .Choice(6, 'G', 'S', -5)
                   .Choice(7, 'H', 'S', 0x7FFFFFF0)
                   .Choice(8, 'I', 'X', 0)
                   .Choice(9, 'J', 'Q', 0));
         return One(s);
       },
       "A B C D E G H I A J"},
      {"next_file_of_three_digits",
       [] {
         // File 200 does not fit the two digits that section file names have.
         fw::Section s;
         s.Add(fw::Frame('A').Set("nextFile", 200));
         return One(s);
       },
       "Space Space"},
      {"vertical_menu_with_its_borders_crossed",
       [] {
         // The first menu has its top (30) below its bottom (2) and its left (90) beyond its right
         // (0), with a default choice of 200. The second goes to the other extreme: borders from 0
         // to 255, a default of 0, and choice 23 as the one filled in.
         fw::Section s;
         s.Add(Menu('M')
                   .SetMenu("menuTop", 30)
                   .SetMenu("menuBottom", 2)
                   .SetMenu("menuLeft", 90)
                   .SetMenu("menuRight", 0)
                   .SetMenu("defaultChoice", 200)
                   .Choice(1, 'A', 'S', 0));
         s.Add(Menu('M')
                   .SetMenu("menuTop", 0)
                   .SetMenu("menuBottom", 255)
                   .SetMenu("menuLeft", 0)
                   .SetMenu("menuRight", 255)
                   .SetMenu("defaultChoice", 0)
                   .Choice(23, 'A', 'S', 0));
         return One(s);
       },
       "Down Down Up Enter Home End PgDn Enter A Esc Down Down Down Enter Esc"},
      {"vertical_menu_taller_than_the_screen",
       [] {
         // The borders ask for rows 1 to 60 on a 25-row text screen, and the default choice is 40,
         // so the bar may start out below the visible rows.
         fw::Section s;
         s.Add(
             Menu('M').SetMenu("menuTop", 1).SetMenu("menuBottom", 60).SetMenu("defaultChoice", 40).Set("nextPos", 0));
         return One(s);
       },
       "Up Up Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
       "Down Down Down Down Down Down Down Enter Esc"},
      {"bar_menu_with_places_off_the_screen",
       [] {
         // The first value of each place is 70 + 3i: item 3 gets 79, item 4 gets 82, already past
         // 80 columns, and item 20 gets 130. Places are given for 20 items but choices for 23, so
         // the last three have a choice without a place set here.
         fw::Section s;
         fw::Frame f =
             Menu('H').SetMenu("menuLeft", 0).SetMenu("menuRight", 255).SetMenu("menuTop", 26).SetMenu("hOptions", 255);
         for (int i = 1; i <= 20; ++i) f.ItemPlace(i, static_cast<uint8_t>(70 + i * 3), 255);
         for (int i = 1; i <= 23; ++i) f.Choice(i, static_cast<uint8_t>('A' + i - 1), 'S', 0);
         s.Add(f);
         return One(s);
       },
       "Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right Right "
       "Right "
       "Right Right Right Left Left Left Home End Enter Esc Esc"},
      {"entry_frame_with_everything_too_long",
       [] {
         // The first frame carries 256 bytes of text while its length fields say 255, the most
         // that one byte can hold.
         fw::Section s;
         fw::Frame f('E');
         f.RawText(fw::Bytes(256, 'x')).Set("textLength", 255).Set("fieldLength", 255).Set("editMode", 'I');
         f.Set("cursorCol", 80).Set("cursorRow", 25).Set("typeColourMode", 'F');
         s.Add(f);
         fw::Frame o('O');
         o.Text(std::string(80, 'y'))
             .Set("fieldLength", 200)
             .Set("editMode", 'E')
             .Set("cursorCol", 0)
             .Set("cursorRow", 0);
         // The second frame's position is known once it has been added, so it is written into the
         // first frame afterwards. Offset 24 counts from the start of the section and falls in the
         // first frame because that one lies at 0.
         s.Patch32(24, s.Add(o));
         return One(s);
       },
       "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" Backspace Left "
       "Del Ins Home End Enter \"yyyy\" Enter Esc"},
      {"tune_of_more_notes_than_stored",
       [] {
         // Notes alternate between -1 (odd) and 30000 (even), both ends of what a signed 16-bit
         // value might bring, and there are 65 of them.
         fw::Section s;
         fw::Frame f('P');
         f.Set("pace", 255).Set("textLength", 80);
         for (int i = 1; i <= 65; ++i) f.Note(i, static_cast<int16_t>(i % 2 ? -1 : 30000), 255);
         s.Add(f);
         return One(s);
       },
       "Space"},
      {"typed_text_from_the_last_cell",
       [] {
         // Eighty characters are to be typed from column 255, row 255, so the cursor is off the
         // screen before the first one.
         fw::Section s;
         s.Add(fw::Frame('A')
                   .Text(std::string(80, 'z'))
                   .Set("frameFlags41", 1)
                   .Set("frameFlags19", 0x80)
                   .Set("pace", 0)
                   .Set("cursorCol", 255)
                   .Set("cursorRow", 255)
                   .Set("typeColourMode", 'C'));
         return One(s);
       },
       "Space Space"},
      {"every_signal_and_transition_at_once",
       [] {
         fw::Section s;
         // The array also holds the terminating zero, so the loop must stop at 11, the number of
         // letters. Even frames take speed 255 and sound -1, odd ones speed 0 and sound 200.
         const char effects[] = "ABDHLRTVahv";
         for (int i = 0; i < 11; ++i)
           s.Add(fw::Frame('T')
                     .Set("effect", effects[i])
                     .Set("effectSpeed", i % 2 ? 0 : 255)
                     .Set("frameFlags19", 0xFF)
                     .Set("soundValue", i % 2 ? 200 : -1)
                     .Set("pace", 255)
                     .Set("nextPos", i == 10 ? -1 : 55 * (i + 1))
                     .Set("waitSeconds", 255)
                     .Set("waitTenths", 255));
         return One(s);
       },
       "+10 Space +10 Space +10 Space"},
      // Where levels end in odd places: Esc back on a frame that links to
      // another file (the link is followed, then the menu's file is open
      // again), Esc back from a branch.
      {"esc_back_from_a_frame_that_links_to_another_file",
       [] {
         fw::Section s;
         fw::Frame menu =
             Menu('K').SetMenu("stayFlag", 1).Set("exitKeyCode", 'Q').Choice(1, 'A', 'S', 0).Choice(2, 'B', 'F', 3);
         // Choice 1 was set to 0 so that the menu could be measured; now it is pointed at the
         // frame right behind the menu.
         menu.Choice(1, 'A', 'S', SizeOf(menu));
         s.Add(menu);
         s.Add(fw::Frame('A').Set("nextFile", 3));
         fw::Section three;
         three.Add(fw::Frame('A').Set("nextPos", -1));
         return std::vector<std::pair<int, fw::Bytes>>{{0, s.Data()}, {3, three.Data()}};
       },
       "A Esc A Space Space B Esc B Space Q"},
      // Esc in a stretch played from a bar menu goes back to the bar menu
      // (rather than on to the stretch's next frame).
      {"esc_back_to_a_bar_menu",
       [] {
         fw::Section s;
         fw::Frame bar = Menu('H').SetMenu("menuTop", 3).Set("exitKeyCode", 'Z');
         bar.ItemPlace(1, 5, 6).ItemPlace(2, 15, 6);
         // The size is taken before the choices are set here and again after them below. Both must
         // agree, so this relies on Choice filling a place in the record without making it longer.
         bar.Choice(1, 'A', 'S', SizeOf(bar)).Choice(2, 'B', 'Q', 0);
         s.Add(bar);
         s.Add(fw::Frame('A').Set("nextPos", SizeOf(bar) + 55));
         s.Add(fw::Frame('A').Set("nextPos", -1));
         return One(s);
       },
       "A Esc A Space Space B"},
      // A jump from a subprogram inside a menu's stretch (taken by the
      // outermost loop), and from a branch (taken by the branch's own).
      {"jumps_from_a_subprogram_and_from_a_branch",
       [] {
         fw::Section s;
         fw::Frame menu = Menu('K')
                              .SetMenu("stayFlag", 1)
                              .Set("exitKeyCode", 'Q')
                              .Set("showFlags", kShowRepeat)
                              .Choice(1, 'A', 'F', 2)
                              .Choice(2, 'B', 'S', 0);
         const fw::Frame call = fw::Frame('A').Set("hotKeyKind", 'R').Set("hotKeyChar", 'S').Set("nextPos", -1);
         // The layout is menu, call, jump, and the hot-key chain runs through them in that order.
         // Links are set after measuring, which must not change any size. Choice B plays the jump
         // frame directly, while S and J reach the other two as hot keys.
         const int32_t callAt = SizeOf(menu);
         const int32_t jumpAt = callAt + SizeOf(call);
         menu.Choice(2, 'B', 'S', jumpAt).Set("nextHotKeyPos", callAt);
         s.Add(menu);
         s.Add(fw::Frame(call).Set("nextHotKeyPos", jumpAt));
         s.Add(fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'J').Set("nextPos", -1));
         fw::Section two;
         two.Add(fw::Frame('A').Set("nextPos", 55));
         two.Add(fw::Frame('T').Set("waitSeconds", 2).Set("nextPos", -1));
         return std::vector<std::pair<int, fw::Bytes>>{{0, s.Data()}, {2, two.Data()}};
       },
       "B S J Space A Space Space B Space A J Space Space Q Q"},
      // Page mode's Backspace onto a tune, which takes no key and goes back
      // once more.
      {"page_mode_backs_over_a_tune",
       [] {
         fw::Section s;
         // Going back from the last frame leads to the tune at 55, and from there to 0, so both
         // prevPos links are needed for the second step.
         const fw::Frame tune = fw::Frame('P').Set("prevPos", 0);
         s.Add(fw::Frame('A').Set("showFlags", 1 << runfile::show::kPageMode).Set("nextPos", 55).Set("prevPos", -1));
         s.Add(fw::Frame(tune).Set("nextPos", 55 + SizeOf(tune)));
         s.Add(fw::Frame('A').Set("nextPos", -1).Set("prevPos", 55));
         return One(s);
       },
       "Space Backspace Space Space Backspace Backspace Space Space Space"},
      // A hot key in automatic advance ends the presentation.
      {"hot_key_in_automatic_advance",
       [] {
         // The two frames lead to each other without end. At one second a frame, the pause of 2500
         // ms puts J in the middle of the third.
         fw::Section s;
         s.Add(fw::Frame('A')
                   .Set("showFlags", 1 << runfile::show::kAutoAdvance)
                   .Set("autoSeconds", 1)
                   .Set("nextHotKeyPos", 55)
                   .Set("nextPos", 55));
         s.Add(fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'J').Set("nextPos", 0));
         return One(s);
       },
       "+2500 J Space"},
  };
  return kProbes;
}

}  // namespace robust
