/*
 * Stands in for two ad networks by drawing the game's own promotion cards on a canvas inside the
 * engine. Both networks work through one shared core, which holds the outcome rates, the random
 * stream, a single full-screen slot and two banner slots. A load draws its latency, outcome and
 * card at once and answers later through an engine timer; a show then fills a slot and reports
 * back through events or a listener. Install has to come first, with networks switched on in the
 * profile, because timers and scene objects need the engine it sets.
 */
#include "frontends/common/HouseAds.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "core/Handle.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Services.h"
#include "engine/UI.h"

namespace clearlot {

namespace {

// The pointers refer to string literals and the table below has static storage, so a reference to
// a card stays valid in a callback that runs long after the request.
struct Card {
    const char* sprite;
    const char* title;
    const char* body;
};

// The game's own promotions, in its own art.
constexpr Card kCards[] = {
    {"powerup_vip", "VIP Helicopter", "Lift any vehicle straight to the VIP slot, where it fills at once."},
    {"powerup_shuffle", "Shuffle", "Stuck? Recolour every vehicle still in the lot."},
    {"powerup_sort", "Sort", "Line the queue up with the seats you have free."},
    {"gift", "More levels ahead", "Bigger lots, longer queues, and a gift box every tenth level."},
};

constexpr double kInterstitialClose = 3;  // seconds before an interstitial may be closed
constexpr double kRewardedLength = 5;     // seconds a rewarded ad runs before it pays
// Less than kRewardedLength, so the viewer who leaves at 1.5 of 5 seconds has not completed the
// ad.
constexpr double kAutoSkipAt = 1.5;       // when a skipping viewer leaves a secondary ad
constexpr long long kPaidMicros = 1500;   // what one house impression "earns", in micros
constexpr float kBannerTextPoints = 13;
constexpr Rgba kBannerInk{0.106f, 0.141f, 0.188f, 1};  // the panels' dark text

// The first letter is left out so that both "Rewarded_Android" and "rewardedVideo" match. An
// all-capitals name does not match and is treated as an interstitial.
bool IsRewardedUnit(const std::string& unit) { return unit.find("ewarded") != std::string::npos; }

// Anchor and pivot of a banner at a position.
Vec2 AnchorFor(AdPosition p) {
    // One value serves as both anchor and pivot, so with a zero offset the banner lies flush
    // against that edge or corner of its parent.
    switch (p) {
        case AdPosition::Top: return {0.5f, 1};
        case AdPosition::Bottom: return {0.5f, 0};
        case AdPosition::TopLeft: return {0, 1};
        case AdPosition::TopRight: return {1, 1};
        case AdPosition::BottomLeft: return {0, 0};
        case AdPosition::BottomRight: return {1, 0};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    // Reached only by a value outside the enumerators; it falls back to the top centre.
    return {0.5f, 1};
}

}  // namespace

// Starts from the default profile and changes just the fields that make each name special. The
// match is exact and case-sensitive, and an unknown name gives nothing, so a caller can tell a
// typing error from "normal".
std::optional<AdProfile> AdProfileNamed(std::string_view name) {
    AdProfile p;
    p.name = std::string(name);
    if (name == "normal") return p;
    if (name == "nofill") {
        p.fills = false;
        return p;
    }
    // Failures add up along the way: two loads in three succeed and nine openings in ten work, so
    // about 0.67 x 0.9 = 0.6 of the attempts reach the screen. The skip rate is read only for
    // rewarded units of the secondary network.
    if (name == "flaky") {
        p.loadFailRate = 1.0 / 3.0;
        p.openFailRate = 0.1;
        p.skipRate = 0.2;
        return p;
    }
    // The networks stay installed here, so requests are still answered, with a connection error.
    // Install passes this flag to the reachability switch.
    if (name == "offline") {
        p.offline = true;
        return p;
    }
    // Install returns before it registers either network, so the game runs with no ad service from
    // here at all.
    if (name == "off") {
        p.networks = false;
        return p;
    }
    return std::nullopt;
}

// Has to be kept in step by hand with the names AdProfileNamed accepts.
const char* AdProfileList() { return "normal, nofill, flaky, offline, off"; }

// What both networks share: the engine, the seeded stream, and the stage on
// which ads are shown.
struct HouseAdCore {
    AdProfile profile;
    Engine* engine = nullptr;
    IDevice* device = nullptr;
    Rng rng;
    // Checked on each use by Root(), which builds the stage anew when the handle no longer leads
    // to an object.
    Handle<SceneObject> root;

