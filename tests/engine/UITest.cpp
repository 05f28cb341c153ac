// UI controls as logic: rect layout through canvases and scales, buttons and
// their listeners, text markup, colours in files, and the vertical layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/UI.h"

using namespace clearlot;

namespace {

// EXPECT_NEAR rather than EXPECT_EQ, because the rectangles come out of float scale factors such
// as 0.5625. The checks don't stop at the first failure, so a wrong rectangle reports each field
// that is off.
void ExpectRect(const PixelRect& got, const PixelRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.w, want.w, 1e-3f);
    EXPECT_NEAR(got.h, want.h, 1e-3f);
}

// --- canvas and rects ------------------------------------------------------------

// A shown banner's strip comes off the game's canvases on top of the
// device's insets, never off the banners' own, and never so far that less
// than half of the screen is left to the game.
TEST(UICanvasTest, BannerStripsComeOffTheGamesCanvasesOnly) {
    // Insets run from the top, with the bottom third, and the two sets add up. In the second row
    // the top is 24 and the height is 640 - 24 - 34 - 50 = 532. In the last row the strips take
    // 350 of 640 and would leave 290, under the half of 320, so both are dropped and the game
    // keeps the full height.
    struct Case {
        SafeInsets device, banners;
        PixelRect game;
    } cases[] = {
        {{}, {50, 0, 0, 0}, {0, 50, 360, 590}},
        {{24, 0, 34, 0}, {0, 0, 50, 0}, {0, 24, 360, 532}},
        {{24, 0, 0, 0}, {60, 0, 60, 0}, {0, 84, 360, 496}},
        {{}, {250, 0, 100, 0}, {0, 0, 360, 640}},  // a strip that would leave under half is not given
    };
    for (const auto& c : cases) {
        Engine e;
        e.SetScreen(360, 640, c.device);
        e.SetBannerInsets(c.banners);
        auto& game = e.CreateObject("Game").AddComponent<Canvas>();
        auto& ads = e.CreateObject("Ads").AddComponent<Canvas>();
        // With this flag off the canvas ignores the banner strips, so its expected rectangle below
        // is built from the device insets alone.
        ads.besideBanners = false;
        ExpectRect(game.SafeRect(), c.game);
        ExpectRect(ads.SafeRect(), {0, c.device.top, 360, 640 - c.device.top - c.device.bottom});
    }
}

TEST(UICanvasTest, ScaleKeepsTheReferenceAreaOnScreen) {
    // The expected scale is the smaller of w / 1080 and h / 1920. For 1920x1080 that is min(1.78,
    // 0.5625) = 0.5625, and for 1080x2400 the width decides, so the scale stays 1 and the extra
    // height becomes extra units.
    struct Case {
        int w, h;
        float scale;
    } cases[] = {
        {1080, 1920, 1}, {540, 960, 0.5f}, {1080, 2400, 1}, {1920, 1080, 0.5625f}, {2160, 3840, 2},
    };
    for (const auto& c : cases) {
        Engine e;
        e.SetScreenSize(c.w, c.h);
        auto& canvas = e.CreateObject("UI").AddComponent<Canvas>();
        EXPECT_FLOAT_EQ(canvas.ScaleFactor(), c.scale) << c.w << "x" << c.h;
        Vec2 units = canvas.SizeInUnits();
        // The smaller ratio leaves at least the reference size on both axes: 1920x1080 gives about
        // 3413 by 1920 units. The small allowance covers the axis that should match exactly but
        // went through a float division.
        EXPECT_GE(units.x + 1e-3f, canvas.referenceWidth);
        EXPECT_GE(units.y + 1e-3f, canvas.referenceHeight);
    }
}

