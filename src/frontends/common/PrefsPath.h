#pragma once
// The preference file's place is checked before the store opens it: the
// store sets an unreadable file aside by renaming it, and a folder or device
// under that name would be renamed with everything in it.
#include <string>

namespace clearlot {

// Empty when `path` names a regular file (through symbolic links) or nothing
// yet whose folders exist or can be made; otherwise one line saying what is
// in the way, starting with `label` ("--prefs /x/y.json").
std::string CheckPrefsPath(const std::string& path, const std::string& label);

}  // namespace clearlot
