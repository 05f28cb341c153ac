// The level screen at every phone and desktop shape we ship for: the board
// (lot, slots, VIP slot, head of the queue) is on screen and clear of the UI,
// big enough for a finger, and every text is big enough and readable on what
// it is drawn on. Projection and text sizes are the renderer's own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/board/Vehicle.h"
#include "engine/Renderer.h"
#include "engine/UI.h"
#include "frontends/common/HouseAds.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/powerups/HelicopterController.h"
#include "game/screens/ScreenLayout.h"
#include "render/Font.h"
#include "render/Meshes.h"
#include "render/Palette.h"
#include "render/Projection.h"
#include "render/UiRenderer.h"
#include "render/WorldRenderer.h"
#include "board/PuzzleHarness.h"

namespace {

using namespace clearlot;
using puzzle_test::Level;

struct Size {
    int w, h;
};
// Phones in points from 9:21 to 3:4, a tall phone in pixels, and desktop windows up to 21:9.
const Size kSizes[] = {{360, 640},  {360, 780},  {390, 844},   {412, 915},  {1080, 2400},
                       {768, 1024}, {1280, 720}, {1920, 1080}, {2520, 1080}};

constexpr float kFingerPoints = 44;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every level scene the build list ships, in its order.
std::vector<std::string> ShippedLevels() {
    nlohmann::json build = nlohmann::json::parse(ReadAll(std::string(CLEARLOT_ASSET_DIR) + "/build.json"));
    std::vector<std::string> out;
    for (const auto& s : build["scenes"])
        if (s.get<std::string>().rfind("scenes/levels/", 0) == 0) out.push_back(s.get<std::string>());
    return out;
}

struct Rect {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void Add(glm::vec3 p) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

bool Inside(const Rect& r, const PixelRect& area) {
    const float slack = 0.5f;
    return r.x0 >= area.x - slack && r.y0 >= area.y - slack && r.x1 <= area.x + area.w + slack &&
           r.y1 <= area.y + area.h + slack;
}
bool Overlap(const Rect& r, const PixelRect& u) {
    return r.x0 < u.x + u.w && u.x < r.x1 && r.y0 < u.y + u.h && u.y < r.y1;
}

float Contrast(Rgba a, Rgba b) {
    float la = render::RelativeLuminance({a.r, a.g, a.b}), lb = render::RelativeLuminance({b.r, b.g, b.b});
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
Rgba Over(Rgba top, Rgba under) {
    float a = top.a;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

class LayoutCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            palette_.LoadText(ReadAll(std::string(CLEARLOT_ASSET_DIR) + "/palette.json"), "palette.json", &error))
            << error;
    }

    // The screen rectangle of a vehicle: its body's box, wheels to roof.
    static Rect VehicleRect(const render::View& view, const SceneObject& vehicle, float w, float h) {
        Rect r;
        const SceneObject* body = nullptr;
        render::MeshKind kind = render::MeshKind::Car;
        std::vector<const SceneObject*> stack{&vehicle};
        while (!stack.empty() && !body) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            if (const Renderer* rr = o->GetComponent<Renderer>()) {
                render::MeshKind k = render::MeshKindFromName(rr->mesh);
                if (k == render::MeshKind::Car || k == render::MeshKind::Van || k == render::MeshKind::Bus)
                    body = o, kind = k;
            }
            for (const SceneObject* c : o->children()) stack.push_back(c);
        }
        if (!body) return r;
        render::VehicleSize s = render::VehicleFootprint(kind);
        for (float x : {-0.5f, 0.5f})
            for (float y : {-1.0f, render::kVehicleRoofTop})
                for (float z : {-0.5f, 0.5f})
                    r.Add(render::ProjectToScreen(
                        view, render::ToGlm(body->TransformPoint({x * s.width, y, z * s.length})), w, h));
        return r;
    }
    static Rect BayRect(const render::View& view, const SceneObject& slot, float w, float h) {
        Rect r;
        for (float x : {-0.92f, 0.92f})
            for (float z : {-0.5f - 1.42f, -0.5f + 1.42f})
                r.Add(render::ProjectToScreen(view, render::ToGlm(slot.TransformPoint({x, -1, z})), w, h));
        return r;
    }

    // What an item of the UI is drawn over: the last image drawn before it
    // whose rect holds the middle of its own, composited down to an opaque one.
    Rgba Ground(const std::vector<SceneObject*>& drawn, std::size_t upTo, Vec2 at, bool& found) const {
        for (std::size_t i = upTo; i-- > 0;) {
            SceneObject* o = drawn[i];
            Image* img = o->GetComponent<Image>();
            UIRect* rect = o->GetComponent<UIRect>();
            if (!img || !img->enabled() || !rect->ScreenRect().Contains(at)) continue;
            if (render::SymbolFromName(img->sprite)) continue;  // a symbol covers little of its rect
            Rgba fill = render::SpriteFill(img->sprite, img->color, palette_);
            if (fill.a >= 0.999f) return found = true, fill;
            return Over(fill, Ground(drawn, i, at, found));
        }
        found = false;
        return {0.5f, 0.5f, 0.5f, 1};
    }

