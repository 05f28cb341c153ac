// The camera's projection and the way taps find their target: UI first, then
// the world through the main camera, and scripted taps by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/UI.h"

using namespace clearlot;

namespace {

// Takes away the part of v that runs along the ray and measures the rest, which needs a unit
// direction. With the origin at zero, direction {0, 0, 1} and p {3, 4, 10}, {3, 4, 0} is left and
// the distance is 5. The line is treated as endless both ways, so a point behind the origin can
// also give 0.
float DistanceToRay(Vec3 p, const ScreenRay& ray) {
    Vec3 v = p - ray.origin;
    return (v - ray.direction * Dot(v, ray.direction)).length();
}

// --- camera ---------------------------------------------------------------------

struct CameraCase {
    int screenW, screenH;
    Vec3 position;
    Vec3 euler;
    float fov;
};

TEST(CameraTest, ProjectionAndUnprojectionAreInverses) {
    const CameraCase cases[] = {
        {1080, 1920, {0, 0, 0}, {0, 0, 0}, 60},
        {1920, 1080, {0, 20, -12}, {55, 0, 0}, 60},
        {800, 800, {3, 7, -4}, {30, 45, 10}, 40},
        {720, 1560, {-5, 12, 2}, {80, 200, 0}, 75},
    };
    const Vec3 points[] = {{0, 0, 5}, {1.5f, -2, 9}, {-3, 4, 20}, {0.25f, 0.5f, 1}};
    for (const auto& c : cases) {
        Engine e;
        e.SetScreenSize(c.screenW, c.screenH);
        auto& o = e.CreateObject("cam");
        o.SetPosition(c.position);
        o.SetEulerAngles(c.euler);
        auto& cam = o.AddComponent<Camera>();
        cam.fieldOfView = c.fov;
        for (Vec3 local : points) {
            // Points given in front of the camera in its own frame, so every case sees them.
            Vec3 world = o.TransformPoint(local);
            SCOPED_TRACE(testing::Message()
                         << c.screenW << "x" << c.screenH << " point " << local.x << "," << local.y << "," << local.z);
            Vec3 s = cam.WorldToScreenPoint(world);
            // Screen z is the depth along the camera's forward axis, not the straight distance to
            // the point.
            EXPECT_NEAR(s.z, local.z, 1e-3f);
            ScreenRay ray = cam.ScreenPointToRay({s.x, s.y});
            EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
            EXPECT_LT(DistanceToRay(world, ray), 1e-3f);
            // DistanceToRay cannot tell front from back, so this makes sure the point lies ahead
            // of the ray's origin.
            EXPECT_GT(Dot(world - ray.origin, ray.direction), 0.0f);
            // s carries its depth in z, which is what lets a pixel be turned back into one point
            // instead of a whole ray.
            EXPECT_TRUE(NearlyEqual(cam.ScreenToWorldPoint(s), world, 1e-3f));
            // And the other way: a point along the ray lands back on the same pixel.
            Vec3 back = cam.WorldToScreenPoint(ray.GetPoint(7.5f));
            EXPECT_NEAR(back.x, s.x, 0.02f);
            EXPECT_NEAR(back.y, s.y, 0.02f);
        }
    }
}

TEST(CameraTest, FieldOfViewIsVerticalAndScreenYPointsDown) {
    Engine e;
    e.SetScreenSize(1000, 500);  // aspect 2
    auto& o = e.CreateObject("cam");
    auto& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 60;
    // Half of the 60 degree view. At depth 10 the view reaches 10 * t, about 5.77, up and down,
    // and with aspect 2 it reaches 20 * t, about 11.55, to each side.
    float t = std::tan(30 * kDegToRad);
    struct Case {
        Vec3 world;
        Vec2 pixel;
    } cases[] = {
        {{0, 0, 10}, {500, 250}},         // straight ahead: the middle
        {{0, 10 * t, 10}, {500, 0}},      // top edge of the view: y = 0
        {{0, -10 * t, 10}, {500, 500}},   // bottom edge
        {{20 * t, 0, 10}, {1000, 250}},   // right edge: horizontal extent is aspect times vertical
        {{-20 * t, 10 * t, 10}, {0, 0}},  // top-left corner
    };
    for (const auto& c : cases) {
        Vec3 s = cam.WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.pixel.x, 1e-2f) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(s.y, c.pixel.y, 1e-2f) << c.world.x << "," << c.world.y;
    }
}

