#pragma once
// The rating dialog. It opens by itself 20 s (real time) after its scene
// starts, from level 3 on, until the player gives four or five stars; such a
// rating is kept under "HasRated" and offers the store page, a lower one gets
// a thank-you button and is not kept, so the dialog comes back in later
// scenes. Its close control hides it and keeps nothing, like the thank-you;
// and it opens only when no other panel is open, waiting for them to close.
//
// The store address is a setting of the build (CLEARLOT_PLAY_STORE_URL), not
// of the scene. Only an https:// address is ever handed to the device: any
// other scheme (file:, a custom app scheme, javascript:) could make the
// store button open whatever it names.
#include <string>
#include <string_view>
#include <vector>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

class RateUsController final : public Component {
    CLEARLOT_COMPONENT(RateUsController)
public:
    static constexpr const char* RATING_KEY = "HasRated";
    // The build's store address.
    static const char* BuildStoreURL();

    Handle<SceneObject> rateUsPanel;
    Handle<Button> thanksButton;
    Handle<Button> playStoreButton;
    Handle<Button> closeButton;
    std::vector<Handle<Button>> starButtons;
    std::vector<Handle<Image>> dullStars;
    std::vector<Handle<Image>> brightStars;
    std::string playStoreURL = BuildStoreURL();

    void Describe(FieldVisitor& f) override {
        f("rateUsPanel", rateUsPanel);
        f("thanksButton", thanksButton);
        f("playStoreButton", playStoreButton);
        f("closeButton", closeButton);
        f("starButtons", starButtons);
        f("dullStars", dullStars);
        f("brightStars", brightStars);
    }
    void OnFirstFrame() override;
    // Opens a dialog that waits for another panel to close.
    void OnFrame() override;

    // Shows the dialog now, or as soon as no other panel is open.
    void ShowRateUsPanel();
    // For the scene's controls; nothing in the game calls it.
    void OnLevelCompleted();

    // "https://" (any case) and a host, with no spaces or control characters.
    static bool IsHttpsAddress(std::string_view url);

private:
    void OnStarButtonClicked(int rating);
    void UpdateStarDisplay(int rating);
    void ResetStarDisplay();
    void OnThanksButtonClicked();
    void OnPlayStoreButtonClicked();
    void OnCloseButtonClicked();
    void Open();
    void OpenStorePage();
    static void Show(const Handle<Image>& image, bool on);

    // An action button was clicked and the dialog is about to close: a second
    // click must not open the store page twice.
    bool closing_ = false;
    bool waiting_ = false;
};

}  // namespace clearlot
