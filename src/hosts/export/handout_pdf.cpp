/*
 * Draws screens as vector text and rectangles into a PDF that cairo hands over piece by piece.
 * WriteHandoutPdf builds the PC font, opens the output, and has DrawScreen put each screen in its
 * slot. Cairo calls back into the font functions for metrics, shapes and character mapping, and
 * they find the shared PcFont through the font face's user data. Bytes pass through WriteOut to an
 * OutputFile, which is committed only after the surface is finished and its status checked.
 */
#include "hosts/export/handout_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "hosts/export/output_file.h"
#include "hosts/export/screen_raster.h"
#include "pc/cp437.h"

namespace exporthost {
namespace {

constexpr int kGlyphW = 8;
constexpr int kGlyphH = 16;
// Rows 0 to 11 stand above the baseline and rows 12 to 15 below it. InitFont, RenderGlyph and
// DrawScreen must all use this value, or the text shifts against its backgrounds.
constexpr int kBaselineRow = 12;  // the glyphs' rows above the baseline

// The PC's font as a cairo font: glyph N is code page 437's code N, drawn
// as its pixels (runs of them as rectangles), one em being the cell's 16
// rows; characters map to their glyphs through code page 437's Unicode.
struct PcFont {
  // Its ink has one byte a pixel, kGlyphW * kGlyphH bytes a code, nonzero where the glyph is
  // drawn; its rgb is indexed by an attribute's colour number.
  GlyphAtlas atlas;
  // Unicode code point -> code, for the characters code page 437 has.
  std::vector<std::pair<uint32_t, uint8_t>> unicode;
};

// Only the address matters: cairo finds the user data by the key's identity, so setting and
// getting must use this same object.
const cairo_user_data_key_t kFontKey{};

// Decodes sequences of one to three bytes; an empty, cut off or longer one gives 0. The bytes C3
// A9 give 3 << 6 | 0x29 = 0xE9. Continuation bytes are not checked.
uint32_t FirstCodePoint(const std::string& utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.empty()) return 0;
  if (s[0] < 0x80) return s[0];
  if ((s[0] & 0xE0) == 0xC0 && utf8.size() >= 2) return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  if ((s[0] & 0xF0) == 0xE0 && utf8.size() >= 3) return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
  return 0;
}

// Cairo's font callbacks take no closure, so the PcFont travels on the face. The result is null
// when nothing is attached under the key.
const PcFont* FontOf(cairo_scaled_font_t* scaled) {
  return static_cast<const PcFont*>(cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &kFontKey));
}

