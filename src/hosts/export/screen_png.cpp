#include "hosts/export/screen_png.h"

#include <ansilove.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/output_files.h"
#include "pc/screen_geometry.h"

namespace exporthost {
bool ScreenPng(const uint8_t* cells, const PictureOptions& options, std::vector<uint8_t>& png, std::string& error) {
  // Emptied first, so a failure never leaves an earlier picture in the caller's buffer.
  png.clear();
  error = CheckPictureOptions(options);
  if (!error.empty()) return false;
  ansilove_ctx ctx;
  ansilove_options opts;
  if (ansilove_init(&ctx, &opts) != 0) {
    error = "the picture renderer cannot start";
    return false;
  }
  // The renderer gives its input buffer back with munmap, as it would a
  // file it mapped itself: the screen goes into a mapping of its own.
  void* mapping = mmap(nullptr, pc::kScreenBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    error = "no memory for the picture";
    return false;
  }
  BinaryScreenOf(cells, static_cast<uint8_t*>(mapping));
  ctx.buffer = static_cast<uint8_t*>(mapping);
  ctx.maplen = pc::kScreenBytes;
  ctx.length = pc::kScreenBytes;
  opts.columns = pc::kScreenCols;
  opts.font = ANSILOVE_FONT_CP437;
  opts.bits = static_cast<uint8_t>(options.cellWidth);
  // Scale 1 is passed as 0, no scaling; 2 to 8 go through unchanged.
  opts.scale_factor = static_cast<uint8_t>(options.scale > 1 ? options.scale : 0);
  const bool ok = ansilove_binary(&ctx, &opts) == 0 && ctx.png.buffer != nullptr && ctx.png.length > 0;
  if (ok) {
    // Copied here because the clean-up below frees the renderer's buffer.
    png.assign(ctx.png.buffer, ctx.png.buffer + ctx.png.length);
  } else {
    const char* why = ansilove_error(&ctx);
    error = std::string("the picture renderer failed: ") + (why ? why : "unknown error");
  }
  ansilove_clean(&ctx);  // unmaps the screen and frees the PNG
  return ok;
}

bool WriteScreenPng(const uint8_t* cells, const PictureOptions& options, const std::string& path, std::string& error) {
  std::vector<uint8_t> png;
  if (!ScreenPng(cells, options, png, error)) return false;
  pc::OutputFile file;
  std::string why;
  if (file.Open(path, pc::OutputKind::kWhole, "the picture", why)) {
    file.Write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    if (file.Finish(why)) return true;
  }
  // "cannot write PATH: reason", errno the reason's number, as callers
  // that name the file in their own words take it.
  errno = file.ErrorNumber();
  error = "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace exporthost