    static std::vector<SceneObject*> Drawn(Engine& engine) {
        std::vector<SceneObject*> drawn;
        engine.ForEachObject([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            UIRect* r = o.GetComponent<UIRect>();
            if (!r || !r->enabled()) return;
            if (!o.GetComponent<Image>() && !o.GetComponent<Text>() && !o.GetComponent<Button>()) return;
            PixelRect pr = r->ScreenRect();
            if (pr.w > 0.5f && pr.h > 0.5f) drawn.push_back(&o);
        });
        SortIntoDrawOrder(drawn);
        return drawn;
    }
    // Every text of `drawn` (or of those under `within`) is big enough and readable on its ground.
    int CheckTexts(const std::vector<SceneObject*>& drawn, const SceneObject* within = nullptr) const {
        int checked = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SceneObject* o = drawn[i];
            Text* text = o->GetComponent<Text>();
            if (!text || !text->enabled() || text->PlainText().empty()) continue;
            if (within) {
                const SceneObject* a = o;
                while (a && a != within) a = a->parent();
                if (!a) continue;
            }
            UIRect* rect = o->GetComponent<UIRect>();
            ++checked;
            EXPECT_GE(text->fontSize * rect->canvas()->ScaleFactor(), 12.0f) << o->name << " is too small";
            EXPECT_GE(render::TextPoints(*rect, *text), 12.0f);
            bool found = false;
            Rgba ground = Ground(drawn, i + 1, rect->ScreenRect().center(), found);
            EXPECT_TRUE(found) << o->name << " is drawn straight over the world";
            for (const TextRun& run : text->ParseMarkup())
                EXPECT_GE(Contrast(run.color, ground), 4.5f) << o->name << " \"" << run.text << "\"";
        }
        return checked;
    }

    // The level screen as it stands: everything that must be seen is on the
    // board and clear of every drawn UI rect, buttons keep to the bands, texts
    // read. Returns the narrowest vehicle's short side on screen.
    float CheckScreen(Level& level, Size size) const {
        BoardLayout* layout = BoardLayout::Find(level.engine);
        if (!layout) return ADD_FAILURE() << "no board layout", 0.0f;
        PixelRect board = layout->BoardRect();
        const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
        render::View view = render::ViewFor(level.engine, w / h);

        // Every visible UI rect that shows something.
        std::vector<SceneObject*> drawn = Drawn(level.engine);

        float shortest = 1e9f;
        for (Vehicle* v : level.engine.FindObjectsOfType<Vehicle>()) {
            Rect r = VehicleRect(view, v->object(), w, h);
            EXPECT_TRUE(Inside(r, board)) << v->object().name << " leaves the board";
            for (SceneObject* u : drawn) {
                // The bands' own backgrounds stop at the board's edge.
                EXPECT_FALSE(Overlap(r, u->GetComponent<UIRect>()->ScreenRect()))
                    << u->name << " covers " << v->object().name;
            }
            shortest = std::min(shortest, std::min(r.w(), r.h()));
        }
        // Garages are part of the lot: their vehicles come out of them.
        for (Garage* g : level.engine.FindObjectsOfType<Garage>()) {
            Rect r;
            for (float x : {-1.15f, 1.15f})
                for (float y : {-1.0f, 0.55f})
                    for (float z : {-1.15f, 1.15f})
                        r.Add(
                            render::ProjectToScreen(view, render::ToGlm(g->object().TransformPoint({x, y, z})), w, h));
            EXPECT_TRUE(Inside(r, board)) << g->object().name << " leaves the board";
        }
        // A finger's width, where the board has the room for it. A lot of
        // ten columns across a 360-point phone leaves 36 points a column;
        // there the lot and slots must at least use the board to its edges.
        ParkingManager* parking = ParkingManager::Instance();
        if (!parking) return ADD_FAILURE() << "no parking", 0.0f;
        std::vector<const SceneObject*> slots;
        for (auto& s : parking->slots) slots.push_back(&s->object());
        for (auto& s : parking->lockedSlots) slots.push_back(&s->object());
        HelicopterController* heli = HelicopterController::Instance();
        if (!heli || !heli->vipSlot) return ADD_FAILURE() << "no VIP slot", 0.0f;
        slots.push_back(&heli->vipSlot->object());
        for (const SceneObject* s : slots) {
            Rect r = BayRect(view, *s, w, h);
            EXPECT_TRUE(Inside(r, board)) << s->name << " leaves the board";
            for (SceneObject* u : drawn)
                EXPECT_FALSE(Overlap(r, u->GetComponent<UIRect>()->ScreenRect())) << u->name << " covers " << s->name;
        }

        PlayerManager* queue = PlayerManager::instance.get();
        if (!queue) return ADD_FAILURE() << "no queue", 0.0f;
        if (queue->allPoints.size() < static_cast<std::size_t>(kQueuePointsInView))
            return ADD_FAILURE() << "a short queue", 0.0f;
        for (int i = 0; i < kQueuePointsInView; ++i) {
            Rect r;
            glm::vec3 p = render::ToGlm(queue->allPoints[static_cast<std::size_t>(i)]);
            r.Add(render::ProjectToScreen(view, p, w, h));
            r.Add(render::ProjectToScreen(view, p + glm::vec3(0, render::kStandingFigureHeight, 0), w, h));
            EXPECT_TRUE(Inside(r, board)) << "queue point " << i << " leaves the board";
        }
        // Where the helicopter waits at the start of a level and where it
        // hovers after flying in, it hides neither the head of the queue nor
        // the VIP slot it drops vehicles into.
        for (Vec3 spot : {heli->object().position(), heli->idlePoint}) {
            Rect heliRect;
            glm::vec3 rest = render::ToGlm(spot);
            for (float dx : {-1.8f, 1.8f})
                for (float dy : {-0.6f, 0.7f})
                    for (float dz : {-1.8f, 1.8f})
                        heliRect.Add(render::ProjectToScreen(view, rest + glm::vec3(dx, dy, dz), w, h));
            Rect head;
            glm::vec3 p = render::ToGlm(queue->allPoints.front());
            for (float d : {-0.5f, 0.5f}) {
                head.Add(render::ProjectToScreen(view, p + glm::vec3(d, 0, d), w, h));
                head.Add(
                    render::ProjectToScreen(view, p + glm::vec3(d, render::kStandingFigureHeight + 0.6f, d), w, h));
            }
            EXPECT_FALSE(Overlap(heliRect, {head.x0, head.y0, head.w(), head.h()}))
                << "the resting helicopter hides the head of the queue";
            Rect vip = BayRect(view, heli->vipSlot->object(), w, h);
            EXPECT_FALSE(Overlap(heliRect, {vip.x0, vip.y0, vip.w(), vip.h()}))
                << "the resting helicopter hides the VIP slot";
        }
        // Where it hovers waiting for a vehicle, the player sees it whole:
        // on the board, not cut by the screen's edge or under a band.
        Rect rest;
        for (const Vec3& corner : HelicopterBox(heli->idlePoint))
            rest.Add(render::ProjectToScreen(view, render::ToGlm(corner), w, h));
        EXPECT_TRUE(Inside(rest, board)) << "the hovering helicopter leaves the board: " << rest.x0 << "," << rest.y0
                                         << " to " << rest.x1 << "," << rest.y1;
        if (shortest < kFingerPoints) {
            // The camera is as close as the board allows: what must be seen
            // spans the board along its tighter direction.
            Rect all;
            auto addRect = [&](const Rect& r) {
                all.Add({r.x0, r.y0, 0});
                all.Add({r.x1, r.y1, 0});
            };
            for (Vehicle* v : level.engine.FindObjectsOfType<Vehicle>()) addRect(VehicleRect(view, v->object(), w, h));
            for (const SceneObject* s : slots) addRect(BayRect(view, *s, w, h));
            addRect(rest);
            for (int i = 0; i < kQueuePointsInView; ++i) {
                glm::vec3 p = render::ToGlm(queue->allPoints[static_cast<std::size_t>(i)]);
                all.Add(render::ProjectToScreen(view, p, w, h));
            }
            float fill = std::max(all.w() / board.w, all.h() / board.h);
            EXPECT_GT(fill, 0.75f) << "vehicles " << shortest << " points across, yet the board is not used";
        }
        // A waiting passenger, at the head of the queue, is tall enough on a
        // phone held upright for its colour to tell without the symbols.
        if (size.w < size.h && size.w <= 430) {
            glm::vec3 p = render::ToGlm(queue->allPoints.front());
            glm::vec3 a = render::ProjectToScreen(view, p, w, h);
            glm::vec3 b = render::ProjectToScreen(view, p + glm::vec3(0, render::kStandingFigureHeight, 0), w, h);
            EXPECT_GE(std::fabs(b.y - a.y), 16.0f)
                << "the head of the queue stands " << std::fabs(b.y - a.y) << " points tall";
        }
        // A waiting passenger's colour symbol.
        for (auto& p : queue->activePlayerList) {
            if (!p || !p->object().activeInHierarchy()) continue;
            glm::vec3 head = render::ToGlm(p->object().TransformPoint({0, render::kStandingFigureHeight, 0}));
            float size = render::PassengerBadgeSize(view, head, h);
            glm::vec3 a = render::ProjectToScreen(view, head - view.right * size, w, h);
            glm::vec3 b = render::ProjectToScreen(view, head + view.right * size, w, h);
            float symbol = std::fabs(b.x - a.x) * 0.78f * render::kSymbolFill;
            EXPECT_GE(symbol, 12.0f) << p->object().name;
            break;
        }

        // Buttons live in the bands, not over the board.
        PixelRect topBand = layout->TopBandRect(), bottomBand = layout->BottomBandRect();
        auto within = [](const PixelRect& r, const PixelRect& band) {
            return r.x >= band.x - 0.5f && r.y >= band.y - 0.5f && r.x + r.w <= band.x + band.w + 0.5f &&
                   r.y + r.h <= band.y + band.h + 0.5f;
        };
        for (SceneObject* o : drawn) {
            if (!o->GetComponent<Button>()) continue;
            PixelRect r = o->GetComponent<UIRect>()->ScreenRect();
            EXPECT_TRUE(within(r, topBand) || within(r, bottomBand)) << o->name << " is not in a band";
        }

        CheckTexts(drawn);
        return shortest;
    }

    // Every shipped level started at each of `sizes` (seed 5, the screen alone
    // judged, so no invariants) and played for `seconds`, then handed to
    // `look` with the size and its index.
    template <class Look>
    void ForEachLevelAt(const std::vector<Size>& sizes, double seconds, Look look) {
        std::vector<std::string> levels = ShippedLevels();
        ASSERT_GE(levels.size(), 10u);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Size& size = sizes[i];
            for (const std::string& scene : levels) {
                SCOPED_TRACE(scene + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
                Level level(5);
                level.checkInvariants = false;
                level.engine.SetScreenSize(size.w, size.h);
                level.Load(scene);
                if (HasFatalFailure()) return;
                level.RunFor(seconds);
                look(level, size, i);
                if (HasFatalFailure()) return;
            }
        }
    }

    render::Palette palette_;
};

