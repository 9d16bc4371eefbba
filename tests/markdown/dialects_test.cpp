// Decks as authors bring them from the terminal slide tools, each in its
// dialect, with front matter, pauses, notes, code and tables: they build,
// with warnings only for what Lessonloom does not do, and their convert
// output builds byte for byte the same.
#include "markdown/deck_fixture.h"

namespace {

struct Dialect {
  const char* name;
  const char* deck;
  size_t slides;                       // frames of slides, pauses included
  std::vector<std::string> warnings;   // each warning's text, in order
};

// Slides end at end_slide comments; --- is a rule inside a slide; the front
// matter has a subtitle, an author and another tool's theme table.
const char kEndSlideDeck[] = R"(---
title: Rust in production
sub_title: lessons from a year
author: Sam
theme:
  name: dark
---

Why we moved
===

<!-- speaker_note: mention the outage -->

* fewer crashes
* faster builds

<!-- pause -->

---

Numbers follow.

<!-- end_slide -->

The code
===

```rust
fn main() {
    println!("hello");
}
```

<!-- jump_to_middle -->

<!-- end_slide -->

| crate | use |
|-------|-----|
| serde | data |
| tokio | async |
)";

// Slides end at --- lines; the slide level comes from the tool's own table;
// an HTML comment is a note in that dialect.
const char kBreakDeck[] = R"(---
title: Haskell for the rest of us
author: Kim
date: 2026-11-02
patat:
  wrap: true
  slideLevel: 2
---

# Types

## What a type says

- a value's shape
- what it can do

<!-- This is a note for the speaker. -->

## Pattern matching

```haskell
area (Circle r) = pi * r * r
```

---

## Questions?

> Ask anything.
)";

// Thematic breaks between slides, no front matter, a picture from the web
// and a level-one heading per slide.
const char kPlainDeck[] = R"(# Welcome

A deck with nothing but Markdown.

---

# A picture

![architecture](images/arch.png)

---

# The end

Thanks! Find the slides at <https://example.org/slides>.
)";

// Headings only, no separators at all: each biggest heading starts a slide.
const char kHeadingsDeck[] = R"(# One

first

# Two

1. a
2. b

# Three

~~old~~ **new**
)";

const Dialect kDialects[] = {
    {"EndSlideComments",
     kEndSlideDeck,
     4,
     {"talk.md:5:1: the theme is given as a table, as another tool reads it; the deck takes the built-in theme "
      "classic (name one: theme: classic, mono or bright)",
      "talk.md:34:6: the comment \"jump_to_middle\" is no command here; it is kept out of the slide"}},
    {"ThematicBreaksAndSlideLevel",
     kBreakDeck,
     4,
     {"talk.md:6:3: front matter key \"patat.wrap\" is not read here; it is ignored",
      "talk.md:17:6: the comment \"This is a note for the speaker.\" is no command here; it is kept out of the slide"}},
    {"PlainMarkdown",
     kPlainDeck,
     3,
     {"talk.md:9:17: the picture images/arch.png is not an art file (.ans, .bin, .xb): drawn as a box holding its text"}},
    {"HeadingsOnly", kHeadingsDeck, 3, {}},
};

class Dialects : public ::testing::TestWithParam<Dialect> {};

TEST_P(Dialects, BuildsWithOnlyTheExpectedWarnings) {
  const Dialect& d = GetParam();
  const loomer::BuildResult r = loomer::markdown::BuildMarkdown(d.deck, "talk.md");
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  std::vector<std::string> warnings;
  for (const loomer::SourceError& w : r.warnings) warnings.push_back(w.Text());
  EXPECT_EQ(warnings, d.warnings);
  EXPECT_EQ(decktest::Slides(decktest::Read(d.deck)).size(), d.slides);
  // Convert's output builds the same bytes.
  const loomer::markdown::Converted c = loomer::markdown::ConvertMarkdown(d.deck, "talk.md");
  const loomer::BuildResult again = loomer::BuildSource(c.toml, "talk.toml");
  ASSERT_TRUE(again.ok()) << again.ErrorText();
  ASSERT_EQ(again.sections.size(), r.sections.size());
  for (size_t i = 0; i < r.sections.size(); ++i) EXPECT_EQ(again.sections[i].bytes, r.sections[i].bytes);
}

INSTANTIATE_TEST_SUITE_P(Decks, Dialects, ::testing::ValuesIn(kDialects),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Dialects, TheEndSlideDeckKeepsItsRuleNotesTitleAndTable) {
  const loomer::markdown::Deck deck = decktest::Read(kEndSlideDeck);
  ASSERT_FALSE(deck.frames.empty());
  EXPECT_EQ(deck.frames[0].label, "title");
  EXPECT_EQ(decktest::RowText(deck.frames[0].screen, 9), "                           ║   Rust in production  ║");
  EXPECT_EQ(decktest::RowText(deck.frames[0].screen, 11), "                           ║  lessons from a year  ║");
  EXPECT_EQ(decktest::RowText(deck.frames[0].screen, 16), "                                      Sam");
  const auto slides = decktest::Slides(deck);
  EXPECT_EQ(slides[0].notes, "mention the outage");
  // The --- after the pause is a rule on the same slide.
  EXPECT_NE(decktest::Rows(slides[1].screen, 1, 24).find("────────────"), std::string::npos);
  EXPECT_NE(decktest::Rows(slides[3].screen, 1, 24).find("│ serde │ data  │"), std::string::npos)
      << decktest::Rows(slides[3].screen, 1, 24);
}

}  // namespace
