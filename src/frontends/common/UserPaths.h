#pragma once
// Where a user's data lives on this machine.
#include <string>

namespace clearlot {

// $XDG_DATA_HOME/clearlot/prefs.json, else $HOME/.local/share/clearlot/prefs.json;
// empty when neither is set. A relative XDG_DATA_HOME is ignored, as the XDG
// rules ask, since it would depend on the folder the game was started from.
std::string DefaultPrefsPath();
std::string DefaultPrefsPathFrom(const char* xdgDataHome, const char* home);

// The analytics queue and the stored user properties live beside the
// preference file, so that one player's data stays in one folder (and a run
// with --prefs elsewhere keeps its analytics there too).
std::string AnalyticsQueuePathFor(const std::string& prefsPath);
std::string AnalyticsPropertiesPathFor(const std::string& prefsPath);

}  // namespace clearlot