TEST_F(LayoutCheck, EveryShippedLevelFitsTheBoardAtEveryScreenShape) {
    std::vector<float> smallest(std::size(kSizes), 1e9f);
    // At 0.6 s the queue is laid out and play is open.
    ForEachLevelAt({std::begin(kSizes), std::end(kSizes)}, 0.6, [&](Level& level, const Size& size, std::size_t i) {
        smallest[i] = std::min(smallest[i], CheckScreen(level, size));
    });
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
        std::printf("narrowest vehicle at %dx%d: %.1f points\n", kSizes[i].w, kSizes[i].h, smallest[i]);
}

// Before it flies in, the helicopter waits beside its hovering spot where the
// player sees it come from: never under a band (a camera turned for a wide
// screen shows the designed side under the bottom band), at least partly on
// the screen, at every size, phones held sideways included.
TEST_F(LayoutCheck, TheWaitingHelicopterIsNotUnderABand) {
    std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back({844, 390});
    sizes.push_back({640, 360});
    // At 1 s it is still waiting: the fly-in starts at 2.5 s.
    ForEachLevelAt(sizes, 1.0, [&](Level& level, const Size& size, std::size_t) {
        HelicopterController* heli = HelicopterController::Instance();
        BoardLayout* layout = BoardLayout::Find(level.engine);
        ASSERT_TRUE(heli && layout);
        const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
        render::View view = render::ViewFor(level.engine, w / h);
        Rect box;
        for (const Vec3& corner : HelicopterBox(heli->object().position()))
            box.Add(render::ProjectToScreen(view, render::ToGlm(corner), w, h));
        PixelRect board = layout->BoardRect();
        EXPECT_GE(box.y0, board.y - 0.5f) << "the waiting helicopter is under the top band";
        EXPECT_LE(box.y1, board.y + board.h + 0.5f)
            << "the waiting helicopter is under the bottom band: " << box.y0 << " to " << box.y1;
        EXPECT_TRUE(box.x1 > 0 && box.x0 < w) << "the waiting helicopter is off the screen";
    });
}

