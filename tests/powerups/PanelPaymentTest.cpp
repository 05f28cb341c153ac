// The power-up panel: stored counts, coins and rewarded ads as the three ways
// to pay, the info popup, and the payment buttons' listeners.
#include "PowerUpsHarness.h"

namespace powerups_test {
namespace {

// One power-up as the parameterised tests see it, tying its enum value to the shop's stored type,
// its button and its price.
struct Row {
    const char* name;
    PowerUp powerUp;
    // The two enums don't share names: PowerUp::Helicopter is stored as PowerUpType::VipSlot.
    PowerUpType stored;
    const char* button;  // under the power-up screen
    // A pointer to member, so the price is read from the live PowerUps object and the tests hold
    // no copy of it.
    int PowerUps::*cost;
};

// The name is compared with the "type" field of the logged events and also becomes the test's
// suffix, so it must match the event text and stay a valid gtest name.
const Row kRows[] = {
    {"ShuffleCar", PowerUp::ShuffleCar, PowerUpType::Shuffle, "BtnShuffle", &PowerUps::shuffleCarCost},
    {"SortPlayers", PowerUp::SortPlayers, PowerUpType::Sort, "BtnSort", &PowerUps::sortPlayerCost},
    {"Helicopter", PowerUp::Helicopter, PowerUpType::VipSlot, "VipSpace", &PowerUps::vip_Heli_Cost},
};

class PaymentTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        L.Load("small.json");
        L.Open();
        // The harness helpers dereference these singletons unchecked. A fatal failure here keeps
        // the test body from running on a null one.
        ASSERT_NE(PowerUps::Instance(), nullptr);
        ASSERT_NE(L.Shop(), nullptr);
        ASSERT_NE(CoinsManager::Instance(), nullptr);
    }
    // Calls the power-up's callback directly, past the button and both payment listeners.
    void Use() {
        switch (GetParam().powerUp) {
            case PowerUp::ShuffleCar: L.Pu().CarShuffle_CallBack(); break;
            case PowerUp::SortPlayers: L.Pu().PlayerSort_CallBack(); break;
            default: L.Pu().Helicopte_Vip_CallBack(); break;
        }
    }
    PowerLevel L;
};

TEST_P(PaymentTest, StoredCountIsUsedAtOnceWithoutPanel) {
    const Row& r = GetParam();
    L.SetStored(r.stored, 2);
    L.SetCoins(1000);
    // Counted as a difference, so button sounds from before the press don't matter.
    int clicks = L.OneShots("button");
    L.Press(r.button);
    EXPECT_EQ(L.Stored(r.stored), 1);
    EXPECT_EQ(L.Coins(), 1000);
    EXPECT_FALSE(L.PanelShown());
    EXPECT_EQ(L.OneShots("button") - clicks, 1);
    auto used = L.Used();
    // Fatal, because the next lines index used[0].
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].fields["type"], r.name);
    EXPECT_EQ(used[0].fields["paid"], "stored");
    // The helicopter stays current after its use is logged, while the other two fall back to None
    // at once.
    EXPECT_EQ(L.Pu().currentPowerUp, r.powerUp == PowerUp::Helicopter ? PowerUp::Helicopter : PowerUp::None);
}

TEST_P(PaymentTest, CoinsPayThePriceAndLeaveTheStoredCount) {
    const Row& r = GetParam();
    L.SetStored(r.stored, 0);
    L.SetCoins(1000);
    int price = L.Pu().*r.cost;
    // With a price of 0 the balance check below would pass even if nothing were charged.
    ASSERT_GT(price, 0);
    L.Press(r.button);
    ASSERT_TRUE(L.PanelShown());
    EXPECT_EQ(L.Pu().currentPowerUp, r.powerUp);
    EXPECT_EQ(L.Get<Text>(kUI + "/Panel/Title")->text, PowerUps::TitleFor(r.powerUp));
    EXPECT_EQ(L.Get<Text>(kUI + "/Panel/Info")->text, PowerUps::InfoFor(r.powerUp));
    auto panels = L.Events("powerup_panel");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].fields["type"], r.name);

    L.Press("Panel/UseWithCoins");
    EXPECT_EQ(L.Coins(), 1000 - price);
    EXPECT_EQ(L.Stored(r.stored), 0);
    auto used = L.Used();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].fields["paid"], "coins");
    // The helicopter bought with coins is armed after the purchase.
    EXPECT_EQ(L.Pu().currentPowerUp, r.powerUp == PowerUp::Helicopter ? PowerUp::Helicopter : PowerUp::None);
    // PanelShown() reads the active state, which stays true until the closing shrink has ended, so
    // the check has to wait.
    L.RunFor(0.4);
    EXPECT_FALSE(L.PanelShown());
}

