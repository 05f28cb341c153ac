#include "engine/SceneImage.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/ImageBytes.h"
#include "engine/SceneObject.h"

namespace clearlot {

namespace {

constexpr char kMagic[4] = {'C', 'L', 'S', 'I'};
// Bumped whenever the layout below changes, so an image of another layout is never read.
constexpr std::uint32_t kVersion = 4;
constexpr std::uint8_t kObjectRecord = 0;
constexpr std::uint8_t kComponentRecord = 1;

// The names of a kind's fields in Describe() order: an image is read only by
// a program whose components list the same fields as the one that baked it.
class FieldNames final : public FieldVisitor {
public:
    std::string names;

protected:
    void Visit(const char* name, const FieldAccess&) override {
        names += name;
        names += '\0';
    }
};

std::uint64_t LayoutOf(Component& c) {
    FieldNames f;
    c.Describe(f);
    return SceneImage::Hash(f.names);
}

struct Made {
    std::uint64_t id;
    const SceneObject* object;  // the object made, or the owner of the component made
    const Component* component;
};

void Collect(const SceneObject& o, std::vector<Made>& out) {
    out.push_back({o.TrackingId(), &o, nullptr});
    for (const auto& c : o.components()) out.push_back({c->TrackingId(), &o, c.get()});
    for (const SceneObject* ch : o.children()) Collect(*ch, out);
}

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t SceneImage::Hash(std::string_view text) {
    // Eight bytes a step, each step a bijection of the state, so that any
    // one changed word changes the result: the check runs on every start,
    // over the scene and every prefab it uses.
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = kOdd ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * kOdd;
        h = (h << 31) | (h >> 33);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    return Mix(Mix(h ^ tail) ^ text.size());
}

std::string SceneImage::FileName(std::string_view label) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.img", static_cast<unsigned long long>(Hash(label)));
    return name;
}

bool SceneImage::Write(const SceneObject& container, std::string_view label, std::string_view sceneText,
                       const std::vector<Prefab>& prefabs, std::string& out, std::string& error) {
    std::vector<Made> made;
    for (const SceneObject* top : container.children()) Collect(*top, made);
    // Tracking ids count up as things are made: sorted by id, this is the order the loader made them in.
    std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.id < b.id; });

    std::unordered_map<const SceneObject*, std::uint32_t> index;
    for (const Made& m : made)
        if (!m.component) index.emplace(m.object, static_cast<std::uint32_t>(index.size()));
    // Replaying that order appends each child and component at the end, so it
    // must also be their order among their siblings.
    for (const Made& m : made) {
        if (m.component) continue;
        const auto& kids = m.object->children();
        for (std::size_t i = 1; i < kids.size(); ++i)
            if (index.at(kids[i - 1]) > index.at(kids[i]))
                return error = "object \"" + m.object->Path() + "\": children not in the order they were made", false;
        const auto& comps = m.object->components();
        for (std::size_t i = 1; i < comps.size(); ++i)
            if (comps[i - 1]->TrackingId() > comps[i]->TrackingId())
                return error = "object \"" + m.object->Path() + "\": components not in the order they were made", false;
    }

    ImageWriter w(&index);
    w.Str(label);
    w.U64(sceneText.size());
    w.U64(Hash(sceneText));
    w.U32(static_cast<std::uint32_t>(prefabs.size()));
    for (const Prefab& prefab : prefabs) {
        w.Str(prefab.path);
        w.U64(prefab.text.size());
        w.U64(Hash(prefab.text));
        w.U64(prefab.stamp);
    }
    // The component kinds, each with its fields' names, once.
    std::unordered_map<std::string_view, std::uint32_t> kinds;
    std::vector<const Component*> firstOfKind;
    for (const Made& m : made)
        if (m.component && kinds.emplace(m.component->TypeName(), static_cast<std::uint32_t>(kinds.size())).second)
            firstOfKind.push_back(m.component);
    w.U32(static_cast<std::uint32_t>(firstOfKind.size()));
    for (const Component* c : firstOfKind) {
        w.Str(c->TypeName());
        w.U64(LayoutOf(const_cast<Component&>(*c)));
    }
    w.U32(static_cast<std::uint32_t>(made.size()));
    for (const Made& m : made) {
        if (m.component) {
            w.U8(kComponentRecord);
            w.U32(index.at(m.object));
            w.U32(kinds.at(m.component->TypeName()));
            w.U8(m.component->enabled() ? 1 : 0);
            continue;
        }
        const SceneObject& o = *m.object;
        w.U8(kObjectRecord);
        const SceneObject* parent = o.parent();
        w.U32(parent ? index.at(parent) : kNoImageObject);
        w.Str(o.name);
        w.Str(o.tag);
        w.U8(o.activeSelf() ? 1 : 0);
        w.Bytes(&o.localPosition_, sizeof o.localPosition_);
        w.Bytes(&o.localRotation_, sizeof o.localRotation_);
        w.Bytes(&o.localScale_, sizeof o.localScale_);
        w.U32(static_cast<std::uint32_t>(o.children().size()));
        w.U32(static_cast<std::uint32_t>(o.components().size()));
    }
    for (const Made& m : made) {
        if (!m.component) continue;
        ImageWriter fields(&index);
        PackFields pack(fields);
        const_cast<Component*>(m.component)->Describe(pack);
        if (fields.failed)
            return error = "object \"" + m.object->Path() + "\": component \"" + m.component->TypeName() +
                           "\": a reference leaves the scene",
                   false;
        w.Str(fields.out);
    }
    // The whole body is hashed too: a damaged file is refused, not half believed.
    ImageWriter head;
    head.Bytes(kMagic, sizeof kMagic);
    head.U32(kVersion);
    head.U64(Hash(w.out));
    out = std::move(head.out) + w.out;
    return true;
}

