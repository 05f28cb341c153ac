#pragma once
// One call a lower layer makes of whatever answers it from above: the layer
// above installs the answer when the game's kinds are registered, and until
// then (a lower layer tested on its own) the call does nothing and returns
// the result type's default. This is how a subsystem asks one above it
// without naming it.
#include <functional>
#include <utility>

namespace clearlot {

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> {
public:
    void Set(std::function<R(Args...)> answer) { answer_ = std::move(answer); }
    void Clear() { answer_ = nullptr; }
    bool installed() const { return static_cast<bool>(answer_); }

    R operator()(Args... args) const {
        if (!answer_) return R();
        return answer_(std::forward<Args>(args)...);
    }

private:
    std::function<R(Args...)> answer_;
};

}  // namespace clearlot