// The tests fill this with nested braces, so the order anchor, pivot, position, size, scale
// matters. Trailing fields that a test leaves out keep their defaults, a 100x100 rect centred on
// its parent at full scale.
struct RectSpec {
    Vec2 anchor{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{100, 100};
    Vec3 scale{1, 1, 1};
};

// The rect's fields are written after the component is added, so whatever reads them has to work
// from the current values and not from those at the time of adding. The scale goes on the object,
// not on the rect.
UIRect& AddRect(Engine& e, const char* name, SceneObject* parent, const RectSpec& s) {
    auto& o = e.CreateObject(name, parent);
    o.SetLocalScale(s.scale);
    auto& r = o.AddComponent<UIRect>();
    r.anchor = s.anchor;
    r.pivot = s.pivot;
    r.anchoredPosition = s.position;
    r.size = s.size;
    return r;
}

TEST(UIRectTest, ScreenRectGoesThroughParentsAndCanvasScale) {
    // Half-size screen: 0.5 px per unit. Layout is y up, pixels y down.
    struct Case {
        // In the nested rows the parent is 200x200 px with its bottom-left corner at (170, 580).
        // The child starts 10 units, or 5 px, in from there: x is 175, its bottom is 575, and with
        // 25 px of height its top is 550.
        const char* what;
        bool nested;
        RectSpec parent, rect;
        // With a parent at half scale one child unit is 0.25 px, so both offset and size shrink:
        // 10 units become 2.5 px and 50 become 12.5. In the off-centre row the pivot stays at
        // pixel (50, 910) while the size becomes 200x50 around it, which puts the top at 860. A
        // zero scale leaves an empty rect at the pivot, not an error.
        PixelRect want;
    } cases[] = {
        {"centred", false, {}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {220, 455, 100, 50}},
        {"top-left corner", false, {}, {{0, 1}, {0, 1}, {20, -40}, {100, 50}}, {10, 20, 50, 25}},
        {"bottom-right corner", false, {}, {{1, 0}, {1, 0}, {0, 0}, {100, 100}}, {490, 910, 50, 50}},
        {"inside a parent",
         true,
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}},
         {{0, 0}, {0, 0}, {10, 10}, {50, 50}},
         {175, 550, 25, 25}},
        {"inside a parent at half scale",
         true,
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}, {0.5f, 0.5f, 1}},
         {{0, 0}, {0, 0}, {10, 10}, {50, 50}},
         {222.5f, 515, 12.5f, 12.5f}},
        {"scaled around an off-centre pivot",
         false,
         {},
         {{0, 0}, {0, 0}, {100, 100}, {200, 200}, {2, 0.5f, 1}},
         {50, 860, 200, 50}},
        {"scaled to nothing", false, {}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0, 0, 0}}, {270, 480, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.SetScreenSize(540, 960);
        auto& root = e.CreateObject("UI");
        root.AddComponent<Canvas>();
        SceneObject* parent = &root;
        // The parent spec is used by nested rows alone; the other rows leave it empty and hang the
        // rect straight under the canvas.
        if (c.nested) parent = &AddRect(e, "parent", &root, c.parent).object();
        UIRect& r = AddRect(e, "rect", parent, c.rect);
        ExpectRect(r.ScreenRect(), c.want);
    }
}