// In units of one em: ascent 12/16 = 0.75, descent 0.25 and advance 8/16 = 0.5.
cairo_status_t InitFont(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
  extents->ascent = double(kBaselineRow) / kGlyphH;
  extents->descent = double(kGlyphH - kBaselineRow) / kGlyphH;
  extents->height = 1;
  extents->max_x_advance = double(kGlyphW) / kGlyphH;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

// Draws in em units with y growing downwards from the baseline. The advance is set before the
// early return, so a glyph that can't be drawn still takes up its cell.
cairo_status_t RenderGlyph(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                           cairo_text_extents_t* extents) {
  const PcFont* font = FontOf(scaled);
  extents->x_advance = double(kGlyphW) / kGlyphH;
  if (font == nullptr || glyph > 255) return CAIRO_STATUS_SUCCESS;
  const uint8_t* ink = &font->atlas.ink[glyph * kGlyphW * kGlyphH];
  const double unit = 1.0 / kGlyphH;
  for (int y = 0; y < kGlyphH; ++y) {
    for (int x = 0; x < kGlyphW;) {
      if (!ink[y * kGlyphW + x]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kGlyphW && ink[y * kGlyphW + end]) ++end;
      // A run of inked pixels becomes one rectangle. Row 0 starts at -12/16 = -0.75 em, and row 12
      // starts on the baseline.
      cairo_rectangle(cr, x * unit, (y - kBaselineRow) * unit, (end - x) * unit, unit);
      x = end;
    }
  }
  // One fill paints all the glyph's runs; a blank glyph has an empty path and paints nothing.
  cairo_fill(cr);
  return CAIRO_STATUS_SUCCESS;
}

// A glyph's number is its code, so the table's second value is the answer. A character the table
// lacks becomes a space.
cairo_status_t UnicodeToGlyph(cairo_scaled_font_t* scaled, unsigned long unicode, unsigned long* glyph) {
  const PcFont* font = FontOf(scaled);
  *glyph = ' ';
  if (font == nullptr) return CAIRO_STATUS_SUCCESS;
  for (const auto& [point, code] : font->unicode)
    if (point == unicode) {
      *glyph = code;
      break;
    }
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, const std::array<uint8_t, 3>& rgb) {
  cairo_set_source_rgb(cr, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
}

// One screen at its place: the backgrounds as runs of rectangles, then
// the text row by row, a run of one colour at a time.
void DrawScreen(cairo_t* cr, cairo_font_face_t* face, const PcFont& font, const HandoutPage& page,
                const ScreenPlace& place) {
  const double px = place.pixelPt;
  const uint8_t* cells = page.cells.data();
  for (int row = 0; row < pc::kScreenRows; ++row) {
    for (int col = 0; col < pc::kScreenCols;) {
      // The background is bits 4 to 6; bit 7 is masked off and doesn't affect the colour.
      // Attribute 0x9F gives background 1, and the text pass below reads foreground 15 from it.
      const int bg = (cells[(row * pc::kScreenCols + col) * 2 + 1] >> 4) & 7;
      int end = col;
      while (end < pc::kScreenCols && ((cells[(row * pc::kScreenCols + end) * 2 + 1] >> 4) & 7) == bg) ++end;
      SetColour(cr, font.atlas.rgb[static_cast<size_t>(bg)]);
      cairo_rectangle(cr, place.x + col * kGlyphW * px, place.y + row * kGlyphH * px, (end - col) * kGlyphW * px,
                      kGlyphH * px);
      cairo_fill(cr);
      col = end;
    }
  }
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, kGlyphH * px);
  // The text is a second pass, so no background is painted over a glyph.
  for (int row = 0; row < pc::kScreenRows; ++row) {
    for (int col = 0; col < pc::kScreenCols;) {
      const int fg = cells[(row * pc::kScreenCols + col) * 2 + 1] & 15;
      int end = col;
      std::string text;
      while (end < pc::kScreenCols && (cells[(row * pc::kScreenCols + end) * 2 + 1] & 15) == fg) {
        const uint8_t code = cells[(row * pc::kScreenCols + end) * 2];
        // Code 0 is drawn as a space, which keeps its column; a zero byte in the text would end
        // the C string given to cairo_show_text.
        text += code == 0 ? std::string(" ") : pc::Cp437ToUtf8(code);
        ++end;
      }
      SetColour(cr, font.atlas.rgb[static_cast<size_t>(fg)]);
      cairo_move_to(cr, place.x + col * kGlyphW * px, place.y + (row * kGlyphH + kBaselineRow) * px);
      // One call can draw the whole run because the advance, half an em at a size of 16 * px, is
      // exactly one cell of 8 * px.
      cairo_show_text(cr, text.c_str());
      col = end;
    }
  }
  // The title and notes in the PC's font too (no system font is needed),
  // at half a point a pixel.
  cairo_set_font_size(cr, kGlyphH * 0.5);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, place.x, place.titleY);
  cairo_show_text(cr, page.title.c_str());
  // The notes under the screen, wrapped at its width (a character of the
  // font at this size is 4 points wide, a line 9 points high), as far as
  // there is room.
  const size_t perLine = static_cast<size_t>(pc::kScreenCols * kGlyphW * px / 4);
  double baseline = place.notesTop + 8;
  std::string line;
  // A line below the room is dropped, but the baseline still moves on, so all later lines are
  // dropped as well.
  auto flush = [&] {
    if (baseline <= place.notesBottom) {
      cairo_move_to(cr, place.x, baseline);
      cairo_show_text(cr, line.c_str());
    }
    baseline += 9;
    line.clear();
  };
  size_t at = 0;
  while (at < page.notes.size() && perLine > 0) {
    const size_t end = page.notes.find('\n', at);
    std::string paragraph = page.notes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Stepping past the newline means that one at the very end of the notes adds no blank line.
    at = end == std::string::npos ? page.notes.size() : end + 1;
    size_t count = 0;  // characters on the line (not bytes)
    size_t start = 0;
    while (start < paragraph.size()) {
      size_t wordEnd = paragraph.find(' ', start);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      const std::string word = paragraph.substr(start, wordEnd - start);
      size_t chars = 0;
      // Counts the bytes that start a UTF-8 character, leaving out continuation bytes, since the
      // width is in characters.
      for (unsigned char c : word) chars += (c & 0xC0) != 0x80 ? 1 : 0;
      // The 1 is the space before the word. A word too long for a line is not split, and testing
      // count first keeps it from pushing out an empty line.
      if (count > 0 && count + 1 + chars > perLine) {
        flush();
        count = 0;
      }
      if (count > 0) line += ' ', ++count;
      line += word;
      count += chars;
      start = wordEnd + 1;
    }
    // Writes the paragraph's last line; an empty paragraph comes out as a blank line.
    flush();
  }
}

