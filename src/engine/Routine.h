#pragma once
// Stepped routines: C++20 coroutines that pause on a wait of one frame, of
// seconds of game time or of seconds of real time.
//
//   Routine Blink(SceneObject& o) {
//       for (;;) { o.SetActive(!o.activeSelf()); co_await WaitSeconds(0.5f); }
//   }
//   RoutineHandle h = component.StartRoutine(Blink(obj));
//
// Starting a routine runs its first step at once, inside the start call, up
// to its first wait. A one-frame wait resumes on the next frame; a wait of N
// seconds resumes on the first frame at which N seconds of its clock have
// passed since the wait began. A routine belongs to the object it was started
// on and ends, without running further, when that object is destroyed or
// hidden, or when it is stopped through its handle.
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/Coroutine.h"

namespace clearlot {

class RoutineScheduler;

enum class WaitKind { None, Frame, GameSeconds, RealSeconds };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(co::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine over to the scheduler.
    co::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    co::coroutine_handle<promise_type> handle_;
};

namespace detail {
template <WaitKind K>
struct WaitAwaiter {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<Routine::promise_type> h) noexcept {
        h.promise().wait = RoutineWait{K, seconds};
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter<WaitKind::Frame> NextFrame() { return {0}; }
inline detail::WaitAwaiter<WaitKind::GameSeconds> WaitSeconds(double s) { return {s}; }
inline detail::WaitAwaiter<WaitKind::RealSeconds> WaitRealSeconds(double s) { return {s}; }

// Reads as stopped once the routine has finished, was stopped or its owner went away.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<bool> running) : running_(std::move(running)) {}
    bool IsRunning() const { return running_ && *running_; }
    explicit operator bool() const { return IsRunning(); }
    const std::shared_ptr<bool>& Token() const { return running_; }

private:
    std::shared_ptr<bool> running_;
};

}  // namespace clearlot
