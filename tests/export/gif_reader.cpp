/*
 * Decodes a GIF held in memory. ReadGif walks the blocks through one Reader; for each image it
 * joins the data sub-blocks, has Decompress turn them into colour indices, and paints those on one
 * canvas that lasts from frame to frame. Reads past the end give zeros and set a flag that stays
 * set, which ReadGif tests after reading each block's first byte, so the reads in between go
 * unchecked.
 */
#include "export/gif_reader.h"

namespace giftest {
namespace {

struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool bad = false;
  int Byte() {
    if (at >= bytes.size()) {
      bad = true;
      return 0;
    }
    return static_cast<uint8_t>(bytes[at++]);
  }
  int Word() {
    // The low byte needs its own statement, as the operands of | have no fixed order. Bytes 0x80,
    // 0x02 give 640.
    const int low = Byte();
    return low | (Byte() << 8);
  }
  std::string SubBlocks() {
    std::string data;
    // A length of 0 ends the chain. A block cut short by the end of the bytes is filled up with
    // zeros before `bad` stops the loop.
    for (int n = Byte(); n > 0 && !bad; n = Byte())
      for (int i = 0; i < n; ++i) data += static_cast<char>(Byte());
    return data;
  }
};

std::vector<Rgb> ColourTable(Reader& r, int flags) {
  // The low three bits give the size: 0 means 2 colours, 7 means 256.
  std::vector<Rgb> table(static_cast<size_t>(2) << (flags & 7));
  for (Rgb& c : table)
    for (uint8_t& part : c) part = static_cast<uint8_t>(r.Byte());
  return table;
}

// Undoes the LZW coding, one index per pixel. False when the data runs out, a code is not defined
// yet, or the end code comes too early; the last string may run past pixelCount.
bool Decompress(const std::string& data, int minCodeSize, size_t pixelCount, std::vector<uint8_t>& out) {
  if (minCodeSize < 2 || minCodeSize > 8) return false;
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  // A code's string is kept as its last byte (suffix), the code of what precedes it (prefix, -1
  // for a literal) and its first byte.
  std::vector<int> prefix(4096, -1);
  std::vector<uint8_t> suffix(4096), first(4096);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  int codeSize = minCodeSize + 1;
  int next = clear + 2;
  int previous = -1;
  size_t at = 0;
  uint32_t bits = 0;
  int bitCount = 0;
  std::vector<uint8_t> stack;
  out.reserve(pixelCount);
  while (out.size() < pixelCount) {
    // Codes are packed lowest bit first. At most 11 bits wait when a byte is added, so `bits`
    // never holds more than 19.
    while (bitCount < codeSize) {
      if (at >= data.size()) return false;
      bits |= static_cast<uint32_t>(static_cast<uint8_t>(data[at++])) << bitCount;
      bitCount += 8;
    }
    const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
    bits >>= codeSize;
    bitCount -= codeSize;
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    int emit = code;
    if (previous >= 0) {
      if (code > next) return false;
      if (code == next) {  // the code being defined: previous + its own first
        prefix[next] = previous;
        suffix[next] = first[previous];
        first[next] = first[previous];
      } else if (next < 4096) {
        prefix[next] = previous;
        suffix[next] = first[code];
        first[next] = first[previous];
      }
      if (next < 4096) ++next;
      // With minCodeSize 2, codes start 3 bits wide and new ones at 6; once 7 is defined, next is
      // 8 and codes take 4 bits. A full table stays at 12 bits until a clear.
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    } else if (code >= clear) {
      return false;
    }
    stack.clear();
    // The chain runs from the last byte to the first, hence the stack.
    for (int c = emit; c >= 0; c = prefix[c]) stack.push_back(suffix[c]);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) out.push_back(*it);
    previous = code;
  }
  return out.size() >= pixelCount;
}

}  // namespace

bool ReadGif(const std::string& bytes, Animation& animation, std::string& error, const FrameSeen& seen) {
  Reader r{bytes};
  if (bytes.compare(0, 6, "GIF89a") != 0 && bytes.compare(0, 6, "GIF87a") != 0) {
    error = "not a GIF";
    return false;
  }
  r.at = 6;
  animation = Animation{};
  animation.width = r.Word();
  animation.height = r.Word();
  const int flags = r.Byte();
  const int background = r.Byte();
  r.Byte();  // aspect
  std::vector<Rgb> global;
  if (flags & 0x80) global = ColourTable(r, flags);
  std::vector<Rgb> canvas(static_cast<size_t>(animation.width) * animation.height,
                          background < static_cast<int>(global.size()) ? global[background] : Rgb{0, 0, 0});
  int delay = 0, transparent = -1;
  int64_t startCs = 0;
  for (;;) {
    const int block = r.Byte();
    if (r.bad) {
      error = "the file ends early";
      return false;
    }
    if (block == 0x3B) return true;
    if (block == 0x21) {
      const int label = r.Byte();
      const std::string data = r.SubBlocks();
      if (label == 0xF9 && data.size() >= 4) {
        delay = static_cast<uint8_t>(data[1]) | (static_cast<uint8_t>(data[2]) << 8);
        transparent = (data[0] & 1) ? static_cast<uint8_t>(data[3]) : -1;
        // Only 0 and 1 pass: both leave the frame in place, which is all the lasting canvas can
        // show.
        if (((data[0] >> 2) & 7) > 1) {
          error = "a disposal other than none";
          return false;
        }
      }
      if (label == 0xFF && data.compare(0, 11, "NETSCAPE2.0") == 0) animation.loops = true;
      continue;
    }
    if (block != 0x2C) {
      error = "an unknown block " + std::to_string(block);
      return false;
    }
    ShownFrame frame;
    frame.left = r.Word();
    frame.top = r.Word();
    frame.width = r.Word();
    frame.height = r.Word();
    const int imageFlags = r.Byte();
    const std::vector<Rgb> local = (imageFlags & 0x80) ? ColourTable(r, imageFlags) : std::vector<Rgb>{};
    const std::vector<Rgb>& table = local.empty() ? global : local;
    if (imageFlags & 0x40) {
      error = "an interlaced frame";
      return false;
    }
    const int minCodeSize = r.Byte();
    std::vector<uint8_t> pixels;
    if (!Decompress(r.SubBlocks(), minCodeSize, static_cast<size_t>(frame.width) * frame.height, pixels)) {
      error = "bad picture data in frame " + std::to_string(animation.frames.size());
      return false;
    }
    // This must come before the painting, whose canvas index relies on it.
    if (frame.left + frame.width > animation.width || frame.top + frame.height > animation.height) {
      error = "a frame outside the picture";
      return false;
    }
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const int index = pixels[static_cast<size_t>(y) * frame.width + x];
        // Tested before the table size, so a transparent index may lie outside the table.
        if (index == transparent) continue;
        if (index >= static_cast<int>(table.size())) {
          error = "a colour outside the table";
          return false;
        }
        canvas[static_cast<size_t>(frame.top + y) * animation.width + frame.left + x] = table[index];
      }
    frame.delayCs = delay;
    // Runs before the push and before the delay is added, so `seen` gets this frame's own index
    // and start.
    if (seen)
      seen(animation.frames.size(), startCs, canvas);
    else
      frame.canvas = canvas;
    startCs += delay;
    animation.frames.push_back(std::move(frame));
    // A control block holds for one image only.
    delay = 0;
    transparent = -1;
  }
}

}  // namespace giftest
