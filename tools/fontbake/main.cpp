// clearlot_fontbake REGULAR.ttf BOLD.ttf OUT
// Bakes the window's text atlas (signed distance fields of every glyph the UI
// draws, both faces in one bitmap) at build time, so that the window's start
// reads it instead of computing it. The file names the fonts it was made
// from by a fingerprint; the window bakes afresh from any other fonts.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A font is a regular file of at most 64 MiB (the cap of every binary file
// the game reads, docs/hardening.md); anything else is refused unread.
bool Read(const char* path, std::vector<unsigned char>& out) {
    constexpr off_t kCap = 64 * 1024 * 1024;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kCap;
    out.assign(ok ? static_cast<std::size_t>(st.st_size) : 0, 0);
    std::size_t got = 0;
    while (ok && got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: clearlot_fontbake REGULAR.ttf BOLD.ttf OUT\n");
        return 2;
    }
    std::vector<unsigned char> regular, bold;
    if (!Read(argv[1], regular)) return std::fprintf(stderr, "clearlot_fontbake: cannot read %s\n", argv[1]), 1;
    if (!Read(argv[2], bold)) return std::fprintf(stderr, "clearlot_fontbake: cannot read %s\n", argv[2]), 1;
    clearlot::render::FontAtlas atlas;
    std::string error;
    if (!atlas.Build(regular, bold, &error)) return std::fprintf(stderr, "clearlot_fontbake: %s\n", error.c_str()), 1;
    std::vector<std::uint8_t> bytes = atlas.Serialize();
    std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return std::fprintf(stderr, "clearlot_fontbake: cannot write %s\n", tmp.c_str()), 1;
    }
    if (std::rename(tmp.c_str(), argv[3]) != 0)
        return std::fprintf(stderr, "clearlot_fontbake: cannot write %s\n", argv[3]), 1;
    return 0;
}
