#pragma once
// Text from TrueType fonts, baked once into a signed-distance atlas so that
// one small bitmap stays sharp from a phone's 11-pixel labels to a desktop
// headline. Both faces share one atlas, so all text draws with one texture.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace clearlot::render {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas, 0..1
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bake pixels from the pen on the baseline, y down
    float advance = 0;                     // bake pixels
};

enum class Face { Regular = 0, Bold = 1 };

class FontAtlas {
public:
    // Bakes the printable ASCII range and a few more of each face (Codepoints). False and
    // one line when a font cannot be read.
    bool Build(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold, std::string* error);
    // Build in pieces, for a caller that must hand control back between them
    // (a browser page, whose tasks should stay short): BeginBuild reads the
    // fonts, each BakeSome computes the distance fields of up to `glyphs`
    // more characters and says whether all are done, FinishBuild packs them.
    // The atlas comes out the same as Build's.
    bool BeginBuild(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold,
                    std::string* error);
    bool BakeSome(std::size_t glyphs);
    void FinishBuild();

    const Glyph* Find(Face face, std::uint32_t codepoint) const;
    float Kerning(Face face, std::uint32_t left, std::uint32_t right) const;  // bake pixels
    float ascent(Face face) const { return faces_[static_cast<int>(face)].ascent; }
    float lineHeight(Face face) const { return faces_[static_cast<int>(face)].lineHeight; }
    float bakePixels() const { return kBakePixels; }
    // How many bake pixels the distance falls from 0.5 to 0 (the SDF padding).
    float spread() const { return kPadding; }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // The atlas as bytes, made once at build time so that a start need not
    // compute the distance fields, and read back. The fonts' fingerprint and
    // the bake settings travel with it: LoadBaked refuses (false, nothing
    // changed) an atlas made from other fonts or settings, or a damaged one,
    // and the caller builds it afresh.
    std::vector<std::uint8_t> Serialize() const;
    bool LoadBaked(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold,
                   const std::vector<std::uint8_t>& baked);

    // The width of a line in bake pixels.
    float Measure(Face face, std::string_view utf8) const;

    // Every character the atlas holds; the browser build ships its fonts cut to these.
    static std::vector<std::uint32_t> Codepoints();

    static constexpr float kBakePixels = 36;
    static constexpr int kPadding = 5;

private:
    struct FaceData {
        std::vector<unsigned char> ttf;
        std::unordered_map<std::uint32_t, Glyph> glyphs;
        float scale = 0, ascent = 0, lineHeight = 0;
        void* info = nullptr;  // stbtt_fontinfo, owned
    };
    bool InitFace(int f, const std::vector<unsigned char>& ttf, std::string* error);
    static std::uint64_t Fingerprint(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold);

    struct Bitmap {
        int face;
        std::uint32_t cp;
        int w, h, xoff, yoff;
        unsigned char* data;
    };

    FaceData faces_[2];
    // Between BeginBuild and FinishBuild: the characters to bake, and those baked.
    std::vector<std::pair<int, std::uint32_t>> todo_;
    std::vector<Bitmap> bitmaps_;
    std::uint64_t fingerprint_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;

public:
    FontAtlas() = default;
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;
};

// Decodes one UTF-8 character at `i` and moves past it; malformed bytes read as '?'.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace clearlot::render
