// Where the program's own files are: the media modules and the bundled tour
// sit at fixed places relative to the program once installed (bin/ beside
// lib/lessonloom/ and share/lessonloom/), so any prefix, a staging folder
// and a moved tree all work; a program still in its build folder uses the
// folders the build made.
#pragma once
#include <string>

namespace media {

// The running program's own path ("" when the system does not say).
std::string ProgramPath();

// The folder `relative` names from the program's folder, tidied
// ("/usr/bin/lessonloom" and "../lib/lessonloom" give "/usr/lib/lessonloom");
// "" when either is empty or the program path has no folder.
std::string InstalledDir(const std::string& exePath, const std::string& relative);

// The bundled tour's folder: the installed one when it holds the tour's
// first section file, else the build's for the program in the build
// folder; "" when neither does.
std::string TourDir();

// The tour's runtime file name and its command interpreter, inside TourDir.
constexpr char kTourName[] = "DEMO";
constexpr char kTourInterpreter[] = "interpreter";

}  // namespace media