    // The full-screen ad that is up, if any.
    bool open = false;
    // Has meaning only while an ad is open.
    bool rewarded = false;
    // Raised both when an ad opens and when it ends, so a timer or button listener made for an
    // earlier ad can tell that it is stale. The first ad gets 1, its end makes it 2, and the next
    // ad gets 3.
    unsigned showId = 0;
    double remaining = 0;
    // Runs at most once per ad, when the countdown ends; cleared without running when the ad is
    // left early.
    std::function<void()> onEarned;
    std::function<void(bool skipped)> onEnded;

    // --- draws ------------------------------------------------------------
    double Latency() { return profile.minLatency + (profile.maxLatency - profile.minLatency) * rng.Value(); }
    // A zero rate returns before drawing, so it takes nothing from the random stream. Changing a
    // rate from zero therefore shifts the draws that follow it.
    bool Chance(double p) { return p > 0 && rng.Value() < p; }
    // Relies on Range leaving out its upper bound: the bound passed is the number of cards, one
    // more than the last index.
    const Card& PickCard() { return kCards[rng.Range(0, static_cast<int>(std::size(kCards)))]; }
    // Also false while no device is set, which is the state before Install.
    bool Reachable() const { return device && device->InternetReachability() != Reachability::NotReachable; }

    // The timer is tied to the stage's root object, and the first call builds that stage as a side
    // effect. The engine pointer is used unchecked, so this may run only after Install has set it.
    void After(double seconds, std::function<void()> call) { engine->CallAfter(&Root(), seconds, std::move(call)); }

    // --- the stage ---------------------------------------------------------
    SceneObject& Make(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size,
                      bool taps = false) {
        SceneObject& o = engine->CreateObject(name, &parent);
        auto& r = o.AddComponent<UIRect>();
        r.anchor = anchor;
        r.pivot = pivot;
        r.anchoredPosition = pos;
        r.size = size;
        r.raycastTarget = taps;
        return o;
    }
    static void Label(SceneObject& o, const std::string& text, float fontSize) {
        auto& t = o.AddComponent<Text>();
        t.text = text;
        t.fontSize = fontSize;
    }
    static void Picture(SceneObject& o, const std::string& sprite, Rgba color = {}) {
        auto& i = o.AddComponent<Image>();
        i.sprite = sprite;
        i.color = color;
    }

    // Builds the stage on first use and returns the same object afterwards. The parts are later
    // looked up by the names given here, so renaming one means changing its lookups too; a lookup
    // that finds nothing is mostly passed over in silence.
    SceneObject& Root() {
        if (SceneObject* r = root.get()) return *r;
        SceneObject& r = engine->CreateObject("HouseAds");
        // The banners sit in the strips they make the game's own UI leave.
        r.AddComponent<Canvas>().besideBanners = false;
        // Pending loads, countdowns and banner checks are timers on this object, so it has to
        // outlast the scene in which they were started.
        r.MarkSurvivesSceneLoad();
        root = Handle<SceneObject>(&r);
        const Vec2 mid{0.5f, 0.5f};

        // Banners first: a full-screen ad is drawn over them.
        for (const char* name : {"AdBanner", "AdRectBanner"}) {
            // Position and size are placeholders: Arrange sets both before a banner is made
            // active.
            SceneObject& b = Make(name, r, {0.5f, 1}, {0.5f, 1}, {0, 0}, {960, 150});
            Picture(b, "panel", Rgba{1, 1, 1, 1});
            Label(Make("AdBannerText", b, mid, mid, {0, 0}, {940, 140}), "", 30);
            b.SetActive(false);
        }

        // Takes taps itself, so that a touch beside the ad's own buttons does not reach the game
        // underneath.
        SceneObject& overlay = Make("AdOverlay", r, mid, mid, {0, 0}, {1080, 1920}, true);
        // Drawn shapes have rounded corners; a backdrop well past the screen's edges hides them.
        // Opaque: a full-screen ad hides the game and the banners whole.
        Picture(Make("AdBackdrop", overlay, mid, mid, {0, 0}, {1080 * 1.8f, 1920 * 1.8f}), "",
                Rgba{0.06f, 0.09f, 0.13f, 1});
        Label(Make("AdTag", overlay, {0, 1}, {0, 1}, {30, -30}, {140, 70}), "Ad", 40);
        Picture(Make("AdCard", overlay, mid, mid, {0, 300}, {420, 420}), "powerup_vip");
        Label(Make("AdTitle", overlay, mid, mid, {0, 0}, {960, 130}), "", 76);
        Label(Make("AdBody", overlay, mid, mid, {0, -160}, {900, 200}), "", 44);
        Label(Make("AdCountdown", overlay, mid, mid, {0, -360}, {900, 100}), "", 48);
        SceneObject& skip = Make("AdSkipButton", overlay, {0.5f, 0}, {0.5f, 0}, {0, 180}, {380, 130}, true);
        Picture(skip, "button");
        skip.AddComponent<Button>();
        Label(Make("Label", skip, mid, mid, {0, 0}, {380, 130}), "Skip", 52);
        SceneObject& close = Make("AdCloseButton", overlay, {1, 1}, {1, 1}, {-40, -40}, {130, 130}, true);
        Picture(close, "close");
        close.AddComponent<Button>();
        overlay.SetActive(false);

        return r;
    }