bool SceneImage::Build(Engine& engine, std::string_view image, std::string_view label, std::string_view sceneText,
                       SceneObject& container) {
    ImageReader head(image);
    char magic[sizeof kMagic];
    std::uint32_t version = 0;
    std::uint64_t length = 0, hash = 0;
    if (!head.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return false;
    if (!head.U32(version) || version != kVersion || !head.U64(hash)) return false;
    std::string_view body = image.substr(image.size() - head.left());
    if (Hash(body) != hash) return false;
    ImageReader r(body);
    std::string_view imageLabel;
    if (!r.View(imageLabel) || imageLabel != label) return false;
    if (!r.U64(length) || !r.U64(hash) || length != sceneText.size() || hash != Hash(sceneText)) return false;
    std::uint32_t prefabCount = 0;
    if (!r.Count(prefabCount, 28)) return false;
    IAssetSource* assets = engine.assets();
    for (std::uint32_t i = 0; i < prefabCount; ++i) {
        std::string path;
        std::uint64_t stamp = 0;
        if (!r.Str(path) || !r.U64(length) || !r.U64(hash) || !r.U64(stamp) || !assets) return false;
        if (stamp != 0 && assets->Stamp(path) == stamp) continue;
        std::optional<std::string> text = assets->ReadText(path);
        if (!text || text->size() != length || Hash(*text) != hash) return false;
    }

    struct Kind {
        std::string_view name;
        std::uint64_t layout = 0;
        bool checked = false;
        const ComponentRegistry::Factory* make = nullptr;  // looked up at the first of its kind
    };
    std::uint32_t kindCount = 0;
    if (!r.Count(kindCount, 12)) return false;
    std::vector<Kind> kinds(kindCount);
    for (Kind& k : kinds)
        if (!r.View(k.name) || !r.U64(k.layout)) return false;

    std::uint32_t count = 0;
    if (!r.Count(count, 10)) return false;
    std::vector<SceneObject*> objects;
    std::vector<Component*> components;
    objects.reserve(count);
    components.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0, flag = 0;
        std::uint32_t at = 0;
        if (!r.U8(kind) || !r.U32(at)) return false;
        if (kind == kComponentRecord) {
            std::uint32_t kindIndex = 0;
            if (at >= objects.size() || !r.U32(kindIndex) || kindIndex >= kinds.size() || !r.U8(flag)) return false;
            Kind& k = kinds[kindIndex];
            if (!k.make && !(k.make = engine.registry().Find(k.name))) return false;
            auto comp = (*k.make)();
            if (!comp) return false;
            Component& c = objects[at]->AttachComponent(std::move(comp));
            // Checked once a kind: the fields of every component of it are read in that order.
            if (!k.checked && LayoutOf(c) != k.layout) return false;
            k.checked = true;
            if (c.enabled() != (flag != 0)) c.SetEnabled(flag != 0);
            components.push_back(&c);
            continue;
        }
        if (kind != kObjectRecord || (at != kNoImageObject && at >= objects.size())) return false;
        std::string name, tag;
        if (!r.Str(name) || !r.Str(tag) || !r.U8(flag)) return false;
        SceneObject& o =
            engine.CreateObjectDeferred(std::move(name), at == kNoImageObject ? &container : objects[at], flag != 0);
        o.tag = std::move(tag);
        if (!r.Bytes(&o.localPosition_, sizeof o.localPosition_) ||
            !r.Bytes(&o.localRotation_, sizeof o.localRotation_) || !r.Bytes(&o.localScale_, sizeof o.localScale_))
            return false;
        // Room for the children and components to come, which otherwise
        // regrow their lists one by one: a quarter of a start's allocations.
        // No list can hold more than the records that are left.
        std::uint32_t childCount = 0, componentCount = 0;
        if (!r.U32(childCount) || !r.U32(componentCount)) return false;
        const std::uint32_t left = count - i - 1;
        o.children_.reserve(std::min(childCount, left));
        o.childView_.reserve(std::min(childCount, left));
        o.components_.reserve(std::min(componentCount, left));
        o.MarkPlacementChanged();
        objects.push_back(&o);
    }
    // Every object and component exists before any field is read, so that
    // a reference finds its component wherever it lies.
    for (Component* c : components) {
        std::string_view blob;
        if (!r.View(blob)) return false;
        ImageReader fields(blob, &objects);
        UnpackFields unpack(fields);
        c->Describe(unpack);
        if (!unpack.ok || fields.left() != 0) return false;
    }
    return r.left() == 0;
}

}  // namespace clearlot