TEST(CameraTest, LooksAlongItsObjectsForwardFromTheNearPlane) {
    Engine e;
    auto& o = e.CreateObject("cam");
    o.SetPosition({1, 2, 3});
    o.SetEulerAngles({0, 90, 0});  // looking along +x
    auto& cam = o.AddComponent<Camera>();
    Vec2 middle{e.screenWidth() * 0.5f, e.screenHeight() * 0.5f};
    ScreenRay ray = cam.ScreenPointToRay(middle);
    EXPECT_TRUE(NearlyEqual(ray.direction, {1, 0, 0}));
    // The ray begins on the near plane, nearClip in front of the camera, and not at the camera's
    // own position.
    EXPECT_TRUE(NearlyEqual(ray.origin, Vec3{1, 2, 3} + Vec3{cam.nearClip, 0, 0}));
    // The object's right is the screen's right, its up the screen's up.
    Vec3 ahead = o.position() + o.forward() * 10;
    EXPECT_GT(cam.WorldToScreenPoint(ahead + o.right()).x, middle.x);
    EXPECT_LT(cam.WorldToScreenPoint(ahead + o.up()).y, middle.y);
    // A point behind the camera still projects, with a negative z, so callers have to look at z
    // before they use x and y.
    EXPECT_LT(cam.WorldToScreenPoint(o.position() - o.forward() * 5).z, 0.0f);
}

TEST(CameraTest, MainPrefersAnActiveTaggedCameraInHierarchyOrder) {
    Engine e;
    EXPECT_EQ(Camera::Main(e), nullptr);
    auto& plain = e.CreateObject("plain").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(e), &plain);

    auto& hiddenTagged = e.CreateObject("hiddenTagged");
    hiddenTagged.tag = "MainCamera";
    hiddenTagged.AddComponent<Camera>();
    hiddenTagged.SetActive(false);
    auto& offTagged = e.CreateObject("offTagged");
    offTagged.tag = "MainCamera";
    offTagged.AddComponent<Camera>().SetEnabled(false);
    // Both tagged cameras are out of play, one through its inactive object and one through its
    // disabled component, so the untagged camera still serves as the fallback.
    EXPECT_EQ(Camera::Main(e), &plain);

    auto& holder = e.CreateObject("holder");
    // Nesting the camera under a holder shows that tagged cameras are found below the root level
    // too.
    auto& nested = e.CreateObject("nested", &holder);
    nested.tag = "MainCamera";
    auto& tagged = nested.AddComponent<Camera>();
    auto& laterTagged = e.CreateObject("later");
    laterTagged.tag = "MainCamera";
    laterTagged.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(e), &tagged);

    // This object stands before holder in the hierarchy, so once active it takes over from the
    // nested camera. The answer follows the current state and does not stick to an earlier pick.
    hiddenTagged.SetActive(true);
    EXPECT_EQ(Camera::Main(e), hiddenTagged.GetComponent<Camera>());

    plain.object().SetActive(false);
    hiddenTagged.SetActive(false);
    nested.SetActive(false);
    laterTagged.SetActive(false);
    // offTagged is still active here, but its camera is disabled and so does not count.
    EXPECT_EQ(Camera::Main(e), nullptr);
}

// --- taps -----------------------------------------------------------------------

struct EventLines : IEventSink {
    std::vector<nlohmann::json> lines;
    // Parsing on arrival makes a malformed line throw at once, so the tests also prove that the
    // log is valid JSON.
    void WriteLine(std::string_view json) override { lines.push_back(nlohmann::json::parse(json)); }
    // Picks the targets of one kind of event in the order written. A line without a target shows
    // up as "?" and so fails the comparison instead of vanishing.
    std::vector<std::string> Targets(const char* event = "tap") const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.value("event", "") == event) out.push_back(l.value("target", "?"));
        return out;
    }
};

struct LogLines : ILogSink {
    std::vector<std::string> errors;
    void Write(LogLevel level, std::string_view line) override {
        // Lower levels are dropped so that tests can count errors exactly.
        if (level == LogLevel::Error) errors.emplace_back(line);
    }
};

