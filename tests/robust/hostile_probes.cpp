#include "robust/hostile_probes.h"

#include <string>

namespace robust {
namespace {

fw::Frame Menu(char type) {
  fw::Frame f(type);
  f.SetMenu("menuLeft", 10).SetMenu("menuRight", 40).SetMenu("menuTop", 5).SetMenu("menuBottom", 9);
  return f;
}

std::vector<std::pair<int, fw::Bytes>> One(const fw::Section& s) { return {{0, s.Data()}}; }

}  // namespace

const std::vector<Probe>& HostileProbes() {
  static const std::vector<Probe> kProbes = {
      {"hot_key_chain_loops_on_itself",
       [] {
         fw::Section s;
         s.Add(
             fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'H').Set("nextHotKeyPos", 55).Set("nextPos", 55));
         s.Add(fw::Frame('A').Set("hotKeyChar", 'J').Set("nextHotKeyPos", 55).Set("nextPos", -1));
         return One(s);
       },
       "Space H J Space Space"},
      {"hot_key_chain_of_thirty",
       [] {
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
         fw::Section s;
         s.Add(Menu('K').SetMenu("stayFlag", 1).Choice(1, 'A', 'S', 0).Choice(2, 'B', 'F', 0).Choice(3, 'C', 'F', 5));
         return One(s);
       },
       "A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A B B B C C A A A A"},
      {"subprogram_hot_key_calls_itself",
       [] {
         fw::Section s;
         s.Add(fw::Frame('A').Set("hotKeyKind", 'R').Set("hotKeyChar", 'S').Set("nextPos", 0));
         return One(s);
       },
       "S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S S"},
      {"branch_targets_past_the_section_numbers",
       [] {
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
         fw::Section s;
         s.Add(fw::Frame('A').Set("nextFile", 200));
         return One(s);
       },
       "Space Space"},
      {"vertical_menu_with_its_borders_crossed",
       [] {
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
         fw::Section s;
         s.Add(
             Menu('M').SetMenu("menuTop", 1).SetMenu("menuBottom", 60).SetMenu("defaultChoice", 40).Set("nextPos", 0));
         return One(s);
       },
       "Up Up Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
       "Down Down Down Down Down Down Down Enter Esc"},
      {"bar_menu_with_places_off_the_screen",
       [] {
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
         s.Patch32(24, s.Add(o));
         return One(s);
       },
       "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" Backspace Left "
       "Del Ins Home End Enter \"yyyy\" Enter Esc"},
      {"tune_of_more_notes_than_stored",
       [] {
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
  };
  return kProbes;
}

}  // namespace robust
