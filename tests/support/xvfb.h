// A virtual X display (Xvfb) of a given size for the tests of the window
// host on a real display server; gone with the object.
#pragma once
#include <sys/types.h>

#include <string>

class XvfbDisplay {
 public:
  XvfbDisplay(int width, int height);  // Started() tells whether it runs
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Started() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N", for DISPLAY

  // Runs a shell command with DISPLAY set to this display; its standard
  // output, trailing blanks dropped.
  std::string Run(const std::string& command) const;

  // Starts a window manager (matchbox, which does full screen the usual
  // way, and shows every window at the display's size); false when it
  // cannot be started.
  bool StartWindowManager();

 private:
  pid_t pid_ = -1;
  pid_t managerPid_ = -1;
  std::string name_;
};
