/*
 * Turns UI components into pixel rects, tap answers, coloured text runs and stacked positions.
 * Placement flows one way: a Canvas derives its scale and size in units from the screen insets,
 * FrameOf walks up the parents to accumulate pivot and scale, and ScreenRect converts the result
 * to pixels with y down. Tap queries filter rects by TakesTaps and then by that pixel rect, and
 * share one draw order, so the last rect drawn is the one hit. Nothing is cached, so a changed
 * field shows in the next call. Colours pass through one parser, used both by saved fields and by
 * text markup.
 */
#include "engine/UI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace clearlot {

// --- colours ------------------------------------------------------------------

namespace {

// The -1 for a character that is not a hex digit is what lets Parse reject the whole colour.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ToByte(float channel) {
    float c = channel < 0 ? 0 : (channel > 1 ? 1 : channel);
    return static_cast<int>(std::lround(c * 255.0f));
}

// Tests whether a channel survives the trip through a byte. It divides by 255 just as Parse does,
// so a channel read from hex compares equal, while 0.5 becomes 128 / 255, about 0.502, and fails.
// Values outside 0..1 fail too, since ToByte would clamp them.
bool ExactInBytes(float channel) {
    return channel >= 0 && channel <= 1 && static_cast<float>(ToByte(channel)) / 255.0f == channel;
}

struct NamedColour {
    std::string_view name;
    Rgba colour;
};
// Names are matched exactly, lower case only. Grey and orange hold 0.5, which no byte reproduces,
// so the codec writes them back as lists.
constexpr NamedColour kNamedColours[] = {
    {"red", {1, 0, 0, 1}},           {"green", {0, 1, 0, 1}},     {"blue", {0, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},     {"yellow", {1, 1, 0, 1}},
    {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.5f, 0, 1}},
};

}  // namespace

// Writes `out` only on success; a failed parse leaves the caller's colour as it was.
bool Rgba::Parse(std::string_view text, Rgba& out) {
    if (!text.empty() && text[0] == '#') {
        std::string_view hex = text.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        // Alpha starts at 1, so six digits, which fill only the first three channels, give an
        // opaque colour.
        float channels[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) return false;
            channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {channels[0], channels[1], channels[2], channels[3]};
        return true;
    }
    for (const auto& n : kNamedColours)
        if (n.name == text) {
            out = n.colour;
            return true;
        }
    return false;
}

std::string Rgba::Hex() const {
    char buf[16];
    // Opacity is judged after rounding, so an alpha of 0.999 also drops its two digits. The
    // longest result is nine characters plus the terminator, which fits the buffer.
    if (ToByte(a) == 255) std::snprintf(buf, sizeof buf, "#%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b));
    else std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b), ToByte(a));
    return buf;
}

Json FieldCodec<Rgba>::Write(const Rgba& c, RefCodec&) {
    // All four channels must be exact, because a single rounded one would change the colour on the
    // next load.
    if (ExactInBytes(c.r) && ExactInBytes(c.g) && ExactInBytes(c.b) && ExactInBytes(c.a)) return c.Hex();
    return Json::array({c.r, c.g, c.b, c.a});
}

// Fills a local array first, so `c` keeps its value on every failure. The failing returns use the
// comma operator: they set `err` and then yield false.
bool FieldCodec<Rgba>::Read(const Json& j, Rgba& c, RefCodec&, std::string& err) {
    if (j.is_string()) {
        if (!Rgba::Parse(j.get<std::string>(), c))
            return err = "\"" + j.get<std::string>() + "\" is not a colour (expected #RRGGBB or #RRGGBBAA)", false;
        return true;
    }
    // A three-number list leaves alpha at 1. Numbers outside 0..1 are accepted as they are,
    // without clamping.
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return err = "expected a colour as numbers 0..1", false;
            ch[i] = j[i].get<float>();
        }
        c = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    return err = "expected a colour (\"#RRGGBB\" or [r, g, b, a])", false;
}

// --- canvas and rects -----------------------------------------------------------

void Canvas::Describe(FieldVisitor& f) {
    f("referenceWidth", referenceWidth);
    f("referenceHeight", referenceHeight);
    f("minScale", minScale);
    f("minUnitsTall", minUnitsTall);
}