    // Looks at direct children of the root only, building the stage first if needed.
    SceneObject* Find(const char* name) {
        SceneObject& r = Root();
        for (SceneObject* c : r.children())
            if (c->name == name) return c;
        return nullptr;
    }
    // Accepts null, so the result of another lookup can be passed in without a check. It searches
    // one level and does not descend.
    static SceneObject* Child(SceneObject* o, const char* name) {
        if (!o) return nullptr;
        for (SceneObject* c : o->children())
            if (c->name == name) return c;
        return nullptr;
    }
    static void SetText(SceneObject* o, const std::string& text) {
        if (o)
            if (Text* t = o->GetComponent<Text>()) t->text = text;
    }

    // Puts a full-screen ad up; false when one is up already.
    bool OpenFullScreen(bool isRewarded, const Card& card, std::function<void()> earned,
                        std::function<void(bool)> ended, bool autoSkip) {
        // Both networks share this one slot, so an ad of either blocks the other. The refusals
        // come before any state is touched, which leaves the running ad's callbacks intact.
        if (open) return false;
        SceneObject* overlay = Find("AdOverlay");
        if (!overlay) return false;
        open = true;
        rewarded = isRewarded;
        onEarned = std::move(earned);
        onEnded = std::move(ended);
        const unsigned id = ++showId;
        remaining = isRewarded ? kRewardedLength : kInterstitialClose;
        if (auto* rect = overlay->GetComponent<UIRect>())
            if (auto* canvas = rect->canvas()) {
                // The window may have changed shape since the stage was built, so the overlay and
                // its backdrop are fitted to the canvas at each opening.
                rect->size = canvas->SizeInUnits();
                if (SceneObject* b = Child(overlay, "AdBackdrop"))
                    if (auto* br = b->GetComponent<UIRect>()) br->size = {rect->size.x * 1.8f, rect->size.y * 1.8f};
            }
        if (SceneObject* c = Child(overlay, "AdCard"))
            if (Image* i = c->GetComponent<Image>()) i->sprite = card.sprite;
        SetText(Child(overlay, "AdTitle"), card.title);
        SetText(Child(overlay, "AdBody"), card.body);
        overlay->SetActive(true);
        // A rewarded ad can be left early through the skip button; an interstitial offers no way
        // out until its countdown ends. The close button appears in Tick in both cases.
        if (SceneObject* s = Child(overlay, "AdSkipButton")) s->SetActive(isRewarded);
        if (SceneObject* c = Child(overlay, "AdCloseButton")) c->SetActive(false);
        WireButtons(*overlay, id);
        ShowCountdown(*overlay);
        // An interstitial starts at 3 and ticks after 1, 2 and 3 seconds, showing 2, 1 and then
        // nothing, at which point it may be closed.
        After(1, [this, id] { Tick(id); });
        if (autoSkip)
            After(kAutoSkipAt, [this, id] {
                // By now the viewer may have left and another ad may be up, so both the open flag
                // and the id are checked.
                if (open && showId == id) End(true);
            });
        return true;
    }

    // The buttons are reused from ad to ad, so the previous ad's listeners are removed first;
    // otherwise they would pile up. Skip ends the ad as unfinished, close ends it as completed.
    void WireButtons(SceneObject& overlay, unsigned id) {
        if (SceneObject* s = Child(&overlay, "AdSkipButton"))
            if (Button* b = s->GetComponent<Button>()) {
                b->RemoveAllListeners();
                b->AddListener([this, id] {
                    if (open && showId == id) End(true);
                });
            }
        if (SceneObject* c = Child(&overlay, "AdCloseButton"))
            if (Button* b = c->GetComponent<Button>()) {
                b->RemoveAllListeners();
                b->AddListener([this, id] {
                    if (open && showId == id) End(false);
                });
            }
    }

    void ShowCountdown(SceneObject& overlay) {
        // Rounds to the nearest whole second, so a small error in the remaining time does not show
        // the wrong number.
        int left = static_cast<int>(remaining + 0.5);
        std::string text;
        if (left > 0) text = rewarded ? "Reward in " + std::to_string(left) : "Close in " + std::to_string(left);
        else text = rewarded ? "Reward earned!" : "";
        SetText(Child(&overlay, "AdCountdown"), text);
    }

