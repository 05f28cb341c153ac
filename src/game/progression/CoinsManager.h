#pragma once
// The coin balance. The store is the only truth: every query reads it and
// every change writes it, so two scenes never disagree.
#include <string>

#include "core/Handle.h"
#include "engine/Fields.h"
#include "engine/Singleton.h"
#include "engine/UI.h"

namespace clearlot {

class CoinsManager final : public Singleton<CoinsManager> {
    CLEARLOT_COMPONENT(CoinsManager)
public:
    Handle<Text> coinTxt;
    int totalCoins = 0;
    int defaultcoins = 0;

    void Describe(FieldVisitor& f) override { f("coinTxt", coinTxt); }
    void OnCreate() override { Singleton::OnCreate(); }
    void OnFirstFrame() override { UpdateCoinTxt(); }

    int GetTotalCoins() const;
    void AddCoins(int amount);
    // No lower bound: every caller tests the balance first.
    void DeductCoins(int amount);
    void UpdateCoinTxt();

    // Writes the balance and reports it as a "coins" event; the one place coins change.
    static void StoreTotal(Engine& engine, int total);
    // The stored balance without a manager in the scene (0 when never stored).
    static int StoredTotal(Engine& engine);
};

// The scene's coin counter (the one CoinsManager keeps), if there is one: where flying coins land.
Text* CoinCounterText();

}  // namespace clearlot