// A banner ad at its usual top edge, and one asked for at the bottom: the
// screen gives the banner its strip, so the banner covers no vehicle, slot,
// queue head or the level label, and everything else still holds.
TEST_F(LayoutCheck, ABannerTakesItsStripAndCoversNoPlay) {
    std::vector<std::string> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 10u);
    const Size sizes[] = {{360, 640}, {390, 844}, {1080, 2400}, {768, 1024}, {1280, 720}, {1920, 1080}, {2520, 1080}};
    for (AdPosition where : {AdPosition::Top, AdPosition::Bottom}) {
        for (const Size& size : sizes) {
            for (const std::string& scene : levels) {
                SCOPED_TRACE(scene + " at " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                             (where == AdPosition::Top ? ", banner on top" : ", banner at the bottom"));
                Level level(5);
                level.checkInvariants = false;
                level.engine.SetScreenSize(size.w, size.h);
                FixedDevice device;
                HouseAds ads(*AdProfileNamed("normal"));
                ads.Install(level.engine, device, false);
                level.Load(scene);
                if (HasFatalFailure()) return;
                std::shared_ptr<IBannerView> banner =
                    level.engine.services().primaryAds->CreateBannerView("banner", AdSize::Banner(), where);
                banner->Load();
                level.RunFor(2.0);  // the banner has arrived (loads take at most 1.5 s)
                SceneObject* shown = level.engine.FindObject("AdBanner");
                ASSERT_TRUE(shown && shown->activeInHierarchy()) << "no banner on screen";
                PixelRect b = shown->GetComponent<UIRect>()->ScreenRect();
                const float h = static_cast<float>(size.h);
                EXPECT_NEAR(where == AdPosition::Top ? b.y : b.y + b.h, where == AdPosition::Top ? 0.0f : h, 0.5f)
                    << "the banner left its edge";

                // The board and the UI around it, with the banner among the drawn rects.
                CheckScreen(level, size);

                PlayerManager* queue = PlayerManager::instance.get();
                ASSERT_TRUE(queue && !queue->allPoints.empty());
                const float w = static_cast<float>(size.w);
                render::View view = render::ViewFor(level.engine, w / h);
                Rect head;
                glm::vec3 p = render::ToGlm(queue->allPoints.front());
                head.Add(render::ProjectToScreen(view, p, w, h));
                head.Add(render::ProjectToScreen(view, p + glm::vec3(0, render::kStandingFigureHeight, 0), w, h));
                EXPECT_FALSE(Overlap(head, b)) << "the banner covers the head of the queue";
                SceneObject* label = level.Obj("Level/Canvas/UI/Hud/LevelLabel");
                ASSERT_NE(label, nullptr);
                PixelRect l = label->GetComponent<UIRect>()->ScreenRect();
                Rect lr;
                lr.Add({l.x, l.y, 0});
                lr.Add({l.x + l.w, l.y + l.h, 0});
                EXPECT_FALSE(Overlap(lr, b)) << "the banner covers the level label";
                banner->Destroy();
            }
        }
    }
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<std::uint32_t> CodePoints(const std::string& utf8) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// The banner's text, laid out as the renderer lays it out, stays inside the
// banner's box on phones held either way; and the strip is the banner's from
// the moment it is asked for, so the board does not jump when it arrives.
TEST_F(LayoutCheck, BannerTextStaysInItsBoxAndItsStripIsHeldFromTheStart) {
    render::FontAtlas font;
    std::string dir = std::string(CLEARLOT_ASSET_DIR) + "/fonts/";
    ASSERT_TRUE(font.Build(ReadBytes(dir + "DejaVuSans.ttf"), ReadBytes(dir + "DejaVuSans-Bold.ttf"), nullptr));
    const Size sizes[] = {{360, 640}, {390, 844}, {844, 390}, {640, 360}, {1280, 720}, {768, 1024}, {2520, 1080}};
    for (AdPosition where : {AdPosition::Top, AdPosition::Bottom}) {
        for (const Size& size : sizes) {
            for (int seed : {1, 2, 3, 4}) {
                SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + ", seed " + std::to_string(seed) +
                             (where == AdPosition::Top ? ", banner on top" : ", banner at the bottom"));
                Level level(static_cast<std::uint64_t>(seed));
                level.checkInvariants = false;
                level.engine.SetScreenSize(size.w, size.h);
                FixedDevice device;
                HouseAds ads(*AdProfileNamed("normal"));
                ads.Install(level.engine, device, false);
                level.Load("scenes/levels/level_03.json");
                if (HasFatalFailure()) return;
                std::shared_ptr<IBannerView> banner =
                    level.engine.services().primaryAds->CreateBannerView("banner", AdSize::Banner(), where);
                banner->Load();
                level.RunFor(0.1);
                BoardLayout* layout = BoardLayout::Find(level.engine);
                ASSERT_NE(layout, nullptr);
                PixelRect before = layout->BoardRect();
                level.RunFor(2.0);
                SceneObject* shown = level.engine.FindObject("AdBanner");
                ASSERT_TRUE(shown && shown->activeInHierarchy()) << "no banner on screen";
                PixelRect after = layout->BoardRect();
                EXPECT_NEAR(after.y, before.y, 0.5f) << "the board jumped when the banner arrived";
                EXPECT_NEAR(after.h, before.h, 0.5f) << "the board jumped when the banner arrived";

                PixelRect box = shown->GetComponent<UIRect>()->ScreenRect();
                EXPECT_GE(box.y, -0.5f);
                EXPECT_LE(box.y + box.h, static_cast<float>(size.h) + 0.5f) << "the banner leaves the screen";
                SceneObject* label = nullptr;
                for (SceneObject* c : shown->children())
                    if (c->name == "AdBannerText") label = c;
                ASSERT_NE(label, nullptr);
                Text* text = label->GetComponent<Text>();
                UIRect* rect = label->GetComponent<UIRect>();
                PixelRect tr = rect->ScreenRect();
                render::TextFit fit =
                    render::FitText(font, CodePoints(text->PlainText()), tr.w, tr.h, render::TextPoints(*rect, *text),
                                    render::kMinTextPoints, render::Face::Bold);
                float height = fit.lineHeight * static_cast<float>(fit.lines.size());
                EXPECT_LE(height, box.h) << "\"" << text->PlainText() << "\": " << fit.lines.size() << " lines of "
                                         << fit.lineHeight << " points in a box " << box.h << " tall";
                EXPECT_LE(fit.width, box.w) << text->PlainText();
                banner->Destroy();
            }
        }
    }
}