// Notes every OnTapped with what the input service said about the pointer.
struct TapProbe : Component {
    CLEARLOT_COMPONENT(TapProbe)
public:
    // Has to be set before the first tap, because OnTapped uses it unchecked; Probe() does this.
    std::vector<std::string>* journal = nullptr;
    std::string label;
    void OnTapped() override {
        // Asks the input service from inside the handler, so the label records the answer given
        // while the tap is being delivered.
        journal->push_back(label + (engine().input().IsPointerOverUI() ? ":overUI" : ":world"));
    }
};

class InputTapTest : public ::testing::Test {
public:
    // Builds one scene for the tap tests: a tagged camera looking down at a car with a box
    // collider and a probe, plus an empty canvas. The sinks go in first, so whatever follows is
    // recorded.
    void SetUp() override {
        e.events().SetSink(&events);
        e.log().SetSink(&log);
        auto& camObj = e.CreateObject("Main Camera");
        camObj.tag = "MainCamera";
        camObj.SetPosition({0, 15, -10});
        // Aims at the spot where the car is placed below, which puts the car in the middle of the
        // screen.
        camObj.SetRotation(Quat::LookRotation(Vec3{0, 0, 5} - camObj.position()));
        camera = &camObj.AddComponent<Camera>();

        auto& lot = e.CreateObject("Lot");
        car = &e.CreateObject("Car", &lot);
        car->SetPosition({0, 0, 5});
        car->AddComponent<BoxCollider>().size = {2, 1, 4};
        Probe(*car, "car");

        ui = &e.CreateObject("UI");
        ui->AddComponent<Canvas>();
    }

    TapProbe& Probe(SceneObject& o, std::string label) {
        auto& p = o.AddComponent<TapProbe>();
        p.journal = &journal;
        p.label = std::move(label);
        return p;
    }

    // A button centred on a pixel, in reference units of the 1080x1920 canvas (one unit per pixel here).
    Button& AddButton(const char* name, Vec2 centrePx, Vec2 size, SceneObject* parent = nullptr) {
        auto& o = e.CreateObject(name, parent ? parent : ui);
        auto& r = o.AddComponent<UIRect>();
        r.size = size;
        // Anchors to the parent's top left corner. UI y points up while pixel y points down, hence
        // the sign change: pixel {540, 1700} becomes {540, -1700}.
        r.anchor = {0, 1};
        r.anchoredPosition = {centrePx.x, -centrePx.y};
        auto& b = o.AddComponent<Button>();
        // The listener keeps the bare name pointer, so the string has to outlive the button; the
        // callers pass literals.
        b.AddListener([this, name] { journal.push_back(std::string("click ") + name); });
        return b;
    }

    // Computed afresh on each call, so it follows a car that a test has moved. It uses the stored
    // camera directly and works even while that camera's object is inactive.
    Vec2 CarOnScreen() const {
        Vec3 s = camera->WorldToScreenPoint(car->position());
        return {s.x, s.y};
    }

    void TapAt(Vec2 px) {
        // Queuing only records the tap; the Step that follows delivers it.
        e.input().QueueScreenTap(px.x, px.y);
        e.Step();
    }
    void Tap(const std::string& target) {
        // A failed assertion here leaves this helper before the Step, but the calling test carries
        // on.
        ASSERT_TRUE(e.input().QueueScriptedTap(target));
        e.Step();
    }

    Engine e;
    EventLines events;
    LogLines log;
    Camera* camera = nullptr;
    SceneObject* car = nullptr;
    SceneObject* ui = nullptr;
    // Probes and button listeners write to this one list, so tests can check the order of UI and
    // world reactions together.
    std::vector<std::string> journal;
};

TEST_F(InputTapTest, ScreenTapOnABoxReachesItsObjectAndNamesItsPath) {
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world"}));
    ASSERT_EQ(events.lines.size(), 1u);
    EXPECT_EQ(events.lines[0]["event"], "tap");
    EXPECT_EQ(events.lines[0]["target"], "Lot/Car");

    TapAt({5, 5});  // sky
    EXPECT_EQ(journal.size(), 1u);
    // A tap that hits nothing is still logged, with the target "none".
    EXPECT_EQ(events.Targets(), (std::vector<std::string>{"Lot/Car", "none"}));
}

TEST_F(InputTapTest, EveryEnabledComponentOfTheHitObjectHearsTheTapInOrder) {
    Probe(*car, "second");
    // The disabled probe sits between two enabled ones, so skipping it must not stop the walk
    // through the components.
    Probe(*car, "off").SetEnabled(false);
    Probe(*car, "third");
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "second:world", "third:world"}));
}

