#include "frontends/common/PrefsPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace clearlot {

namespace {

const char* KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

std::string CheckPrefsPath(const std::string& path, const std::string& label) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) return "";
        std::string kind = KindOf(st);
        return label + ": is " + (kind == "not a regular file" ? kind : kind + ", not a file") +
               "; name a preference file";
    }
    if (errno != ENOENT && errno != ENOTDIR) return "";  // e.g. no permission: the store reports that itself
    // Nothing there yet: the store will create the folders, which a file on the way would stop.
    std::filesystem::path p(path);
    for (std::filesystem::path up = p.parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path()) {
        if (::stat(up.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return "";
        }
        if (S_ISDIR(st.st_mode)) return "";
        return label + ": " + up.string() + " is a file, not a folder";
    }
    return "";
}

}  // namespace clearlot
