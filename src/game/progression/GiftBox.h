#pragma once
// The map's gift popup: a random handful of coins every tenth level, taken as
// it is or tripled by a rewarded ad. The popup is this component's parent
// object, hidden until the map shows it, so creation and the draw happen then.
#include <string>

#include "core/Handle.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

class GiftBox final : public Component {
    CLEARLOT_COMPONENT(GiftBox)
public:
    static inline Handle<GiftBox> instance;

    Handle<Text> coinText;
    Handle<AudioSource> audioSource;
    std::string openBoxClip;
    std::string itemDropClip;
    std::string buttonClickClip;
    int coins = 0;
    Handle<Button> claim3XCoinsbtn;
    bool claimed = false;

    void Describe(FieldVisitor& f) override {
        f("coinText", coinText);
        f("audioSource", audioSource);
        f("openBoxClip", openBoxClip);
        f("itemDropClip", itemDropClip);
        f("buttonClickClip", buttonClickClip);
        f("claim3XCoinsbtn", claim3XCoinsbtn);
    }
    void OnCreate() override { instance = Handle<GiftBox>(this); }
    void OnFirstFrame() override;

    void ClaimGiftBox();
    // The payout of the tripled-coins ad.
    void ClaimWithAds();
    void OpenBoxSoundPlay();
    void DropItemSoundPlay();

private:
    void Claim(int amount);
    void Play(const std::string& clip);
};

}  // namespace clearlot
