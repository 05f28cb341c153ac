#include "frontends/common/ClipLengths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clearlot {

namespace {
std::uint32_t U32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
std::uint16_t U16(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

// Walks the chunk headers of `total` bytes, fetching only the few it reads:
// a clip's length needs its format and its data chunk's size, never its samples.
// `read(at, n, out)` copies n bytes from offset at.
template <class Read>
double WavSecondsOf(std::size_t total, Read&& read) {
    unsigned char head[16];
    if (total < 12 || !read(0, 12, head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return -1;
    std::uint32_t rate = 0, blockAlign = 0;
    for (std::size_t at = 12; at + 8 <= total;) {
        unsigned char chunk[8];
        if (!read(at, 8, chunk)) return -1;
        std::uint32_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && at + 8 + 16 <= total) {
            if (!read(at + 8, 16, head)) return -1;
            if (U16(head) != 1) return -1;  // PCM only
            rate = U32(head + 4);
            blockAlign = U16(head + 12);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (rate == 0 || blockAlign == 0) return -1;
            std::size_t available = total - (at + 8);
            std::size_t bytes = std::min<std::size_t>(size, available);
            return static_cast<double>(bytes / blockAlign) / rate;
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return -1;
}

// One read of the file's head serves every header a plain WAV file has;
// only a file whose data chunk lies further in is read again, there. Plain
// descriptors: a stream of the C++ library builds a locale for every file it
// opens, which cost more than reading all eleven clips' headers.
double WavFileSeconds(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    unsigned char head[512];
    ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, head, sizeof head, 0) : -1;
    double seconds = -1;
    if (got >= 0) {
        auto inHead = static_cast<std::size_t>(got);
        seconds =
            WavSecondsOf(static_cast<std::size_t>(st.st_size), [&](std::size_t at, std::size_t n, unsigned char* out) {
                if (at + n <= inHead) {
                    std::memcpy(out, head + at, n);
                    return true;
                }
                return ::pread(fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
            });
    }
    ::close(fd);
    return seconds;
}
}  // namespace

double WavSeconds(const std::vector<unsigned char>& b) {
    return WavSecondsOf(b.size(), [&](std::size_t at, std::size_t n, unsigned char* out) {
        if (at + n > b.size()) return false;
        std::memcpy(out, b.data() + at, n);
        return true;
    });
}

std::map<std::string, float> ReadClipLengths(const std::string& dir, std::vector<std::string>* skipped) {
    std::map<std::string, float> lengths;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".wav") continue;
        double seconds = WavFileSeconds(path);
        if (seconds < 0) {
            if (skipped) skipped->push_back(path.string());
            continue;
        }
        lengths[path.stem().string()] = static_cast<float>(seconds);
    }
    return lengths;
}

std::string SoundFolder(const std::string& assetDir, const std::string& builtIn) {
    if (const char* env = std::getenv("CLEARLOT_SOUNDS"); env && env[0] != '\0') return env;
    std::error_code ec;
    std::filesystem::path beside = std::filesystem::path(assetDir) / "sounds";
    if (std::filesystem::is_directory(beside, ec)) return beside.string();
    return builtIn;
}

MutedAudio MutedAudio::Reading(std::string soundDir) {
    MutedAudio audio;
    audio.soundDir_ = std::move(soundDir);
    return audio;
}

float MutedAudio::ClipLength(const std::string& clip) const {
    if (auto it = lengths_.find(clip); it != lengths_.end()) return it->second;
    if (soundDir_.empty()) return 0.0f;
    // Only a name the folder's listing could hold: none reaches outside it.
    float seconds = 0.0f;
    if (!clip.empty() && clip.find_first_of(std::string_view("/\0", 2)) == std::string::npos) {
        double read = WavFileSeconds(std::filesystem::path(soundDir_) / (clip + ".wav"));
        if (read >= 0) seconds = static_cast<float>(read);
    }
    lengths_.emplace(clip, seconds);
    return seconds;
}

}  // namespace clearlot
