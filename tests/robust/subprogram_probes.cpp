#include "robust/subprogram_probes.h"

#include <string>

#include "runfile/format.h"
#include "runfile/records.h"

namespace robust {
namespace {

using Sections = std::vector<std::pair<int, fw::Bytes>>;

int32_t SizeOf(const fw::Frame& f) { return static_cast<int32_t>(f.Build().size()); }

fw::Frame Menu(char type) {
  fw::Frame f(type);
  f.SetMenu("menuLeft", 10).SetMenu("menuRight", 40).SetMenu("menuTop", 5).SetMenu("menuBottom", 9);
  return f;
}

fw::Frame Timed(int seconds) { return fw::Frame('T').Set("waitSeconds", seconds); }

// A stretch a hot key runs as a subprogram: its key and its frames, linked
// one to the next, the last ending the stretch.
struct Stretch {
  char key;
  std::vector<fw::Frame> frames;
};

// Lays out the frames from `at` on: `lead` first (as given: the caller's
// own frames, whose links are set already), then each stretch. The hot-key
// chain starts at the first frame's nextHotKeyPos and goes through the
// stretches in order.
Sections Layout(std::vector<fw::Frame> lead, std::vector<Stretch> stretches) {
  int32_t at = 0;
  for (const fw::Frame& f : lead) at += SizeOf(f);
  std::vector<int32_t> starts;
  for (const Stretch& stretch : stretches) {
    starts.push_back(at);
    for (const fw::Frame& f : stretch.frames) at += SizeOf(f);
  }
  if (!starts.empty()) lead.front().Set("nextHotKeyPos", starts.front());
  fw::Section s;
  for (const fw::Frame& f : lead) s.Add(f);
  for (size_t i = 0; i < stretches.size(); ++i) {
    std::vector<fw::Frame>& frames = stretches[i].frames;
    frames.front().Set("hotKeyKind", 'R').Set("hotKeyChar", stretches[i].key);
    frames.front().Set("nextHotKeyPos", i + 1 < stretches.size() ? starts[i + 1] : 0);
    int32_t pos = starts[i];
    for (size_t k = 0; k < frames.size(); ++k) {
      pos += SizeOf(frames[k]);
      if (!runfile::FrameRecordView(frames[k].Record().data()).HasMenuRecord())
        frames[k].Set("nextPos", k + 1 < frames.size() ? pos : -1);
      s.Add(frames[k]);
    }
  }
  return {{0, s.Data()}};
}

// A timed frame of five seconds whose hot keys call the stretches, then a
// frame that waits for a key and ends the presentation. The exit key is Z,
// so that Esc is Esc.
Sections TimedCaller(std::vector<Stretch> stretches, int showFlags = 0, int autoSeconds = 0) {
  fw::Frame caller =
      Timed(5).Set("exitKeyCode", 'Z').Set("showFlags", showFlags).Set("autoSeconds", autoSeconds);
  const fw::Frame after = fw::Frame('A').Set("nextPos", -1);
  caller.Set("nextPos", SizeOf(caller));
  return Layout({caller, after}, std::move(stretches));
}

// The same caller inside the stretch of a key-choice menu (A plays it), so
// that Esc in the subprogram has a menu to go back to.
Sections TimedCallerInAMenu(std::vector<Stretch> stretches) {
  fw::Frame menu = Menu('K').SetMenu("stayFlag", 1).Set("exitKeyCode", 'Z');
  fw::Frame caller = Timed(5);
  const fw::Frame after = fw::Frame('A').Set("nextPos", -1);
  menu.Choice(1, 'A', 'S', SizeOf(menu));
  caller.Set("nextPos", SizeOf(menu) + SizeOf(caller));
  return Layout({menu, caller, after}, std::move(stretches));
}

}  // namespace

const std::vector<Probe>& SubprogramProbes() {
  // The caller waits five seconds; S comes a second into its wait. Keys
  // with no delay come when the player waits for a key.
  static const std::vector<Probe> kProbes = {
      // A key that cuts the stretch's timed wait ends the caller's too.
      {"timed_stretch_cut_by_a_key", [] { return TimedCaller({{'S', {Timed(3)}}}); }, "+1000 S +1000 x Space"},
      // A stretch whose timed wait runs out: the caller goes on counting.
      {"timed_stretch_that_runs_out", [] { return TimedCaller({{'S', {Timed(2)}}}); }, "+1000 S Space"},
      // The cut stays for the caller after the stretch's later frames...
      {"timed_stretch_cut_then_a_key_frame",
       [] { return TimedCaller({{'S', {Timed(3), fw::Frame('A')}}}); },
       "+1000 S +1000 x y Space"},
      // ... but a later timed frame of the stretch that runs out clears it.
      {"timed_stretch_cut_then_one_that_runs_out",
       [] { return TimedCaller({{'S', {Timed(3), Timed(2)}}}); },
       "+1000 S +1000 x Space"},
      // Keys of the stretch's entry field, menus and specific-key frame
      // (refused ones too) leave the caller counting.
      {"entry_field_in_the_stretch",
       [] { return TimedCaller({{'S', {fw::Frame('E').Text("ab").Set("fieldLength", 4)}}}); },
       "+1000 S w a b Space"},
      {"key_choice_in_the_stretch",
       [] { return TimedCaller({{'S', {Menu('K').Choice(1, 'A', 'X', 0)}}}); },
       "+1000 S w A Space"},
      {"vertical_menu_in_the_stretch",
       [] { return TimedCaller({{'S', {Menu('M').Choice(1, 'A', 'X', 0).Choice(2, 'B', 'X', 0)}}}); },
       "+1000 S Down w Enter Space"},
      {"bar_menu_in_the_stretch",
       [] {
         fw::Frame bar = Menu('H').SetMenu("menuTop", 3);
         bar.ItemPlace(1, 5, 6).ItemPlace(2, 15, 6).Choice(1, 'A', 'X', 0).Choice(2, 'B', 'X', 0);
         return TimedCaller({{'S', {bar}}});
       },
       "+1000 S Right w Enter Space"},
      {"specific_key_in_the_stretch",
       [] { return TimedCaller({{'S', {fw::Frame('S').Set("waitKeyChar", 'K')}}}); },
       "+1000 S w k Space"},
      // Esc in the stretch that goes back to the menu ends the stretch and
      // the caller's wait.
      {"esc_back_in_the_stretch",
       [] { return TimedCallerInAMenu({{'S', {fw::Frame('A')}}}); },
       "A +1000 S Esc Space Z"},
      {"esc_back_in_the_stretchs_timed_frame",
       [] { return TimedCallerInAMenu({{'S', {Timed(3)}}}); },
       "A +1000 S +1000 Esc Space Z"},
      // Automatic advance makes every frame a timed one.
      {"automatic_advance_stretch_cut_by_a_key",
       [] { return TimedCaller({{'S', {fw::Frame('A')}}}, 1 << runfile::show::kAutoAdvance, 3); },
       "+1000 S +1000 x"},
      // A stretch called from a stretch's timed frame: the innermost cut
      // reaches both.
      {"nested_timed_stretches_cut_by_a_key",
       [] { return TimedCaller({{'S', {Timed(3)}}, {'N', {Timed(3)}}}); },
       "+1000 S +500 N +500 x Space"},
      // Levels across a section change: the loops started in the new file
      // take up jumps from stretches and subprograms there, and a stretch
      // that follows a link out of section file 00 leaves its caller in
      // its own file.
      {"jumps_from_stretches_after_a_section_change",
       [] {
         fw::Section zero;
         zero.Add(fw::Frame('A').Set("exitKeyCode", 'Z').Set("nextFile", 3).Set("nextHotKeyPos", 55));
         zero.Add(fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'J').Set("nextPos", -1));
         fw::Section three;
         three.Add(fw::Frame('A').Set("nextPos", 55));
         const int32_t menuAt = 110;
         three.Add(fw::Frame('A').Set("nextPos", menuAt));
         fw::Frame menu = Menu('K').SetMenu("stayFlag", 1);
         const int32_t stretchAt = menuAt + SizeOf(menu);
         menu.Choice(1, 'A', 'S', stretchAt).Choice(2, 'B', 'S', stretchAt).Choice(3, 'C', 'X', 0);
         three.Add(menu);
         three.Add(fw::Frame('A').Set("nextPos", -1));
         return Sections{{0, zero.Data()}, {3, three.Data()}};
       },
       "Space Space Space A J Space Space B J Space Space C Space"},
      {"subprograms_from_section_three",
       [] {
         fw::Section zero;
         fw::Frame first = fw::Frame('A').Set("exitKeyCode", 'Z').Set("nextFile", 3);
         const int32_t stretchAt = SizeOf(first);
         const int32_t jumpAt = stretchAt + 55;
         zero.Add(first.Set("nextHotKeyPos", stretchAt));
         zero.Add(fw::Frame('A').Set("hotKeyKind", 'R').Set("hotKeyChar", 'S').Set("nextHotKeyPos", jumpAt).Set(
             "nextPos", -1));
         zero.Add(fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'J').Set("nextPos", -1));
         fw::Section three;
         three.Add(Timed(5).Set("nextPos", 55));
         three.Add(fw::Frame('A').Set("nextPos", 0));
         return Sections{{0, zero.Data()}, {3, three.Data()}};
       },
       "Space +1000 S x +1000 S J Space +500 S x Space +200 J Space Z"},
      {"stretch_links_out_of_section_zero",
       [] {
         fw::Section zero;
         fw::Frame caller = Timed(5).Set("exitKeyCode", 'Z');
         const int32_t afterAt = SizeOf(caller);
         const int32_t stretchAt = afterAt + 55;
         const int32_t jumpAt = stretchAt + 55;
         zero.Add(caller.Set("nextPos", afterAt).Set("nextHotKeyPos", stretchAt));
         zero.Add(fw::Frame('A').Set("nextPos", 0));
         zero.Add(fw::Frame('A').Set("hotKeyKind", 'R').Set("hotKeyChar", 'S').Set("nextHotKeyPos", jumpAt).Set(
             "nextFile", 3));
         zero.Add(fw::Frame('A').Set("hotKeyKind", 'N').Set("hotKeyChar", 'J').Set("nextPos", -1));
         fw::Section three;
         three.Add(fw::Frame('A').Set("nextPos", -1));
         return Sections{{0, zero.Data()}, {3, three.Data()}};
       },
       "+1000 S x y +1000 J Space +300 S x J Space Z"},
  };
  return kProbes;
}

}  // namespace robust