TEST_P(PaymentTest, AdPayoutUsesThePowerUpForNothingAndClosesThePanel) {
    const Row& r = GetParam();
    L.SetStored(r.stored, 0);
    // With no coins and nothing stored, neither of the other two ways can account for the use.
    L.SetCoins(0);
    L.Press(r.button);
    ASSERT_TRUE(L.PanelShown());
    // No ad orchestrator in a level scene: the request is dropped and the panel stays.
    L.Press("Panel/UseWithAds");
    EXPECT_TRUE(L.PanelShown());
    EXPECT_TRUE(L.Used().empty());
    Use();  // what the payout calls
    L.RunFor(0.4);
    EXPECT_FALSE(L.PanelShown());
    auto used = L.Used();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].fields["paid"], "ad");
    EXPECT_EQ(L.Stored(r.stored), 0);
}

INSTANTIATE_TEST_SUITE_P(EachPowerUp, PaymentTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        L.Load("small.json");
        L.Open();
        // Any stored count would be used at once and the panel would never open, so these tests
        // start from zero.
        L.SetStored(PowerUpType::Sort, 0);
        L.SetStored(PowerUpType::Shuffle, 0);
        L.SetStored(PowerUpType::VipSlot, 0);
    }
    PowerLevel L;
};

TEST_F(PanelTest, NotEnoughCoinsShowsThePopupOnceAtATime) {
    // One coin short, the closest balance that must still be refused.
    L.SetCoins(L.Pu().sortPlayerCost - 1);
    L.Press("BtnSort");
    SceneObject* popup = L.Obj(kUI + "/NotEnoughCoins");
    ASSERT_NE(popup, nullptr);
    // The popup is hidden by a zero scale, so its scale is what tells whether it shows.
    EXPECT_FLOAT_EQ(popup->localScale().x, 0);
    int haptics = static_cast<int>(L.haptics.pulses.size());
    L.Press("Panel/UseWithCoins");
    EXPECT_TRUE(L.Pu().isInfoPlaying);
    EXPECT_EQ(popup->GetComponentInChildren<Text>(true)->text, "Not Enough Coins!");
    EXPECT_EQ(L.OneShots("nocoin"), 1);
    EXPECT_EQ(static_cast<int>(L.haptics.pulses.size()) - haptics, 1);
    EXPECT_EQ(L.Coins(), L.Pu().sortPlayerCost - 1);
    EXPECT_TRUE(L.PanelShown());
    // The failed payment clears the current power-up although the panel stays open.
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::None);
    L.RunFor(0.25);
    EXPECT_FLOAT_EQ(popup->localScale().x, 1);

    // A second message while it shows is dropped, sound and pulse included.
    L.Press("Panel/UseWithCoins");
    EXPECT_EQ(L.OneShots("nocoin"), 1);
    EXPECT_EQ(L.Events("info_popup").size(), 1u);

    // It shrinks 2 s after it started, counted in real time, even with game time stopped.
    L.engine.SetTimeScale(0);
    // 0.25 + 1.8 puts this check about 2.05 s after the start, when the flag is still set; 0.3 s
    // more clears it. Only about 0.55 s of game time has passed by then, so a wait on game time
    // would still be running.
    L.RunFor(1.8);
    EXPECT_TRUE(L.Pu().isInfoPlaying);
    L.engine.SetTimeScale(1);
    L.RunFor(0.3);
    EXPECT_FALSE(L.Pu().isInfoPlaying);
    EXPECT_FLOAT_EQ(popup->localScale().x, 0);
    L.Press("Panel/UseWithCoins");
    EXPECT_EQ(L.OneShots("nocoin"), 2);
}

