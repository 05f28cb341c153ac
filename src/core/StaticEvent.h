#pragma once
// A process-wide multicast list of parameterless callbacks. Subscribers are
// identified by a key (usually the subscribing object) so that they can leave.
#include <functional>
#include <utility>
#include <vector>

namespace clearlot {

class StaticEvent {
public:
    using Callback = std::function<void()>;

    void Subscribe(const void* key, Callback cb) { subscribers_.push_back({key, std::move(cb)}); }
    // Removes the most recent subscription of `key`, as removing a delegate from a multicast list does.
    void Unsubscribe(const void* key) {
        for (auto it = subscribers_.rbegin(); it != subscribers_.rend(); ++it) {
            if (it->key == key) {
                subscribers_.erase(std::next(it).base());
                return;
            }
        }
    }
    // Calls every subscriber in subscription order. The list is copied first so that a
    // callback may subscribe or unsubscribe without disturbing this raise.
    void Raise() const {
        auto copy = subscribers_;
        for (auto& s : copy) s.cb();
    }
    std::size_t Count() const { return subscribers_.size(); }
    void Clear() { subscribers_.clear(); }

private:
    struct Entry {
        const void* key;
        Callback cb;
    };
    std::vector<Entry> subscribers_;
};

}  // namespace clearlot