    // One second of the countdown, in real time.
    void Tick(unsigned id) {
        // Ends the timer chain of an ad that has closed, even when another has opened since;
        // without the id check that old chain would speed up the new countdown.
        if (!open || showId != id) return;
        SceneObject* overlay = Find("AdOverlay");
        if (!overlay) return;
        remaining -= 1;
        ShowCountdown(*overlay);
        // The same half-second limit as the rounding in ShowCountdown, so the buttons change on
        // the tick at which the text reaches zero.
        if (remaining > 0.5) {
            After(1, [this, id] { Tick(id); });
            return;
        }
        // Once the countdown is over, close is the only button left, so a viewer who has earned
        // the reward can no longer end the ad as skipped.
        if (SceneObject* s = Child(overlay, "AdSkipButton")) s->SetActive(false);
        if (SceneObject* c = Child(overlay, "AdCloseButton")) c->SetActive(true);
        if (rewarded && onEarned) {
            // Moved out and cleared before the call, so the reward cannot be given twice and the
            // callback may itself change the core's state. The ad is still open at this point and
            // stays up until it is closed.
            auto earned = std::move(onEarned);
            onEarned = nullptr;
            earned();
        }
    }

    // The one way an ad ends on screen, whether by button or by automatic skip. A second call does
    // nothing.
    void End(bool skipped) {
        if (!open) return;
        open = false;
        ++showId;
        if (SceneObject* overlay = Find("AdOverlay")) overlay->SetActive(false);
        // All state is reset before the callback runs, because the callback may open the next ad
        // at once. Clearing the fields afterwards would wipe out that new ad's callbacks.
        auto ended = std::move(onEnded);
        onEnded = nullptr;
        onEarned = nullptr;
        if (ended) ended(skipped);
    }

    // --- banners -----------------------------------------------------------
    // Where a banner may go: its own position first, then the edges and corners.
    static std::vector<AdPosition> Candidates(AdPosition wanted) {
        // The wanted place is not repeated. Top gives Top, Bottom, BottomLeft, BottomRight,
        // TopLeft, TopRight; the centre is tried only when it was asked for.
        std::vector<AdPosition> v{wanted};
        for (AdPosition p : {AdPosition::Bottom, AdPosition::Top, AdPosition::BottomLeft, AdPosition::BottomRight,
                             AdPosition::TopLeft, AdPosition::TopRight})
            if (p != wanted) v.push_back(p);
        return v;
    }

    // Whether a pixel rect overlaps a button of the game (not one of ours).
    bool CoversAButton(const PixelRect& r) {
        bool hit = false;
        SceneObject* own = root.get();
        engine->ForEachObject([&](SceneObject& o) {
            if (hit || !o.activeInHierarchy() || !o.GetComponent<Button>()) return;
            // Walks up the parents to leave out the ad stage's own skip and close buttons.
            for (SceneObject* p = &o; p; p = p->parent())
                if (p == own) return;
            auto* ui = o.GetComponent<UIRect>();
            if (!ui) return;
            PixelRect b = ui->ScreenRect();
            if (b.w <= 0 || b.h <= 0) return;
            // Strict comparisons, so rects that merely touch do not overlap: a banner covering
            // heights 0 to 100 leaves a button that begins at 100 uncovered.
            hit = r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + r.h;
        });
        return hit;
    }

    // The state of one banner kind. The position is what was asked for and is kept, while the
    // place is where the last arrangement put it, so each new check starts again from the wanted
    // position.
    struct BannerSlot {
        bool shown = false;
        AdSize size;
        AdPosition position = AdPosition::Top;
        const Card* card = &kCards[0];
        unsigned generation = 0;
        AdPosition place = AdPosition::Top;  // where it is drawn
        float height = 0;                    // in screen points
        // Asked for and loading: its strip is held already, so that the board
        // does not jump when the banner arrives.
        bool reserved = false;
    };
    // Index 1 is for the medium rectangle and index 0 for other sizes. Two views of the same kind
    // share a slot and its scene object, so the later one replaces what the earlier one showed.
    BannerSlot banners[2];

