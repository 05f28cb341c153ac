// clearlot_sfxgen OUTPUT_DIR
//
// Writes every sound the game plays (sfx/Synth.h) as a 16-bit mono WAV
// file into OUTPUT_DIR. The build runs it, so the game ships no recorded
// audio.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sfx/Synth.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const std::string& name : clearlot::sfx::ClipNames()) {
        std::filesystem::path path = dir / (name + ".wav");
        std::vector<unsigned char> bytes = clearlot::sfx::WavBytes(clearlot::sfx::Synthesize(name));
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "clearlot_sfxgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