// The queue as it is drawn: every waiting passenger the picture shows stands
// on the board, none cut by a band or the screen's edge, and the head of the
// queue is always among them.
TEST_F(LayoutCheck, TheDrawnQueueStaysOnTheBoard) {
    // At 8 s the queue has walked out to its places.
    ForEachLevelAt(
        {{360, 640}, {390, 844}, {1080, 2400}, {768, 1024}, {1280, 720}}, 8,
        [&](Level& level, const Size& size, std::size_t) {
            BoardLayout* layout = BoardLayout::Find(level.engine);
            ASSERT_NE(layout, nullptr);
            PixelRect board = layout->BoardRect();
            render::WorldRenderer world;
            world.UsePalette(palette_);
            world.Gather(level.engine, size.w, size.h, true);
            const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
            render::View view = render::ViewFor(level.engine, w / h);
            int shown = 0;
            for (const render::Instance& figure : world.Instances(render::MeshKind::Figure)) {
                glm::vec3 feet(figure.model[12], figure.model[13], figure.model[14]);
                Rect r;
                r.Add(render::ProjectToScreen(view, feet, w, h));
                r.Add(render::ProjectToScreen(view, feet + glm::vec3(0, render::kStandingFigureHeight, 0), w, h));
                EXPECT_TRUE(Inside(r, board)) << "a passenger drawn at " << r.x0 << "," << r.y0 << " is off the board";
                ++shown;
            }
            PlayerManager* queue = PlayerManager::instance.get();
            ASSERT_NE(queue, nullptr);
            int waiting = static_cast<int>(queue->activePlayerList.size());
            EXPECT_GE(shown, std::min(waiting, kQueuePointsInView)) << "the head of the queue is not drawn";
        });
}

