#pragma once
// Draws the UI in screen space: panels, buttons (with pressed and disabled
// looks), images, text with its inline colours, labels that float over world
// objects, and the sky behind everything. All of it goes out as one vertex
// list, drawn in runs by two programs: one for boxes and text, one for the
// symbols (the sky is one more call).
//
// Everything is laid out in the engine's screen points (the space taps come
// in); pixelsPerPoint maps them onto the drawable, for high-density screens.
#include "render/Gl.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/UI.h"
#include "render/DrawRuns.h"
#include "render/Font.h"
#include "render/Palette.h"
#include "render/WorldRenderer.h"

namespace clearlot {
class Camera;
class Engine;
class FeelEffects;
}  // namespace clearlot

namespace clearlot::render {

// Text is never drawn smaller than this, in screen points: long texts wrap
// and shrink to fit their rect down to this floor.
inline constexpr float kMinTextPoints = 12.0f;

// What an image of the UI fills its rect with: the sprite's own colour unless
// the image is tinted.
Rgba SpriteFill(const std::string& sprite, const Rgba& color, const Palette& palette);
// The size, in screen points, a label is drawn at when its popup stands at full scale.
float TextPoints(const UIRect& rect, const Text& text);

// How a text is laid out in a rect: greedy word wrap at sizePx, made smaller
// (down to minPx) until the lines fit. `fits` is false when even the floor
// leaves it wider or taller than the rect.
struct TextFit {
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // [from, to) code points
    float sizePx = 0, lineHeight = 0, width = 0;
    bool fits = false;
};
TextFit FitText(const FontAtlas& font, const std::vector<std::uint32_t>& cps, float width, float height, float sizePx,
                float minPx, Face face);

struct PointerState {
    float x = -1, y = -1;  // screen points
    bool down = false;
};

struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
    float p0, p1, p2, p3;
    float mode;
};

// The UI's quads (six vertices each) in runs: program UiRenderer::kPlainProgram
// draws boxes and text, kSymbolProgram the symbols.
std::vector<DrawRun> UiRuns(const std::vector<UiVertex>& vertices);

class UiRenderer {
public:
    // A vertex's `mode`: what its quad draws.
    enum Mode { kRoundRect = 0, kText = 1, kSymbol = 2 };
    enum ProgramIndex { kPlainProgram = 0, kSymbolProgram = 1 };

    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // `bakedAtlas`, when given, is the text atlas made at build time
    // (FontAtlas::Serialize); one made from other fonts is passed over and
    // the atlas built from the fonts instead.
    bool Init(bool es, const Palette& palette, const std::vector<unsigned char>& regular,
              const std::vector<unsigned char>& bold, std::string* error,
              const std::vector<std::uint8_t>* bakedAtlas = nullptr);

    void BeginFrame(int pixelWidth, int pixelHeight, float pixelsPerPoint);
    void GatherScene(Engine& engine, const PointerState& pointer);
    // A line of text at a point (screen points, top-left), for overlays like the frame rate.
    void Label(std::string_view text, float x, float y, float sizePoints, Rgba color);

    void DrawSky(FrameCounters& counters);
    void Draw(FrameCounters& counters);
    // True when this frame's UI covers the whole screen with an opaque fade:
    // the sky and the world would not show, and are not worth drawing. Draw
    // then clears the screen to the fade's colour and draws only what lies
    // over it (the frame-rate label).
    bool CoversAll() const { return coversAll_; }

    std::size_t QuadCount() const { return vertices_.size() / 6; }

private:
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba color, float mode,
              float p0 = 0, float p1 = 0, float p2 = 0, float p3 = 0);
    void RoundRect(const PixelRect& r, float radius, Rgba color, float softness = 0);
    void SymbolQuad(const PixelRect& r, Symbol symbol, Rgba color);
    void TextBlock(const std::vector<TextRun>& runs, const PixelRect& rect, float sizePx, TextAlignment align,
                   Face face, bool shadow);
    PixelRect ToPixels(const PixelRect& r) const;
    void GatherWorldLabel(SceneObject& o, Camera* camera, float worldTextScale);
    void GatherUiItem(SceneObject& o, const Button* pressed, const FeelEffects& feel, double now);
    void GatherEffects(Engine& engine, const FeelEffects& feel, double now);

    bool es_ = false;
    const Palette* palette_ = nullptr;
    FontAtlas font_;
    struct Program {
        GLuint id = 0;
        GLint screen = -1, font = -1;
    };
    Program programs_[2];
    GLuint texture_ = 0, vao_ = 0, vbo_ = 0, skyVao_ = 0, skyVbo_ = 0;
    GLuint skyProgram_ = 0;
    GLint skyScreenLoc_ = -1;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    float ppp_ = 1;
    bool coversAll_ = false;
    Rgba coverColor_{0, 0, 0, 1};
    std::vector<UiVertex> vertices_;
    std::vector<UiVertex> sky_;
};

}  // namespace clearlot::render