TEST(UIRectTest, WideScreenCentresTheCanvasAndPlainObjectsPassTheirParentThrough) {
    Engine e;
    e.SetScreenSize(1920, 1080);  // 0.5625 px per unit
    auto& root = e.CreateObject("UI");
    root.AddComponent<Canvas>();
    UIRect& centred = AddRect(e, "centred", &root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    // 200x100 units at 0.5625 are 112.5x56.25 px, so the corner lies half of that from the screen
    // centre (960, 540).
    ExpectRect(centred.ScreenRect(), {960 - 56.25f, 540 - 28.125f, 112.5f, 56.25f});

    auto& group = e.CreateObject("group", &root);  // no rect of its own
    // Having no rect, the group hands its children the canvas area to anchor in, but its scale
    // still counts. The child stays centred and its width halves to 200 * 0.5625 * 0.5 = 56.25 px.
    group.SetLocalScale({0.5f, 0.5f, 1});
    UIRect& grouped = AddRect(e, "grouped", &group, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    ExpectRect(grouped.ScreenRect(), {960 - 28.125f, 540 - 14.0625f, 56.25f, 28.125f});
}

TEST(UIRectTest, ContainsIsHalfOpenAndEmptyRectsHoldNothing) {
    // The rect spans x 10 to 40 and y 20 to 60. Left and top edges belong to it, right and bottom
    // edges don't, so a point on the border between two touching rects falls in just one of them.
    PixelRect r{10, 20, 30, 40};
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {{{10, 20}, true}, {{39.9f, 59.9f}, true}, {{40, 30}, false}, {{20, 60}, false}, {{9.9f, 30}, false}};
    for (const auto& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // Even its own corner is outside, since no x satisfies 10 <= x < 10.
    EXPECT_FALSE((PixelRect{10, 20, 0, 40}).Contains({10, 20}));
}

TEST(UIRectTest, TopmostHitFollowsDrawOrderAndSkipsWhatTakesNoTaps) {
    Engine e;
    auto& root = e.CreateObject("UI");
    root.AddComponent<Canvas>();
    // The back rect fills the 1080x1920 screen, and the front one covers x 440 to 640 and y 860 to
    // 1060. Both contain the middle, so the later sibling has to win there, while (10, 10) reaches
    // the back rect alone.
    UIRect& back = AddRect(e, "back", &root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920}});
    UIRect& front = AddRect(e, "front", &root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
    Vec2 middle{540, 960};
    EXPECT_EQ(FindTopmostUIRect(e, middle), &front);
    EXPECT_EQ(FindTopmostUIRect(e, {10, 10}), &back);
    // Three separate ways to drop out of the search follow: the raycast flag, a disabled component
    // and an inactive object. The flag is set back before the second one, so that each is tested
    // by itself.
    front.raycastTarget = false;
    EXPECT_EQ(FindTopmostUIRect(e, middle), &back);
    front.raycastTarget = true;
    front.SetEnabled(false);
    EXPECT_EQ(FindTopmostUIRect(e, middle), &back);
    back.object().SetActive(false);
    // The canvas object has no UIRect, so once both rects are out the search finds nothing and
    // returns null.
    EXPECT_EQ(FindTopmostUIRect(e, {10, 10}), nullptr);
}

// --- buttons ----------------------------------------------------------------------

class UIButtonTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each starts with one fresh button,
    // no listeners and an empty call log.
    void SetUp() override { button = &e.CreateObject("Button").AddComponent<Button>(); }
    Engine e;
    Button* button = nullptr;
    std::vector<std::string> calls;
};

TEST_F(UIButtonTest, ListenersRunInTheOrderAdded) {
    // The name is captured by value because the listeners run after the loop variable is gone.
    for (const char* name : {"a", "b", "c"}) button->AddListener([this, name] { calls.push_back(name); });
    EXPECT_EQ(button->ListenerCount(), 3u);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    button->RemoveAllListeners();
    EXPECT_EQ(button->ListenerCount(), 0u);
    // Click returns whether the button accepted the click, not whether anything ran, so it is true
    // even with an empty list.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(UIButtonTest, RemoveListenerById) {
    // The id that AddListener returns is the handle for removal. It works once: a second removal
    // with the same id returns false and leaves the other listeners alone.
    int a = button->AddListener([this] { calls.push_back("a"); });
    button->AddListener([this] { calls.push_back("b"); });
    EXPECT_TRUE(button->RemoveListener(a));
    EXPECT_FALSE(button->RemoveListener(a));
    button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(UIButtonTest, AListenerMayChangeTheListOrHideTheButtonWhileRunning) {
    // The run in progress goes on with the list it started with.
    button->AddListener([this] {
        calls.push_back("first");
        // This drops the listener that is running as well as the one still to come. It goes on
        // using its captured pointer afterwards, so Click has to keep the running listeners alive
        // outside the button's own list.
        button->RemoveAllListeners();
        button->AddListener([this] { calls.push_back("added"); });
        button->object().SetActive(false);
    });
    button->AddListener([this] { calls.push_back("second"); });
    button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(button->Click());  // hidden now
    button->object().SetActive(true);
    // The first run cleared both original listeners, so this click finds just the one added during
    // that run and logs a single new entry.
    button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "added"}));
}

