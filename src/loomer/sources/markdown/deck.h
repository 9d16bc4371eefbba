// A Markdown deck (docs/markdown.md) turned into the TOML source of the
// presentation it becomes: `loomer convert` writes that text, and every
// other command builds it in memory, so both build byte for byte alike.
// Every line of the text knows the place in the deck it comes from, so a
// fault the builder finds is told at the deck's line and column.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loomer/sources/markdown/front_matter.h"
#include "loomer/sources/markdown/theme.h"

namespace loomer::markdown {

// The most slides a deck may have.
inline constexpr int kMostSlides = 5000;

// One frame of the presentation, laid out.
struct DeckFrame {
  std::string label;
  std::string title;  // what the footer shows on its right ("3 / 12"); "" for none
  bool footer = false;
  char type = 'A';      // 'A' waits for a key, 'T' for time, 'M' is a menu
  double wait = 0;      // 'T'
  std::string effect;   // "" none
  int effectSpeed = -1;
  std::array<uint8_t, 4000> screen{};
  bool basePrevious = false;  // stored as the changes to the frame before
  std::string typed;          // code page 437: typed in at the cursor
  int cursorColumn = 1, cursorRow = 1;
  uint8_t typedAttr = 0;
  int typingSpeed = 83;
  std::string notes;  // UTF-8
  struct Menu {
    int left = 0, top = 0, right = 0, bottom = 0;  // 1-based borders
    uint8_t highlight = 0;
    std::vector<std::string> targets;  // labels
  };
  std::optional<Menu> menu;
  bool stop = false;  // next = "stop"
  std::string hotkey;
  Place origin;
  bool hasArt = false;  // colours beyond the theme's (an art picture)
};

struct Deck {
  std::string name;       // NAME of the runtime files
  std::string title;      // UTF-8, for the footer
  std::string exitKey = "F10";
  std::string contentsKey = "F2";
  Theme theme;
  std::vector<DeckFrame> frames;
  std::vector<Note> warnings;        // in the order found
  std::vector<std::string> inputs;   // files read besides the deck
};

// Reads the deck. False with the first fault (its place in the deck).
bool ReadDeck(const std::string& text, const std::string& path, Deck& deck, Note& error);

// The TOML source of the deck; origins[i] is the deck place of its line
// i + 1.
struct DeckSource {
  std::string text;
  std::vector<Place> origins;
};
DeckSource WriteDeckSource(const Deck& deck, const std::string& path);

}  // namespace loomer::markdown
