/*
 * Runs the rating dialog from request to store page. A request sets waiting_, and OnFrame opens
 * the panel once time is running and no other panel blocks it. A star click then decides which of
 * the two action buttons appears, and that button closes the dialog after a delay. closing_ is
 * shared by the action buttons and the close button, so the first click wins until Open clears it.
 */
#include "game/progression/RateUsController.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "engine/Services.h"
#include "game/progression/LevelManager.h"
#include "game/progression/StoreAddress.h"

namespace clearlot {

const char* RateUsController::BuildStoreURL() { return CLEARLOT_PLAY_STORE_URL; }

bool RateUsController::IsHttpsAddress(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    for (char c : url) {
        // Without the cast, bytes above 0x7f could be negative where char is signed, and would be
        // refused as control characters.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
}

void RateUsController::OnFirstFrame() {
    for (std::size_t i = 0; i < starButtons.size(); ++i) {
        Button* b = starButtons[i].get();
        if (!b) continue;
        // Captured by value, so each button keeps its own rating: index 0 gives 1, index 4 gives
        // 5.
        int rating = static_cast<int>(i) + 1;
        b->AddListener([this, rating] { OnStarButtonClicked(rating); });
    }
    if (brightStars.size() < dullStars.size())
        engine().log().Warning("RateUsController: fewer bright stars (" + std::to_string(brightStars.size()) +
                               ") than dull ones (" + std::to_string(dullStars.size()) + ")");
    CallAfter(1, [this] {
        if (thanksButton) thanksButton->AddListener([this] { OnThanksButtonClicked(); });
        if (playStoreButton) playStoreButton->AddListener([this] { OnPlayStoreButtonClicked(); });
    });
    // A dialog must always let the player out, from the moment it can show.
    if (closeButton) closeButton->AddListener([this] { OnCloseButtonClicked(); });
    CallAfter(1, [this] { ResetStarDisplay(); });
    // The stored rating and the level are read when the 20 seconds are up, so a rating given in
    // the meantime counts.
    CallAfter(20, [this] {
        if (engine().prefs().GetInt(RATING_KEY, 0) >= 4) {
            if (rateUsPanel) rateUsPanel->SetActive(false);
        } else if (LevelManager::GetCurrentLeveLNumber(engine()) >= 3) {
            ShowRateUsPanel();
        }
    });
}

// Calls OnFrame directly so that an unblocked dialog opens at once; otherwise waiting_ stays set
// and each later frame tries again.
void RateUsController::ShowRateUsPanel() {
    waiting_ = true;
    OnFrame();
}

void RateUsController::OnFrame() {
    // A game standing still has given the screen to something else: the
    // pause panel, or a rewarded video drawn over everything.
    if (!waiting_ || engine().timeScale() == 0 || AnyPanelOpen(engine(), rateUsPanel.get())) return;
    // Cleared before opening, so one request opens the dialog once.
    waiting_ = false;
    Open();
}

void RateUsController::Open() {
    ResetStarDisplay();
    closing_ = false;
    if (!rateUsPanel) return;
    rateUsPanel->SetActive(true);
    engine().events().Emit("rate_us_shown");
}

// Asks at levels 3, 6, 9 and so on, while the stored rating is below 4.
void RateUsController::OnLevelCompleted() {
    int level = LevelManager::GetCurrentLeveLNumber(engine());
    if (level % 3 == 0 && engine().prefs().GetInt(RATING_KEY, 0) < 4) ShowRateUsPanel();
}

// The player may change the choice while the dialog is open. Only 4 and 5 are written, so choosing
// 2 after 5 swaps the buttons but leaves 5 stored.
void RateUsController::OnStarButtonClicked(int rating) {
    engine().events().Emit("rate_us_rated", {{"stars", rating}});
    UpdateStarDisplay(rating);
    auto show = [](const Handle<Button>& b, bool on) {
        if (b) b->object().SetActive(on);
    };
    if (rating > 3) {
        engine().prefs().SetInt(RATING_KEY, rating);
        engine().prefs().Save();
        show(playStoreButton, true);
        show(thanksButton, false);
    } else {
        show(thanksButton, true);
        show(playStoreButton, false);
    }
}

void RateUsController::Show(const Handle<Image>& image, bool on) {
    if (image) image->object().SetActive(on);
}

// Each position shows either its bright or its dull star. A rating of 3 lights indexes 0 to 2. The
// bright list may be shorter than the dull one, hence the bounds check.
void RateUsController::UpdateStarDisplay(int rating) {
    for (std::size_t i = 0; i < dullStars.size(); ++i) {
        bool lit = static_cast<int>(i) < rating;
        if (i < brightStars.size()) Show(brightStars[i], lit);
        Show(dullStars[i], !lit);
    }
}

// Also hides both action buttons, so neither can be used before a star is chosen.
void RateUsController::ResetStarDisplay() {
    for (auto& s : brightStars) Show(s, false);
    for (auto& s : dullStars) Show(s, true);
    if (thanksButton) thanksButton->object().SetActive(false);
    if (playStoreButton) playStoreButton->object().SetActive(false);
}

void RateUsController::OnThanksButtonClicked() {
    if (closing_) return;
    closing_ = true;
    CallAfter(1, [this] {
        if (rateUsPanel) rateUsPanel->SetActive(false);
    });
}

void RateUsController::OnCloseButtonClicked() {
    // At once: the player said no, and a store prompt that lingers reads as a trap.
    if (closing_) return;
    closing_ = true;
    if (rateUsPanel) rateUsPanel->SetActive(false);
    engine().events().Emit("rate_us_closed");
}

// The store opens one second after the click, and the panel is hidden in the same callback, after
// the store call.
void RateUsController::OnPlayStoreButtonClicked() {
    if (closing_) return;
    closing_ = true;
    CallAfter(1, [this] {
        OpenStorePage();
        if (rateUsPanel) rateUsPanel->SetActive(false);
    });
}

// An empty or refused address ends in a warning and no event; "open_url" is emitted only for an
// address that is passed to the device.
void RateUsController::OpenStorePage() {
    if (playStoreURL.empty()) {
        engine().log().Warning("no store address in this build (CLEARLOT_PLAY_STORE_URL); nothing opened");
        return;
    }
    if (!IsHttpsAddress(playStoreURL)) {
        // Shown, not obeyed: control characters would break the log line.
        std::string shown = playStoreURL.substr(0, 200);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        engine().log().Warning("store address \"" + shown + "\" is not an https:// address; nothing opened");
        return;
    }
    engine().events().Emit("open_url", {{"url", playStoreURL}});
    engine().services().device->OpenURL(playStoreURL);
}

}  // namespace clearlot