    // Puts the banner at the first place that leaves every button of the game
    // uncovered (its own position when nothing fits), and looks again twice a
    // second while it is shown, as panels come and go.
    void PlaceBanner(bool rect, AdSize size, AdPosition position, const Card& card) {
        BannerSlot& slot = banners[rect ? 1 : 0];
        slot.shown = true;
        slot.size = size;
        slot.position = position;
        slot.card = &card;
        // Voids the half-second checks begun by an earlier call, so that showing a banner
        // repeatedly leaves a single chain running.
        unsigned generation = ++slot.generation;
        Arrange(rect);
        After(0.5, [this, rect, generation] { Rearrange(rect, generation); });
    }
    void Rearrange(bool rect, unsigned generation) {
        BannerSlot& slot = banners[rect ? 1 : 0];
        // A hidden banner's chain stops here by itself, so HideBanner has no timer to cancel.
        if (!slot.shown || slot.generation != generation) return;
        Arrange(rect);
        After(0.5, [this, rect, generation] { Rearrange(rect, generation); });
    }
    void Arrange(bool rect) {
        BannerSlot& slot = banners[rect ? 1 : 0];
        SceneObject* b = Find(rect ? "AdRectBanner" : "AdBanner");
        if (!b) return;
        auto* r = b->GetComponent<UIRect>();
        if (r) {
            float perPoint = UnitsPerPoint(*r);
            r->anchoredPosition = {0, 0};
            r->size = {static_cast<float>(slot.size.width) * perPoint, static_cast<float>(slot.size.height) * perPoint};
            // The strip at the banner's own edge is kept free by the game's
            // UI, so it normally stays where it was asked to go; a place that
            // holds no strip (the centre) may still have to move off a button.
            std::vector<AdPosition> places = Candidates(slot.position);
            AdPosition chosen = slot.position;
            // Each place is really applied and its strip reported before the overlap test, so a
            // button that gives way to the strip is tested where it has moved to.
            for (AdPosition p : places) {
                r->anchor = AnchorFor(p);
                r->pivot = AnchorFor(p);
                slot.place = p;
                slot.height = r->ScreenRect().h;
                HoldStrips();
                if (!CoversAButton(r->ScreenRect())) {
                    chosen = p;
                    break;
                }
            }
            // When nothing fitted, the rect still stands at the last candidate, so the choice has
            // to be applied again. In that case it is the position originally asked for.
            r->anchor = AnchorFor(chosen);
            r->pivot = AnchorFor(chosen);
            slot.place = chosen;
            slot.height = r->ScreenRect().h;
            HoldStrips();
            if (SceneObject* t = Child(b, "AdBannerText")) {
                // Leaves a margin of 10 units at the left and right and 5 at the top and bottom.
                if (auto* tr = t->GetComponent<UIRect>()) tr->size = {r->size.x - 20, r->size.y - 10};
                // Dark on the light card, and in points like the card, so it reads on every screen.
                if (auto* text = t->GetComponent<Text>()) {
                    text->fontSize = kBannerTextPoints * perPoint;
                    text->color = kBannerInk;
                }
            }
        }
        SetText(Child(b, "AdBannerText"), std::string(slot.card->title) + ": " + slot.card->body);
        b->SetActive(true);
    }
    // A point is a 360th of a portrait phone's width, whatever the window's
    // shape, and never less than a point of the screen: on a phone held
    // sideways a banner keeps the size it has upright, and its text its box.
    static float UnitsPerPoint(const UIRect& r) {
        // A 1080 x 1920 canvas gives 1080 / 360 = 3 units per point, so a 320 x 50 banner measures
        // 960 x 150 units. On a 1920 x 1080 canvas the height decides: 1080 x 9 / 16 = 607.5, or
        // about 1.69 units.
        Vec2 units = r.canvas() ? r.canvas()->SizeInUnits() : Vec2{1080, 1920};
        float perPoint = std::min(units.x, units.y * 9.0f / 16.0f) / 360.0f;
        float scale = r.canvas() ? r.canvas()->ScaleFactor() : 1.0f;
        // The inverse of the scale is the lower limit: at a scale of 0.5 a point takes at least 2
        // units. A scale of zero skips the division.
        return scale > 0 ? std::max(perPoint, 1.0f / scale) : perPoint;
    }
    // Holds the strip a banner will take at its own position while it loads.
    void ReserveBanner(bool rect, AdSize size, AdPosition position) {
        BannerSlot& slot = banners[rect ? 1 : 0];
        SceneObject* b = Find(rect ? "AdRectBanner" : "AdBanner");
        UIRect* r = b ? b->GetComponent<UIRect>() : nullptr;
        // A banner already on screen holds its own strip, so reloading it must not move that strip
        // back to the wanted position.
        if (slot.shown || !r) return;
        slot.reserved = true;
        slot.place = position;
        // Worked out from the size because the hidden object has not been arranged yet.
        // Multiplying by the canvas scale turns units into the same measure that Arrange takes
        // from ScreenRect.
        slot.height =
            static_cast<float>(size.height) * UnitsPerPoint(*r) * (r->canvas() ? r->canvas()->ScaleFactor() : 1.0f);
        HoldStrips();
    }
    void ReleaseBanner(bool rect) {
        BannerSlot& slot = banners[rect ? 1 : 0];
        // Called when a load fails. If an earlier banner is still shown, its strip stays, since
        // HoldStrips counts shown and reserved slots alike.
        if (!slot.reserved) return;
        slot.reserved = false;
        HoldStrips();
    }
    void HideBanner(bool rect) {
        banners[rect ? 1 : 0].reserved = false;
        banners[rect ? 1 : 0].shown = false;
        if (SceneObject* b = Find(rect ? "AdRectBanner" : "AdBanner")) b->SetActive(false);
        HoldStrips();
    }
    // Tells the engine which edges the shown banners hold.
    void HoldStrips() {
        if (!engine) return;
        // Worked out afresh from both slots on every call, so a strip that is no longer held drops
        // out. Banners on the same edge give the larger height, not the sum: 100 and 250 hold 250.
        // A centred banner holds nothing.
        SafeInsets held;
        for (const BannerSlot& s : banners) {
            if (!s.shown && !s.reserved) continue;
            switch (s.place) {
                case AdPosition::Top:
                case AdPosition::TopLeft:
                case AdPosition::TopRight: held.top = std::max(held.top, s.height); break;
                case AdPosition::Bottom:
                case AdPosition::BottomLeft:
                case AdPosition::BottomRight: held.bottom = std::max(held.bottom, s.height); break;
                case AdPosition::Center: break;
            }
        }
        engine->SetBannerInsets(held);
    }
};

namespace {

// --- primary network ---------------------------------------------------------------

class HouseFullScreenAd final : public IFullScreenAd, public std::enable_shared_from_this<HouseFullScreenAd> {
public:
    // The ad has to be owned by a shared pointer, because Show takes a shared reference to itself.
    // It serves for one showing.
    HouseFullScreenAd(std::shared_ptr<HouseAdCore> core, FullScreenAdKind kind, const Card& card)
        : core_(std::move(core)), kind_(kind), card_(card) {}
    FullScreenAdKind kind() const override { return kind_; }
    // Speaks for this ad alone; whether the screen is taken by another is found out in Show.
    bool CanShowAd() const override { return !used_; }
    std::string ResponseInfo() const override { return std::string("house ad \"") + card_.title + "\""; }
    // Prevents a later Show but does not take down an ad that is already on screen.
    void Destroy() override { used_ = true; }