// On a narrow phone the slots lie just below the queue. Wherever a vehicle
// parks (its body stands on the slot, seats open), the badge over it stays
// clear of the badges over the heads of the queue's first passengers.
TEST_F(LayoutCheck, ParkedVehiclesBadgesKeepClearOfTheQueues) {
    std::vector<std::string> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 10u);
    for (Size size : {Size{360, 640}, Size{360, 780}, Size{390, 844}, Size{412, 915}}) {
        for (const std::string& scene : levels) {
            SCOPED_TRACE(scene + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            Level level(5);
            level.checkInvariants = false;
            level.engine.SetScreenSize(size.w, size.h);
            level.Load(scene);
            if (HasFatalFailure()) return;
            level.RunFor(0.6);
            const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
            render::View view = render::ViewFor(level.engine, w / h);
            struct Disc {
                glm::vec3 at;
                float r;
            };
            auto onScreen = [&](const render::Badge& b) {
                glm::vec3 c = render::ProjectToScreen(view, b.centre, w, h);
                glm::vec3 e = render::ProjectToScreen(view, b.centre + view.right * b.radius, w, h);
                return Disc{c, glm::length(glm::vec2(e - c))};
            };
            std::vector<Disc> parked;
            ParkingManager* parking = ParkingManager::Instance();
            ASSERT_NE(parking, nullptr);
            for (auto& slot : parking->slots)
                parked.push_back(onScreen(render::OpenVehicleBadge(slot->object(), render::kVehicleRoofTop)));
            PlayerManager* queue = PlayerManager::instance.get();
            ASSERT_NE(queue, nullptr);
            ASSERT_GE(queue->allPoints.size(), static_cast<std::size_t>(kQueuePointsInView));
            for (int i = 0; i < kQueuePointsInView; ++i) {
                glm::vec3 head = render::ToGlm(queue->allPoints[static_cast<std::size_t>(i)]) +
                                 glm::vec3(0, render::kStandingFigureHeight, 0);
                Disc q = onScreen(render::PassengerBadge(view, head, h));
                for (const Disc& d : parked)
                    EXPECT_GE(glm::length(glm::vec2(q.at - d.at)), q.r + d.r)
                        << "queue point " << i << ": its badge runs into a parked vehicle's";
            }
        }
    }
}

// A hint or an info popup says something the player must read at once: it
// never lies on the top band's controls and labels (pause, skip, the level,
// the passengers left, the coins), at any size, phone landscape included.
TEST_F(LayoutCheck, PopupsKeepClearOfTheTopBandsControls) {
    const char* popups[] = {"Level/Canvas/UI/Hint", "Level/Canvas/UI/InfoPopup",
                            "Level/Canvas/PowerUpsUI/NotEnoughCoins"};
    std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back({844, 390});
    sizes.push_back({640, 360});
    for (Size size : sizes) {
        Level level(5);
        level.checkInvariants = false;
        level.engine.SetScreenSize(size.w, size.h);
        level.Load("scenes/levels/level_03.json");
        level.RunFor(0.6);
        BoardLayout* layout = BoardLayout::Find(level.engine);
        ASSERT_NE(layout, nullptr);
        PixelRect band = layout->TopBandRect();
        // The band's controls and labels: what is drawn inside the band, less the band itself.
        std::vector<SceneObject*> controls;
        for (SceneObject* o : Drawn(level.engine)) {
            PixelRect r = o->GetComponent<UIRect>()->ScreenRect();
            if (o->name == "TopBand" || r.w >= band.w * 0.9f) continue;
            if (r.center().y >= band.y && r.center().y < band.y + band.h) controls.push_back(o);
        }
        ASSERT_GE(controls.size(), 4u) << "the top band holds no controls at " << size.w << "x" << size.h;
        for (const char* path : popups) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            SceneObject* popup = level.Obj(path);
            ASSERT_NE(popup, nullptr);
            popup->SetActive(true);
            popup->SetLocalScale({1, 1, 1});
            PixelRect p = popup->GetComponent<UIRect>()->ScreenRect();
            Rect pr;
            pr.Add({p.x, p.y, 0});
            pr.Add({p.x + p.w, p.y + p.h, 0});
            EXPECT_TRUE(Inside(pr, {0, 0, static_cast<float>(size.w), static_cast<float>(size.h)})) << "off screen";
            for (SceneObject* c : controls)
                EXPECT_FALSE(Overlap(pr, c->GetComponent<UIRect>()->ScreenRect())) << "lies on " << c->Path();
            popup->SetLocalScale({0, 0, 0});
        }
    }
}

