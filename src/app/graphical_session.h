#pragma once
// Whether the display can open a window at all. Without a graphical session the toolkit
// aborts with a message that helps nobody at a till; we say what is missing instead.
#include <string>
#include <vector>

struct TGraphicalEnvironment {
  std::string Display;         // $DISPLAY
  std::string WaylandDisplay;  // $WAYLAND_DISPLAY
  std::string QpaPlatform;     // $QT_QPA_PLATFORM ("offscreen", "wayland;xcb" …)
};

// The platform names asked for with "-platform NAME" or "--platform NAME" in `args`
// (argv without the program), else those of $QT_QPA_PLATFORM; "wayland;xcb" gives both.
// Options after a platform name (":fontengine=…") are dropped.
std::vector<std::string> RequestedPlatforms(const TGraphicalEnvironment& env,
                                            const std::vector<std::string>& args);

// Empty when a window can be opened: a platform that needs no session (offscreen, vnc,
// eglfs …) was asked for, or the session an asked-for or default platform needs exists.
// Else the lines to print (each ends in "\n") saying what is missing and what to do.
std::string MissingGraphicalSessionText(const TGraphicalEnvironment& env,
                                        const std::vector<std::string>& args,
                                        const std::string& programName);