TEST_F(UIButtonTest, OnlyAnActiveInteractableButtonReacts) {
    button->AddListener([this] { calls.push_back("click"); });
    struct Case {
        const char* what;
        bool interactable, enabled, active;
    } cases[] = {
        {"not interactable", false, true, true},
        {"switched off", true, false, true},
        {"hidden", true, true, false},
    };
    // Each row turns off one of the three conditions, and all three are set on each pass so that
    // nothing carries over from the row before.
    for (const auto& c : cases) {
        button->interactable = c.interactable;
        button->SetEnabled(c.enabled);
        button->object().SetActive(c.active);
        EXPECT_FALSE(button->Click()) << c.what;
    }
    EXPECT_TRUE(calls.empty());
    button->interactable = true;
    button->SetEnabled(true);
    button->object().SetActive(true);
    EXPECT_TRUE(button->Click());
    // One call in total shows that the refused clicks were dropped and not saved up for when the
    // button came back.
    EXPECT_EQ(calls.size(), 1u);
}

// --- text -------------------------------------------------------------------------

const Rgba kWhite{1, 1, 1, 1};
const Rgba kRed{1, 0, 0, 1};
const Rgba kGreen{0, 1, 0, 1};

TEST(UIMarkupTest, RunsAndPlainText) {
    // Colours nest, so closing the inner green returns to red and not to the base white. Bold,
    // italic and size tags vanish without splitting a run. An unknown tag, or a colour tag with a
    // bad value or no closing bracket, stays in the text as typed, but a closing colour tag is
    // removed even when nothing is open. An empty coloured span yields no run.
    struct Case {
        std::string text;
        std::string plain;
        std::vector<TextRun> runs;
    } cases[] = {
        {"Level 3", "Level 3", {{"Level 3", kWhite}}},
        {"<color=#FF0000>3</color>/5", "3/5", {{"3", kRed}, {"/5", kWhite}}},
        {"a<color=#ff0000>b<color=green>c</color>d</color>e",
         "abcde",
         {{"a", kWhite}, {"b", kRed}, {"c", kGreen}, {"d", kRed}, {"e", kWhite}}},
        {"<b>Bold</b> <i>it</i><size=40>big</size>", "Bold itbig", {{"Bold itbig", kWhite}}},
        {"<color=\"#FF0000\">q</color>", "q", {{"q", kRed}}},
        {"<color=#FF000080>half</color>", "half", {{"half", {1, 0, 0, 128 / 255.0f}}}},
        {"<color=#FF0000>open to the end", "open to the end", {{"open to the end", kRed}}},
        {"a < b and c > d", "a < b and c > d", {{"a < b and c > d", kWhite}}},
        {"<blink>x</blink>", "<blink>x</blink>", {{"<blink>x</blink>", kWhite}}},
        {"<color=#GG0000>x</color>", "<color=#GG0000>x", {{"<color=#GG0000>x", kWhite}}},
        {"stray</color> close", "stray close", {{"stray close", kWhite}}},
        {"<color=#FF0000></color>", "", {}},
        {"unclosed <color=#FF0000", "unclosed <color=#FF0000", {{"unclosed <color=#FF0000", kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StripMarkup(c.text), c.plain);
        auto runs = ParseMarkup(c.text, kWhite);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // runs with the actual count.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_NEAR(runs[i].color.r, c.runs[i].color.r, 1e-6f);
            EXPECT_NEAR(runs[i].color.g, c.runs[i].color.g, 1e-6f);
            EXPECT_NEAR(runs[i].color.b, c.runs[i].color.b, 1e-6f);
            EXPECT_NEAR(runs[i].color.a, c.runs[i].color.a, 1e-6f);
        }
    }
}

TEST(UIMarkupTest, TextKeepsItsMarkupAndColoursRunsFromItsOwnColour) {
    Engine e;
    auto& t = e.CreateObject("Label").AddComponent<Text>();
    t.text = "<color=#FF0000>3</color> moves";
    // A base colour other than white shows that text outside the tags takes the label's own
    // colour, where a fixed default would go unnoticed.
    t.color = {0, 0, 1, 1};
    EXPECT_EQ(t.text, "<color=#FF0000>3</color> moves");
    EXPECT_EQ(t.PlainText(), "3 moves");
    auto runs = t.ParseMarkup();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (TextRun{"3", kRed}));
    EXPECT_EQ(runs[1], (TextRun{" moves", {0, 0, 1, 1}}));
}

// --- colours in files --------------------------------------------------------------