// Every control a player taps, in the bands and on every panel, is at least
// a finger's 44 points each way at every size the check runs, phones held
// sideways included, and lies wholly on the screen, as does every panel's card.
TEST_F(LayoutCheck, EveryControlIsAFingerWide) {
    const char* panels[] = {"Level/Canvas/UI/WinPanel",       "Level/Canvas/UI/GameOverPanel",
                            "Level/Canvas/UI/OutOfSlotPanel", "Level/Canvas/UI/OutOfSlotFailPanel",
                            "Level/Canvas/UI/ShopPanel",      "Level/Canvas/UI/RateUs/RateUsPanel",
                            "Level/Canvas/PowerUpsUI/Panel",  "Level/Canvas/PowerUpsUI/IntroSort",
                            "Level/Canvas/PauseUI/Panel",     "Level/Canvas/PauseUI/Panel/QuitConfirm"};
    std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back({844, 390});
    sizes.push_back({640, 360});
    for (const Size& size : sizes) {
        Level level(5);
        level.checkInvariants = false;
        level.engine.SetScreenSize(size.w, size.h);
        level.Load("scenes/levels/level_03.json");
        level.RunFor(0.6);
        const PixelRect screen{0, 0, static_cast<float>(size.w), static_cast<float>(size.h)};
        auto onScreen = [&](PixelRect r) {
            Rect rr;
            rr.Add({r.x, r.y, 0});
            rr.Add({r.x + r.w, r.y + r.h, 0});
            return Inside(rr, screen);
        };
        for (const char* path : panels) {
            SceneObject* panel = level.Obj(path);
            ASSERT_NE(panel, nullptr) << path;
            for (SceneObject* o = panel; o; o = o->parent()) o->SetActive(true);
            panel->SetLocalScale({1, 1, 1});
            for (SceneObject* o : panel->children())
                if (o->localScale().x == 0) o->SetLocalScale({1, 1, 1});
            // The buttons a panel shows only at some step (the rating's thank-you) count too.
            for (Button* b : panel->GetComponentsInChildren<Button>(true)) b->object().SetActive(true);
            // The card: the panel's child of that name, or the panel itself where it has no backdrop.
            SceneObject* card = panel;
            for (SceneObject* c : panel->children())
                if (c->name == "Card" || c->name == "Panel") card = c;
            PixelRect cr = card->GetComponent<UIRect>()->ScreenRect();
            if (cr.w < screen.w && cr.h < screen.h)
                EXPECT_TRUE(onScreen(cr))
                    << card->Path() << " at " << size.w << "x" << size.h << " leaves the screen: " << cr.x << ","
                    << cr.y << " " << cr.w << " by " << cr.h;
            else
                ADD_FAILURE() << card->Path() << " at " << size.w << "x" << size.h
                              << " is the whole screen, not a card";
        }
        int checked = 0;
        level.engine.ForEachObject([&](SceneObject& o) {
            Button* b = o.GetComponent<Button>();
            UIRect* r = o.GetComponent<UIRect>();
            if (!b || !r || !o.activeInHierarchy() || !r->canvas()) return;
            PixelRect pr = r->ScreenRect();
            if (pr.w < 0.5f || pr.h < 0.5f) return;  // scaled away: not on screen
            ++checked;
            EXPECT_GE(std::min(pr.w, pr.h), kFingerPoints - 0.5f)
                << o.Path() << " at " << size.w << "x" << size.h << ": " << pr.w << " by " << pr.h << " points";
            EXPECT_TRUE(onScreen(pr)) << o.Path() << " at " << size.w << "x" << size.h << " leaves the screen";
        });
        EXPECT_GT(checked, 20) << "the controls were not found";
    }
}

