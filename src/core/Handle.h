#pragma once
// Weak handles. Anything a handle may point at derives from Tracked; when the
// target is destroyed every handle to it reads as empty, so a test for a
// missing object is a handle test and never a dangling pointer.
#include <cstdint>
#include <memory>

namespace clearlot {

class Tracked {
public:
    Tracked() : life_(std::make_shared<Life>()) {
        life_->alive = true;
        life_->id = NextId();
    }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { life_->alive = false; }

    // Handles read as empty from now on, even while the memory is still held.
    void MarkDead() { life_->alive = false; }
    bool IsAlive() const { return life_->alive; }
    // Unique for the whole process; never reused.
    std::uint64_t TrackingId() const { return life_->id; }

    struct Life {
        bool alive = false;
        std::uint64_t id = 0;
    };
    const std::shared_ptr<Life>& LifeToken() const { return life_; }

private:
    static std::uint64_t NextId() {
        static std::uint64_t next = 1;
        return next++;
    }
    std::shared_ptr<Life> life_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : target_(target), life_(target ? target->LifeToken() : nullptr) {}
    template <class U>
    Handle(const Handle<U>& other) : target_(other.Raw()), life_(other.Token()) {}

    T* get() const { return (life_ && life_->alive) ? target_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        target_ = nullptr;
        life_.reset();
    }

    // For conversions between handle types only.
    T* Raw() const { return target_; }
    const std::shared_ptr<Tracked::Life>& Token() const { return life_; }

private:
    T* target_ = nullptr;
    std::shared_ptr<Tracked::Life> life_;
};

}  // namespace clearlot