PixelRect Canvas::SafeRect() const {
    const Engine& e = engine();
    SafeInsets in = e.safeInsets();
    float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    // Insets that leave nothing are ignored rather than collapsing the UI.
    float left = std::clamp(in.left, 0.0f, w), right = std::clamp(in.right, 0.0f, w);
    float top = std::clamp(in.top, 0.0f, h), bottom = std::clamp(in.bottom, 0.0f, h);
    // Opposite insets are dropped as a pair: on a width of 1000, left 500 and right 450 add up to
    // 950, over the limit of 900, so both become 0.
    if (left + right >= w * 0.9f) left = right = 0;
    if (top + bottom >= h * 0.9f) top = bottom = 0;
    if (besideBanners) {
        // A banner gets its strip only while at least half of the screen stays the game's.
        SafeInsets b = e.bannerInsets();
        float bt = std::max(b.top, 0.0f), bb = std::max(b.bottom, 0.0f);
        // Both strips are added or neither is. On a height of 2000 with insets 100 and 60 and a
        // bottom banner of 150, the sum 310 is within 1000, so bottom becomes 210 and 1690 pixels
        // remain.
        if (top + bottom + bt + bb <= h * 0.5f) top += bt, bottom += bb;
    }
    return {left, top, w - left - right, h - top - bottom};
}

float Canvas::ScaleFactor() const {
    // Guards the divisions below; a canvas without a usable reference size runs at one pixel per
    // unit.
    if (referenceWidth <= 0 || referenceHeight <= 0) return 1;
    PixelRect safe = SafeRect();
    float fit = std::min(safe.w / referenceWidth, safe.h / referenceHeight);
    if (minScale <= 0 || minUnitsTall <= 0) return fit;
    // The smallest of the three wins, so minScale gives way when the height or the reference width
    // would no longer fit. With reference 1080 by 1920, a safe area of 1920 by 1080, minScale 1
    // and minUnitsTall 900, the fit is 0.5625 and the floor is min(1, 1.2, 1.78) = 1, so the scale
    // is 1.
    float floor = std::min({minScale, safe.h / minUnitsTall, safe.w / referenceWidth});
    return std::max(fit, floor);
}

Vec2 Canvas::SizeInUnits() const {
    float s = ScaleFactor();
    // A safe area with no width or height can give scale 0, and the divisions below would then be
    // by zero.
    if (s <= 0) return {0, 0};
    PixelRect safe = SafeRect();
    return {safe.w / s, safe.h / s};
}

void UIRect::Describe(FieldVisitor& f) {
    f("anchor", anchor);
    f("pivot", pivot);
    f("anchoredPosition", anchoredPosition);
    f("size", size);
    f("raycastTarget", raycastTarget);
    f("layer", layer);
}

namespace {

Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// Where an object's rect sits on the canvas: its pivot in canvas units, the
// scale accumulated down to it, and its own rect around the pivot, unscaled.
struct RectFrame {
    Vec2 pivotOnCanvas;
    Vec2 scale{1, 1};
    Vec2 localMin;  // relative to the pivot
    Vec2 localSize;
};

// Recurses up to the nearest Canvas, which restarts the frame at the origin with scale 1, so
// scales and rects above it, and the canvas object's own, have no effect. Without a Canvas the
// chain ends at a root object laid out against the full screen in pixels.
RectFrame FrameOf(const SceneObject& o) {
    if (const Canvas* canvas = o.GetComponent<Canvas>()) return {{0, 0}, {1, 1}, {0, 0}, canvas->SizeInUnits()};
    RectFrame parent;
    if (const SceneObject* p = o.parent()) {
        parent = FrameOf(*p);
    } else {
        const Engine& e = o.engine();
        parent = {{0, 0}, {1, 1}, {0, 0}, {static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())}};
    }
    Vec2 ownScale{o.localScale().x, o.localScale().y};
    const UIRect* r = o.GetComponent<UIRect>();
    if (!r) {
        // A plain grouping object scales what it holds about the middle of the rect it sits in.
        Vec2 middle = parent.localMin + parent.localSize * 0.5f;
        RectFrame g;
        g.pivotOnCanvas = parent.pivotOnCanvas + Mul(parent.scale, middle);
        g.scale = Mul(parent.scale, ownScale);
        // Re-expresses the same rect relative to its middle, now the pivot. A parent rect from (0,
        // 0) sized 200 by 100 has its middle at (100, 50), so localMin becomes (-100, -50), and a
        // scale of 0.5 makes it cover 50 to 150 across.
        g.localMin = parent.localMin - middle;
        g.localSize = parent.localSize;
        return g;
    }
    Vec2 position = r->anchoredPosition, size = r->size;
    // Only position and size are replaced; anchor and pivot still come from the UIRect.
    if (const ShortScreenPlace* s = o.GetComponent<ShortScreenPlace>(); s && s->Applies())
        position = s->anchoredPosition, size = s->size;
    Vec2 anchorPoint = parent.localMin + Mul(r->anchor, parent.localSize);
    Vec2 pivotInParent = anchorPoint + position;
    RectFrame f;
    // The offset is scaled by the ancestors only. The object's own scale enters through f.scale,
    // so it resizes the rect around the pivot without moving the pivot.
    f.pivotOnCanvas = parent.pivotOnCanvas + Mul(parent.scale, pivotInParent);
    f.scale = Mul(parent.scale, ownScale);
    f.localMin = Vec2{0, 0} - Mul(r->pivot, size);
    f.localSize = size;
    return f;
}

}  // namespace

