/*
 * Keeps the coin balance in the preferences and the counter text in step with it. A change reads
 * the stored total, adds with saturation, stores the result with its event, and refreshes the text
 * last, so the text shows what was stored.
 */
#include "game/progression/CoinsManager.h"

#include <climits>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Prefs.h"
#include "game/progression/PrefsManager.h"

namespace clearlot {

int CoinsManager::GetTotalCoins() const { return engine().prefs().GetInt(PrefsManager::TotalCoins, defaultcoins); }

int CoinsManager::StoredTotal(Engine& engine) { return engine.prefs().GetInt(PrefsManager::TotalCoins, 0); }

void CoinsManager::StoreTotal(Engine& engine, int total) {
    engine.prefs().SetInt(PrefsManager::TotalCoins, total);
    engine.events().Emit("coins", {{"total", total}});
}

namespace {
// A balance near the limits of int saturates instead of wrapping round.
int SaturatingAdd(int a, long long b) {
    // Adds in 64 bits, where the sum cannot wrap: 2147483640 + 100 gives 2147483740, which is cut
    // to 2147483647.
    long long v = static_cast<long long>(a) + b;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
}  // namespace

void CoinsManager::AddCoins(int amount) {
    StoreTotal(engine(), SaturatingAdd(GetTotalCoins(), amount));
    UpdateCoinTxt();
}

void CoinsManager::DeductCoins(int amount) {
    // Widened before the minus sign, since the negative of INT_MIN does not fit an int.
    StoreTotal(engine(), SaturatingAdd(GetTotalCoins(), -static_cast<long long>(amount)));
    UpdateCoinTxt();
}

void CoinsManager::UpdateCoinTxt() {
    totalCoins = GetTotalCoins();
    if (coinTxt) coinTxt->text = std::to_string(totalCoins);
}

Text* CoinCounterText() {
    CoinsManager* coins = CoinsManager::Instance();
    return coins ? coins->coinTxt.get() : nullptr;
}

}  // namespace clearlot