    void Show(std::function<void(const AdReward&)> earned) override {
        // Held by the callbacks, so the ad and its event handlers live until the showing is over
        // even when the caller lets go of it.
        auto self = shared_from_this();
        HouseAdCore& c = *core_;
        if (used_) {
            c.After(0, [self] { self->Fail("The ad has already been shown or destroyed."); });
            return;
        }
        // Set before the chance of failure is drawn, so a failed opening uses the ad up as well
        // and the caller has to load another.
        used_ = true;
        if (c.Chance(c.profile.openFailRate)) {
            c.After(0, [self] { self->Fail("The ad could not be presented."); });
            return;
        }
        const bool isRewarded = kind_ == FullScreenAdKind::Rewarded || kind_ == FullScreenAdKind::RewardedInterstitial;
        // A rewarded ad pays at the end of its countdown, after the reward is handed over. An
        // interstitial pays as soon as it opens, below.
        auto onEarned = [self, earned] {
            if (earned) earned(AdReward{1, "reward"});
            if (self->events.onPaid) self->events.onPaid(AdValue{kPaidMicros, "USD"});
        };
        // Closing is reported alike for a finished and a skipped ad. That a reward was missed
        // shows only in the earned callback not having been called.
        auto onEnded = [self](bool) {
            if (self->events.onClosed) self->events.onClosed();
        };
        if (!c.OpenFullScreen(isRewarded, card_, onEarned, onEnded, false)) {
            c.After(0, [self] { self->Fail("Another ad is showing."); });
            return;
        }
        if (events.onOpened) events.onOpened();
        if (events.onImpression) events.onImpression();
        if (!isRewarded && events.onPaid) events.onPaid(AdValue{kPaidMicros, "USD"});
    }

private:
    void Fail(const std::string& message) {
        if (events.onFailedToOpen) events.onFailedToOpen(AdError{1, message});
    }

    std::shared_ptr<HouseAdCore> core_;
    FullScreenAdKind kind_;
    Card card_;
    bool used_ = false;
};

class HouseBannerView final : public IBannerView, public std::enable_shared_from_this<HouseBannerView> {
public:
    // The size decides which of the two banner slots this view uses for its whole life.
    HouseBannerView(std::shared_ptr<HouseAdCore> core, AdSize size, AdPosition position)
        : core_(std::move(core)), size_(size), position_(position), rect_(size == AdSize::MediumRectangle()) {}
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    std::string ResponseInfo() const override {
        return loaded_ ? std::string("house ad \"") + card_->title + "\"" : "";
    }

