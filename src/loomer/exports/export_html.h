// loomer export html: a presentation and the web player in one
// self-contained page (it refers to no other file and no network address,
// so it plays from file:// and from any static web server), or the player
// page alone, which plays the files a viewer picks or drops on it.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "loomer/commands/args.h"

namespace loomer {

struct HtmlShow {
  std::string name;                                                 // what the player is started with
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // section files: name, bytes
  bool repeat = false;                                              // the player's R
  bool noLogo = false;                                              // the player's L
  int advanceSeconds = -1;  // the player's automatic advance, 0..99; below 0 none
  bool mono = false;        // the monochrome adapter
};

// Standard base64 (with padding).
std::string Base64(const std::vector<uint8_t>& bytes);

// The show as the page reads it: a JSON object in which no "<" appears, so
// that it can stand inside a script element.
std::string ShowJson(const HtmlShow& show);

// The player page with the show put in its place. False with a message
// when the page has no place for one (not a player page).
bool EmbedShow(const std::string& playerPage, const HtmlShow& show, std::string& page, std::string& error);

// Where the built player page is looked for: `explicitPath` when not empty,
// then $LESSONLOOM_WEB_PAGE, beside the build's web folder, and the
// installed share folder.
std::vector<std::string> PlayerPageCandidates(const std::string& explicitPath);

// loomer export html NAME|SOURCE.toml -o FILE [--repeat] [--no-logo] [--advance N] [--mono] [--page PLAYER]
// loomer export html --player -o FILE [--page PLAYER]
int CommandExportHtml(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
