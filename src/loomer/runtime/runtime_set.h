// A runtime file set read into memory, read-only, with every frame decoded
// in file order: from position 0, each frame starting where the one before
// it ended, and each screen as it shows when the frames are read that way.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pc/screen_geometry.h"
#include "runfile/frame_decode.h"
#include "runfile/records.h"

namespace loomer {

struct DecodedFrame {
  int32_t position = 0;
  runfile::FrameParts parts;
  runfile::FrameDecodeResult result;
  std::array<uint8_t, pc::kScreenBytes> screen{};  // FrameScreen after this frame
  std::vector<uint8_t> screenBytes;                // the screen data as stored
  std::vector<uint8_t> storedText;                 // the text's bytes as stored, length byte first
  // The stored records, through their views.
  runfile::FrameRecordView Record() const { return runfile::FrameRecordView(std::span(parts.record)); }
  runfile::MenuTableView Menu() const { return runfile::MenuTableView(std::span(parts.menuRecord)); }
  runfile::ItemPlacesView ItemPlaces() const { return runfile::ItemPlacesView(std::span(parts.itemPlaces)); }
};

struct SectionFile {
  int number = 0;
  std::string path;
  std::vector<uint8_t> bytes;
  std::vector<DecodedFrame> frames;
  // Why the walk stopped before the end of the file ("" when it reached it).
  std::string stopReason;
  int32_t stopPosition = -1;
  // Frame index by position.
  std::map<int32_t, int> framesAt;
  const DecodedFrame* FrameAt(int32_t position) const;
};

struct RuntimeSet {
  std::string base;                   // the name the section names are made from (path without extension)
  std::vector<SectionFile> sections;  // in number order
  const SectionFile* Section(int number) const;
  // The file name that section number n would have.
  std::string FileNameFor(int32_t n) const;
};

// NAME, NAME.!nn or a directory path with one of them; reads every section
// file NAME.!00 .. NAME.!99 that exists. False with a message when none can
// be read.
bool LoadRuntimeSet(const std::string& name, RuntimeSet& set, std::string& error);

// Why a name cannot stand for a runtime file set ("" when it can): one with
// an extension that is no section file's (.!NN), which would otherwise be
// cut off without a word ("DEMO.XYZ" read as DEMO).
std::string SetNameProblem(const std::string& name);

// The message for a set of which no section file is there: with the source
// meant, when BASE.toml is a file (an author who names the source without
// its .toml).
std::string NoSectionFileFound(const std::string& base);

// Decodes the frames of one section's bytes in file order, starting from
// `screen`, which is left as the last frame leaves it.
void WalkSection(SectionFile& section, std::array<uint8_t, pc::kScreenBytes>& screen);

// The screen the player starts from: blanks in light grey on black.
std::array<uint8_t, pc::kScreenBytes> BlankScreen();

}  // namespace loomer
