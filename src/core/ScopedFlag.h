#pragma once
// Raises a flag for as long as a scope runs, and lowers it on the way out,
// also when a handler called inside throws: a flag left up would keep
// refusing work for the rest of the run.
namespace clearlot {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace clearlot
