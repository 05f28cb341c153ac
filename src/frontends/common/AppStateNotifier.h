#pragma once
// The app-state notifier a front end raises when the app goes to the
// background or comes back: subscribers are called in the order they came.
#include <functional>
#include <utility>
#include <vector>

#include "platform/AppState.h"

namespace clearlot {

class AppStateNotifier final : public IAppStateNotifier {
public:
    int Subscribe(std::function<void(AppState)> onChanged) override {
        subscribers_.emplace_back(++lastId_, std::move(onChanged));
        return lastId_;
    }
    void Unsubscribe(int id) override {
        for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it)
            if (it->first == id) {
                subscribers_.erase(it);
                return;
            }
    }
    // Reports a change; the same state twice in a row is reported once.
    void Raise(AppState state) {
        if (state == state_) return;
        state_ = state;
        auto copy = subscribers_;
        for (auto& s : copy)
            if (s.second) s.second(state);
    }
    AppState state() const { return state_; }

private:
    std::vector<std::pair<int, std::function<void(AppState)>>> subscribers_;
    int lastId_ = 0;
    AppState state_ = AppState::Foreground;
};

}  // namespace clearlot
