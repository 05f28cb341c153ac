#pragma once
// The byte stream of a baked scene image: plain values as their bytes,
// strings and lists with their length, references between objects as the
// index of the object in the image's creation order. Reading never trusts
// a length: a short or damaged stream reads as a failure, never past its end.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace clearlot {

class SceneObject;

inline constexpr std::uint32_t kNoImageObject = 0xFFFFFFFFu;

class ImageWriter {
public:
    // With `outside`, an object not among `objects` is not a failure: it is
    // appended there and written as its place after all of `objects`.
    explicit ImageWriter(const std::unordered_map<const SceneObject*, std::uint32_t>* objects = nullptr,
                         std::vector<const SceneObject*>* outside = nullptr)
        : objects_(objects), outside_(outside) {}

    std::string out;
    // Set when a reference names an object outside the image: the scene cannot be baked.
    bool failed = false;

    void Bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
    void U8(std::uint8_t v) { Bytes(&v, 1); }
    void U32(std::uint32_t v) { Bytes(&v, sizeof v); }
    void U64(std::uint64_t v) { Bytes(&v, sizeof v); }
    void Str(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Ref(const SceneObject* target) {
        if (!target) return U32(kNoImageObject);
        if (objects_)
            if (auto it = objects_->find(target); it != objects_->end()) return U32(it->second);
        if (outside_) {
            outside_->push_back(target);
            return U32(static_cast<std::uint32_t>((objects_ ? objects_->size() : 0) + outside_->size() - 1));
        }
        failed = true;
        U32(kNoImageObject);
    }

private:
    const std::unordered_map<const SceneObject*, std::uint32_t>* objects_;
    std::vector<const SceneObject*>* outside_;
};

class ImageReader {
public:
    ImageReader(std::string_view bytes, const std::vector<SceneObject*>* objects = nullptr)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()), objects_(objects) {}

    bool Bytes(void* p, std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) return false;
        std::memcpy(p, at_, n);
        at_ += n;
        return true;
    }
    bool U8(std::uint8_t& v) { return Bytes(&v, 1); }
    bool U32(std::uint32_t& v) { return Bytes(&v, sizeof v); }
    bool U64(std::uint64_t& v) { return Bytes(&v, sizeof v); }
    bool View(std::string_view& s) {
        std::uint32_t n = 0;
        if (!U32(n) || static_cast<std::size_t>(end_ - at_) < n) return false;
        s = std::string_view(at_, n);
        at_ += n;
        return true;
    }
    bool Str(std::string& s) {
        std::string_view v;
        if (!View(v)) return false;
        s.assign(v);
        return true;
    }
    // A count of items at least `itemBytes` each, refused when the rest of the stream cannot hold them.
    bool Count(std::uint32_t& n, std::size_t itemBytes) {
        return U32(n) && static_cast<std::size_t>(end_ - at_) / (itemBytes ? itemBytes : 1) >= n;
    }
    bool Ref(SceneObject*& out) {
        std::uint32_t i = 0;
        if (!U32(i)) return false;
        if (i == kNoImageObject) return out = nullptr, true;
        if (!objects_ || i >= objects_->size()) return false;
        out = (*objects_)[i];
        return true;
    }
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

private:
    const char* at_;
    const char* end_;
    const std::vector<SceneObject*>* objects_;
};

}  // namespace clearlot
