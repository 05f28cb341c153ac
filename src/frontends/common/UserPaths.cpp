/*
 * Works out where the preference file and its companion analytics files live; an empty path means
 * there is no place for them and is passed on as empty.
 */
#include "frontends/common/UserPaths.h"

#include <cstdlib>
#include <filesystem>

namespace clearlot {

std::string DefaultPrefsPathFrom(const char* xdgDataHome, const char* home) {
    // A null, empty or relative value falls through to the home folder.
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/clearlot/prefs.json";
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/clearlot/prefs.json";
    return {};
}

namespace {
std::string Beside(const std::string& prefsPath, const char* name) {
    if (prefsPath.empty()) return {};
    // A bare "p.json" has an empty parent, so the result is the plain file name, relative to the
    // current folder.
    return (std::filesystem::path(prefsPath).parent_path() / name).string();
}
}  // namespace

std::string AnalyticsQueuePathFor(const std::string& prefsPath) { return Beside(prefsPath, "analytics-queue.jsonl"); }
std::string AnalyticsPropertiesPathFor(const std::string& prefsPath) {
    return Beside(prefsPath, "analytics-properties.json");
}

std::string DefaultPrefsPath() { return DefaultPrefsPathFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

}  // namespace clearlot