TEST_F(PanelTest, EachPaymentButtonHoldsOneListenerAcrossFailedPaymentAndReopen) {
    Button* coins = L.Btn("Panel/UseWithCoins");
    Button* ads = L.Btn("Panel/UseWithAds");
    L.SetCoins(0);
    L.Press("BtnSort");
    EXPECT_EQ(coins->ListenerCount(), 1u);
    EXPECT_EQ(ads->ListenerCount(), 1u);
    L.Press("Panel/UseWithCoins");  // fails: currentPowerUp falls back to None
    ASSERT_EQ(L.Pu().currentPowerUp, PowerUp::None);
    // A further request refills the open panel instead of stacking listeners
    // (the panel keeps a finger from the shuffle button; code can still ask).
    L.ClickFromCode("BtnShuffle");
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::ShuffleCar);
    EXPECT_EQ(L.Get<Text>(kUI + "/Panel/Title")->text, "Shuffle");
    EXPECT_EQ(coins->ListenerCount(), 1u);
    EXPECT_EQ(ads->ListenerCount(), 1u);

    L.SetCoins(1000);
    L.Press("Panel/UseWithCoins");
    EXPECT_EQ(L.Coins(), 1000 - L.Pu().shuffleCarCost);
    auto used = L.Used();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].fields["type"], "ShuffleCar");
}

TEST_F(PanelTest, SecondPanelRequestIsRefusedWhileOneIsOpen) {
    L.SetCoins(1000);
    L.Press("BtnSort");
    L.Press("VipSpace");
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::SortPlayers);
    EXPECT_EQ(L.Get<Text>(kUI + "/Panel/Title")->text, "Sort");
    EXPECT_EQ(L.Events("powerup_panel").size(), 1u);
}

// Closing works in two stages: listeners and current power-up go at once, the objects are
// deactivated only after the shrink.
TEST_F(PanelTest, ClosingClearsListenersAndAPressDuringTheShrinkDoesNothing) {
    L.SetCoins(1000);
    L.Press("BtnSort");
    L.RunFor(0.35);
    L.Press("Panel/Close");
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::None);
    EXPECT_EQ(L.Btn("Panel/UseWithCoins")->ListenerCount(), 0u);
    EXPECT_TRUE(L.PanelShown());  // still shrinking
    L.Press("Panel/UseWithCoins");
    EXPECT_EQ(L.Coins(), 1000);
    L.RunFor(0.35);
    EXPECT_FALSE(L.PanelShown());
    EXPECT_FALSE(L.Obj(kUI + "/Background")->activeSelf());
}

TEST_F(PanelTest, PanelReopenedWhileTheLastOneShrinksStaysOpen) {
    L.SetCoins(1000);
    L.Press("BtnSort");
    L.RunFor(0.35);
    L.Press("Panel/Close");
    L.RunFor(0.1);
    L.ClickFromCode("BtnShuffle");  // the shrinking panel still lies over it
    L.RunFor(0.6);
    EXPECT_TRUE(L.PanelShown());
    EXPECT_FLOAT_EQ(L.Obj(kUI + "/Panel")->localScale().x, 1);
    EXPECT_EQ(L.Btn("Panel/UseWithCoins")->ListenerCount(), 1u);
}

TEST_F(PanelTest, VehicleTapsAreRefusedWhileThePanelIsShown) {
    L.SetCoins(1000);
    L.Press("BtnShuffle");
    // A finger on the vehicle meets the panel, which takes the tap.
    L.TapNow("Level/Lot/A");
    EXPECT_TRUE(L.TapResults("Level/Lot/A").empty());
    EXPECT_EQ(L.Events("tap_blocked").size(), 1u);
    EXPECT_FALSE(L.Get<Vehicle>("Level/Lot/A")->isMovingForward);
    // And the vehicle itself refuses a tap that reaches it all the same.
    L.Get<Vehicle>("Level/Lot/A")->OnTapped();
    L.Steps(1);
    EXPECT_EQ(L.TapResults("Level/Lot/A"), std::vector<std::string>{"ignored"});
}

}  // namespace
}  // namespace powerups_test
