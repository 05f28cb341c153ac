#pragma once
// Whole-file reads with a size cap, for every file the game and its tools
// read: a file larger than its cap, or anything that is not a regular file
// (a folder, a FIFO, /dev/zero, a terminal), is refused before a byte is
// read, with one line that names the path and the reason. Opened without
// blocking, so a FIFO with no writer is refused, not waited on. The caps are
// listed in docs/hardening.md.
#include <cstddef>
#include <optional>
#include <string>

namespace clearlot {

namespace file_caps {
inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kAsset = 16 * kMiB;      // scenes, prefabs, materials, build list, palette
inline constexpr std::size_t kTaps = 8 * kMiB;        // --taps
inline constexpr std::size_t kLevel = 1 * kMiB;       // level files of clearlot-levels
inline constexpr std::size_t kPrefs = 4 * kMiB;       // the preference file (its log has a size of its own)
inline constexpr std::size_t kAnalytics = 8 * kMiB;   // the analytics queue, four times its own bound
inline constexpr std::size_t kProperties = 1 * kMiB;  // the analytics user properties
inline constexpr std::size_t kBinary = 64 * kMiB;     // fonts, the text atlas, sounds, scene images
}  // namespace file_caps

// "KiB"/"MiB" wording for the messages.
std::string DescribeBytes(std::size_t bytes);

struct CappedRead {
    std::optional<std::string> bytes;  // the whole file, when it could be read
    bool missing = false;              // no such file (not an error for files that may be absent)
    std::string error;                 // "PATH: reason" when bytes is empty
};

CappedRead ReadCappedFile(const std::string& path, std::size_t cap);

// The check alone, on a descriptor already open: "" when it is a regular file
// of at most `cap` bytes (its size in `size`), else the reason.
std::string CheckCappedDescriptor(int fd, std::size_t cap, std::size_t* size);

}  // namespace clearlot