    // All draws are made now, in a fixed order, so the outcome does not depend on the order in
    // which answers arrive. With fills off, the failure draw is skipped.
    void Load() override {
        HouseAdCore& c = *core_;
        double latency = c.Latency();
        bool fail = !c.profile.fills || c.Chance(c.profile.loadFailRate);
        const Card& card = c.PickCard();
        // A weak reference, so a pending load does not keep a discarded view alive.
        std::weak_ptr<HouseBannerView> weak = shared_from_this();
        // A newer load makes the answer of an older one void.
        unsigned generation = ++generation_;
        if (c.Reachable() && !hidden_) c.ReserveBanner(rect_, size_, position_);
        c.After(latency, [weak, fail, &card, generation] {
            auto self = weak.lock();
            if (!self || self->destroyed_ || generation != self->generation_) return;
            HouseAdCore& core = *self->core_;
            // The connection is checked when the answer is due, so losing it during the wait fails
            // the load. This goes before a drawn failure.
            if (!core.Reachable() || fail) {
                core.ReleaseBanner(self->rect_);
                AdError e = !core.Reachable() ? AdError{2, "Network error: no connection."} : AdError{3, "No fill."};
                if (self->events.onFailedToLoad) self->events.onFailedToLoad(e);
                return;
            }
            self->loaded_ = true;
            self->card_ = &card;
            // The handler runs before the banner is drawn and may call Hide, which the next line
            // then respects.
            if (self->events.onLoaded) self->events.onLoaded();
            if (!self->hidden_) self->Display();
        });
    }
    // Before the load has finished this only clears the hidden flag; the banner then appears when
    // the answer arrives.
    void Show() override {
        hidden_ = false;
        if (loaded_ && !destroyed_) Display();
    }
    // Keeps what was loaded, so Show can bring the banner back without a new load.
    void Hide() override {
        hidden_ = true;
        core_->HideBanner(rect_);
    }
    void Destroy() override {
        destroyed_ = true;
        core_->HideBanner(rect_);
    }

private:
    void Display() {
        core_->PlaceBanner(rect_, size_, position_, *card_);
        // Reported once per view, however often it is hidden, shown or loaded again. A banner
        // earns a tenth of a full-screen ad: 1500 / 10 = 150 micros.
        if (!impressed_) {
            impressed_ = true;
            if (events.onImpression) events.onImpression();
            if (events.onPaid) events.onPaid(AdValue{kPaidMicros / 10, "USD"});
        }
    }

    std::shared_ptr<HouseAdCore> core_;
    AdSize size_;
    AdPosition position_;
    bool rect_;
    bool loaded_ = false, hidden_ = false, destroyed_ = false, impressed_ = false;
    const Card* card_ = &kCards[0];
    unsigned generation_ = 0;
};

class HousePrimary final : public IPrimaryAdNetwork {
public:
    explicit HousePrimary(std::shared_ptr<HouseAdCore> core) : core_(std::move(core)) {}
    void Initialize(std::function<void()> done) override {
        if (done) core_->After(0, std::move(done));
    }
    void SetRaiseEventsOnMainThread(bool) override {}  // there is no other thread here
    // The callback gets either an ad or an error, with null for the other. The error lives on the
    // stack of the timer call, so the receiver must copy it to keep it.
    void Load(FullScreenAdKind kind, const std::string&, FullScreenLoadDone done) override {
        HouseAdCore& c = *core_;
        double latency = c.Latency();
        bool fail = !c.profile.fills || c.Chance(c.profile.loadFailRate);
        const Card& card = c.PickCard();
        auto core = core_;
        c.After(latency, [core, kind, fail, &card, done] {
            if (!done) return;
            if (!core->Reachable()) {
                AdError e{2, "Network error: no connection."};
                done(nullptr, &e);
            } else if (fail) {
                AdError e =
                    core->profile.fills ? AdError{0, "Internal error: the request timed out."} : AdError{3, "No fill."};
                done(nullptr, &e);
            } else {
                done(std::make_shared<HouseFullScreenAd>(core, kind, card), nullptr);
            }
        });
    }
    // Only makes the view; nothing is reserved or drawn until its Load is called.
    std::shared_ptr<IBannerView> CreateBannerView(const std::string&, AdSize size, AdPosition position) override {
        return std::make_shared<HouseBannerView>(core_, size, position);
    }

private:
    std::shared_ptr<HouseAdCore> core_;
};

// --- secondary network ---------------------------------------------------------------

class HouseSecondary final : public ISecondaryAdNetwork {
public:
    explicit HouseSecondary(std::shared_ptr<HouseAdCore> core) : core_(std::move(core)) {}