void ShortScreenPlace::Describe(FieldVisitor& f) {
    f("belowUnitsTall", belowUnitsTall);
    f("anchoredPosition", anchoredPosition);
    f("size", size);
}

// Depends on the canvas size alone and not on any rect, so FrameOf can ask it in the middle of a
// layout without looping. The comparison is strict, and without a canvas the answer is false.
bool ShortScreenPlace::Applies() const {
    const Canvas* c = object().GetComponentInParent<Canvas>();
    return c && c->SizeInUnits().y < belowUnitsTall;
}

Canvas* UIRect::canvas() const { return object().GetComponentInParent<Canvas>(); }

PixelRect UIRect::ScreenRect() const {
    RectFrame f = FrameOf(object());
    Vec2 a = f.pivotOnCanvas + Mul(f.scale, f.localMin);
    Vec2 b = f.pivotOnCanvas + Mul(f.scale, f.localMin + f.localSize);
    // A negative scale mirrors the rect; it still covers the same ground.
    float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    float minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    const Canvas* c = canvas();
    if (!c) {
        float screenH = static_cast<float>(engine().screenHeight());
        // Flips y: on a screen 1000 high, a rect from 100 to 300 above the bottom starts 700 from
        // the top and is 200 tall.
        return {minX, screenH - maxY, maxX - minX, maxY - minY};
    }
    // A canvas lays out inside the safe area.
    float s = c->ScaleFactor();
    PixelRect safe = c->SafeRect();
    // `safe.y + safe.h` is the bottom edge of the safe area in pixels, from which layout heights
    // are measured upwards.
    return {safe.x + minX * s, safe.y + safe.h - maxY * s, (maxX - minX) * s, (maxY - minY) * s};
}

// Does not look at size: a rect scaled to nothing can still pass here, and callers reject it
// through Contains or a size check.
bool UIRect::TakesTaps() const {
    if (!raycastTarget || !isActiveAndEnabled()) return false;
    const Canvas* c = canvas();
    return !c || c->enabled();
}

int UILayerOf(const SceneObject& o) {
    for (const SceneObject* a = &o; a; a = a->parent())
        if (const UIRect* r = a->GetComponent<UIRect>(); r && r->layer != 0) return r->layer;
    return 0;
}

