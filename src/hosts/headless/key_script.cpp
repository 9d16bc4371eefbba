/*
 * Turns the text of a key script into a list of keys, each with the delay that stood before it.
 * ParseKeyScript walks the text once, skipping blanks and, in a file, comments; quoted text
 * becomes one key per character, and any other run up to a blank is a delay or a single key. A
 * delay is held back until the next key takes it. The first error stops the parse with a message,
 * and keys then still holds what was read before it.
 */
#include "hosts/headless/key_script.h"

#include <cctype>

#include "hosts/common/key_names.h"
#include "pc/cp437.h"
#include "pc/utf8.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The code page 437 character for a code point; ASCII stands for itself.
int CharCodeOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  return pc::UnicodeToCp437(cp);
}

// Takes digits only, at most nine of them. value may have been changed even when the result is
// false.
bool ParseNumber(const std::string& digits, int64_t limit, int64_t& value) {
  if (digits.empty() || digits.size() > 9) return false;
  value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return value <= limit;
}

bool KeyOfToken(const std::string& token, pc::KeyStroke& key) {
  const pc::Utf8Char c = token.empty() ? pc::Utf8Char{} : pc::DecodeUtf8(token, 0);
  // The whole token must be one character, so "5" is the key 5 and only longer tokens go on to the
  // prefixes and names.
  if (c.cp != pc::kNotUtf8 && c.length == token.size()) {
    const int code = CharCodeOf(c.cp);
    if (code > 0) {
      key = pc::KeyStroke{static_cast<uint8_t>(code), 0};
      return true;
    }
  }
  int64_t n = 0;
  if (token.rfind("chr:", 0) == 0 && ParseNumber(token.substr(4), 255, n)) {
    key = pc::KeyStroke{static_cast<uint8_t>(n), 0};
    return true;
  }
  if (token.rfind("scan:", 0) == 0 && ParseNumber(token.substr(5), 255, n)) {
    key = pc::KeyStroke{0, static_cast<uint8_t>(n)};
    return true;
  }
  if (auto named = keynames::KeyFromName(token)) {
    key = *named;
    return true;
  }
  return false;
}

// A piece of the script as an error shows it: its first line, and no more
// than a few dozen bytes of that, so that the message stays one short line
// whatever the script holds.
std::string Shown(const std::string& piece) {
  constexpr size_t kShownBytes = 40;
  std::string shown = piece.substr(0, piece.find_first_of("\r\n"));
  if (shown.size() > kShownBytes) {
    size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<uint8_t>(shown[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    shown = shown.substr(0, cut) + "...";
  }
  // Nor does a control character reach the terminal the message goes to.
  for (char& c : shown)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace

bool ParseKeyScript(const std::string& text, bool fromFile, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  error.clear();
  // Below 0 means no delay was written, which differs from +0: the headless host presses a key
  // with a delay once it is due, but one without only when a key is asked for.
  int64_t pendingMs = -1;
  auto add = [&](pc::KeyStroke key) {
    keys.push_back(ScriptKey{key, pendingMs});
    pendingMs = -1;
  };
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    // A # counts only where a token would begin; inside a token it is an ordinary character.
    if (fromFile && text[i] == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // There is no escape for a quote within the text; chr:34 gives that key. Empty quotes add no
    // key and leave a waiting delay in place.
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      if (close == std::string::npos) {
        error = "key script: text without its closing quote: " + Shown(text.substr(i, 64));
        return false;
      }
      // Only the first character takes the delay: +500 "ab" gives a after 500 ms and b with none.
      for (size_t k = i + 1; k < close;) {
        const pc::Utf8Char c = pc::DecodeUtf8(text, k);
        const int code = c.cp != pc::kNotUtf8 ? CharCodeOf(c.cp) : -1;
        if (code < 0) {
          error = "key script: a character of the text has no PC code: " + Shown(text.substr(i, close + 1 - i));
          return false;
        }
        add(pc::KeyStroke{static_cast<uint8_t>(code), 0});
        k += c.length;
      }
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string token = text.substr(i, end - i);
    i = end;
    int64_t ms = 0;
    // A lone + is not a delay and falls through to be the plus key.
    if (token.size() > 1 && token[0] == '+' && ParseNumber(token.substr(1), 999999999, ms)) {
      if (pendingMs >= 0) {
        error = "key script: two delays in a row at '" + Shown(token) + "'";
        return false;
      }
      pendingMs = ms;
      continue;
    }
    pc::KeyStroke key;
    if (!KeyOfToken(token, key)) {
      error = "key script: unknown key '" + Shown(token) + "'" + keynames::KeyNameSuggestion(token);
      return false;
    }
    add(key);
  }
  if (pendingMs >= 0) {
    error = "key script: a delay with no key after it";
    return false;
  }
  return true;
}
