#pragma once
// UI controls as logic: layout, hit testing, buttons, text and images. Drawing
// is a renderer's business; everything here is what gameplay and taps need.
//
// Coordinates. Layout is done in reference units with x to the right and y UP
// (like Vec2), origin at the bottom-left of the parent rect. A Canvas makes the
// screen its root rect and scales reference units to pixels by
//   scale = min(screenWidth / referenceWidth, screenHeight / referenceHeight),
// so the whole reference area always fits on screen and the spare room goes to
// the longer side. ScreenRect() reports pixels with y DOWN from the top-left,
// the same space taps arrive in. A UIRect with no Canvas above it lays out
// against the whole screen at one unit per pixel.
//
// An object's localScale (x, y) scales its rect, and everything under it,
// around its pivot; a rect scaled to nothing takes no taps. An object without
// a UIRect between two UIRects passes its parent's rect through, scaled by its
// own localScale about the middle of that rect.
//
// Hit testing: of the UIRects that take taps (raycastTarget, enabled, object
// active, its Canvas enabled) the topmost under a point wins; topmost means
// drawn last, i.e. later in hierarchy order, so children lie above parents and
// later siblings above earlier ones.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Vec2.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace clearlot {

class Engine;

// A colour with channels in 0..1. Files write "#RRGGBB", "#RRGGBBAA" or
// [r, g, b(, a)]; it is written back as hex when that is exact, else as a list.
struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Rgba&) const = default;

    // "#RRGGBB", "#RRGGBBAA" (either case) or a few names (red, green, blue,
    // white, black, yellow, cyan, magenta, grey/gray, orange); false otherwise.
    static bool Parse(std::string_view text, Rgba& out);
    // "#RRGGBB", or "#RRGGBBAA" when not opaque; channels rounded to bytes.
    std::string Hex() const;
};

template <>
struct FieldCodec<Rgba> {
    static Json Write(const Rgba& c, RefCodec& rc);
    static bool Read(const Json& j, Rgba& c, RefCodec& rc, std::string& err);
};

// Pixels, y down from the top-left.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    // Half-open: the left and top edges belong to the rect, the right and bottom
    // ones do not, so two rects side by side never both claim a point. An empty
    // rect contains nothing.
    bool Contains(Vec2 px) const { return w > 0 && h > 0 && px.x >= x && px.x < x + w && px.y >= y && px.y < y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class Canvas final : public Component {
    CLEARLOT_COMPONENT(Canvas)
public:
    float referenceWidth = 1080;
    float referenceHeight = 1920;
    // A floor under the scale for screens far wider than tall. Fitting 1920
    // units of height into a phone held sideways makes every control a third
    // of its upright size; with a floor the canvas keeps at least `minScale`
    // pixels per unit (the scale of a 360-point-wide phone upright, where the
    // smallest control is a finger wide), as long as `minUnitsTall` units
    // still fit the height and the reference width fits across. 0 leaves the
    // plain fit.
    float minScale = 0;
    float minUnitsTall = 0;

    void Describe(FieldVisitor& f) override;

    // The part of the screen the device leaves to the game (see Engine::SafeInsets),
    // less what shown banners hold (Engine::bannerInsets); the canvas's root rect.
    PixelRect SafeRect() const;
    // False only on the canvas that draws the banners themselves. Not a scene field.
    bool besideBanners = true;
    // Pixels per reference unit (see the header comment), over the safe area.
    float ScaleFactor() const;
    // The screen measured in reference units.
    Vec2 SizeInUnits() const;
};

// Where a rect sits, and how big it is, on a canvas less than `belowUnitsTall`
// units tall (a phone held sideways, see Canvas::minScale): a card that is
// laid out for an upright screen gets a wider, shorter arrangement there.
// The UIRect keeps its own place for every other screen.
class ShortScreenPlace final : public Component {
    CLEARLOT_COMPONENT(ShortScreenPlace)
public:
    float belowUnitsTall = 0;
    Vec2 anchoredPosition{};
    Vec2 size{100, 100};

    void Describe(FieldVisitor& f) override;
    // Whether the canvas the object is on is short enough for this place.
    bool Applies() const;
};

class UIRect final : public Component {
    CLEARLOT_COMPONENT(UIRect)
public:
    Vec2 anchor{0.5f, 0.5f};  // where in the parent rect (0..1 each way) the pivot is anchored
    Vec2 pivot{0.5f, 0.5f};   // the point of this rect (0..1 each way) that sits at the anchor
    Vec2 anchoredPosition{};  // pivot offset from the anchor, reference units
    Vec2 size{100, 100};      // reference units, before scaling
    bool raycastTarget = true;
    // Within its canvas a rect is drawn, and taken by taps, above every rect of
    // a lower layer whatever their places in the scene; the objects below it
    // share its layer unless they name their own. Panels use it to cover the
    // bands' buttons that come later in the scene.
    int layer = 0;

    void Describe(FieldVisitor& f) override;

    PixelRect ScreenRect() const;
    bool Contains(Vec2 px) const { return ScreenRect().Contains(px); }
    // Would a tap at a point inside this rect stop here.
    bool TakesTaps() const;
    // The nearest Canvas at or above this object, or null.
    Canvas* canvas() const;
};

// The layer an object's UI is drawn in: that of the nearest rect at or above
// it that names one, else 0.
int UILayerOf(const SceneObject& o);
// Orders UI rects as they are drawn: canvases in the order they first appear,
// within one canvas by layer, and otherwise as given (scene order).
void SortIntoDrawOrder(std::vector<SceneObject*>& objects);
// Whether a panel is open: a rect that is on screen and takes taps, and is of
// layer 1 or above (a panel's dimming backdrop) or takes every tap on the
// screen (an ad over the game), other than those at or below `besides`.
// Popups that take no taps do not count.
bool AnyPanelOpen(Engine& engine, const SceneObject* besides = nullptr);
// The topmost UIRect that takes taps under a pixel, or null.
UIRect* FindTopmostUIRect(Engine& engine, Vec2 px);

// A list of callbacks run in the order they were added. Running works on a copy
// of the list, so a callback may add or remove callbacks (they take effect from
// the next run) or hide its own button without upsetting the run in progress.
class UIEvent {
public:
    using Callback = std::function<void()>;
    // An id for RemoveListener.
    int AddListener(Callback callback);
    bool RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }
    void Invoke() const;

private:
    std::vector<std::pair<int, Callback>> listeners_;
    int nextId_ = 1;
};

