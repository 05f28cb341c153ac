#include "frontends/common/UserPaths.h"

#include <cstdlib>

namespace clearlot {

std::string DefaultPrefsPathFrom(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/clearlot/prefs.json";
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/clearlot/prefs.json";
    return {};
}

std::string DefaultPrefsPath() { return DefaultPrefsPathFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

}  // namespace clearlot