    void Initialize(const std::string&, bool, std::shared_ptr<ISecondaryAdListener> listener) override {
        if (!listener) return;
        core_->After(0, [listener] { listener->OnInitializationComplete(); });
    }

    void Load(const std::string& unit, std::shared_ptr<ISecondaryAdListener> listener) override {
        HouseAdCore& c = *core_;
        double latency = c.Latency();
        bool fail = !c.profile.fills || c.Chance(c.profile.loadFailRate);
        auto core = core_;
        auto* loaded = &loaded_;
        c.After(latency, [core, loaded, unit, fail, listener] {
            if (!core->Reachable()) {
                if (listener) listener->OnAdFailedToLoad(unit, SecondaryLoadError::InitializeFailed, "No connection.");
            } else if (fail) {
                if (listener)
                    listener->OnAdFailedToLoad(
                        unit, core->profile.fills ? SecondaryLoadError::Timeout : SecondaryLoadError::NoFill,
                        core->profile.fills ? "The request timed out." : "No fill.");
            } else {
                // A set, so loading the same unit twice still allows a single showing.
                loaded->insert(unit);
                if (listener) listener->OnAdLoaded(unit);
            }
        });
    }

    void Show(const std::string& unit, std::shared_ptr<ISecondaryAdListener> listener) override {
        HouseAdCore& c = *core_;
        // Failures reach the listener through a timer with no delay, not from inside Show. The
        // core is captured by reference, which is enough because this helper is used only during
        // the call.
        auto fail = [&c, unit, listener](SecondaryShowError e, std::string message) {
            c.After(0, [unit, listener, e, message] {
                if (listener) listener->OnShowFailure(unit, e, message);
            });
        };
        // These three refusals come before the unit is taken off the loaded list, so it can be
        // shown later without a new load. Failures after that point use it up.
        if (!c.Reachable()) return fail(SecondaryShowError::NoConnection, "No connection.");
        if (!loaded_.count(unit)) return fail(SecondaryShowError::NotReady, "Placement " + unit + " is not ready.");
        if (c.open) return fail(SecondaryShowError::AlreadyShowing, "Another ad is showing.");
        loaded_.erase(unit);
        if (c.Chance(c.profile.openFailRate))
            return fail(SecondaryShowError::VideoPlayerError, "The video could not play.");
        const bool isRewarded = IsRewardedUnit(unit);
        const bool skips = isRewarded && c.Chance(c.profile.skipRate);
        const Card& card = c.PickCard();
        // This network has no separate reward event: the completion state alone tells whether the
        // ad was watched to the end, which is why no earned callback is passed below.
        auto ended = [unit, listener](bool skipped) {
            if (listener)
                listener->OnShowComplete(unit, skipped ? ShowCompletionState::Skipped : ShowCompletionState::Completed);
        };
        // The interstitial's skip button is its close button; only a rewarded ad can be left unfinished.
        if (!c.OpenFullScreen(isRewarded, card, nullptr, ended, skips))
            return fail(SecondaryShowError::InternalError, "The ad could not be presented.");
        if (listener) listener->OnShowStart(unit);
    }

private:
    std::shared_ptr<HouseAdCore> core_;
    std::set<std::string> loaded_;
};

}  // namespace

HouseAds::HouseAds(AdProfile profile) : core_(std::make_shared<HouseAdCore>()) {
    core_->profile = std::move(profile);
    primary_ = std::make_unique<HousePrimary>(core_);
    secondary_ = std::make_unique<HouseSecondary>(core_);
}

HouseAds::~HouseAds() {
    // An ad still up holds itself through these; let it go.
    core_->onEarned = nullptr;
    core_->onEnded = nullptr;
    // The ad's closing callback is not run. A countdown timer that still fires finds no ad open
    // and stops.
    core_->open = false;
}

const AdProfile& HouseAds::profile() const { return core_->profile; }
IPrimaryAdNetwork& HouseAds::primary() { return *primary_; }
ISecondaryAdNetwork& HouseAds::secondary() { return *secondary_; }

// The device wrapper is put in place even when the networks are off, so forced offline works with
// every profile. The services receive plain pointers while ownership stays here, so this object
// has to outlive their use of them.
void HouseAds::Install(Engine& engine, IDevice& device, bool forceOffline) {
    device_ = std::make_unique<ReachabilitySwitch>(device, forceOffline || core_->profile.offline);
    engine.services().device = device_.get();
    if (!core_->profile.networks) return;
    core_->engine = &engine;
    core_->device = device_.get();
    // Ads draw from a stream of their own name, so the ad draws are kept apart from the game's
    // other random streams.
    core_->rng = engine.random().Stream("house_ads");
    engine.services().primaryAds = primary_.get();
    engine.services().secondaryAds = secondary_.get();
}

}  // namespace clearlot
