#pragma once
// The screen's short answers to what happens in play: coins flying to the
// counter, a burst where a vehicle set off full, confetti on a win, a shake
// (and a flash) of a vehicle or slot, and the fade between scenes.
//
// Each effect is a small record with its start in game time; the renderers
// draw them from here, so a drawing at any moment (a window frame or a
// screenshot taken later) shows each effect exactly as old as it is. Nothing
// here touches the game's state, its event log or its random streams: the
// confetti's scatter comes from this store's own generator.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ColorEnum.h"
#include "core/Handle.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace clearlot {

class Engine;

struct CoinFlight {
    double start = 0;
    Vec2 from;             // screen points, where the coins appear
    Handle<UIRect> to;     // what they fly to (the counter's coin)
    Vec2 toFallback;       // where `to` was at launch, used once it is gone
    Handle<Text> counter;  // the number that counts up as they arrive
    long long base = 0;    // the counter's value at launch
    int amount = 0;
    int coins = 0;
    double popSeconds = 0.3;    // bursting out around `from`
    double departAfter = 0.35;  // the first coin leaves then
    double departGap = 0.07;    // the next ones one after another
    double travelSeconds = 0.55;

    double Departure(int i) const { return start + departAfter + departGap * i; }
    double Arrival(int i) const { return Departure(i) + travelSeconds; }
    double LastArrival() const { return Arrival(coins - 1); }
    // Of `amount`, how much has arrived by `now` (each coin adds its share as it lands).
    double Arrived(double now) const;
};

struct FillBurst {
    Vec3 at;
    ColorEnum color = ColorEnum::none;
    double start = 0;
    static constexpr double kSeconds = 0.7;
};

struct Confetti {
    double start = 0;
    std::uint32_t seed = 0;
    static constexpr double kSeconds = 3.2;
    static constexpr int kPieces = 90;
};

// Drawn only: the object's own placement is not moved, so colliders and
// contacts stay where the game put them.
struct Shake {
    Handle<SceneObject> target;
    double start = 0;
    double seconds = 0.4;
    float amplitude = 0.16f;  // world units, side to side
    bool flash = false;       // tinted toward the flash colour, fading
};

struct Fade {
    double outStart = -1, outSeconds = 0;  // covering the old scene
    double inStart = -1, inSeconds = 0;    // uncovering the new one
};

// Kept in the engine's services, one per engine (engine.services().stores):
// it starts empty for a new engine and ends with it.
class FeelEffects {
public:
    // Coins rising from `from` and flying to `to`; `counter` counts up as they land.
    void CoinsFly(double now, Vec2 from, UIRect* to, Text* counter, int amount);
    // The win panel's reward: the coins hover by the reward before the flight,
    // landing within `landBy` seconds (the coins are credited then).
    void RewardCoinsFly(double now, Vec2 from, UIRect* to, Text* counter, int amount, double landBy);
    void VehicleFilled(double now, Vec3 at, ColorEnum color);
    void Win(double now, double delay);
    // A blocker shakes hard and flashes; a denied tap shakes softly.
    void Shaken(double now, SceneObject& target, bool blocker);
    void FadeOut(double now, double seconds);
    void HandNudged(double now) { handNudged_ = now; }
    // How much the tutorial hand swells now, 0 to 1.
    float HandPulse(double now) const;
    void SceneChanged(double now);

    // What a counter label shows while coins fly to it, or nothing.
    std::optional<long long> CounterShows(const Text* counter, double now) const;
    // How much of the screen the fade colour covers now, 0 to 1.
    float FadeCover(double now) const;
    // Side offset (world units) and flash (0 to 1) of an object now, if it shakes.
    struct ShakeNow {
        float offset = 0;
        float flash = 0;
    };
    std::optional<ShakeNow> ShakeOf(const SceneObject* o, double now) const;

    const std::vector<CoinFlight>& flights() const { return flights_; }
    const std::vector<FillBurst>& bursts() const { return bursts_; }
    const std::vector<Confetti>& confetti() const { return confetti_; }
    const std::vector<Shake>& shakes() const { return shakes_; }
    const Fade& fade() const { return fade_; }

    // Drops what has ended by `now`.
    void Prune(double now);

    static constexpr double kFadeInSeconds = 0.35;

private:
    std::uint32_t next_ = 0x9E3779B9u;
    std::vector<CoinFlight> flights_;
    std::vector<FillBurst> bursts_;
    std::vector<Confetti> confetti_;
    std::vector<Shake> shakes_;
    Fade fade_;
    double handNudged_ = -1;
};

// Where a coin counter's coin icon sits (its sibling named "Coin"), else the counter itself.
UIRect* CoinIconOf(Text* counter);
// The label a player reads for a count kept in `source`: a sibling mirroring it, else `source` itself.
Text* ShownCounterOf(Text* source);
// Coins from `from` to the coin counter `coinCounter` (as shown), if there is one.
void CoinsToCounter(Engine& engine, Text* coinCounter, Vec2 from, int amount, double landBy = 0);
Vec2 CenterOf(const UIRect& rect);

}  // namespace clearlot
