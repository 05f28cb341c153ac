/*
 * Bakes two font faces into one atlas of signed distance fields and measures text with it. The
 * atlas comes either from a build, which goes through BeginBuild, BakeSome until it returns true,
 * and FinishBuild, or from a serialized file that LoadBaked accepts only for the same fonts and
 * settings. Both ways set up the font data through InitFace, because metrics and kerning are read
 * from the font itself. Lookups and measurements work in pixels at the bake size.
 */
#include "render/Font.h"

#include <algorithm>
#include <cstring>

#include <stb_truetype.h>

namespace clearlot::render {

// The 95 printable ASCII characters and 11 more. The fingerprint does not cover this list, so
// changing it calls for a new kVersion, or older baked files would still be accepted.
std::vector<std::uint32_t> FontAtlas::Codepoints() {
    std::vector<std::uint32_t> cps;
    for (std::uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    // What labels and prices are likely to need beyond ASCII.
    for (std::uint32_t c : {0xA9u, 0xB0u, 0xD7u, 0xE9u, 0xFCu, 0x2022u, 0x2026u, 0x2190u, 0x2192u, 0x2605u, 0x2713u})
        cps.push_back(c);
    return cps;
}

// Decodes one UTF-8 character and moves i past it; i must be below s.size() on entry. The bytes C3
// A9 give 3 << 6 | 0x29 = 0xE9.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    // A stray continuation byte is consumed as one '?', so the caller's loop still advances.
    if (extra < 0) return '?';
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed; the next call starts with it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

FontAtlas::~FontAtlas() {
    for (FaceData& f : faces_) delete static_cast<stbtt_fontinfo*>(f.info);
    for (Bitmap& b : bitmaps_) stbtt_FreeSDF(b.data, nullptr);  // a build left half done
}

bool FontAtlas::InitFace(int f, const std::vector<unsigned char>& ttf, std::string* error) {
    FaceData& face = faces_[f];
    // stb_truetype keeps a pointer to the font bytes instead of copying them, so the face needs
    // its own copy, and it must be in place before the init.
    face.ttf = ttf;
    delete static_cast<stbtt_fontinfo*>(face.info);
    auto* info = new stbtt_fontinfo;
    face.info = info;
    // The empty test comes first because the offset lookup already reads the bytes.
    if (face.ttf.empty() || !stbtt_InitFont(info, face.ttf.data(), stbtt_GetFontOffsetForIndex(face.ttf.data(), 0))) {
        if (error) *error = std::string(f == 0 ? "regular" : "bold") + " font: not a TrueType font";
        return false;
    }
    face.scale = stbtt_ScaleForPixelHeight(info, kBakePixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    face.ascent = static_cast<float>(ascent) * face.scale;
    // Descent is negative below the baseline, so subtracting it adds: 800, -200 and 90 make 1090
    // font units before scaling.
    face.lineHeight = static_cast<float>(ascent - descent + gap) * face.scale;
    return true;
}

namespace {

// What an atlas file starts with; the version changes with its layout.
constexpr char kMagic[4] = {'C', 'L', 'F', 'A'};
// Glyph is written as raw memory, so a change to its fields is a layout change too.
constexpr std::uint32_t kVersion = 1;

// Grown first and then copied into: g++ 12 takes the insert of a few bytes
// from an object for a read past its end (a false -Warray-bounds).
template <class T>
void Put(std::vector<std::uint8_t>& out, const T& v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// Reads values in sequence from a byte buffer. It holds only a reference, so the buffer must
// outlive it.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& b) : b_(b) {}
    template <class T>
    bool Get(T& v) {
        // at_ moves only after this check and so never passes the end; the subtraction cannot
        // wrap. A failed read leaves the position unchanged.
        if (b_.size() - at_ < sizeof v) return false;
        std::memcpy(&v, b_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    std::size_t left() const { return b_.size() - at_; }
    const std::uint8_t* here() const { return b_.data() + at_; }

private:
    const std::vector<std::uint8_t>& b_;
    std::size_t at_ = 0;
};

}  // namespace

std::uint64_t FontAtlas::Fingerprint(const std::vector<unsigned char>& regular,
                                     const std::vector<unsigned char>& bold) {
    // Eight bytes a round, mixed by multiply and shift: a changed font, the
    // faces swapped or other bake settings give another value.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(kBakePixels * 1000) << 8) ^
                      static_cast<std::uint64_t>(kPadding);
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (const std::vector<unsigned char>* ttf : {&regular, &bold}) {
        // The size tells apart fonts that differ only in trailing zero bytes, which the
        // zero-filled tail would hide.
        mix(ttf->size());
        std::size_t i = 0;
        for (; i + 8 <= ttf->size(); i += 8) {
            std::uint64_t v;
            std::memcpy(&v, ttf->data() + i, 8);
            mix(v);
        }
        std::uint64_t tail = 0;
        // An empty font has no bytes to copy (and may have no buffer at all).
        if (i < ttf->size()) std::memcpy(&tail, ttf->data() + i, ttf->size() - i);
        mix(tail);
    }
    return h;
}

// Writes the header, then each face's glyph count and glyphs, then the pixels. LoadBaked reads in
// exactly this order, so the two must change together. Numbers are stored in the machine's own
// byte order.
std::vector<std::uint8_t> FontAtlas::Serialize() const {
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    Put(out, kVersion);
    Put(out, fingerprint_);
    Put(out, width_);
    Put(out, height_);
    for (const FaceData& face : faces_) {
        // In codepoint order, so that the same fonts always give the same file.
        std::vector<std::pair<std::uint32_t, Glyph>> glyphs(face.glyphs.begin(), face.glyphs.end());
        std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Put(out, static_cast<std::uint32_t>(glyphs.size()));
        for (const auto& [cp, g] : glyphs) {
            Put(out, cp);
            Put(out, g);
        }
    }
    out.insert(out.end(), pixels_.begin(), pixels_.end());
    return out;
}

bool FontAtlas::LoadBaked(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold,
                          const std::vector<std::uint8_t>& baked) {
    Reader r(baked);
    char magic[4];
    std::uint32_t version = 0;
    std::uint64_t fingerprint = 0;
    int width = 0, height = 0;
    if (!r.Get(magic) || std::memcmp(magic, kMagic, 4) != 0 || !r.Get(version) || version != kVersion ||
        !r.Get(fingerprint) || !r.Get(width) || !r.Get(height) || width <= 0 || height <= 0)
        return false;
    // Checked before the glyphs are read, so a file baked from other fonts is turned down early.
    if (fingerprint != Fingerprint(regular, bold)) return false;
    std::unordered_map<std::uint32_t, Glyph> glyphs[2];
    for (auto& map : glyphs) {
        std::uint32_t count = 0;
        // Dividing the remaining bytes avoids an overflow that multiplying a damaged count could
        // cause, and bounds the loop below.
        if (!r.Get(count) || count > r.left() / (sizeof(std::uint32_t) + sizeof(Glyph))) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t cp = 0;
            Glyph g;
            if (!r.Get(cp) || !r.Get(g)) return false;
            map[cp] = g;
        }
    }
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The pixels are all that remains, one byte each, so both missing and surplus bytes mean
    // refusal.
    if (r.left() != size) return false;
    const std::vector<unsigned char>* sources[2] = {&regular, &bold};
    // The file is fully parsed into locals before any face is touched. It holds no scale, ascent
    // or line height, so these still come from the fonts.
    for (int f = 0; f < 2; ++f)
        if (!InitFace(f, *sources[f], nullptr)) return false;
    for (int f = 0; f < 2; ++f) faces_[f].glyphs = std::move(glyphs[f]);
    fingerprint_ = fingerprint;
    width_ = width;
    height_ = height;
    pixels_.assign(r.here(), r.here() + size);
    return true;
}

bool FontAtlas::Build(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold,
                      std::string* error) {
    if (!BeginBuild(regular, bold, error)) return false;
    // Asks for the whole queue at once, which makes the stepwise build a single blocking call.
    BakeSome(todo_.size());
    FinishBuild();
    return true;
}

// Sets up both faces and queues the glyphs to bake. Code points a font lacks are left out, and
// Find later answers them with '?'.
bool FontAtlas::BeginBuild(const std::vector<unsigned char>& regular, const std::vector<unsigned char>& bold,
                           std::string* error) {
    const std::vector<unsigned char>* sources[2] = {&regular, &bold};
    fingerprint_ = Fingerprint(regular, bold);
    bitmaps_.clear();
    todo_.clear();
    for (int f = 0; f < 2; ++f) {
        if (!InitFace(f, *sources[f], error)) return false;
        auto* info = static_cast<stbtt_fontinfo*>(faces_[f].info);
        for (std::uint32_t cp : Codepoints())
            if (stbtt_FindGlyphIndex(info, static_cast<int>(cp))) todo_.push_back({f, cp});
    }
    return true;
}

// Bakes at most the given number of glyphs and returns true once none are left, so a caller can
// spread the work over several calls.
bool FontAtlas::BakeSome(std::size_t glyphs) {
    for (std::size_t n = 0; n < glyphs && bitmaps_.size() < todo_.size(); ++n) {
        // The number of finished bitmaps is also the index of the next queue entry, so every entry
        // must add exactly one bitmap, even an empty one.
        auto [f, cp] = todo_[bitmaps_.size()];
        FaceData& face = faces_[f];
        auto* info = static_cast<stbtt_fontinfo*>(face.info);
        Bitmap b{f, cp, 0, 0, 0, 0, nullptr};
        // The outline lies at 128 and the value falls by 128 / kPadding per pixel, reaching 0
        // kPadding pixels outside. A glyph without an outline, such as the space, gives null and
        // keeps size 0.
        b.data = stbtt_GetCodepointSDF(info, face.scale, static_cast<int>(cp), kPadding, 128, 128.0f / kPadding, &b.w,
                                       &b.h, &b.xoff, &b.yoff);
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &advance, &lsb);
        Glyph g;
        g.advance = static_cast<float>(advance) * face.scale;
        // Only the advance is known yet; FinishBuild fills in the atlas position and the box.
        face.glyphs[cp] = g;
        bitmaps_.push_back(b);
    }
    return bitmaps_.size() == todo_.size();
}

void FontAtlas::FinishBuild() {
    // Taking the list over leaves the member empty, so the destructor cannot free these bitmaps a
    // second time.
    std::vector<Bitmap> bitmaps = std::move(bitmaps_);
    bitmaps_.clear();
    todo_.clear();
    // Shelf packing, tallest first.
    std::vector<std::size_t> order(bitmaps.size());
    // Indices are sorted rather than bitmaps, so places[i] keeps belonging to bitmaps[i].
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bitmaps[a].h > bitmaps[b].h; });
    width_ = 1024;
    struct Place {
        int x, y;
    };
    std::vector<Place> places(bitmaps.size(), {0, 0});
    int x = 1, y = 1, shelf = 0;
    for (std::size_t i : order) {
        const Bitmap& b = bitmaps[i];
        // One pixel stays free between glyphs and at the edges. At x = 1000 a glyph 23 wide still
        // fits, while one 24 wide starts a new shelf.
        if (x + b.w + 1 > width_) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    // Doubled until the last shelf fits: y = 100 with a shelf of 40 needs 141 rows and gets 256.
    height_ = 64;
    while (height_ < y + shelf + 1) height_ *= 2;
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        Glyph& g = faces_[b.face].glyphs[b.cp];
        if (b.data) {
            // Bitmap rows are packed tightly while atlas rows are width_ apart, so each row is
            // copied separately.
            for (int row = 0; row < b.h; ++row)
                std::memcpy(&pixels_[static_cast<std::size_t>(places[i].y + row) * width_ + places[i].x],
                            b.data + static_cast<std::size_t>(row) * b.w, static_cast<std::size_t>(b.w));
            stbtt_FreeSDF(b.data, nullptr);
        }
        // u and v are fractions of the final atlas size, so they can be set only now; x and y give
        // the box relative to the pen in bake pixels.
        g.u0 = static_cast<float>(places[i].x) / width_;
        g.v0 = static_cast<float>(places[i].y) / height_;
        g.u1 = static_cast<float>(places[i].x + b.w) / width_;
        g.v1 = static_cast<float>(places[i].y + b.h) / height_;
        g.x0 = static_cast<float>(b.xoff);
        g.y0 = static_cast<float>(b.yoff);
        g.x1 = static_cast<float>(b.xoff + b.w);
        g.y1 = static_cast<float>(b.yoff + b.h);
    }
}

// Falls back to '?' for an unknown code point; null is returned only when the face lacks that too.
const Glyph* FontAtlas::Find(Face face, std::uint32_t cp) const {
    const auto& glyphs = faces_[static_cast<int>(face)].glyphs;
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find('?');
    return it == glyphs.end() ? nullptr : &it->second;
}

float FontAtlas::Kerning(Face face, std::uint32_t left, std::uint32_t right) const {
    const FaceData& f = faces_[static_cast<int>(face)];
    // A face that was never initialised has no kerning data.
    if (!f.info) return 0;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(static_cast<const stbtt_fontinfo*>(f.info),
                                                            static_cast<int>(left), static_cast<int>(right))) *
           f.scale;
}

// Adds up advances and the kerning between neighbours: "AV" is the advance of A, the kerning of
// the pair and the advance of V.
float FontAtlas::Measure(Face face, std::string_view text) const {
    float w = 0;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = NextCodepoint(text, i);
        // 0 means that there is no character before this one.
        if (prev) w += Kerning(face, prev, cp);
        if (const Glyph* g = Find(face, cp)) w += g->advance;
        prev = cp;
    }
    return w;
}

}  // namespace clearlot::render
