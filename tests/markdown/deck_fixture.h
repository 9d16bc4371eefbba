// Helpers for the Markdown deck tests: a deck read or built in memory, its
// screens as text rows and colours.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "loomer/model/names.h"
#include "loomer/sources/markdown/deck.h"
#include "loomer/build/markdown_build.h"
#include "pc/cp437.h"

namespace decktest {

using Screen = std::array<uint8_t, 4000>;

inline loomer::markdown::Deck Read(const std::string& md, const std::string& path = "talk.md") {
  loomer::markdown::Deck deck;
  loomer::markdown::Note error;
  EXPECT_TRUE(loomer::markdown::ReadDeck(md, path, deck, error))
      << path << ":" << error.at.line << ":" << error.at.column << ": " << error.message;
  return deck;
}

// The fault of a deck that does not build, as loomer prints it.
inline std::string Fault(const std::string& md, const std::string& path = "talk.md") {
  const loomer::BuildResult r = loomer::markdown::BuildMarkdown(md, path);
  EXPECT_FALSE(r.ok()) << "the deck built";
  return r.ErrorText();
}

// Row (1-based) of a screen as UTF-8, trailing blanks cut.
inline std::string RowText(const Screen& s, int row) {
  std::string out;
  int blanks = 0;
  for (int c = 0; c < 80; ++c) {
    const uint8_t ch = s[static_cast<size_t>((row - 1) * 80 + c) * 2];
    if (ch == ' ') {
      ++blanks;
      continue;
    }
    out.append(static_cast<size_t>(blanks), ' ');
    blanks = 0;
    out += pc::Cp437ToUtf8(ch);
  }
  return out;
}

// The rows from..to, one per line.
inline std::string Rows(const Screen& s, int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) out += RowText(s, r) + "\n";
  return out;
}

inline uint8_t AttrAt(const Screen& s, int col, int row) {
  return s[static_cast<size_t>((row - 1) * 80 + (col - 1)) * 2 + 1];
}

inline uint8_t Colour(const std::string& name) {
  const auto c = loomer::ParseColour(name);
  EXPECT_TRUE(c.has_value()) << name;
  return c.value_or(0);
}

// The frames of a deck of slides, without its title and contents.
inline std::vector<loomer::markdown::DeckFrame> Slides(const loomer::markdown::Deck& d) {
  std::vector<loomer::markdown::DeckFrame> out;
  for (const auto& f : d.frames)
    if (f.label != "title" && f.label != "contents" && f.label != "contents-esc") out.push_back(f);
  return out;
}

}  // namespace decktest
