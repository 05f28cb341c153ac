#include "game/feedback/FeelEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Services.h"
#include "game/feedback/Aids.h"

namespace clearlot {

namespace {

constexpr double kLinger = 1.5;  // a flight waits this long past its last coin for the credit to show

std::optional<long long> NumberIn(const std::string& text) {
    if (text.empty() || text.size() > 17 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

}  // namespace

double CoinFlight::Arrived(double now) const {
    if (coins <= 0) return amount;
    // Each coin's share fills over a few frames as it lands, so the count runs rather than jumps.
    constexpr double kLanding = 0.08;
    double landed = 0;
    for (int i = 0; i < coins; ++i) landed += std::clamp((now - Arrival(i)) / kLanding, 0.0, 1.0);
    return amount * landed / coins;
}

void FeelEffects::CoinsFly(double now, Vec2 from, UIRect* to, Text* counter, int amount) {
    if (amount <= 0) return;
    CoinFlight f;
    f.start = now;
    f.from = from;
    f.to = Handle<UIRect>(to);
    f.toFallback = to ? CenterOf(*to) : from;
    f.counter = Handle<Text>(counter);
    if (counter)
        if (auto v = NumberIn(counter->text)) f.base = *v;
    f.amount = amount;
    f.coins = std::clamp(amount / 5, 5, 12);
    flights_.push_back(f);
}

void FeelEffects::RewardCoinsFly(double now, Vec2 from, UIRect* to, Text* counter, int amount, double landBy) {
    CoinsFly(now, from, to, counter, amount);
    if (flights_.empty() || flights_.back().start != now) return;
    CoinFlight& f = flights_.back();
    // The coins hang around the reward a moment, then leave one by one and
    // are all in before the reward is credited.
    f.travelSeconds = 0.55;
    f.departGap = 0.1;
    f.departAfter = std::max(0.4, landBy - 0.15 - f.travelSeconds - f.departGap * (f.coins - 1));
}

void FeelEffects::VehicleFilled(double now, Vec3 at, ColorEnum color) { bursts_.push_back({at, color, now}); }

void FeelEffects::Win(double now, double delay) {
    next_ ^= next_ << 13, next_ ^= next_ >> 17, next_ ^= next_ << 5;
    confetti_.push_back({now + delay, next_});
}

void FeelEffects::Shaken(double now, SceneObject& target, bool blocker) {
    Shake s;
    s.target = Handle<SceneObject>(&target);
    s.start = now;
    if (blocker) {
        s.seconds = 0.45, s.amplitude = 0.2f, s.flash = true;
    } else {
        s.seconds = 0.32, s.amplitude = 0.14f, s.flash = false;
    }
    // A new shake of the same object replaces the one still running.
    shakes_.erase(
        std::remove_if(shakes_.begin(), shakes_.end(), [&](const Shake& o) { return o.target.get() == &target; }),
        shakes_.end());
    shakes_.push_back(s);
}

void FeelEffects::FadeOut(double now, double seconds) { fade_.outStart = now, fade_.outSeconds = seconds; }

void FeelEffects::SceneChanged(double now) {
    // The old scene's records point at objects that are gone; its coins have landed.
    flights_.clear();
    bursts_.clear();
    shakes_.clear();
    confetti_.clear();
    handNudged_ = -1;
    // Every scene comes out of the fade colour: after a fade-out that is the way back,
    // after a cut it softens the cut.
    fade_ = Fade{};
    fade_.inStart = now;
    fade_.inSeconds = kFadeInSeconds;
}

std::optional<long long> FeelEffects::CounterShows(const Text* counter, double now) const {
    if (!counter) return std::nullopt;
    for (auto it = flights_.rbegin(); it != flights_.rend(); ++it) {
        const CoinFlight& f = *it;
        if (f.counter.get() != counter || now < f.start) continue;
        long long shown = f.base + static_cast<long long>(std::floor(f.Arrived(now) + 1e-9));
        auto actual = NumberIn(counter->text);
        // Once every coin is in and the credit reached the label, the label speaks for itself.
        if (now >= f.LastArrival() && (!actual || *actual >= f.base + f.amount)) return std::nullopt;
        if (now >= f.LastArrival() + kLinger) return std::nullopt;
        return shown;
    }
    return std::nullopt;
}

float FeelEffects::FadeCover(double now) const {
    float cover = 0;
    if (fade_.outStart >= 0 && now >= fade_.outStart)
        cover = std::max(
            cover, static_cast<float>(std::clamp((now - fade_.outStart) / std::max(fade_.outSeconds, 1e-3), 0.0, 1.0)));
    if (fade_.inStart >= 0 && now >= fade_.inStart - 1e-9) {
        double t = std::clamp((now - fade_.inStart) / std::max(fade_.inSeconds, 1e-3), 0.0, 1.0);
        cover = std::max(cover, static_cast<float>(1.0 - t));
    }
    // Eased, so the picture settles in softly.
    return cover * cover * (3 - 2 * cover);
}

std::optional<FeelEffects::ShakeNow> FeelEffects::ShakeOf(const SceneObject* o, double now) const {
    for (const Shake& s : shakes_) {
        if (s.target.get() != o) continue;
        double t = now - s.start;
        if (t < 0 || t >= s.seconds) return std::nullopt;
        double left = 1.0 - t / s.seconds;
        ShakeNow out;
        // About five swings side to side, dying away.
        out.offset = static_cast<float>(s.amplitude * left * std::sin(t * 2 * 3.14159265358979 * 11.0));
        out.flash = s.flash ? static_cast<float>(left * left) : 0.0f;
        return out;
    }
    return std::nullopt;
}

float FeelEffects::HandPulse(double now) const {
    if (handNudged_ < 0) return 0;
    double t = now - handNudged_;
    constexpr double kSeconds = 0.6;
    if (t < 0 || t >= kSeconds) return 0;
    // Two beats, the second softer.
    return static_cast<float>(std::fabs(std::sin(t / kSeconds * 2 * 3.14159265358979)) * (1 - t / kSeconds));
}

void FeelEffects::Prune(double now) {
    flights_.erase(std::remove_if(flights_.begin(), flights_.end(),
                                  [&](const CoinFlight& f) { return now > f.LastArrival() + kLinger; }),
                   flights_.end());
    bursts_.erase(std::remove_if(bursts_.begin(), bursts_.end(),
                                 [&](const FillBurst& b) { return now > b.start + FillBurst::kSeconds; }),
                  bursts_.end());
    confetti_.erase(std::remove_if(confetti_.begin(), confetti_.end(),
                                   [&](const Confetti& c) { return now > c.start + Confetti::kSeconds; }),
                    confetti_.end());
    shakes_.erase(std::remove_if(shakes_.begin(), shakes_.end(),
                                 [&](const Shake& s) { return !s.target || now > s.start + s.seconds; }),
                  shakes_.end());
}

UIRect* CoinIconOf(Text* counter) {
    if (!counter) return nullptr;
    SceneObject& o = counter->object();
    if (SceneObject* parent = o.parent())
        if (SceneObject* coin = parent->FindChild("Coin"))
            if (UIRect* r = coin->GetComponent<UIRect>()) return r;
    return o.GetComponent<UIRect>();
}

Text* ShownCounterOf(Text* source) {
    if (!source) return nullptr;
    if (SceneObject* parent = source->object().parent())
        for (int i = 0; i < parent->childCount(); ++i)
            if (TextMirror* m = parent->child(i)->GetComponent<TextMirror>(); m && m->source.get() == source)
                if (Text* shown = parent->child(i)->GetComponent<Text>()) return shown;
    return source;
}

void CoinsToCounter(Engine& engine, Text* coinCounter, Vec2 from, int amount, double landBy) {
    Text* counter = ShownCounterOf(coinCounter);
    if (!counter) return;
    double now = engine.clock().gameTime;
    if (landBy > 0)
        engine.services().stores.Get<FeelEffects>().RewardCoinsFly(now, from, CoinIconOf(counter), counter, amount,
                                                                   landBy);
    else engine.services().stores.Get<FeelEffects>().CoinsFly(now, from, CoinIconOf(counter), counter, amount);
}

Vec2 CenterOf(const UIRect& rect) {
    PixelRect r = rect.ScreenRect();
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

}  // namespace clearlot
