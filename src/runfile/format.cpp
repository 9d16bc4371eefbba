#include "runfile/format.h"

namespace runfile {

size_t NameDotPlace(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  size_t from = slash == std::string::npos ? 0 : slash + 1;
  // A drive letter prefix ("C:") holds no dot, so it needs no special case.
  return name.find('.', from);
}

std::string SectionNumberOf(const std::string& name) {
  size_t dot = NameDotPlace(name);
  if (dot == std::string::npos) return "";
  // Characters at places p+2 and p+3 (1-based) where p is the dot's place.
  std::string out;
  if (dot + 2 < name.size()) out += name[dot + 2];
  if (dot + 3 < name.size()) out += name[dot + 3];
  return out;
}

std::string SectionText(int32_t n) {
  std::string digits = std::to_string(n);
  if (n < 10) digits = "0" + digits;
  return digits;
}

std::string SectionFileNameFor(const std::string& name, int32_t n) {
  size_t dot = NameDotPlace(name);
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  return LimitName(base + ".!" + SectionText(n));
}

std::string SameNameOtherSection(const std::string& name, const std::string& sectionNumber) {
  const size_t dot = NameDotPlace(name);
  return LimitName((dot == std::string::npos ? name + ".!" : name.substr(0, dot + 2)) + sectionNumber);
}

}  // namespace runfile