// Carries the first write error out of cairo's callback, since cairo's own status doesn't hold the
// errno.
struct Sink {
  OutputFile* file;
  int errorNumber = 0;
};

cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  // After one failure nothing more is written, so the first errno is kept for the message.
  if (sink->errorNumber != 0) return CAIRO_STATUS_WRITE_ERROR;
  if (!sink->file->WriteAll(data, length)) {
    sink->errorNumber = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WriteHandoutPdf(const std::vector<HandoutPage>& pages, const HandoutOptions& options, const std::string& path,
                     std::string& error) {
  error = CheckHandoutOptions(options);
  if (!error.empty()) return false;
  PcFont font;
  PictureOptions picture;  // 8-pixel cells, as the font is drawn
  if (!MakeGlyphAtlas(picture, font.atlas, error)) return false;
  // Code 0 is left out because it is drawn as a space. When two codes share a code point the lower
  // one keeps it, so the lookup has one answer.
  for (int code = 1; code < 256; ++code) {
    const uint32_t point = FirstCodePoint(pc::Cp437ToUtf8(static_cast<uint8_t>(code)));
    bool known = false;
    for (const auto& entry : font.unicode) known |= entry.first == point;
    if (!known) font.unicode.emplace_back(point, static_cast<uint8_t>(code));
  }
  OutputFile file;
  if (!file.Create(path, error)) return false;
  Sink sink{&file};
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteOut, &sink, PaperWidthPt(options.paper),
                                                                 PaperHeightPt(options.paper));
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Lessonloom");
  cairo_font_face_t* face = cairo_user_font_face_create();
  // No destroy function is given: font stays owned by this function and must outlive the drawing.
  cairo_font_face_set_user_data(face, &kFontKey, &font, nullptr);
  cairo_user_font_face_set_init_func(face, InitFont);
  cairo_user_font_face_set_render_glyph_func(face, RenderGlyph);
  cairo_user_font_face_set_unicode_to_glyph_func(face, UnicodeToGlyph);
  cairo_t* cr = cairo_create(surface);
  // Pixel edges meet exactly: no smoothing that would seam them.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (size_t i = 0; i < pages.size(); ++i) {
    const int slot = static_cast<int>(i % static_cast<size_t>(options.perPage));
    // A page is emitted when the next one's first screen arrives, and the last after the loop.
    // Three screens at two a page make two pages; no screens make one blank page.
    if (i > 0 && slot == 0) cairo_show_page(cr);
    DrawScreen(cr, face, font, pages[i], PlaceOnPage(options, slot));
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Finishing sends the rest of the PDF through WriteOut, so the status is read after it, and sink
  // and file must still be alive here.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(face);
  if (status != CAIRO_STATUS_SUCCESS || sink.errorNumber != 0) {
    error = "cannot write " + path + ": " +
            (sink.errorNumber != 0 ? std::string(std::strerror(sink.errorNumber)) : cairo_status_to_string(status));
    // Returning without Commit lets the destructor of file remove the temporary file.
    return false;
  }
  return file.Commit(error);
}

}  // namespace exporthost
