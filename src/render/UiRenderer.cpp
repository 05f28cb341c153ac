/*
 * Draws the screen's UI, labels over the world, coin and confetti effects and the sky as coloured
 * quads in OpenGL. Init must succeed first, with a GL context current; after that BeginFrame
 * empties the vertex lists and lays out the sky, the gather methods append quads in pixels, and
 * Draw uploads and draws them in the order they were added. Depth testing is off, so that order
 * alone decides what covers what. Every UI quad is six vertices whose mode picks box, text or
 * symbol, and the drawing code cuts the list into runs by program.
 */
#include "render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "game/feedback/FeelEffects.h"
#include "render/GlUtil.h"

namespace clearlot::render {

namespace {

// Turns pixels, with y running down from the top, into clip space: on a screen 1000 wide x = 250
// gives -0.5, and y = 0 gives 1, the top edge. The mode travels as a float and is rounded here,
// then passed flat so that it stays a whole number across the quad.
const char* const kUiVertex = R"GLSL(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
layout(location = 4) in float aMode;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
out vec4 vParams;
flat out int vMode;
void main() {
    vUV = aUV;
    vColor = aColor;
    vParams = aParams;
    vMode = int(aMode + 0.5);
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)GLSL";

// Boxes and text, the shapes that cover the most pixels, in a program without
// the symbols: a software rasteriser would work out every symbol for each of
// their pixels.
const char* const kUiFragment = R"GLSL(
in vec2 vUV;
in vec4 vColor;
in vec4 vParams;
flat in int vMode;
uniform sampler2D uFont;
out vec4 fragColor;
void main() {
    float alpha;
    if (vMode == 0) {
        float d = sdRoundBox(vUV, vParams.xy, vParams.z);
        float soft = max(vParams.w, 0.7);
        alpha = clamp(0.5 - d / soft, 0.0, 1.0);
    } else {
        float d = texture(uFont, vUV).r;
        float w = max(fwidth(d) * 0.7, 0.004);
        alpha = smoothstep(vParams.x - w, vParams.x + w, d);
    }
    if (alpha <= 0.002) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)GLSL";

// The symbol's number comes in the first parameter. It is the same at all six vertices, but
// interpolation may leave it a hair low, so half is added before the cut to int.
const char* const kUiSymbolFragment = R"GLSL(
in vec2 vUV;
in vec4 vColor;
in vec4 vParams;
out vec4 fragColor;
void main() {
    float alpha = coverage(symbolDistance(vUV, int(vParams.x + 0.5)));
    if (alpha <= 0.002) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)GLSL";

// The sky: its colour as the vertices give it. The UI's box program would
// reach the same colour (alpha 1 deep inside an unbounded box) after working
// out a box and a glyph for each of the screen's pixels.
const char* const kSkyFragment = R"GLSL(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)GLSL";

Rgba ToRgba(Srgb c, float a = 1) { return {c.r, c.g, c.b, a}; }

Rgba Darker(Rgba c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Mixes 35% of the colour with 65% of its brightness and makes it more transparent. Pure red (1,
// 0, 0) has brightness 0.3 and becomes about (0.55, 0.2, 0.2) at 0.65 of its alpha.
Rgba Greyed(Rgba c) {
    float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {c.r * 0.35f + l * 0.65f, c.g * 0.35f + l * 0.65f, c.b * 0.35f + l * 0.65f, c.a * 0.65f};
}

float Luminance(const Rgba& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Starts at the object itself and climbs through its parents, so an icon or caption inside a
// button finds that button. The nearest one wins; a null object gives null.
Button* ButtonAtOrAbove(SceneObject* o) {
    for (; o; o = o->parent())
        if (Button* b = o->GetComponent<Button>()) return b;
    return nullptr;
}

// How a named sprite is drawn: a rounded shape in a colour, maybe with an
// icon on it. A white image takes the sprite's own colour; any other colour
// the designer set wins.
struct SpriteLook {
    // Has no default here: each branch of LookFor sets it, the fallback included, and a new branch
    // must do so too.
    Rgba fill;
    float roundness = 0.2f;  // of the shorter side
    bool raised = false;     // a darker lip below, like a key
    bool shadow = false;
    std::optional<Symbol> icon;
    Rgba iconColor{1, 1, 1, 1};
};

// Alpha is left out on purpose of the test: a half transparent white image still counts as white,
// and LookFor carries its alpha over.
bool IsWhite(const Rgba& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

Rgba Hex(const char* hex, float a = 1) {
    Srgb c;
    ParseHexColor(hex, c);
    return {c.r, c.g, c.b, a};
}

SpriteLook LookFor(const std::string& sprite, const Rgba& color, const Palette& palette) {
    SpriteLook l;
    // A white image takes the sprite's colour with both alphas multiplied: "coin_box" at 0.55 on
    // an image at alpha 0.5 comes out at 0.275. Any other colour replaces the default whole, alpha
    // included.
    auto base = [&](Rgba def) { return IsWhite(color) ? Rgba{def.r, def.g, def.b, def.a * color.a} : color; };
    Srgb button = palette.Named("Button", {0.12f, 0.44f, 0.92f});
    // The commas keep the settings of a branch in one statement, so they all hang on its condition
    // without braces. A semicolon between them would end the if and break the else chain.
    if (sprite == "button") l.fill = base({button.r, button.g, button.b, 1}), l.roundness = 0.3f, l.raised = true;
    else if (sprite == "button_green") l.fill = base(Hex("#1B7F45")), l.roundness = 0.3f, l.raised = true;
    else if (sprite == "button_yellow") l.fill = base(Hex("#F2A531")), l.roundness = 0.3f, l.raised = true;
    else if (sprite == "panel" || sprite == "popup" || sprite == "map")
        l.fill = base(Hex("#FFFFFF")), l.roundness = 0.08f, l.shadow = true;
    // Level markers on the map: pills on the road, the current one in the button colour.
    else if (sprite == "level") l.fill = base(Hex("#FFFFFF")), l.roundness = 0.5f, l.raised = true;
    else if (sprite == "level_current")
        l.fill = base({button.r, button.g, button.b, 1}), l.roundness = 0.5f, l.raised = true, l.shadow = true;
    else if (sprite == "level_done") l.fill = base(Hex("#23784A")), l.roundness = 0.5f, l.raised = true;
    else if (sprite == "badge") l.fill = base(Hex("#C62828")), l.roundness = 0.5f;
    else if (sprite == "panel_dark") l.fill = base(Hex("#22303F")), l.roundness = 0.08f, l.shadow = true;
    else if (sprite == "close") l.fill = base(Hex("#E5484D")), l.roundness = 0.5f, l.icon = Symbol::Close;
    else if (sprite == "coin_box") l.fill = base(Hex("#1B2430", 0.55f)), l.roundness = 0.5f;
    // A gift marker carries its own glyph beside the number; the gift box's picture is a glyph alone.
    else if (sprite == "gift") l.fill = base(Hex("#FFE3A3")), l.roundness = 0.5f, l.raised = true;
    else if (sprite == "hint") l.fill = base(Hex("#FFC83D")), l.roundness = 0.5f;
    else if (sprite == "powerup_shuffle")
        l.fill = base(Hex("#8B5CF6")), l.roundness = 0.24f, l.raised = true, l.icon = Symbol::ShuffleArrows;
    else if (sprite == "powerup_sort")
        l.fill = base(Hex("#0F8A7E")), l.roundness = 0.24f, l.raised = true, l.icon = Symbol::SortArrows;
    else if (sprite == "powerup_vip")
        l.fill = base(Hex("#2F6FD6")), l.roundness = 0.24f, l.raised = true, l.icon = Symbol::Helicopter;
    else if (sprite == "pause")
        l.fill = base(Hex("#3A4A5C")), l.roundness = 0.3f, l.raised = true, l.icon = Symbol::Pause;
    else if (sprite == "switch_on") l.fill = base(Hex("#1E7F4F")), l.roundness = 0.5f;
    else if (sprite == "switch_off") l.fill = base(Hex("#5B6573")), l.roundness = 0.5f;
    else if (sprite == "road") l.fill = base(Hex("#5F6B7B")), l.roundness = 0.15f;
    else l.fill = color;
    // A name that matches nothing still draws: a plain box in the image's own colour, with the
    // default roundness of 0.2 and no lip, shadow or icon.
    return l;
}

}  // namespace

// Goes through LookFor, so the answer matches the fill that GatherUiItem starts from, before any
// greying or darkening for the button's state.
Rgba SpriteFill(const std::string& sprite, const Rgba& color, const Palette& palette) {
    return LookFor(sprite, color, palette).fill;
}

// The floor is applied after the canvas scale, so a small canvas cannot push text below
// kMinTextPoints. A rect without a canvas counts as scale 1.
float TextPoints(const UIRect& rect, const Text& text) {
    float unit = rect.canvas() ? rect.canvas()->ScaleFactor() : 1.0f;
    return std::max(kMinTextPoints, text.fontSize * unit);
}

namespace {

// One decoded character with the colour of its run. Flattening the runs this way lets a line wrap
// anywhere in the text while the colours still change in mid-line.
struct StyledChar {
    std::uint32_t cp;
    Rgba color;
};

}  // namespace

// Reads the mode from the first vertex of each quad, which is enough because Quad gives all six
// the same one. Boxes and text both answer with the plain program, so a caption on a panel needs
// no change of program.
std::vector<DrawRun> UiRuns(const std::vector<UiVertex>& vertices) {
    return SplitRuns(vertices.size() / 6, [&](std::size_t quad) {
        bool symbol = static_cast<int>(vertices[quad * 6].mode + 0.5f) == UiRenderer::kSymbol;
        return symbol ? UiRenderer::kSymbolProgram : UiRenderer::kPlainProgram;
    });
}

// Names that are zero are skipped, so a renderer whose Init stopped halfway only deletes what it
// made. Deleting needs the GL context that owns the names to be current.
UiRenderer::~UiRenderer() {
    for (GLuint* vao : {&vao_, &skyVao_})
        if (*vao) glDeleteVertexArrays(1, vao);
    for (GLuint* vbo : {&vbo_, &skyVbo_})
        if (*vbo) glDeleteBuffers(1, vbo);
    if (texture_) glDeleteTextures(1, &texture_);
    for (const Program& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    if (skyProgram_) glDeleteProgram(skyProgram_);
}

// Tries the baked atlas first and builds the font from the two faces when there is none or it does
// not load. Any failure returns false at once, leaving what was made so far to the destructor. The
// palette is kept as a pointer, so it must outlive the renderer.
bool UiRenderer::Init(bool es, const Palette& palette, const std::vector<unsigned char>& regular,
                      const std::vector<unsigned char>& bold, std::string* error,
                      const std::vector<std::uint8_t>* bakedAtlas) {
    es_ = es;
    palette_ = &palette;
    if (!(bakedAtlas && font_.LoadBaked(regular, bold, *bakedAtlas)) && !font_.Build(regular, bold, error))
        return false;
    // The shared GLSL goes in front of the fragment text, since GLSL wants a function declared
    // before the code that calls it.
    programs_[kPlainProgram].id = BuildProgram("ui", es, kUiVertex, std::string(kBoxGlsl) + kUiFragment, error);
    if (!programs_[kPlainProgram].id) return false;
    programs_[kSymbolProgram].id =
        BuildProgram("ui symbols", es, kUiVertex, std::string(kBoxGlsl) + kSymbolGlsl + kUiSymbolFragment, error);
    if (!programs_[kSymbolProgram].id) return false;
    // The symbol program has no uFont, so its location comes back as -1; Draw checks for that
    // before setting it.
    for (Program& p : programs_) {
        p.screen = glGetUniformLocation(p.id, "uScreen");
        p.font = glGetUniformLocation(p.id, "uFont");
    }
    skyProgram_ = BuildProgram("sky", es, kUiVertex, kSkyFragment, error);
    if (!skyProgram_) return false;
    skyScreenLoc_ = glGetUniformLocation(skyProgram_, "uScreen");

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The atlas has one byte per pixel and its rows are packed. With GL's default alignment of 4,
    // a width such as 1022 would be read as rows of 1024 bytes and the glyphs would come out
    // slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.width(), font_.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.pixels().data());
    // The atlas holds distances rather than finished pixels, so blending between neighbours gives
    // the shader a smooth edge at any text size. No mipmaps are made, and this filter asks for
    // none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The locations below must match the layout numbers in kUiVertex. The offset is passed as a
    // pointer because, with a buffer bound, GL reads that argument as a byte offset into it.
    auto attr = [](GLuint loc, GLint n, std::size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
    };
    // The sky has a buffer of its own: refilling one buffer twice a frame makes
    // some drivers finish the drawing that still reads it first.
    for (auto [vao, vbo] : {std::pair<GLuint*, GLuint*>{&vao_, &vbo_}, {&skyVao_, &skyVbo_}}) {
        glGenVertexArrays(1, vao);
        glGenBuffers(1, vbo);
        glBindVertexArray(*vao);
        // The buffer must be bound before the attributes are set: each glVertexAttribPointer call
        // records the buffer bound at that moment in the vertex array.
        glBindBuffer(GL_ARRAY_BUFFER, *vbo);
        attr(0, 2, offsetof(UiVertex, x));
        attr(1, 2, offsetof(UiVertex, u));
        attr(2, 4, offsetof(UiVertex, r));
        attr(3, 4, offsetof(UiVertex, p0));
        attr(4, 1, offsetof(UiVertex, mode));
    }
    glBindVertexArray(0);
    return true;
}

// Call this before any gathering, which appends to the lists emptied here. Sizes are held to at
// least 1 and a scale of zero or less becomes 1, because the vertex shader divides by the size and
// GatherEffects by the scale.
void UiRenderer::BeginFrame(int pixelWidth, int pixelHeight, float pixelsPerPoint) {
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
    ppp_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    vertices_.clear();
    sky_.clear();
    // Without this reset, one fully covering fade would make Draw clear the screen to its colour
    // on every later frame.
    coversAll_ = false;
    // The sky: a soft gradient, deeper at the top.
    Rgba top = ToRgba(palette_->Named("Sky", {0.75f, 0.89f, 0.96f}));
    Rgba bottom = ToRgba(palette_->Named("SkyHorizon", {0.92f, 0.96f, 0.98f}));
    float w = static_cast<float>(pixelWidth_), h = static_cast<float>(pixelHeight_);
    auto v = [&](float x, float y, const Rgba& c) {
        // The sky uses the UI's vertex layout because it shares the UI's vertex shader. Its
        // fragment shader reads the colour alone.
        sky_.push_back({x, y, 0, 0, c.r, c.g, c.b, c.a, 1e6f, 1e6f, 0, 0, kRoundRect});
    };
    v(0, 0, top), v(w, 0, top), v(w, h, bottom);
    v(0, 0, top), v(w, h, bottom), v(0, h, bottom);
}

// Two triangles that share the top left and bottom right corners, with u0, v0 at x0, y0. UiRuns
// and Draw count in sixes, so anything added to vertices_ must come as whole quads like this one.
void UiRenderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba c,
                      float mode, float p0, float p1, float p2, float p3) {
    auto v = [&](float x, float y, float u, float vv) {
        vertices_.push_back({x, y, u, vv, c.r, c.g, c.b, c.a, p0, p1, p2, p3, mode});
    };
    v(x0, y0, u0, v0), v(x1, y0, u1, v0), v(x1, y1, u1, v1);
    v(x0, y0, u0, v0), v(x1, y1, u1, v1), v(x0, y1, u0, v1);
}

// The texture coordinates carry the offset from the box's centre in pixels, from which the shader
// works out the distance to the edge. The quad is padded because the edge fades outwards too,
// reaching zero half the softness beyond the shape. A 100 by 40 box with no softness becomes a 102
// by 42 quad, with u from -51 to 51.
void UiRenderer::RoundRect(const PixelRect& r, float radius, Rgba color, float softness) {
    float hw = r.w * 0.5f, hh = r.h * 0.5f;
    // A radius beyond half the shorter side would not describe a box: 30 on a 100 by 40 box is cut
    // to 20, which gives a pill. Thin progress fills rely on this as well.
    radius = std::min({radius, hw, hh});
    float pad = 1 + softness;
    Quad(r.x - pad, r.y - pad, r.x + r.w + pad, r.y + r.h + pad, -hw - pad, -hh - pad, hw + pad, hh + pad, color,
         kRoundRect, hw, hh, radius, softness);
}

// Draws in a centred square on the shorter side, so a symbol is never stretched. Its coordinates
// run from -1 to 1 with v pointing up, against the pixels' y, which points down.
void UiRenderer::SymbolQuad(const PixelRect& r, Symbol symbol, Rgba color) {
    float s = std::min(r.w, r.h);
    float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    Quad(cx - s * 0.5f, cy - s * 0.5f, cx + s * 0.5f, cy + s * 0.5f, -1, 1, 1, -1, color, kSymbol,
         static_cast<float>(static_cast<int>(symbol)));
}

PixelRect UiRenderer::ToPixels(const PixelRect& r) const { return {r.x * ppp_, r.y * ppp_, r.w * ppp_, r.h * ppp_}; }

// Lines come back as index ranges into cps, the end not included. Each try is 12% smaller: from 40
// with a floor of 20 the sizes are 40, 35.2, 31, 27.3, 24, 21.1 and 20. After twelve tries, or at
// the floor, the last layout is returned even if it is too big, with fits false.
TextFit FitText(const FontAtlas& font, const std::vector<std::uint32_t>& cps, float width, float height, float sizePx,
                float minPx, Face face) {
    // Greedy word wrap; shrink until the block fits the rect (down to a floor that stays legible).
    TextFit fit;
    // Captured by reference, so the advance lambda follows the size of the current attempt.
    float scale = 1;
    auto advance = [&](std::size_t i) {
        const Glyph* g = font.Find(face, cps[i]);
        float a = g ? g->advance : 0;
        if (i > 0) a += font.Kerning(face, cps[i - 1], cps[i]);
        return a * scale;
    };
    for (int attempt = 0; attempt < 12; ++attempt) {
        scale = sizePx / font.bakePixels();
        fit.lineHeight = font.lineHeight(face) * scale;
        fit.lines.clear();
        std::size_t start = 0;
        float lineWidth = 0, widest = 0;
        std::size_t lastSpace = std::string::npos;
        for (std::size_t i = 0; i < cps.size(); ++i) {
            // The newline belongs to no line, so two in a row leave an empty range between them,
            // which still takes up a line's height.
            if (cps[i] == '\n') {
                fit.lines.push_back({start, i});
                widest = std::max(widest, lineWidth);
                start = i + 1, lineWidth = 0, lastSpace = std::string::npos;
                continue;
            }
            if (cps[i] == ' ') lastSpace = i;
            lineWidth += advance(i);
            // Breaks at the last space seen. A word too long for the width has no space to break
            // at and runs over, which makes the fit fail and the next try smaller. Asking for
            // lastSpace > start avoids an empty line when a line begins with a space.
            if (lineWidth > width && lastSpace != std::string::npos && lastSpace > start) {
                fit.lines.push_back({start, lastSpace});
                start = lastSpace + 1;
                lineWidth = 0;
                // The characters already read past the space move to the new line and are measured
                // again. If "big red car" overflows at index 9, the first line is 0 to 7 and the
                // new one starts with indices 8 and 9 counted.
                for (std::size_t k = start; k <= i; ++k) lineWidth += advance(k);
                lastSpace = std::string::npos;
            }
            // Taken after each character, so a wrapped line was already counted up to the last
            // width that fitted, and the overflow that caused the wrap is left out.
            widest = std::max(widest, lineWidth);
        }
        fit.lines.push_back({start, cps.size()});
        fit.width = widest;
        fit.sizePx = sizePx;
        // A little overrun is allowed, 2% across and 15% down, before the text is made smaller:
        // three lines of 38 in a height of 100 come to 114 and pass.
        fit.fits = widest <= width * 1.02f && fit.lineHeight * static_cast<float>(fit.lines.size()) <= height * 1.15f;
        if (fit.fits || sizePx <= minPx) break;
        sizePx = std::max(minPx, sizePx * 0.88f);
    }
    return fit;
}

// Works in pixels and treats sizePx as an upper limit, since FitText may pick a smaller one. The
// block is centred vertically and each line is placed by the alignment. Text with no characters
// adds nothing.
void UiRenderer::TextBlock(const std::vector<TextRun>& runs, const PixelRect& rect, float sizePx, TextAlignment align,
                           Face face, bool shadow) {
    std::vector<StyledChar> chars;
    // NextCodepoint moves i on past each character, which is why the inner loop has no step of its
    // own.
    for (const TextRun& run : runs)
        for (std::size_t i = 0; i < run.text.size();) chars.push_back({NextCodepoint(run.text, i), run.color});
    if (chars.empty()) return;

    std::vector<std::uint32_t> cps;
    cps.reserve(chars.size());
    // Same length and order as chars, so the ranges FitText finds in cps can be used directly as
    // indices into chars.
    for (const StyledChar& c : chars) cps.push_back(c.cp);
    TextFit fit = FitText(font_, cps, rect.w, rect.h, sizePx, kMinTextPoints * ppp_, face);
    const std::vector<std::pair<std::size_t, std::size_t>>& lines = fit.lines;
    const float scale = fit.sizePx / font_.bakePixels(), lineH = fit.lineHeight;
    sizePx = fit.sizePx;
    auto advance = [&](std::size_t i) {
        const Glyph* g = font_.Find(face, chars[i].cp);
        float a = g ? g->advance : 0;
        if (i > 0) a += font_.Kerning(face, chars[i - 1].cp, chars[i].cp);
        return a * scale;
    };

    float total = lineH * static_cast<float>(lines.size());
    // The pen's height is the baseline, hence the ascent on top of the centred block's upper edge.
    // Two lines of 30 in a height of 100 start 20 down; a block taller than the rect sticks out
    // equally above and below.
    float y = rect.y + (rect.h - total) * 0.5f + font_.ascent(face) * scale;
    float spreadPx = static_cast<float>(FontAtlas::kPadding) * scale;
    for (auto [from, to] : lines) {
        float w = 0;
        for (std::size_t i = from; i < to; ++i) w += advance(i);
        float x = rect.x;
        if (align == TextAlignment::Center) x += (rect.w - w) * 0.5f;
        else if (align == TextAlignment::Right) x += rect.w - w;
        // Pass 0 is the shadow and pass 1 the letters. A line's shadow is laid whole before its
        // letters, so no letter is darkened by the shadow of its neighbour.
        for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
            float pen = x;
            float dy = pass == 0 ? std::max(1.0f, sizePx * 0.07f) : 0;
            for (std::size_t i = from; i < to; ++i) {
                if (i > from) pen += font_.Kerning(face, chars[i - 1].cp, chars[i].cp) * scale;
                const Glyph* g = font_.Find(face, chars[i].cp);
                if (!g) continue;
                // A space draws nothing but still moves the pen. A character without a glyph does
                // neither, in step with the advance of 0 it was measured with.
                if (chars[i].cp != ' ') {
                    Rgba c = pass == 0 ? Rgba{0.04f, 0.06f, 0.1f, 0.7f * chars[i].color.a} : chars[i].color;
                    // The shadow pass draws fatter under the letters, so light text reads on any ground.
                    float threshold = pass == 0 ? 0.3f : 0.5f;
                    Quad(pen + g->x0 * scale, y + g->y0 * scale + dy, pen + g->x1 * scale, y + g->y1 * scale + dy,
                         g->u0, g->v0, g->u1, g->v1, c, kText, threshold, spreadPx);
                }
                pen += g->advance * scale;
            }
        }
        y += lineH;
    }
}

// Takes its place and size in points. The font measures at its bake size, so the width is scaled
// to px; the dark box is px wider than the text, and the text starts half of that in.
void UiRenderer::Label(std::string_view text, float x, float y, float sizePoints, Rgba color) {
    float px = sizePoints * ppp_;
    float w = font_.Measure(Face::Bold, text) * px / font_.bakePixels();
    PixelRect r{x * ppp_, y * ppp_, w + px, px * 1.4f};
    RoundRect(r, px * 0.35f, {0.08f, 0.1f, 0.14f, 0.55f});
    TextBlock({{std::string(text), color}}, {r.x + px * 0.5f, r.y, w, r.h}, px, TextAlignment::Left, Face::Bold, false);
}

void UiRenderer::GatherScene(Engine& engine, const PointerState& pointer) {
    Button* pressed = nullptr;
    // Only the topmost rect under the pointer counts, so a panel lying over a button keeps that
    // button from looking pressed.
    if (pointer.down)
        if (UIRect* top = FindTopmostUIRect(engine, {pointer.x, pointer.y})) pressed = ButtonAtOrAbove(&top->object());

    Camera* camera = Camera::Main(engine);
    const FeelEffects& feel = engine.services().stores.Get<FeelEffects>();
    const double now = engine.clock().gameTime;
    // Makes world labels follow the screen's height: 1920 gives 1, 960 gives 0.5.
    float worldTextScale = static_cast<float>(engine.screenHeight()) / 1920.0f;

    // One walk sorts what is drawn: labels in the world first, then the
    // screen's UI in scene order, so that a panel covers a label floating over
    // the lot whatever their places in the scene.
    std::vector<SceneObject*> labels, items, stack;
    for (SceneObject* root : engine.RootObjects()) {
        if (!root->activeSelf()) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            const auto& kids = o->children();
            // Children are pushed last to first, so the first is popped first and the walk keeps
            // scene order. An inactive child is not pushed, which leaves out everything below it
            // too.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if ((*it)->activeSelf()) stack.push_back(*it);
            // An object with both a rect and a text goes into items only, where GatherUiItem draws
            // its text; otherwise it would be drawn twice.
            if (o->GetComponent<UIRect>()) items.push_back(o);
            else if (o->GetComponent<Text>()) labels.push_back(o);
        }
    }
    SortIntoDrawOrder(items);

    for (SceneObject* o : labels) GatherWorldLabel(*o, camera, worldTextScale);
    for (SceneObject* o : items) GatherUiItem(*o, pressed, feel, now);
    GatherEffects(engine, feel, now);
}

// A label in the world, such as a garage's count, floats over its object.
void UiRenderer::GatherWorldLabel(SceneObject& o, Camera* camera, float worldTextScale) {
    Text* text = o.GetComponent<Text>();
    // Without a camera there is nothing to place the label by, so it is left out.
    if (!text->enabled() || !camera) return;
    Vec3 s = camera->WorldToScreenPoint(o.position());
    // A point at or behind the camera has no sensible place on screen, so its label is dropped.
    if (s.z <= 0) return;
    float px = std::max(12.0f, text->fontSize * worldTextScale * 1.4f) * ppp_;
    float w = font_.Measure(Face::Bold, text->PlainText()) * px / font_.bakePixels();
    // One line that fits the screen: long ones get smaller, not wrapped.
    float room = static_cast<float>(pixelWidth_) * 0.9f - px;
    // Size and width shrink together. On a screen 1000 wide with px 40 the room is 860, so a label
    // 1720 wide drops to px 20 and fills it.
    if (w > room && w > 0) {
        px *= room / w;
        w = room;
    }
    // The two spare pixels on each side keep a rounding error from making FitText wrap the single
    // line.
    PixelRect r{s.x * ppp_ - w * 0.5f - 2, s.y * ppp_ - px * 0.7f, w + 4, px * 1.4f};
    // Kept whole on screen, even when its object stands near the edge.
    float margin = px * 0.5f;
    // The inner max keeps the upper limit from falling below the lower one on a narrow screen, as
    // std::clamp requires. The pill is built from the moved rect, so the two stay together.
    r.x = std::clamp(r.x, margin, std::max(margin, static_cast<float>(pixelWidth_) - margin - r.w));
    PixelRect pill{r.x + r.w * 0.5f - w * 0.5f - px * 0.45f, r.y, w + px * 0.9f, r.h};
    RoundRect(pill, r.h * 0.5f, {0.1f, 0.12f, 0.16f, 0.72f});
    TextBlock(text->ParseMarkup(), r, px, TextAlignment::Center, Face::Bold, false);
}

// An object of the screen's UI: its image or button face, pressed or greyed
// as its button is, and its text.
void UiRenderer::GatherUiItem(SceneObject& o, const Button* pressed, const FeelEffects& feel, double now) {
    UIRect* rect = o.GetComponent<UIRect>();
    Text* text = o.GetComponent<Text>();
    if (!rect->enabled()) return;
    // A disabled canvas hides all its items, while a rect that has no canvas is still drawn.
    if (Canvas* canvas = rect->canvas(); canvas && !canvas->enabled()) return;
    PixelRect r = ToPixels(rect->ScreenRect());
    if (r.w <= 0.5f || r.h <= 0.5f) return;
    // Pixels per canvas unit: a scale factor of 0.5 at 2 pixels per point gives 1. The offsets of
    // shadows and lips below are in these units.
    float unit = (rect->canvas() ? rect->canvas()->ScaleFactor() : 1.0f) * ppp_;
    // Labels grow and shrink with their rect, so a popup scaling in brings its text along.
    float scaled = rect->size.y > 0 ? r.h / (rect->size.y * unit) : 1.0f;

    Button* button = o.GetComponent<Button>();
    // The owner may be an ancestor, so the icon and caption inside a button are greyed or pressed
    // along with it.
    Button* owner = ButtonAtOrAbove(&o);
    bool disabled = owner && !owner->IsClickable();
    bool down = owner && owner == pressed && !disabled;
    if (down) {
        // Pressed: a touch smaller and darker.
        float shrink = 0.03f;
        // Takes 3% off each side: a rect 100 wide becomes 94, moved in by 3. The text scale was
        // worked out before this, so pressing does not change the text size asked for.
        r = {r.x + r.w * shrink, r.y + r.h * shrink, r.w * (1 - 2 * shrink), r.h * (1 - 2 * shrink)};
    }
    // At most one of the two changes applies, since down is false for a disabled button.
    auto look = [&](Rgba c) {
        if (disabled) c = Greyed(c);
        if (down) c = Darker(c, 0.82f);
        return c;
    };

    Image* image = o.GetComponent<Image>();
    if (image && image->enabled()) {
        // A sprite name that is also a symbol's name is drawn as the bare symbol and never reaches
        // LookFor.
        auto symbol = SymbolFromName(image->sprite);
        PixelRect fill = r;
        // Only the width shrinks and the left edge stays, so a partly filled image grows from the
        // left like a progress bar.
        fill.w *= image->ClampedFill();
        if (symbol) {
            SymbolQuad(fill, *symbol, look(image->color));
        } else if (image->sprite == "coin_burst") {
            // Only marks where the reward's coins rise; the flight itself draws them.
        } else {
            // Laid from back to front: shadow, lip, face, icon. The radius and the icon go by the
            // full rect, so they do not change with the fill.
            SpriteLook l = LookFor(image->sprite, image->color, *palette_);
            float radius = std::min(r.w, r.h) * l.roundness;
            if (l.shadow)
                RoundRect({r.x, r.y + 6 * unit, r.w, r.h}, radius, {0.05f, 0.08f, 0.14f, 0.25f * l.fill.a}, 14 * unit);
            // The lip is the same shape moved down and covered by the face, which leaves a strip
            // showing at the bottom. A pressed button loses it and looks pushed in.
            if (l.raised && !down)
                RoundRect({fill.x, fill.y + 6 * unit, fill.w, fill.h}, radius, Darker(look(l.fill), 0.72f));
            RoundRect(fill, radius, look(l.fill));
            if (l.icon) {
                float side = std::min(r.w, r.h) * 0.56f;
                SymbolQuad({r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side}, *l.icon,
                           look(l.iconColor));
            }
        }
    } else if (button) {
        // Reached by a button with no image, and also by one whose image is disabled: it gets a
        // plain face with a lip in the palette's button colour.
        float radius = std::min(r.w, r.h) * 0.3f;
        Rgba base = ToRgba(palette_->Named("Button", {0.24f, 0.55f, 0.99f}));
        RoundRect({r.x, r.y + 3 * unit, r.w, r.h}, radius, Darker(look(base), 0.7f));
        RoundRect(r, radius, look(base));
    }
    if (text && text->enabled() && !text->text.empty() && scaled > 0.05f) {
        float px = TextPoints(*rect, *text) * ppp_ * scaled;
        std::vector<TextRun> runs = text->ParseMarkup();
        // While the feel effects have a number to show for this text, it replaces the written
        // content, markup included, in the text's base colour.
        if (auto counting = feel.CounterShows(text, now)) runs = {{std::to_string(*counting), text->color}};
        if (disabled)
            for (TextRun& run : runs) run.color.a *= 0.6f;
        // Judged by the text's base colour, not by the colours of its runs, so a whole block
        // either has a shadow or has none.
        bool shadow = Luminance(text->color) > 0.6f;
        TextBlock(runs, r, px, text->alignment, Face::Bold, shadow);
    }
}

namespace {

// Steps the state by xorshift and returns 0 up to 0.99999. A state of zero would stay zero for
// good, so the caller must start from another value.
float Hash01(std::uint32_t& h) {
    h ^= h << 13, h ^= h >> 17, h ^= h << 5;
    return static_cast<float>(h % 100000u) / 100000.0f;
}

// Eases in and out, flat at both ends: 0.25 gives about 0.16 and 0.5 gives 0.5. Input outside 0 to
// 1 is clamped.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Runs from 0 to 1 but overshoots on the way, peaking near 1.12 a little past the middle, which
// gives the coins their pop.
float OutBack(float t) {
    t = std::clamp(t, 0.0f, 1.0f) - 1;
    const float s = 1.9f;
    return 1 + t * t * ((s + 1) * t + s);
}

}  // namespace

// Lays things out in points and converts with ToPixels at the end. Every place is worked out
// afresh from the game time, with nothing kept between frames, so the motion does not depend on
// the frame rate.
void UiRenderer::GatherEffects(Engine& engine, const FeelEffects& feel, double now) {
    const float screenW = static_cast<float>(pixelWidth_) / ppp_, screenH = static_cast<float>(pixelHeight_) / ppp_;
    const float shortSide = std::min(screenW, screenH);

    // Confetti over everything but the coins: strips of the play colours
    // tumbling down, each flipping as it falls.
    for (const Confetti& c : feel.confetti()) {
        float t = static_cast<float>(now - c.start);
        if (t < 0 || t > Confetti::kSeconds) continue;
        // Starting from the same seed each frame gives each piece the same numbers again, so it
        // keeps its path and colour. The | 1 rules out the zero state that Hash01 cannot leave.
        std::uint32_t h = c.seed | 1u;
        float fadeOut = std::clamp((static_cast<float>(Confetti::kSeconds) - t) / 0.7f, 0.0f, 1.0f);
        for (int i = 0; i < Confetti::kPieces; ++i) {
            float x0 = Hash01(h) * screenW, delay = Hash01(h) * 0.6f, speed = 0.28f + Hash01(h) * 0.3f;
            float sway = 8 + Hash01(h) * 22, swayRate = 2 + Hash01(h) * 3, flipRate = 5 + Hash01(h) * 7;
            float size = shortSide * (0.014f + Hash01(h) * 0.012f);
            // The product stays below 7, so the cut to int gives 0 to 6.
            ColorEnum colour = static_cast<ColorEnum>(static_cast<int>(Hash01(h) * 6.99f));
            float life = t - delay;
            // Skipping is only right here, after all the piece's random numbers are drawn; an
            // earlier exit would shift the numbers of every later piece from one frame to the
            // next.
            if (life < 0) continue;
            // Starts two sizes above the screen and speeds up: the last factor is 0.8 at first and
            // 1 after a second.
            float y = -size * 2 + life * speed * screenH * (0.8f + 0.2f * life);
            float x = x0 + sway * std::sin(life * swayRate + static_cast<float>(i));
            if (y > screenH + size) continue;
            // The width swings between a quarter and the whole of the size, which looks like a
            // strip turning over.
            float w = size * (0.25f + 0.75f * std::fabs(std::cos(life * flipRate))), hgt = size * 0.6f;
            Srgb s = palette_->PlayColor(colour);
            RoundRect(ToPixels({x - w * 0.5f, y - hgt * 0.5f, w, hgt}), 1.0f * ppp_, ToRgba(s, fadeOut));
        }
    }

    // Coins: they burst out around where they were won, hover a moment,
    // then fly one by one on a curve into the counter's coin.
    const Rgba gold = Hex("#FFD54A"), rim = Hex("#B7791F");
    for (const CoinFlight& f : feel.flights()) {
        if (now < f.start || f.coins <= 0) continue;
        Vec2 to = f.to ? CenterOf(*f.to) : f.toFallback;
        float targetSize = f.to ? std::max(18.0f, f.to->ScreenRect().h) : 24.0f;
        // As large as the counter's own coin (the UI scales with the screen), a touch larger while near.
        float coinSize = std::max(targetSize * 1.6f, shortSide * 0.06f);
        // Wide and flat, so the coins circle the reward's number instead of covering it.
        float ring = shortSide * 0.25f;
        for (int i = 0; i < f.coins; ++i) {
            double arrival = f.Arrival(i), departure = f.Departure(i);
            // A coin that has arrived is no longer drawn in flight; the swelling coin further down
            // takes over.
            if (now >= arrival) continue;
            float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(f.coins) + 0.4f;
            Vec2 rest{f.from.x + std::cos(angle) * ring, f.from.y + std::sin(angle) * ring * 0.48f};
            Vec2 at;
            float scale = 1;
            if (now < departure) {
                // Each coin pops 0.025 seconds after the one before. Until its turn OutBack clamps
                // to 0, so its scale is 0 and the size check below leaves it out.
                float k = OutBack(static_cast<float>((now - f.start - 0.025 * i) / f.popSeconds));
                at = f.from + (rest - f.from) * k;
                at.y += 3.0f * std::sin(static_cast<float>(now) * 6.0f + static_cast<float>(i));
                scale = std::clamp(k, 0.0f, 1.15f);
            } else {
                float u = Smooth(static_cast<float>((now - departure) / f.travelSeconds));
                // A quadratic curve, bowed to one side or the other, coin by coin.
                Vec2 mid = (rest + to) * 0.5f;
                Vec2 d = to - rest;
                float side = (i % 2 == 0 ? 1.0f : -1.0f) * 0.28f;
                // The control point lies off the middle, at right angles to the path, by 28% of
                // its length; the curve itself passes half that far out. Even and odd coins bow to
                // opposite sides.
                Vec2 bend{mid.x - d.y * side, mid.y + d.x * side};
                // The three weights add up to 1: 0.25, 0.5 and 0.25 halfway. At u = 0 the coin is
                // at its rest place, at u = 1 on the counter.
                float a = (1 - u) * (1 - u), b = 2 * (1 - u) * u, c = u * u;
                at = {rest.x * a + bend.x * b + to.x * c, rest.y * a + bend.y * b + to.y * c};
                // Brings the coin to the counter's size as it lands: with a target of 20 and a
                // coin of 32 the scale runs from 1 down to 0.625.
                float landing = targetSize / coinSize;
                scale = 1 + (landing - 1) * u;
            }
            float s = coinSize * std::max(scale, 0.0f);
            if (s < 0.5f) continue;
            // The rim is drawn first and 12% larger, so the coin on top leaves a thin dark border.
            SymbolQuad(ToPixels({at.x - s * 0.56f, at.y - s * 0.56f, s * 1.12f, s * 1.12f}), Symbol::Circle, rim);
            SymbolQuad(ToPixels({at.x - s * 0.5f, at.y - s * 0.5f, s, s}), Symbol::Coin, gold);
        }
        // The counter's coin swells a little as each one lands.
        for (int i = 0; i < f.coins; ++i) {
            float since = static_cast<float>(now - f.Arrival(i));
            if (since < 0 || since > 0.18f) continue;
            // Starts 35% larger at the moment of landing and is back to size after 0.18 seconds: a
            // target of 20 goes from 27 to 20.
            float s = targetSize * (1 + 0.35f * (1 - since / 0.18f));
            SymbolQuad(ToPixels({to.x - s * 0.5f, to.y - s * 0.5f, s, s}), Symbol::Coin, gold);
        }
    }

    // The fade between scenes covers everything.
    if (float cover = feel.FadeCover(now); cover > 0.002f) {
        Srgb c = palette_->Named("Fade", {0.11f, 0.14f, 0.19f});
        if (cover >= 1.0f) {
            // Wholly opaque, it hides all that was gathered before it, which
            // then need not be drawn at all (a scene's first frame is such a
            // one), and it is drawn as what it is: the screen cleared to one colour.
            vertices_.clear();
            // Tells Draw to clear to this colour first. Quads added after this, such as a Label,
            // are still drawn on top.
            coversAll_ = true;
            coverColor_ = ToRgba(c);
        } else {
            // Two pixels larger than the screen on every side, so the box's soft edge falls
            // outside and the border is covered as evenly as the middle.
            RoundRect({-2, -2, static_cast<float>(pixelWidth_) + 4, static_cast<float>(pixelHeight_) + 4}, 0,
                      ToRgba(c, cover));
        }
    }
    (void)engine;
}

// Needs the vertices BeginFrame laid out. With the depth test off nothing is written to the depth
// buffer either, so a world drawn afterwards is not hidden by the sky. The test is still off on
// return.
void UiRenderer::DrawSky(FrameCounters& counters) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    glUniform2f(skyScreenLoc_, static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_));
    glBindVertexArray(skyVao_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    // Hands GL a whole new store each frame rather than writing into the old one, which drawing
    // still under way may be reading.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky_.size() * sizeof(UiVertex)), sky_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sky_.size()));
    ++counters.drawCalls;
    glBindVertexArray(0);
}

void UiRenderer::Draw(FrameCounters& counters) {
    if (coversAll_) {
        glClearColor(coverColor_.r, coverColor_.g, coverColor_.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // After a full cover with nothing on top, the clear above is the whole frame and no GL state
    // needs setting.
    if (vertices_.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of 1, so an opaque target stays opaque: a quad at 0.5 over
    // alpha 1 gives 0.5 + 0.5 = 1. With the colour's factor it would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Uniforms belong to a program, so both programs get the screen size before the runs switch
    // between them.
    for (const Program& p : programs_) {
        glUseProgram(p.id);
        glUniform2f(p.screen, static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_));
        if (p.font >= 0) glUniform1i(p.font, 0);
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(UiVertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    // The runs must be drawn in list order: blending depends on it, and gathering them by program
    // would put symbols over panels meant to cover them.
    for (const DrawRun& run : UiRuns(vertices_)) {
        glUseProgram(programs_[run.program].id);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first * 6), static_cast<GLsizei>(run.count * 6));
        ++counters.drawCalls;
    }
    // Counts quads, whatever the number of draw calls they took.
    counters.instances += static_cast<int>(vertices_.size() / 6);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace clearlot::render
