// The power-up introductions and the tutorial hand.
#include "PowerUpsHarness.h"
#include "engine/Physics.h"
#include "game/powerups/PowerUpsIntro.h"
#include "game/feedback/Helper.h"
#include "game/screens/ScreenLayout.h"

namespace powerups_test {
namespace {

using puzzle_test::LevelDoc;
using puzzle_test::Veh;

// Times the power-up introductions from their appearance to the granted use, then follows the
// tutorial hand from tap to tap. An introduction opens two seconds into its own level, waits if
// another panel is open, and grants through its claim button. The hand is tested first with a
// Helper put together in a bare scene, where taps are direct MoveHand calls, and then in a level
// where tapping vehicles advances it. In both, each step moves hand, text and enabled collider
// together.
struct IntroCase {
    const char* intro;
    int level;
    PowerUpType granted;
};

class IntroTest : public ::testing::TestWithParam<IntroCase> {};

TEST_P(IntroTest, ShowsOnItsLevelAndGrantsOnceAfterTheClaim) {
    const IntroCase& c = GetParam();
    PowerLevel L(c.level);
    L.Load("small.json");
    std::string root = kUI + "/" + c.intro;
    SceneObject* panel = L.Obj(root + "/Panel");
    ASSERT_NE(panel, nullptr);
    // Starting from zero makes the later count of 1 mean exactly one grant.
    L.SetStored(c.granted, 0);
    // 1.9 s lies just before the two-second mark and the next check, at 2.6 s, after it, which
    // leaves 0.6 s for the panel to grow to full size.
    L.RunFor(1.9);
    EXPECT_FLOAT_EQ(panel->localScale().x, 0);
    L.RunFor(0.7);
    EXPECT_FLOAT_EQ(L.Obj(root)->localScale().x, 1);
    EXPECT_NEAR(panel->localScale().x, 1, 1e-4);
    // Only this level's introduction shows.
    for (const char* other : {"IntroSort", "IntroShuffle", "IntroVip"})
        if (std::string(other) != c.intro) {
            EXPECT_FLOAT_EQ(L.Obj(kUI + "/" + other + "/Panel")->localScale().x, 0);
        }

    double pressed = L.Now();
    L.TapNow("ui:" + root + "/Panel/Claim");
    L.RunFor(0.5);
    L.TapNow("ui:" + root + "/Panel/Claim");  // while the first claim runs
    ASSERT_TRUE(L.RunUntil([&] { return !L.Events("intro_granted").empty(); }, 3));
    // Measured from the first tap. Had the second tap, 0.5 s later, restarted the claim, the grant
    // would come at about 2.15 s instead.
    EXPECT_NEAR(L.Events("intro_granted")[0].t - pressed, 1.65, 0.02);
    EXPECT_EQ(L.Stored(c.granted), 1);
    EXPECT_FALSE(L.Obj(root)->activeSelf());
    // A second claim running beside the first would pay out about 0.5 s after it, so two more
    // seconds are enough to expose it.
    L.RunFor(2);
    EXPECT_EQ(L.Stored(c.granted), 1);
    EXPECT_EQ(L.Events("intro_granted").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EachIntro, IntroTest,
                         ::testing::Values(IntroCase{"IntroSort", 2, PowerUpType::Sort},
                                           IntroCase{"IntroShuffle", 4, PowerUpType::Shuffle},
                                           IntroCase{"IntroVip", 6, PowerUpType::VipSlot}),
                         [](const auto& info) { return std::string(info.param.intro); });

// One panel at a time: an introduction whose two seconds run out while the
// player has a power-up's panel open waits for it to close, and while it is
// shown its dimming backdrop takes the taps that fall outside its card.
TEST(IntroOrderTest, WaitsForAnOpenPanelAndDimsTheBoardWhileShown) {
    PowerLevel L(6);
    L.Load("small.json");
    // With none in store, pressing the button opens the sort panel instead of using the power-up.
    L.SetStored(PowerUpType::Sort, 0);
    const std::string root = kUI + "/IntroVip";
    L.RunFor(1.0);
    L.Press("BtnSort");
    L.RunFor(0.2);
    ASSERT_TRUE(L.Obj(kUI + "/Panel")->activeSelf()) << "the sort panel did not open";
    // 3.2 s have passed by the next check, well beyond the two seconds, so only the open panel can
    // be holding the introduction back.
    L.RunFor(2.0);
    EXPECT_FLOAT_EQ(L.Obj(root)->localScale().x, 0) << "opened over the sort panel";
    L.Press("Panel/Close");
    L.RunFor(1.0);
    EXPECT_FALSE(L.Obj(kUI + "/Panel")->activeSelf());
    EXPECT_FLOAT_EQ(L.Obj(root)->localScale().x, 1);
    EXPECT_NEAR(L.Obj(root + "/Panel")->localScale().x, 1, 1e-4);
    // A tap beside the card meets the backdrop, never the board or a button.
    UIRect* card = L.Get<UIRect>(root + "/Panel");
    PixelRect c = card->ScreenRect();
    // Screen y grows downwards, so this point lies 4 pixels below the middle of the card's lower
    // edge.
    UIRect* beside = FindTopmostUIRect(L.engine, {c.x + c.w * 0.5f, c.y + c.h + 4});
    ASSERT_NE(beside, nullptr) << "a tap below the card reaches the board";
    EXPECT_EQ(beside->object().name, "Dim");
    UIRect* sortButton = L.Get<UIRect>(kUI + "/BtnSort");
    UIRect* overButton = FindTopmostUIRect(L.engine, sortButton->ScreenRect().center());
    ASSERT_NE(overButton, nullptr);
    EXPECT_EQ(overButton->object().name, "Dim") << "the power-up button is live under the introduction";
}

TEST(IntroOtherLevelTest, StaysHiddenWithoutAListener) {
    PowerLevel L(1);
    L.Load("small.json");
    L.RunFor(3);
    for (const char* intro : {"IntroSort", "IntroShuffle", "IntroVip"}) {
        EXPECT_FLOAT_EQ(L.Obj(kUI + "/" + intro + "/Panel")->localScale().x, 0);
        // On other levels the claim button has no listener, so even a tap that reached it could
        // not grant anything.
        EXPECT_EQ(L.Get<Button>(kUI + "/" + intro + "/Panel/Claim")->ListenerCount(), 0u);
    }
}

// A hand on its own: points, colliders and a text in a bare scene.
struct HandCase {
    // The hand lasts as long as both lists do. With 4 points and 4 colliders the fourth tap hides
    // it; with 3 points but 2 colliders the second does, although a point is left.
    int points;
    int colliders;
    int hiddenAtTap;  // the tap that hides the hand
};

class HandTest : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandTest, MovesInOrderSwitchesCollidersAndHides) {
    const HandCase& c = GetParam();
    puzzle_test::Level L;
    Engine& e = L.engine;
    // The objects are created deferred and come to life together at Activate, so Helper starts
    // with its lists and texts already filled.
    SceneObject& root = e.CreateObjectDeferred("Tut");
    SceneObject& hand = e.CreateObjectDeferred("Hand", &root);
    SceneObject& label = e.CreateObjectDeferred("Info", &root);
    Text& info = label.AddComponent<Text>();
    info.text = "Tap the bus";
    Helper& h = root.AddComponent<Helper>();
    h.handIcon = Handle<SceneObject>(&hand);
    h.info = Handle<Text>(&info);
    h.carTXT = "car";
    h.busTXT = "bus";
    h.vanTXT = "van";
    for (int i = 0; i < c.points; ++i) {
        SceneObject& p = e.CreateObjectDeferred("P" + std::to_string(i), &root);
        // Points stand 3 apart along x, so after tap n the hand should rest at x = 3n.
        p.SetLocalPosition({static_cast<float>(i * 3), 0, 0});
        h.points.emplace_back(&p);
    }
    std::vector<BoxCollider*> cols;
    for (int i = 0; i < c.colliders; ++i) {
        SceneObject& v = e.CreateObjectDeferred("V" + std::to_string(i), &root);
        BoxCollider& bc = v.AddComponent<BoxCollider>();
        // Switched off here so that the check after activation shows Helper itself turning on the
        // first one.
        bc.SetEnabled(false);
        cols.push_back(&bc);
        h.vehicleColliders.emplace_back(&bc);
    }
    e.Activate(root);
    ASSERT_EQ(Helper::instance.get(), &h);
    L.RunFor(0.6);
    EXPECT_TRUE(cols[0]->enabled());
    EXPECT_NEAR(hand.position().x, 0, 1e-4);
    const char* texts[] = {"car", "bus", "van"};
    // Goes on to a fourth tap in both cases, so the shorter one also covers taps that come after
    // the hand is gone.
    for (int tap = 1; tap <= 4; ++tap) {
        h.MoveHand();
        if (tap < c.hiddenAtTap) {
            EXPECT_TRUE(hand.activeSelf()) << tap;
            EXPECT_TRUE(label.activeSelf()) << tap;
            EXPECT_TRUE(cols[tap]->enabled()) << tap;
            // Keeps the look-ahead inside the list: on the last visible step there is no next
            // collider to check.
            if (tap + 1 < c.colliders) {
                EXPECT_FALSE(cols[tap + 1]->enabled()) << tap;
            }
            L.RunFor(0.2);  // the next tap comes before the hand arrives
            // After 0.2 s the hand must be strictly between two points: on tap 1, between 0.01 and
            // 2.99. This tells a glide from a jump, and 0.4 s later it has arrived.
            EXPECT_GT(hand.position().x, 3 * (tap - 1) + 0.01f) << tap;
            EXPECT_LT(hand.position().x, 3 * tap - 0.01f) << tap;
            L.RunFor(0.4);
            EXPECT_NEAR(hand.position().x, 3 * tap, 1e-4) << tap;
        } else {
            EXPECT_FALSE(hand.activeSelf()) << tap;
            // Its text names the vehicle it pointed at last, which has gone.
            EXPECT_FALSE(label.activeSelf()) << tap << ": the instruction outlives the hand";
        }
        // The text follows the tap count and stays on the last entry: taps 1, 2, 3 and 4 give car,
        // bus, van and van. It is set even on the tap that hides the label.
        EXPECT_EQ(info.text, texts[std::min(tap, 3) - 1]) << tap;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HandTest, ::testing::Values(HandCase{4, 4, 4}, HandCase{3, 2, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.points) + "points" +
                                    std::to_string(info.param.colliders) + "colliders";
                         });

Json TutorialLevel() {
    Json doc =
        LevelDoc(Json::array({Veh("bus", "First", -6, -2), Veh("car", "Second", 0, 0), Veh("bus", "Third", 5, -2)}));
    // The order of the names is the order of the taps, so First, Second and Third are the hand's
    // stops.
    doc["objects"][0]["overrides"]["Tutorial"] = {
        {"components", Json::array({{{"type", "TutorialSetup"},
                                     {"vehicleNames", {"Level/Lot/First", "Level/Lot/Second", "Level/Lot/Third"}}}})}};
    return doc;
}

TEST(TutorialTest, LevelOneLeadsTheTapsInOrder) {
    PowerLevel L(1);
    L.LoadDoc(TutorialLevel());
    Helper* h = Helper::instance.get();
    ASSERT_NE(h, nullptr);
    auto col = [&](const char* v) { return L.Get<BoxCollider>(std::string("Level/Lot/") + v)->enabled(); };
    // The vehicles cannot be tapped until the level has opened, and then one at a time.
    EXPECT_FALSE(col("First"));
    L.Open();
    EXPECT_TRUE(col("First"));
    EXPECT_FALSE(col("Second"));
    EXPECT_FALSE(col("Third"));
    SceneObject* hand = h->handIcon.get();
    EXPECT_NEAR(Distance(hand->position(), L.Get<Vehicle>("Level/Lot/First")->pickUPPoint->position()), 0, 1e-3);
    // The instruction stands centred on the screen, below the board.
    SceneObject& hint = h->info->object();
    ASSERT_TRUE(hint.activeInHierarchy());
    PixelRect r = hint.GetComponent<UIRect>()->ScreenRect();
    EXPECT_NEAR(r.center().x, L.engine.screenWidth() * 0.5f, 0.5f);
    BoardLayout* layout = BoardLayout::Find(L.engine);
    ASSERT_NE(layout, nullptr);
    // Screen y grows downwards, so the hint's top edge has to be at or past the board's lower
    // edge.
    EXPECT_GE(r.y, layout->BoardRect().y + layout->BoardRect().h) << "the instruction lies on the board";

    L.TapNow("Level/Lot/First");
    EXPECT_EQ(h->count, 1);
    EXPECT_TRUE(col("Second"));
    // The text names the next vehicle, not the tapped one: after the bus First comes the car
    // Second.
    EXPECT_EQ(h->info->text, h->carTXT);
    L.RunFor(3);
    L.TapNow("Level/Lot/Second");
    EXPECT_TRUE(col("Third"));
    EXPECT_EQ(h->info->text, h->busTXT);
    L.RunFor(3);
    L.TapNow("Level/Lot/Third");
    EXPECT_FALSE(hand->activeSelf());
    EXPECT_FALSE(hint.activeSelf()) << "still names a vehicle after the last one was tapped";
    // The last tap still sets the third text although the hint is hidden by then.
    EXPECT_EQ(h->info->text, h->vanTXT);
    EXPECT_FALSE(L.broken) << *L.broken;
}

TEST(TutorialTest, OtherLevelsHaveNoHand) {
    PowerLevel L(2);
    L.LoadDoc(TutorialLevel());
    L.Open();
    EXPECT_EQ(Helper::instance.get(), nullptr);
    // Without a Helper nothing switches the colliders off, so vehicles can be tapped in any order.
    EXPECT_TRUE(L.Get<BoxCollider>("Level/Lot/Second")->enabled());
    EXPECT_FALSE(L.Obj("Level/Tutorial/Hand")->activeSelf());
}

}  // namespace
}  // namespace powerups_test