class Button final : public Component {
    CLEARLOT_COMPONENT(Button)
public:
    bool interactable = true;
    UIEvent onClick;  // listeners are added by code, never copied or saved

    void Describe(FieldVisitor& f) override;

    int AddListener(UIEvent::Callback callback) { return onClick.AddListener(std::move(callback)); }
    bool RemoveListener(int id) { return onClick.RemoveListener(id); }
    void RemoveAllListeners() { onClick.RemoveAllListeners(); }
    std::size_t ListenerCount() const { return onClick.ListenerCount(); }

    // Enabled, on an active object, and interactable.
    bool IsClickable() const { return interactable && isActiveAndEnabled(); }
    // Runs the listeners when clickable; false (and nothing runs) otherwise.
    bool Click();
};

enum class TextAlignment { Left, Center, Right };
template <>
struct EnumNames<TextAlignment> {
    static constexpr std::array<std::string_view, 3> names{"Left", "Center", "Right"};
};

// A stretch of text in one colour, for a renderer.
struct TextRun {
    std::string text;
    Rgba color;
    bool operator==(const TextRun&) const = default;
};

// Inline markup understood by text: <color=#RRGGBB>..</color> (also
// #RRGGBBAA, a colour name, or the value in quotes), <b>..</b>, <i>..</i> and
// <size=N>..</size>; colours nest. Anything else in angle brackets, and a
// colour tag whose value is not a colour, is ordinary text. A closing tag with
// nothing open is dropped.
std::vector<TextRun> ParseMarkup(std::string_view text, Rgba baseColor = {});
// The visible characters: the runs of ParseMarkup put together.
std::string StripMarkup(std::string_view text);

class Text final : public Component {
    CLEARLOT_COMPONENT(Text)
public:
    std::string text;  // kept exactly as given, markup included
    float fontSize = 36;
    Rgba color{};  // white unless set
    TextAlignment alignment = TextAlignment::Center;

    void Describe(FieldVisitor& f) override;

    std::string PlainText() const { return StripMarkup(text); }
    std::vector<TextRun> ParseMarkup() const { return clearlot::ParseMarkup(text, color); }
};

class Image final : public Component {
    CLEARLOT_COMPONENT(Image)
public:
    std::string sprite;
    Rgba color{};
    float fillAmount = 1;  // 0..1; a renderer reads ClampedFill()

    void Describe(FieldVisitor& f) override;
    float ClampedFill() const { return fillAmount < 0 ? 0 : (fillAmount > 1 ? 1 : fillAmount); }
};

enum class ChildAlignment { Left, Center, Right };
template <>
struct EnumNames<ChildAlignment> {
    static constexpr std::array<std::string_view, 3> names{"Left", "Center", "Right"};
};

// Stacks the UIRects of its active children from the top down inside its own
// rect, with spacing between them and padding inside the edges, aligning each
// child across by childAlignment. Hidden children take no room. Children keep
// their anchors and pivots; only their anchoredPosition is set. Sizes are the
// unscaled ones, so a child popping in by scale does not push the others.
// It arranges on enable and when asked (LayoutNow), not every frame.
class VerticalLayout final : public Component {
    CLEARLOT_COMPONENT(VerticalLayout)
public:
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    ChildAlignment childAlignment = ChildAlignment::Center;

    void Describe(FieldVisitor& f) override;
    void OnEnable() override { Arrange(); }

    // Returns the height the children take, padding included.
    float Arrange();
    void LayoutNow() { Arrange(); }
};

}  // namespace clearlot
