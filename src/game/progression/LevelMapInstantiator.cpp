/*
 * Builds and styles the scrolling strip of level markers when the scene starts. OnFirstFrame
 * compares the current level with the one stored under "RoadLevel", works out the window of
 * levels, then calls SetContentHeight, which sizes the strip and either creates the markers or
 * restyles the existing ones. StyleMarker gives each marker its look and, for the current level
 * after a level change, starts the routine that slides the strip from startPos to endPos. The
 * marker at index i of markers_ stands for level startLevel + i, and the refresh relies on that
 * order.
 */
#include "game/progression/LevelMapInstantiator.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Services.h"
#include "game/feedback/Feedback.h"
#include "game/progression/GiftBox.h"
#include "game/progression/LevelManager.h"
#include "game/progression/PrefsManager.h"

namespace clearlot {

namespace {
constexpr const char* kRoadLevel = "RoadLevel";

// The true argument also finds a Text on an inactive child.
Text* FirstText(SceneObject& o) { return o.GetComponentInChildren<Text>(true); }
// The picture to restyle is the second child of a marker; with fewer than two children there is
// none, and callers skip the sprite and the scaling.
SceneObject* MarkerImage(SceneObject& o) { return o.childCount() > 1 ? o.child(1) : nullptr; }
}  // namespace

void LevelMapInstantiator::Describe(FieldVisitor& f) {
    f("levelImages", levelImages);
    f("normalLevel", normalLevel);
    f("giftLevel", giftLevel);
    f("currSprite", currSprite);
    f("doneSprite", doneSprite);
    f("totalLevelCount", totalLevelCount);
    f("firstPos", firstPos);
    f("firstPos02", firstPos02);
    f("secondPos", secondPos);
    f("secondPos02", secondPos02);
    f("_giftBox", _giftBox);
    f("_playButton", _playButton);
    f("coins", coins);
}

void LevelMapInstantiator::OnFirstFrame() {
    LevelManager::InstallSceneLevelField(engine());
    engine().services().haptics->Initialize();
    if (_playButton) {
        _playButton->RemoveAllListeners();
        _playButton->AddListener([this] {
            // One start per visit: a second tap would draw a second replay scene.
            if (playPressed_) return;
            playPressed_ = true;
            if (_playButton) _playButton->interactable = false;
            feedback::Haptic(engine());
            feedback::ButtonSound(1.0f);
            CallAfter(0.2, [this] { LevelManager::LoadLevel(engine()); });
        });
    }
    Prefs& prefs = engine().prefs();
    isNewLevel = false;
    level = LevelManager::GetCurrentLeveLNumber(engine());
    // A missing key counts as level 1, so a first visit at level 1 is not a new level, while a
    // first visit at level 5 is.
    if (!prefs.HasKey(kRoadLevel)) prefs.SetInt(kRoadLevel, 1);
    if (level != prefs.GetInt(kRoadLevel, 0)) {
        isNewLevel = true;
        prefs.SetInt(kRoadLevel, level);
    }
    // The window starts 20 levels back once there are that many. If totalLevelCount comes in as 0,
    // level 5 gives 65 markers, 1 to 65, and level 35 gives 80 markers, 15 to 94. The sum adds to
    // the field itself, so running this twice would lengthen the strip.
    startLevel = level <= 20 ? 1 : level - 20;
    totalLevelCount = totalLevelCount + std::min(level, 20) + 60;
    SetContentHeight();
    // True on the level just after a multiple of ten, such as 11 or 21, as long as the claim flag
    // is 0. Level 1 also passes the remainder test and is therefore excluded by name.
    if ((level - 1) % 10 == 0 && prefs.GetInt(PrefsManager::giftClaimed, 0) == 0 && level != 1) OpenGiftBox();
    if (coins) coins->text = std::to_string(prefs.GetInt(PrefsManager::TotalCoins, 0));
}

// The popup is the parent of the gift box object. The flag is set on opening, not on claiming, so
// the popup does not open again while the flag stays 1.
void LevelMapInstantiator::OpenGiftBox() {
    SceneObject* popup = _giftBox ? _giftBox->object().parent() : nullptr;
    engine().log().Info(std::to_string(level) + "  ll" + (popup ? popup->name : std::string()));
    if (popup) popup->SetActive(true);
    engine().prefs().SetInt(PrefsManager::giftClaimed, 1);
}

void LevelMapInstantiator::SetContentPosition(Vec3 p) {
    if (UIRect* r = object().GetComponent<UIRect>()) r->anchoredPosition = {p.x, p.y};
}

void LevelMapInstantiator::SetContentHeight() {
    // The height covers at most 75 rows, even when more markers exist. At level 5 with 65 markers
    // it is 65 - 1.5 = 63.5 rows, each as high as the template plus the layout's spacing.
    double rows = std::min(totalLevelCount, 75);
    if (level <= 15) rows -= 1.5;
    UIRect* content = object().GetComponent<UIRect>();
    UIRect* rowRect = levelImages ? levelImages->GetComponent<UIRect>() : nullptr;
    VerticalLayout* layout = object().GetComponent<VerticalLayout>();
    float rowHeight = rowRect ? rowRect->size.y + (layout ? layout->spacing : 0.0f) : 0.0f;
    if (content) content->size = {content->size.x, rowRect ? static_cast<float>(rows * rowHeight) : 0.0f};
    Vec3 rest = level <= 20 ? firstPos : secondPos;
    Vec3 start = level <= 20 ? firstPos02 : secondPos02;
    // Both ends must be set before the markers are styled, because styling may start the slide
    // that reads them.
    endPos = rest;
    startPos = start;
    // Read before SetLevelImages fills the list, to tell a first call from a refresh.
    bool refresh = !markers_.empty();
    // A running slide already ends at the resting position; leave it be.
    if (!slide_.IsRunning()) SetContentPosition(rest);
    if (refresh) {
        int n = startLevel;
        for (auto& m : markers_) {
            if (m) StyleMarker(*m, n, false);
            // Counts on even past a dead handle, so the remaining markers keep their own numbers.
            ++n;
        }
    } else {
        SetLevelImages();
    }
    if (layout) layout->LayoutNow();
}

void LevelMapInstantiator::SetLevelImages() {
    int count = totalLevelCount;
    for (int i = 0; i < count; ++i) {
        int n = startLevel + i;
        // Tens already passed use the normal template: at level 25, markers 10 and 20 are normal
        // and 30 is a gift.
        bool gift = n % 10 == 0 && n >= level;
        Handle<SceneObject> templ = gift ? giftLevel : normalLevel;
        // After the loop this holds the last marker's template, which a later SetContentHeight
        // call measures for the row height.
        levelImages = templ;
        if (!templ) {
            engine().log().Error("level map: no " + std::string(gift ? "giftLevel" : "normalLevel") + " template");
            return;
        }
        SceneObject& copy = engine().Instantiate(*templ, &object());
        copy.name = templ->name + std::to_string(n);
        if (!copy.activeSelf()) copy.SetActive(true);
        markers_.emplace_back(&copy);
        StyleMarker(copy, n, isNewLevel);
    }
}

void LevelMapInstantiator::StyleMarker(SceneObject& marker, int n, bool startSlide) {
    if (Text* t = FirstText(marker)) t->text = std::to_string(n);
    if (n < level && !doneSprite.empty()) {
        // A level already played: its own look, so the way behind reads apart from the way ahead.
        if (SceneObject* image = MarkerImage(marker))
            if (Image* img = image->GetComponent<Image>()) img->sprite = doneSprite;
        if (Text* t = FirstText(marker)) t->color = Rgba{1, 1, 1, 1};
    }
    if (n != level) return;
    SceneObject* image = MarkerImage(marker);
    // A current level that is a multiple of ten keeps the gift template's picture and text colour.
    if (level % 10 != 0) {
        if (image)
            if (Image* img = image->GetComponent<Image>()) img->sprite = currSprite;
        if (Text* t = FirstText(marker)) t->color = Rgba{1, 1, 1, 1};
    }
    // Only the creating pass can ask for a slide. Otherwise the picture gets its final scale of 2
    // at once, unless a running slide is still growing it.
    if (startSlide) slide_ = StartRoutine(NextLevelAnimation(Handle<SceneObject>(&marker)));
    else if (image && !slide_.IsRunning()) image->SetLocalScale({2, 2, 2});
}

// Holds the strip at startPos for 0.4 s, then moves it to endPos over one second while the
// marker's picture grows from 1.4 to 2. At 0.25 s, t is 0.25 and the scale is 1.4 + 0.6 * 0.25 =
// 1.55. The marker is looked up through its handle after each wait, since it may be destroyed
// while the routine is suspended.
Routine LevelMapInstantiator::NextLevelAnimation(Handle<SceneObject> marker) {
    SetContentPosition(startPos);
    if (SceneObject* m = marker.get())
        if (SceneObject* image = MarkerImage(*m)) image->SetLocalScale({1.4f, 1.4f, 1.4f});
    co_await WaitSeconds(0.4);
    double elapsed = 0;
    do {
        elapsed += engine().clock().deltaTime;
        // The clamp stops a long last frame from overshooting: an elapsed time of 1.3 still gives
        // t = 1.
        float t = static_cast<float>(std::clamp(elapsed, 0.0, 1.0));
        float s = 1.4f + (2.0f - 1.4f) * t;
        if (SceneObject* m = marker.get())
            if (SceneObject* image = MarkerImage(*m)) image->SetLocalScale({s, s, s});
        SetContentPosition(startPos + (endPos - startPos) * t);
        co_await NextFrame();
    } while (elapsed < 1);
    SetContentPosition(endPos);
}

}  // namespace clearlot