TEST_F(InputTapTest, WorldTapWithoutACameraOrColliderReachesNothing) {
    // The two halves switch off one requirement at a time: first the collider with the camera on,
    // then the camera with the collider back on.
    car->GetComponent<BoxCollider>()->SetEnabled(false);
    TapAt(CarOnScreen());
    car->GetComponent<BoxCollider>()->SetEnabled(true);
    camera->object().SetActive(false);
    TapAt(CarOnScreen());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(events.Targets(), (std::vector<std::string>{"none", "none"}));
}

TEST_F(InputTapTest, UIInFrontOfTheWorldTakesTheTap) {
    AddButton("PlayButton", CarOnScreen(), {300, 300});
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"click PlayButton"}));
    EXPECT_EQ(events.Targets(), (std::vector<std::string>{"ui:PlayButton"}));
}

TEST_F(InputTapTest, TopmostElementWins) {
    // Later siblings lie above earlier ones, children above their parents.
    AddButton("Lower", {300, 300}, {200, 200});
    // Lower spans pixels 200 to 400 on both axes and Upper 250 to 450, so {330, 330} lies in both
    // and goes to the later sibling, while {220, 220} lies in Lower alone.
    AddButton("Upper", {350, 350}, {200, 200});
    auto& panel = AddButton("Panel", {800, 300}, {300, 300});
    // Inner covers pixels 775 to 825 by 275 to 325. A tap at {700, 200} misses it but is still
    // inside the panel, which spans 650 to 950 by 150 to 450.
    auto& inner = e.CreateObject("Inner", &panel.object());
    auto& ir = inner.AddComponent<UIRect>();
    ir.size = {50, 50};  // centred in the panel
    auto& innerButton = inner.AddComponent<Button>();
    innerButton.AddListener([this] { journal.push_back("click Inner"); });
    // A label on top of a button without a Button of its own passes the click to the button.
    auto& label = e.CreateObject("Label", &AddButton("Labelled", {500, 1500}, {300, 100}).object());
    label.AddComponent<UIRect>().size = {300, 100};

    struct Case {
        Vec2 px;
        const char* expected;
    } cases[] = {
        {{220, 220}, "Lower"}, {{330, 330}, "Upper"}, {{440, 440}, "Upper"},
        {{800, 300}, "Inner"}, {{700, 200}, "Panel"}, {{500, 1500}, "Labelled"},
    };
    for (const auto& c : cases) {
        journal.clear();
        TapAt(c.px);
        EXPECT_EQ(journal, (std::vector<std::string>{std::string("click ") + c.expected})) << c.px.x << "," << c.px.y;
    }
    // For a label without a button, the log names the button that took the click, not the label
    // that was hit.
    EXPECT_EQ(events.Targets(),
              (std::vector<std::string>{"ui:Lower", "ui:Upper", "ui:Upper", "ui:Inner", "ui:Panel", "ui:Labelled"}));
}

TEST_F(InputTapTest, AnInertButtonSwallowsTheTapAndAHiddenOneLetsItThrough) {
    auto& b = AddButton("PlayButton", CarOnScreen(), {300, 300});
    b.interactable = false;
    TapAt(CarOnScreen());
    EXPECT_TRUE(journal.empty());  // not clicked, and the world behind saw nothing
    // The log names the button although nothing was clicked, so a logged "ui:" target is no proof
    // of a click.
    EXPECT_EQ(events.Targets().back(), "ui:PlayButton");

    // Each setting is put back before the next one is changed, so every tap below passes through
    // for one reason alone.
    b.interactable = true;
    b.object().SetActive(false);
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world"}));

    b.object().SetActive(true);
    b.object().GetComponent<UIRect>()->raycastTarget = false;
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "car:world"}));

    b.object().GetComponent<UIRect>()->raycastTarget = true;
    ui->GetComponent<Canvas>()->SetEnabled(false);
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "car:world", "car:world"}));
}

TEST_F(InputTapTest, APopupScaledToNothingTakesNoTaps) {
    auto& popup = e.CreateObject("Popup", ui);
    // The popup is as large as the canvas, so the pixel positions that AddButton works out from
    // the parent's top left corner still hold inside it.
    popup.AddComponent<UIRect>().size = {1080, 1920};
    AddButton("Close", CarOnScreen(), {200, 200}, &popup);
    // The scale also applies to the children: neither the full-screen popup nor its Close button
    // stops the tap from reaching the car.
    popup.SetLocalScale({0, 0, 0});
    TapAt(CarOnScreen());
    popup.SetLocalScale({1, 1, 1});
    TapAt(CarOnScreen());
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "click Close"}));
}

