#include "hosts/headless/key_script.h"

#include <cctype>

#include "hosts/common/key_names.h"
#include "pc/cp437.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Decodes the UTF-8 sequence at text[i]; returns its length, or 0 when the
// bytes are not UTF-8.
size_t DecodeUtf8(const std::string& text, size_t i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  size_t len = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1F;
    len = 2;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0F;
    len = 3;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07;
    len = 4;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

// The code page 437 character for a code point; ASCII stands for itself.
int CharCodeOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  return pc::UnicodeToCp437(cp);
}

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
  char32_t cp = 0;
  const size_t len = DecodeUtf8(token, 0, cp);
  if (len != 0 && len == token.size()) {
    const int code = CharCodeOf(cp);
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

}  // namespace

bool ParseKeyScript(const std::string& text, bool fromFile, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  error.clear();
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
    if (fromFile && text[i] == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      if (close == std::string::npos) {
        error = "key script: text without its closing quote: " + text.substr(i, 20);
        return false;
      }
      for (size_t k = i + 1; k < close;) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(text, k, cp);
        const int code = len ? CharCodeOf(cp) : -1;
        if (code < 0) {
          error = "key script: a character of the text has no PC code: " + text.substr(i, close + 1 - i);
          return false;
        }
        add(pc::KeyStroke{static_cast<uint8_t>(code), 0});
        k += len;
      }
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string token = text.substr(i, end - i);
    i = end;
    int64_t ms = 0;
    if (token.size() > 1 && token[0] == '+' && ParseNumber(token.substr(1), 999999999, ms)) {
      if (pendingMs >= 0) {
        error = "key script: two delays in a row at '" + token + "'";
        return false;
      }
      pendingMs = ms;
      continue;
    }
    pc::KeyStroke key;
    if (!KeyOfToken(token, key)) {
      error = "key script: unknown key '" + token + "'";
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