struct NoRefs : RefCodec {
    Json Write(const SceneObject*) override { return nullptr; }
    bool Read(const Json&, SceneObject*& out, std::string&) override {
        out = nullptr;
        return true;
    }
};

TEST(UIColorTest, ReadsHexNamesAndListsAndRejectsTheRest) {
    NoRefs refs;
    // Six hex digits or a list of three numbers leave alpha at 1, while eight digits or a fourth
    // number set it. Hex channels are divided by 255, so 80 gives 128 / 255 and not 0.5. Letter
    // case doesn't matter.
    struct Good {
        Json in;
        Rgba want;
    } good[] = {
        {"#FF8000", {1, 128 / 255.0f, 0, 1}},
        {"#ff800040", {1, 128 / 255.0f, 0, 64 / 255.0f}},
        {"yellow", {1, 1, 0, 1}},
        {Json::array({0.25, 0.5, 0.75}), {0.25f, 0.5f, 0.75f, 1}},
        {Json::array({0, 0, 0, 0.5}), {0, 0, 0, 0.5f}},
    };
    for (const auto& g : good) {
        Rgba c;
        std::string err;
        ASSERT_TRUE(FieldCodec<Rgba>::Read(g.in, c, refs, err)) << g.in.dump() << ": " << err;
        EXPECT_EQ(c, g.want) << g.in.dump();
    }
    // Refused in turn are a wrong digit count, digits that aren't hex, hex without its hash sign,
    // an unknown name, a bare number, a list that is too short and a list holding a string.
    for (const Json& bad : {Json("#12345"), Json("#GGGGGG"), Json("FF0000"), Json("mauve"), Json(3),
                            Json::array({1, 0}), Json::array({1, "0", 0})}) {
        Rgba c{0.1f, 0.2f, 0.3f, 0.4f};
        std::string err;
        EXPECT_FALSE(FieldCodec<Rgba>::Read(bad, c, refs, err)) << bad.dump();
        // Returning false is not enough: each refusal must also leave a reason in err.
        EXPECT_FALSE(err.empty()) << bad.dump();
    }
}

TEST(UIColorTest, WritesHexWhenExactAndAListOtherwiseSoValuesSurviveACopy) {
    NoRefs refs;
    // Hex is used when each channel is a whole number of 255ths. The alpha digits are left out
    // when alpha is 1 and written otherwise, even for 0, because reading six digits gives an
    // opaque colour.
    EXPECT_EQ(FieldCodec<Rgba>::Write({1, 0, 0, 1}, refs), Json("#FF0000"));
    EXPECT_EQ(FieldCodec<Rgba>::Write({1, 0, 0, 0}, refs), Json("#FF000000"));
    // The first colour fits hex exactly. The others don't: 0.5 is 127.5 / 255, and rounding it to
    // hex would read back as about 0.502. That is why they go through a list and are compared with
    // == here.
    for (Rgba c : {Rgba{1, 128 / 255.0f, 0, 1}, Rgba{0.33f, 0.1f, 0.9f, 0.4f}, Rgba{0, 0, 0, 0.5f}}) {
        Rgba back;
        std::string err;
        ASSERT_TRUE(FieldCodec<Rgba>::Read(FieldCodec<Rgba>::Write(c, refs), back, refs, err)) << err;
        EXPECT_EQ(back, c);
    }
}

// --- vertical layout ----------------------------------------------------------------

class UILayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = &e.CreateObject("UI");
        root->AddComponent<Canvas>();  // 1080x1920 screen: one pixel per unit
        panel = &AddRect(e, "Panel", root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 600}}).object();
        // The panel covers x 340..740, y 660..1260 on screen.
    }
    UIRect& Child(const char* name, Vec2 size, Vec2 anchor = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
        // The position is deliberately far off, so a child that the layout failed to place can't
        // pass by accident.
        return AddRect(e, name, panel, {anchor, pivot, {999, 999}, size});
    }
    VerticalLayout& Layout(ChildAlignment align) {
        auto& l = panel->AddComponent<VerticalLayout>();  // arranges on enable, i.e. at once
        // The alignment arrives after the component was added. On an active panel the arranging
        // done by the add has used the default, so the caller needs another pass for this value to
        // show.
        l.childAlignment = align;
        return l;
    }
    Engine e;
    SceneObject* root = nullptr;
    SceneObject* panel = nullptr;
};