TEST_F(InputTapTest, PointerOverUIFollowsThePointerAndEachTap) {
    auto& b = AddButton("PlayButton", {540, 1700}, {400, 200});
    b.AddListener([this] { journal.push_back(e.input().IsPointerOverUI() ? "listener:overUI" : "listener:world"); });
    Input& in = e.input();
    // The button spans pixels 340 to 740 by 1600 to 1800, so y = 1700 is on it and y = 200 is
    // clear of it.
    in.SetPointer(540, 1700);
    EXPECT_TRUE(in.IsPointerOverUI());
    in.SetPointer(540, 200);
    EXPECT_FALSE(in.IsPointerOverUI());

    // During a tap the answer is about that tap, wherever the pointer is.
    in.SetPointer(540, 1700);
    TapAt(CarOnScreen());
    in.SetPointer(540, 200);
    TapAt({540, 1700});
    // The pointer was over the button for the car tap and away from it for the button tap, and
    // both answers still match the tap. Listeners run in the order they were added.
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "click PlayButton", "listener:overUI"}));

    in.SetPointer(540, 1700);
    b.object().SetActive(false);
    // No Step comes between, so the answer reflects the hidden button at once even though the
    // pointer has not moved.
    EXPECT_FALSE(in.IsPointerOverUI());
}

TEST_F(InputTapTest, ScriptedTapsByNameAndPath) {
    AddButton("PlayButton", {540, 1700}, {400, 200});
    AddButton("Locked", {540, 1500}, {400, 100}).interactable = false;
    Probe(e.CreateObject("Sign"), "sign");

    Tap("ui:PlayButton");
    Tap("Lot/Car");
    Tap("Sign");
    EXPECT_TRUE(log.errors.empty());
    // The sign has no collider: a finger cannot tap it, and neither can a script.
    EXPECT_EQ(journal, (std::vector<std::string>{"click PlayButton", "car:world"}));
    // The blocked tap on the sign is reported as an event and not as an error, because the target
    // does exist.
    EXPECT_EQ(events.Targets("tap_blocked"), std::vector<std::string>{"Sign"});

    // These targets are accepted into the queue and fail when the Step resolves them: some do not
    // exist, "ui:Locked" is not interactable, and "ui:Sign" names an object that is not UI.
    for (const char* bad : {"ui:Missing", "ui:Locked", "ui:Sign", "Lot/Bus", "Nowhere"}) {
        std::size_t before = log.errors.size();
        Tap(bad);
        ASSERT_EQ(log.errors.size(), before + 1) << bad;
        EXPECT_NE(log.errors.back().find(bad), std::string::npos) << log.errors.back();
    }
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(events.Targets(), (std::vector<std::string>{"ui:PlayButton", "Lot/Car", "Sign", "ui:Missing", "ui:Locked",
                                                          "ui:Sign", "Lot/Bus", "Nowhere"}));

    // A target without a name is refused at once, so the Step below has nothing to deliver and
    // logs nothing.
    EXPECT_FALSE(e.input().QueueScriptedTap(""));
    EXPECT_FALSE(e.input().QueueScriptedTap("ui:"));
    e.Step();
    // Eight "tap" lines, three for the good targets and five for the bad, plus one "tap_blocked"
    // line for the sign.
    EXPECT_EQ(events.lines.size(), 9u);
}

// A scripted tap lands where a finger would press its target, so it meets
// what a finger meets there, and that gets the tap instead.
struct CoverCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture and reach the scene
    // through the fixture's public members. It runs after SetUp.
    void (*arrange)(InputTapTest&);
    const char* target;
    std::vector<std::string> journal;
    const char* by;  // what took the tap instead; empty when the target did
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CoverCase; it
// prints the case's name in place of raw bytes.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.what; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ScriptedCoverTest : public InputTapTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(ScriptedCoverTest, TheTapGoesWhereAFingerThereWouldGo) {
    const CoverCase& c = GetParam();
    c.arrange(*this);
    Tap(c.target);
    EXPECT_EQ(journal, c.journal);
    // The "tap" event names what the script asked for even when something else received it;
    // "tap_blocked" tells who did.
    EXPECT_EQ(events.Targets(), std::vector<std::string>{c.target});
    std::vector<std::string> blocked;
    for (auto& l : events.lines)
        if (l.value("event", "") == "tap_blocked") blocked.push_back(l.value("by", "?"));
    EXPECT_EQ(blocked, std::string(c.by).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.by});
}

