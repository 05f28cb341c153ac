// The game's per-engine state held in the engine's services.
#include "engine/Engine.h"
#include "engine/Services.h"

namespace {

struct Counter {
    int value = 0;
};
struct Other {
    int value = 0;
};

TEST(GameStores, OneOfEachTypePerEngineMadeOnFirstUse) {
    clearlot::Engine a(1), b(2);
    Counter& first = a.services().stores.Get<Counter>();
    first.value = 5;
    EXPECT_EQ(&a.services().stores.Get<Counter>(), &first);
    EXPECT_EQ(a.services().stores.Get<Counter>().value, 5);
    // Another type is a store of its own; another engine starts empty.
    EXPECT_EQ(a.services().stores.Get<Other>().value, 0);
    EXPECT_EQ(b.services().stores.Get<Counter>().value, 0);
    b.services().stores.Get<Counter>().value = 9;
    EXPECT_EQ(a.services().stores.Get<Counter>().value, 5);
    // Putting the device defaults back is no reason to forget the game's state.
    a.services().Reset();
    EXPECT_EQ(a.services().stores.Get<Counter>().value, 5);
}

}  // namespace