// A panel dims everything it covers: its backdrop is drawn over every control
// and label of the bands, pause included, and a tap there meets the backdrop.
TEST_F(LayoutCheck, EveryPanelDimsTheBands) {
    struct Case {
        const char* panel;
        const char* backdrop;  // what dims the screen behind the panel
    } cases[] = {{"Level/Canvas/UI/WinPanel", "Level/Canvas/UI/WinPanel"},
                 {"Level/Canvas/UI/GameOverPanel", "Level/Canvas/UI/GameOverPanel"},
                 {"Level/Canvas/UI/OutOfSlotPanel", "Level/Canvas/UI/OutOfSlotPanel"},
                 {"Level/Canvas/UI/OutOfSlotFailPanel", "Level/Canvas/UI/OutOfSlotFailPanel"},
                 {"Level/Canvas/UI/ShopPanel", "Level/Canvas/UI/ShopPanel"},
                 {"Level/Canvas/UI/RateUs/RateUsPanel", "Level/Canvas/UI/RateUs/RateUsPanel"},
                 {"Level/Canvas/PowerUpsUI/Panel", "Level/Canvas/PowerUpsUI/Background"},
                 {"Level/Canvas/PowerUpsUI/IntroSort", "Level/Canvas/PowerUpsUI/IntroSort/Dim"},
                 {"Level/Canvas/PauseUI/Panel", "Level/Canvas/PauseUI/Panel"}};
    for (Size size : {Size{390, 844}, Size{1280, 720}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.panel) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            Level level(5);
            level.checkInvariants = false;
            level.engine.SetScreenSize(size.w, size.h);
            level.Load("scenes/levels/level_03.json");
            level.RunFor(0.6);
            SceneObject* panel = level.Obj(c.panel);
            SceneObject* backdrop = level.Obj(c.backdrop);
            ASSERT_TRUE(panel && backdrop);
            for (SceneObject* o = panel; o; o = o->parent()) o->SetActive(true);
            backdrop->SetActive(true);
            panel->SetLocalScale({1, 1, 1});
            std::vector<SceneObject*> drawn = Drawn(level.engine);
            auto at = std::find(drawn.begin(), drawn.end(), backdrop);
            ASSERT_NE(at, drawn.end()) << "the backdrop is not drawn";
            PixelRect dim = backdrop->GetComponent<UIRect>()->ScreenRect();
            BoardLayout* layout = BoardLayout::Find(level.engine);
            ASSERT_NE(layout, nullptr);
            int bandItems = 0;
            for (auto it = drawn.begin(); it != drawn.end(); ++it) {
                SceneObject* o = *it;
                PixelRect r = o->GetComponent<UIRect>()->ScreenRect();
                bool inBand = false;
                for (PixelRect band : {layout->TopBandRect(), layout->BottomBandRect()})
                    inBand =
                        inBand || (r.center().y >= band.y && r.center().y < band.y + band.h && r.w < band.w * 0.9f);
                if (!inBand) continue;
                const SceneObject* a = o;
                while (a && a != panel) a = a->parent();
                if (a) continue;  // the panel's own
                ++bandItems;
                EXPECT_LT(it, at) << o->Path() << " is drawn over the panel's backdrop";
                EXPECT_TRUE(dim.Contains(r.center())) << o->Path() << " lies outside the backdrop";
                if (o->GetComponent<Button>()) {
                    EXPECT_NE(FindTopmostUIRect(level.engine, r.center()), o->GetComponent<UIRect>())
                        << o->Path() << " still takes taps";
                }
            }
            EXPECT_GE(bandItems, 6) << "the bands' controls were not found";
        }
    }
}

TEST_F(LayoutCheck, EveryPanelAndPopupIsReadable) {
    const char* panels[] = {"Level/Canvas/UI/WinPanel",
                            "Level/Canvas/UI/GameOverPanel",
                            "Level/Canvas/UI/OutOfSlotPanel",
                            "Level/Canvas/UI/OutOfSlotFailPanel",
                            "Level/Canvas/UI/ShopPanel",
                            "Level/Canvas/UI/Hint",
                            "Level/Canvas/UI/InfoPopup",
                            "Level/Canvas/PowerUpsUI/Panel",
                            "Level/Canvas/PowerUpsUI/NotEnoughCoins",
                            "Level/Canvas/PowerUpsUI/IntroSort",
                            "Level/Canvas/PowerUpsUI/IntroShuffle",
                            "Level/Canvas/PowerUpsUI/IntroVip",
                            "Level/Canvas/PauseUI/Panel",
                            "Level/Canvas/PauseUI/Panel/QuitConfirm"};
    for (Size size : {Size{360, 640}, Size{1280, 720}}) {
        Level level(5);
        level.checkInvariants = false;
        level.engine.SetScreenSize(size.w, size.h);
        level.Load("scenes/levels/level_03.json");
        level.RunFor(0.6);
        for (const char* path : panels) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            SceneObject* panel = level.Obj(path);
            ASSERT_NE(panel, nullptr);
            // Shown at full size, with a message where it has none of its own.
            for (SceneObject* o = panel; o; o = o->parent()) o->SetActive(true);
            panel->SetLocalScale({1, 1, 1});
            for (Text* t : panel->GetComponentsInChildren<Text>())
                if (t->text.empty()) t->text = "Not Enough Coins!";
            for (SceneObject* o : panel->children())
                if (o->localScale().x == 0) o->SetLocalScale({1, 1, 1});
            EXPECT_GT(CheckTexts(Drawn(level.engine), panel), 0) << "nothing to read";
            panel->SetActive(false);
        }
    }
}

}  // namespace