const CoverCase kCoverCases[] = {
    {"ButtonAlone",
     [](InputTapTest& t) {
         t.AddButton("PlayButton", {540, 1700}, {400, 200});
     },
     "ui:PlayButton",
     {"click PlayButton"},
     ""},
    {"ButtonUnderAFullScreenOverlay",
     [](InputTapTest& t) {
         t.AddButton("PlayButton", {540, 1700}, {400, 200});
         t.AddButton("Overlay", {540, 960}, {1080, 1920});
     },
     "ui:PlayButton",
     {"click Overlay"},
     "ui:Overlay"},
    {"ButtonUnderACardWithoutAButton",
     [](InputTapTest& t) {
         t.AddButton("PlayButton", {540, 1700}, {400, 200});
         // The card has no button on itself or on a parent to pass the click to, so it swallows
         // the tap and the journal stays empty.
         t.e.CreateObject("Card", t.ui).AddComponent<UIRect>().size = {1080, 1920};
     },
     "ui:PlayButton",
     {},
     "ui:Card"},
    {"ButtonUnderItsOwnLabel",
     [](InputTapTest& t) {
         auto& b = t.AddButton("PlayButton", {540, 1700}, {400, 200});
         // The label covers the button completely, but as its child it hands the click up, so this
         // does not count as blocked.
         t.e.CreateObject("Label", &b.object()).AddComponent<UIRect>().size = {400, 200};
     },
     "ui:PlayButton",
     {"click PlayButton"},
     ""},
    {"VehicleAlone", [](InputTapTest&) {}, "Lot/Car", {"car:world"}, ""},
    {"VehicleUnderAButton",
     [](InputTapTest& t) {
         t.AddButton("Claim", t.CarOnScreen(), {300, 300});
     },
     "Lot/Car",
     {"click Claim"},
     "ui:Claim"},
    {"VehicleOffTheScreen",
     [](InputTapTest& t) {
         // Far to the left of the view, so no place on the screen can be pressed to reach the car,
         // and the blocker is "none".
         t.car->SetPosition({-200, 0, 5});
     },
     "Lot/Car",
     {},
     "none"},
    {"VehicleWithItsColliderOff",
     [](InputTapTest& t) { t.car->GetComponent<BoxCollider>()->SetEnabled(false); },
     "Lot/Car",
     {},
     "none"},
    {"VehicleBehindAWall",
     [](InputTapTest& t) {
         // Between the camera and the car, square across the line of sight.
         auto& wall = t.e.CreateObject("Wall");
         // Halfway between {0, 15, -10} and {0, 0, 5}, at {0, 7.5, -2.5}, so the ray meets the
         // wall before the car.
         wall.SetPosition(t.camera->object().position() * 0.5f + t.car->position() * 0.5f);
         wall.AddComponent<BoxCollider>().size = {6, 6, 6};
         t.Probe(wall, "wall");
     },
     "Lot/Car",
     {"wall:world"},
     "Wall"},
};

INSTANTIATE_TEST_SUITE_P(Covers, ScriptedCoverTest, ::testing::ValuesIn(kCoverCases),
                         [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.what); });

TEST_F(InputTapTest, TapsRunInOrderAndThoseQueuedDuringATapWaitAFrame) {
    auto& b = AddButton("PlayButton", {540, 1700}, {400, 200});
    // Queues another tap from inside the delivery of the current one; if that ran in the same
    // Step, a listener like this could keep a frame from ending.
    b.AddListener([this] { e.input().QueueScriptedTap("Lot/Car"); });
    e.input().QueueScriptedTap("Lot/Car");
    // Scripted and screen taps share one order, so the car queued first is heard before the
    // button.
    e.input().QueueScreenTap(540, 1700);
    e.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "click PlayButton"}));
    e.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"car:world", "click PlayButton", "car:world"}));
    e.Step();
    // The tap on the car queued nothing further, so the third Step has no taps left to deliver.
    EXPECT_EQ(journal.size(), 3u);
}

}  // namespace