TEST_F(UILayoutTest, StacksActiveChildrenTopDownAndHiddenOnesTakeNoRoom) {
    UIRect& a = Child("A", {100, 50});
    UIRect& b = Child("B", {100, 80}, {0, 0}, {1, 1});  // anchors and pivots of its own are respected
    UIRect& c = Child("C", {200, 30}, {1, 1}, {0, 0});
    b.object().SetActive(false);
    auto& layout = panel->AddComponent<VerticalLayout>();
    layout.spacing = 5;
    layout.paddingTop = 10;
    layout.paddingLeft = 20;
    layout.paddingBottom = 7;
    layout.childAlignment = ChildAlignment::Left;
    // Arrange returns the height used, both paddings included. With B hidden there is one gap, not
    // two, and the sum is 102.
    EXPECT_FLOAT_EQ(layout.Arrange(), 10 + 50 + 5 + 30 + 7);
    // Left is the panel's 340 plus the padding of 20, and top is 660 + 10. C follows at 670 + 50 +
    // 5 = 725, whatever its own anchor and pivot.
    ExpectRect(a.ScreenRect(), {360, 670, 100, 50});
    ExpectRect(c.ScreenRect(), {360, 725, 200, 30});

    b.object().SetActive(true);
    // B now takes the slot at 725, and C moves down by B's height and one more gap, to 725 + 80 +
    // 5 = 810.
    layout.LayoutNow();
    ExpectRect(a.ScreenRect(), {360, 670, 100, 50});
    ExpectRect(b.ScreenRect(), {360, 725, 100, 80});
    ExpectRect(c.ScreenRect(), {360, 810, 200, 30});

    // A child popping in by scale keeps the room of its full size.
    b.object().SetLocalScale({0.2f, 0.2f, 1});
    layout.LayoutNow();
    // Had the layout used the scaled height of 16, C would have jumped up to 746 and slid down as
    // B grew.
    ExpectRect(c.ScreenRect(), {360, 810, 200, 30});
}

TEST_F(UILayoutTest, AlignsChildrenAcrossAndArrangesOnEnable) {
    // The paddings of 10 leave x 350 to 730 for a child 100 wide. Left starts at 350, right at 730
    // - 100 = 630, and centre at 540 - 50 = 490.
    struct Case {
        ChildAlignment align;
        float x;
    } cases[] = {{ChildAlignment::Left, 350}, {ChildAlignment::Center, 490}, {ChildAlignment::Right, 630}};
    UIRect& a = Child("A", {100, 50});
    for (const auto& c : cases) {
        // The panel is switched off first so that the settings change while nothing is arranged.
        // The first pass adds the layout and later passes reuse it, which keeps a single layout on
        // the panel.
        panel->SetActive(false);
        auto* old = panel->GetComponent<VerticalLayout>();
        if (old) old->childAlignment = c.align;
        VerticalLayout& l = old ? *old : Layout(c.align);
        l.paddingLeft = l.paddingRight = 10;
        // Clears the place left by the previous case. Switching the panel on is then the only
        // thing that can put the child right, as the test makes no layout call itself.
        a.anchoredPosition = {999, 999};
        panel->SetActive(true);
        ExpectRect(a.ScreenRect(), {c.x, 660, 100, 50});
    }
}

}  // namespace