void SortIntoDrawOrder(std::vector<SceneObject*>& objects) {
    std::vector<const Canvas*> canvases;
    // Numbers canvases by first appearance in the list. Objects without a canvas share the null
    // entry, which takes its place in the order like any other.
    auto canvasIndex = [&](const SceneObject* o) {
        const Canvas* c = o->GetComponentInParent<Canvas>();
        auto it = std::find(canvases.begin(), canvases.end(), c);
        if (it != canvases.end()) return static_cast<int>(it - canvases.begin());
        canvases.push_back(c);
        return static_cast<int>(canvases.size()) - 1;
    };
    struct Keyed {
        int canvas, layer;
        SceneObject* o;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(objects.size());
    for (SceneObject* o : objects) keyed.push_back({canvasIndex(o), UILayerOf(*o), o});
    // Stability is needed here: objects equal in canvas and layer must keep their given order,
    // which puts children above parents.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.canvas != b.canvas ? a.canvas < b.canvas : a.layer < b.layer;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) objects[i] = keyed[i].o;
}

bool AnyPanelOpen(Engine& engine, const SceneObject* besides) {
    bool open = false;
    engine.ForEachObject([&](SceneObject& o) {
        // The visit is not cut short, so once a panel is found the remaining objects return at
        // once and `open` cannot be overwritten with false.
        if (open || !o.activeInHierarchy()) return;
        UIRect* r = o.GetComponent<UIRect>();
        if (!r || !r->TakesTaps()) return;
        // Walking up from the object excludes `besides` and everything under it. A null `besides`
        // matches nothing, as `a` is not null inside the loop.
        for (const SceneObject* a = &o; a; a = a->parent())
            if (a == besides) return;
        PixelRect pr = r->ScreenRect();
        if (pr.w <= 0.5f || pr.h <= 0.5f) return;
        // A rect that takes every tap on the screen is a panel too, whatever
        // its layer: an ad drawn over the game, say.
        const float w = static_cast<float>(engine.screenWidth()), h = static_cast<float>(engine.screenHeight());
        // The half pixel of slack keeps float rounding in the layout from making a full-screen
        // rect miss an edge.
        bool coversScreen = pr.x <= 0.5f && pr.y <= 0.5f && pr.x + pr.w >= w - 0.5f && pr.y + pr.h >= h - 0.5f;
        open = UILayerOf(o) >= 1 || coversScreen;
    });
    return open;
}

UIRect* FindTopmostUIRect(Engine& engine, Vec2 px) {
    std::vector<SceneObject*> hits;
    engine.ForEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* r = o.GetComponent<UIRect>(); r && r->TakesTaps() && r->Contains(px)) hits.push_back(&o);
    });
    if (hits.empty()) return nullptr;
    // Relies on ForEachObject visiting in scene order, since the sort leaves ties as collected.
    SortIntoDrawOrder(hits);
    return hits.back()->GetComponent<UIRect>();
}

// --- buttons ----------------------------------------------------------------------

int UIEvent::AddListener(Callback callback) {
    // Ids only count up and are not reused after a removal, so an old id cannot remove a later
    // listener.
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(callback));
    return id;
}

bool UIEvent::RemoveListener(int id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

void UIEvent::Invoke() const {
    // Because the run uses the copy, a listener removed by an earlier callback still runs this
    // time.
    auto run = listeners_;
    for (auto& [id, callback] : run)
        if (callback) callback();
}

void Button::Describe(FieldVisitor& f) { f("interactable", interactable); }

bool Button::Click() {
    // Checked once, before the run: a listener that disables the button does not stop the ones
    // after it.
    if (!IsClickable()) return false;
    onClick.Invoke();
    return true;
}

// --- text ---------------------------------------------------------------------

namespace {

// Merges neighbours of equal colour, so tags that leave the colour alone, such as <b>, do not
// split a run.
void AppendRun(std::vector<TextRun>& runs, std::string_view text, const Rgba& colour) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().color == colour) runs.back().text.append(text);
    else runs.push_back({std::string(text), colour});
}

std::string_view Unquote(std::string_view v) {
    // The length check keeps a lone quote character from counting as both its opening and closing
    // quote.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool IsStyleTag(std::string_view name) { return name == "b" || name == "i"; }

}  // namespace

