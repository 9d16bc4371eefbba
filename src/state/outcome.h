// How a level of play ends: what a frame handler, a menu choice, a
// subprogram, a frame loop or a section run hands back to its caller, which
// acts on it in one place. The values are ordered by reach: when two apply
// at once (an Esc back on the presentation's last frame), the one that ends
// more levels wins (Stronger).
#pragma once
#include <cstdint>

enum class Outcome : uint8_t {
  kGoOn,           // play goes on at this level
  kPreviousFrame,  // page mode's Backspace: the frame loop goes on at the frame before
  kStopLevel,      // this frame loop ends; whoever started it goes on
  kStopSection,    // every frame loop of this section run ends, up to the menu choice or
                   // subprogram that began the stretch (or the section run itself)
  kBackToMenu,     // Esc back to the last menu: as kStopSection, and the file the key
                   // was pressed in is open again once the frame's own link has been followed
  kStopAll,        // every level ends, the passes too
  kJump,           // a hot-key jump: every level ends up to the outermost frame loop, which
                   // goes on at the jump's target (RunState::HotKeyTarget); where no loop
                   // takes it up, it ends everything as kStopAll does
};

// The one of a and b that ends more levels.
constexpr Outcome Stronger(Outcome a, Outcome b) { return a < b ? b : a; }

// Whether the frame loop the outcome arose in ends with it.
constexpr bool EndsFrameLoop(Outcome o) { return o >= Outcome::kStopLevel; }

// Whether the outcome ends the section run's stretch (its loops up to the
// menu choice or subprogram that began them) or more.
constexpr bool EndsSection(Outcome o) { return o >= Outcome::kStopSection; }

// What a frame loop, a menu's stretch, a subprogram or a section run hands
// to whoever started it: the stops of its own levels are over once it has
// ended, a stop of everything and a jump go on up.
constexpr Outcome ForCaller(Outcome o) { return o == Outcome::kStopAll || o == Outcome::kJump ? o : Outcome::kGoOn; }

// A frame loop at the end of its iteration: the outermost loop of a section
// file takes up a hot-key jump (not in automatic advance, where a hot key
// ends the presentation) and goes on at its target.
constexpr Outcome TakenByFrameLoop(Outcome o, bool outermost, bool autoAdvance) {
  return o == Outcome::kJump && outermost && !autoAdvance ? Outcome::kGoOn : o;
}

// The frame that ends the presentation has been handled: its frame loop
// ends, and without repeat everything does (a jump still goes to its target).
constexpr Outcome AtLastFrame(Outcome o, bool repeat) {
  return Stronger(o, repeat ? Outcome::kStopLevel : Outcome::kStopAll);
}