namespace {

// --- controls from scene files ------------------------------------------------------

TEST(UISceneTest, ControlsLoadTheirFieldsFromSceneText) {
    Engine e;
    const char* scene = R"({"objects": [
        {"name": "UI", "components": [{"type": "Canvas", "referenceWidth": 720, "referenceHeight": 1280}],
         "children": [
           {"name": "Panel", "scale": [0.5, 0.5, 1],
            "components": [{"type": "UIRect", "anchor": [0, 1], "pivot": [0, 1], "anchoredPosition": [10, -20],
                            "size": [300, 200], "raycastTarget": false},
                           {"type": "Image", "sprite": "panel", "color": "#00FF0080", "fillAmount": 0.25},
                           {"type": "VerticalLayout", "spacing": 4, "paddingTop": 6, "childAlignment": "Right"}],
            "children": [
              {"name": "Title", "components": [{"type": "UIRect", "size": [100, 40]},
                                              {"type": "Text", "text": "<color=#FF0000>3</color> left",
                                               "fontSize": 48, "color": [0, 0, 0], "alignment": "Left"},
                                              {"type": "Button", "interactable": false}]}]}]}]})";
    std::string err;
    ASSERT_TRUE(e.LoadSceneFromText(scene, "ui.json", &err)) << err;
    auto* canvas = e.FindObject("UI")->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    // The canvas takes its reference size from the file: 1080 / 720 and 1920 / 1280 both give 1.5.
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);  // 1080x1920 screen
    SceneObject* panel = e.FindObject("UI/Panel");
    auto* rect = panel->GetComponent<UIRect>();
    EXPECT_FALSE(rect->raycastTarget);
    // The offset (10, -20) is scaled by the canvas alone, giving 15 and 30 px. The size also takes
    // the panel's own half scale: 300 * 1.5 * 0.5 = 225 and 200 * 0.75 = 150.
    ExpectRect(rect->ScreenRect(), {15, 30, 225, 150});
    auto* image = panel->GetComponent<Image>();
    EXPECT_EQ(image->sprite, "panel");
    EXPECT_EQ(image->color, (Rgba{0, 1, 0, 128 / 255.0f}));
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    auto* layout = panel->GetComponent<VerticalLayout>();
    EXPECT_EQ(layout->childAlignment, ChildAlignment::Right);
    // Arranged on enable: right-aligned below the top padding, in the half-scaled panel.
    SceneObject* title = e.FindObject("UI/Panel/Title");
    // Right alignment leaves 300 - 100 = 200 units on the left, at 0.75 px each, so x is 165. The
    // top padding of 6 adds 4.5 px, and the 100x40 title becomes 75x30.
    ExpectRect(title->GetComponent<UIRect>()->ScreenRect(), {15 + 0.5f * 1.5f * 200, 30 + 0.5f * 1.5f * 6, 75, 30});
    auto* text = title->GetComponent<Text>();
    EXPECT_EQ(text->text, "<color=#FF0000>3</color> left");
    EXPECT_FLOAT_EQ(text->fontSize, 48);
    // The file gives three numbers, so alpha is filled in as 1.
    EXPECT_EQ(text->color, (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(text->alignment, TextAlignment::Left);
    EXPECT_FALSE(title->GetComponent<Button>()->interactable);
}

TEST(UISceneTest, ABadColourNamesTheFileObjectAndField) {
    Engine e;
    std::string err;
    // Two digits are no valid colour length, and one bad field makes the whole load return false.
    // The message must carry the file, the object, the field and the rejected value, so that a
    // designer can find the spot.
    EXPECT_FALSE(e.LoadSceneFromText(
        R"({"objects": [{"name": "Badge", "components": [{"type": "Image", "color": "#12"}]}]})", "hud.json", &err));
    EXPECT_NE(err.find("hud.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Badge"), std::string::npos) << err;
    EXPECT_NE(err.find("\"color\""), std::string::npos) << err;
    EXPECT_NE(err.find("#12"), std::string::npos) << err;
}

TEST(UISceneTest, ACopyKeepsDesignerValuesButNotCodeListeners) {
    Engine e;
    auto& popup = e.CreateObject("Popup");
    auto& b = popup.AddComponent<Button>();
    b.interactable = false;
    b.AddListener([] {});
    auto& img = popup.AddComponent<Image>();
    // Most of these channels fall between 255ths, such as 0.3 at 76.5, so a copy that rounded them
    // to hex would fail the comparison below.
    img.color = {0.3f, 0.6f, 0.9f, 0.7f};
    SceneObject& copy = e.Instantiate(popup);
    EXPECT_FALSE(copy.GetComponent<Button>()->interactable);
    // Listeners are functions added at run time, so whoever instantiates a copy has to add them
    // again.
    EXPECT_EQ(copy.GetComponent<Button>()->ListenerCount(), 0u);
    EXPECT_EQ(copy.GetComponent<Image>()->color, img.color);
}

}  // namespace