// Scans once, with `literalStart` marking the first character not yet emitted. For
// "a<color=red>b</color>c" it emits "a" in the base colour, "b" in red and "c" in the base colour
// again.
std::vector<TextRun> ParseMarkup(std::string_view text, Rgba baseColor) {
    std::vector<TextRun> runs;
    std::vector<Rgba> colours{baseColor};
    std::size_t i = 0;
    std::size_t literalStart = 0;
    auto flush = [&](std::size_t end) {
        AppendRun(runs, text.substr(literalStart, end - literalStart), colours.back());
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        std::size_t close = text.find('>', i + 1);
        // Without a closing bracket no further tag is possible; the final flush emits the rest as
        // text.
        if (close == std::string_view::npos) break;
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool understood = false;
        Rgba pushColour;
        bool push = false, pop = false;
        if (!tag.empty() && tag[0] == '/') {
            std::string_view name = tag.substr(1);
            if (name == "color") understood = pop = true;
            else if (IsStyleTag(name) || name == "size") understood = true;
        } else {
            std::size_t eq = tag.find('=');
            std::string_view name = tag.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view{} : Unquote(tag.substr(eq + 1));
            // Parse decides both flags, so a value that is not a colour leaves the tag as text and
            // pushes nothing.
            if (name == "color" && eq != std::string_view::npos) understood = push = Rgba::Parse(value, pushColour);
            else if (IsStyleTag(name) && eq == std::string_view::npos) understood = true;
            else if (name == "size" && !value.empty()) understood = true;
        }
        if (!understood) {
            // `literalStart` stays put, so the stretch joins the next flush. In "1 < 2 <b>x</b>"
            // the first bracket pairs with the first '>', so "<b>" is shown as text while "</b>"
            // is still dropped.
            i = close + 1;  // the whole bracketed stretch is text
            continue;
        }
        // Must come before the push or pop, as flush uses the colour on top of the stack.
        flush(i);
        if (push) colours.push_back(pushColour);
        // The base colour stays at the bottom, so `colours.back()` is valid even after surplus
        // closing tags.
        if (pop && colours.size() > 1) colours.pop_back();
        i = close + 1;
        literalStart = i;
    }
    flush(text.size());
    return runs;
}

std::string StripMarkup(std::string_view text) {
    std::string out;
    for (auto& run : ParseMarkup(text)) out += run.text;
    return out;
}

void Text::Describe(FieldVisitor& f) {
    f("text", text);
    f("fontSize", fontSize);
    f("color", color);
    f("alignment", alignment);
}

void Image::Describe(FieldVisitor& f) {
    f("sprite", sprite);
    f("color", color);
    f("fillAmount", fillAmount);
}

// --- layout ---------------------------------------------------------------------

void VerticalLayout::Describe(FieldVisitor& f) {
    f("spacing", spacing);
    f("paddingTop", paddingTop);
    f("paddingBottom", paddingBottom);
    f("paddingLeft", paddingLeft);
    f("paddingRight", paddingRight);
    f("childAlignment", childAlignment);
}

float VerticalLayout::Arrange() {
    const UIRect* own = object().GetComponent<UIRect>();
    if (!own) return 0;
    // In this rect's own frame: the origin is its pivot.
    Vec2 min = Vec2{0, 0} - Mul(own->pivot, own->size);
    Vec2 max = min + own->size;
    float left = min.x + paddingLeft, right = max.x - paddingRight;
    float cursor = max.y - paddingTop;
    bool first = true;
    for (SceneObject* child : object().children()) {
        if (!child->activeSelf()) continue;
        UIRect* r = child->GetComponent<UIRect>();
        if (!r || !r->enabled()) continue;
        // Spacing is taken only before a second or later placed child, so skipped children leave
        // no gap.
        if (!first) cursor -= spacing;
        first = false;
        float childLeft = left;
        if (childAlignment == ChildAlignment::Center) childLeft = (left + right) * 0.5f - r->size.x * 0.5f;
        else if (childAlignment == ChildAlignment::Right) childLeft = right - r->size.x;
        float childTop = cursor;
        // Finds where the child's pivot must land, and the anchor point is then subtracted. In a
        // 200 by 400 rect with centred pivot and paddingTop 10, the cursor starts at 190; a
        // centred 100 by 50 child with middle pivot and anchor gets (0, 165), and the cursor moves
        // to 140.
        Vec2 pivotAt{childLeft + r->pivot.x * r->size.x, childTop - (1 - r->pivot.y) * r->size.y};
        Vec2 anchorPoint = min + Mul(r->anchor, own->size);
        r->anchoredPosition = pivotAt - anchorPoint;
        cursor -= r->size.y;
    }
    // With no children placed this is just the top and bottom padding. The rect's own size is not
    // changed to match.
    return (max.y - cursor) + paddingBottom;
}

}  // namespace clearlot
