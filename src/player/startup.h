// The player's entry point and its outermost loop: start-up, the command
// line, the file lookup, the logo panel, the passes and the ending.
#pragma once
#include <cstdint>
#include <string>

struct Context;

// The program's exit code. Starts from a fresh run state; afterwards its
// EndLine says why the run failed, in one plain line ("" when it did not),
// for the program to print once the screen is given back.
int PlayerMain(Context& cx);

// One option of the command line, already upper-cased.
struct StartOption {
  enum class Kind : uint8_t { Ignored, Repeat, NoLogo, Seconds };
  Kind kind = Kind::Ignored;
  uint16_t seconds = 0;  // for Seconds: 0..99
};
// "R", "L" as a whole, or a whole number 0..99 ("07" is 7); anything else is
// ignored.
StartOption ParseStartOption(const std::string& upper);

// The logo panel's third and fourth lines (at most 40 characters each).
inline constexpr char kLogoMakerLine[] = "   (c) the Lessonloom developers";
inline constexpr char kLogoContactLine[] = "   Plays text-screen presentations";
