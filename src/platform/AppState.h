#pragma once
// Whether the app is in front of the player. A front end reports the changes
// (a window minimised and restored, a browser tab hidden and shown) on the
// main thread.
#include <functional>

namespace clearlot {

enum class AppState { Background, Foreground };

inline const char* Name(AppState s) { return s == AppState::Background ? "Background" : "Foreground"; }

class IAppStateNotifier {
public:
    virtual ~IAppStateNotifier() = default;
    // Returns an id for Unsubscribe.
    virtual int Subscribe(std::function<void(AppState)> onChanged) = 0;
    virtual void Unsubscribe(int id) = 0;
};

}  // namespace clearlot
