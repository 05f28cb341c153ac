#include "frontends/common/ClipLengths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace clearlot {

namespace {
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
}  // namespace

double WavSeconds(const std::vector<unsigned char>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return -1;
    std::uint32_t rate = 0, blockAlign = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = U32(b, at + 4);
        const unsigned char* id = b.data() + at;
        if (std::memcmp(id, "fmt ", 4) == 0 && at + 8 + 16 <= b.size()) {
            if (U16(b, at + 8) != 1) return -1;  // PCM only
            rate = U32(b, at + 12);
            blockAlign = U16(b, at + 20);
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (rate == 0 || blockAlign == 0) return -1;
            std::size_t available = b.size() - (at + 8);
            std::size_t bytes = std::min<std::size_t>(size, available);
            return static_cast<double>(bytes / blockAlign) / rate;
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return -1;
}

std::map<std::string, float> ReadClipLengths(const std::string& dir, std::vector<std::string>* skipped) {
    std::map<std::string, float> lengths;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".wav") continue;
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        double seconds = WavSeconds(bytes);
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

float MutedAudio::ClipLength(const std::string& clip) const {
    auto it = lengths_.find(clip);
    return it == lengths_.end() ? 0.0f : it->second;
}

}  // namespace clearlot
