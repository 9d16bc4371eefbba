// lessonloom-handouts.so: everything that needs cairo.
#include "hosts/export/handout_pdf.h"
#include "hosts/modules/media_modules.h"

namespace {

// Pairs the PDF writer with the version number that the loader compares before it hands this table
// to the program.
constexpr media::HandoutsModule kHandoutsModule{media::kModuleVersion, exporthost::WriteHandoutPdf};

}  // namespace

extern "C" __attribute__((visibility("default"))) const media::HandoutsModule* LessonloomHandoutsModule() {
  return &kHandoutsModule;
}
