/*
 * Works out, from the environment and the command line, which toolkit platforms were asked for and
 * whether any of them can open a window here. RequestedPlatforms gathers the names from the last
 * platform option, or else from QT_QPA_PLATFORM. MissingGraphicalSessionText checks each name
 * against DISPLAY and WAYLAND_DISPLAY and, when none fits, builds the lines to print.
 */
#include "app/graphical_session.h"

#include <algorithm>
#include <cctype>

namespace {

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values;
// only ASCII letters change.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void AddPlatforms(const std::string& list, std::vector<std::string>& out) {
  size_t pos = 0;
  // The `<=` lets a list without a final ';' yield its last name. "wayland;xcb" gives "wayland"
  // (end 7), then "xcb" (npos taken as 11), and pos 12 ends the loop. Empty parts, as from ";;" or
  // an empty list, give empty names, which are skipped.
  while (pos <= list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(pos, end - pos);
    name = Lower(name.substr(0, name.find(':')));
    if (!name.empty()) out.push_back(name);
    pos = end + 1;
  }
}

bool NeedsX(const std::string& name) {
  return name == "xcb";
}
bool NeedsWayland(const std::string& name) {
  return name.rfind("wayland", 0) == 0;
}

}  // namespace

std::vector<std::string> RequestedPlatforms(const TGraphicalEnvironment& env,
                                            const std::vector<std::string>& args) {
  std::vector<std::string> names;
  // The toolkit reads "-platform NAME" (one or two dashes, never "=") and lets it win over
  // the variable.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    for (const char* flag : {"-platform", "--platform"}) {
      if (a == flag && i + 1 < args.size()) {
        // A later option replaces an earlier one, so the last "-platform" in args wins. A flag in
        // the last place has no value after it and is ignored.
        names.clear();
        AddPlatforms(args[i + 1], names);
      }
    }
  }
  if (names.empty()) AddPlatforms(env.QpaPlatform, names);
  return names;
}

std::string MissingGraphicalSessionText(const TGraphicalEnvironment& env,
                                        const std::vector<std::string>& args,
                                        const std::string& programName) {
  const bool haveX = !env.Display.empty();
  const bool haveWayland = !env.WaylandDisplay.empty();
  const std::vector<std::string> platforms = RequestedPlatforms(env, args);
  if (platforms.empty()) {
    if (haveX || haveWayland) return {};
  } else {
    for (const std::string& p : platforms) {
      // One usable platform is enough: "xcb" needs DISPLAY, any "wayland…" name needs
      // WAYLAND_DISPLAY, and any other name needs nothing. With "wayland;xcb", DISPLAY set and
      // WAYLAND_DISPLAY empty, xcb passes and the text is empty.
      if (NeedsX(p) ? haveX : NeedsWayland(p) ? haveWayland : true) return {};
    }
  }
  const std::string p = programName + ": ";
  std::string text = p + "no graphical session found: ";
  // When the list is not empty, every listed platform failed above, so the first one is "xcb" or a
  // wayland name, and its variable is the one reported.
  if (platforms.empty())
    text += "neither DISPLAY nor WAYLAND_DISPLAY is set\n";
  else
    text += "the platform asked for needs " +
            std::string(NeedsWayland(platforms.front()) ? "WAYLAND_DISPLAY" : "DISPLAY") +
            ", which is not set\n";
  text += p + "for the user unit, hand it the session once after logging in:\n";
  text += p + "  systemctl --user import-environment DISPLAY XAUTHORITY WAYLAND_DISPLAY\n";
  text += p + "to try it without a screen (tests): QT_QPA_PLATFORM=offscreen " + programName + "\n";
  return text;
}
