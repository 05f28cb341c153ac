#pragma once
// One shared instance per class. On creation an object takes the class's slot
// if the slot is empty or holds an object that has since been destroyed (the
// previous level's manager after a scene change); otherwise it stays alive,
// unregistered and fully working. Instance never searches the scene.
//
//   class ParkingManager : public Singleton<ParkingManager> { ... };
//
// A derived class that needs its own creation hook calls Singleton::OnCreate first.
#include "core/Handle.h"
#include "engine/Component.h"

namespace clearlot {

template <class T>
class Singleton : public Component {
public:
    static T* Instance() { return Slot().get(); }

protected:
    void OnCreate() override {
        if (!Slot()) Slot() = Handle<T>(static_cast<T*>(this));
    }

private:
    // Process-wide, one per derived class; scene loads do not clear it.
    static Handle<T>& Slot() {
        static Handle<T> slot;
        return slot;
    }
};

}  // namespace clearlot
