/*
 * Converts component fields to JSON or to image bytes and back, picking the conversion at compile
 * time from the field's C++ type. Describe() calls the visitor once per field; the call wraps the
 * value in a Typed object and passes it to Visit as a FieldAccess, so a visitor handles fields
 * without knowing their types. Typed forwards to FieldCodec<T> for JSON and to ImageCodec<T> for
 * images. Both sides report failure by returning false, JSON with a message as well, and a field
 * whose own read fails keeps its old value. A new field type needs a form in both codecs, because
 * Typed overrides all four operations.
 */
#pragma once
// Designer-set fields. A component lists its fields once, in Describe():
//
//   void Describe(FieldVisitor& f) override {
//       f("distance", distance);
//       f("seats", seats);          // std::vector<Handle<SceneObject>>
//       f("parkingManager", pm);    // Handle<ParkingManager>
//   }
//
// That one list drives scene loading, template copies and state dumps: each
// of them is a FieldVisitor that writes a field to JSON or reads it back.
// References between objects go through a RefCodec, which decides how an
// object is named (a path in a scene file, an id inside a copy).
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ColorEnum.h"
#include "core/Handle.h"
#include "core/Quat.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "engine/ImageBytes.h"
#include "engine/SceneObject.h"

namespace clearlot {

using Json = nlohmann::json;

class RefCodec {
public:
    virtual ~RefCodec() = default;
    // How `target` is written; null for no object.
    virtual Json Write(const SceneObject* target) = 0;
    // The object a written reference names; false with `error` set when it names none.
    virtual bool Read(const Json& ref, SceneObject*& out, std::string& error) = 0;
};

// Names for an enumeration's values, so that files can spell them. Specialise
// with `static constexpr std::array<std::string_view, N> names`.
template <class E>
struct EnumNames;

// Declared without a body, so a field type that matches no specialisation stops the build instead
// of being skipped at run time. The second parameter is there for specialisations that apply under
// a condition, such as the one for component handles.
template <class T, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static Json Write(const bool& v, RefCodec&) { return v; }
    static bool Read(const Json& j, bool& v, RefCodec&, std::string& err) {
        // The comma operator sets the message first and then yields false as the result; the other
        // readers use the same form.
        if (!j.is_boolean()) return err = "expected true or false", false;
        v = j.get<bool>();
        return true;
    }
};

template <>
struct FieldCodec<int> {
    static Json Write(const int& v, RefCodec&) { return v; }
    static bool Read(const Json& j, int& v, RefCodec&, std::string& err) {
        if (!j.is_number_integer()) return err = "expected an integer", false;
        // get<int>() converts without a range check, so the range is tested first, in the type the
        // number is stored as. An unsigned 3000000000 is above INT_MAX (2147483647) and is refused
        // rather than wrapping to a negative value. A value such as 2.0 has already failed above,
        // since it is stored as a float.
        if (j.is_number_unsigned() ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)
                                   : (j.get<std::int64_t>() < INT_MIN || j.get<std::int64_t>() > INT_MAX))
            return err = "integer out of range", false;
        v = j.get<int>();
        return true;
    }
};

template <>
struct FieldCodec<float> {
    static Json Write(const float& v, RefCodec&) { return v; }
    static bool Read(const Json& j, float& v, RefCodec&, std::string& err) {
        if (!j.is_number()) return err = "expected a number", false;
        // Read as a double first so that the range can be tested before narrowing: 1e39 is a valid
        // double but exceeds FLT_MAX (about 3.4e38), and casting it to float would be undefined.
        // Whole numbers are accepted too.
        double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return err = "number out of range", false;
        v = static_cast<float>(d);
        return true;
    }
};

template <>
struct FieldCodec<double> {
    static Json Write(const double& v, RefCodec&) { return v; }
    static bool Read(const Json& j, double& v, RefCodec&, std::string& err) {
        if (!j.is_number()) return err = "expected a number", false;
        v = j.get<double>();
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static Json Write(const std::string& v, RefCodec&) { return v; }
    static bool Read(const Json& j, std::string& v, RefCodec&, std::string& err) {
        if (!j.is_string()) return err = "expected a string", false;
        v = j.get<std::string>();
        return true;
    }
};

template <>
struct FieldCodec<Vec3> {
    static Json Write(const Vec3& v, RefCodec&) { return Json::array({v.x, v.y, v.z}); }
    static bool Read(const Json& j, Vec3& v, RefCodec& rc, std::string& err) {
        // The element kinds are checked here so that a wrong shape gets a message showing the
        // expected one; after this the float reader can only fail on range.
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
            return err = "expected [x, y, z]", false;
        // Collected aside, so that a bad third number does not leave the first two already written
        // to the field.
        float c[3];
        for (int i = 0; i < 3; ++i)
            if (!FieldCodec<float>::Read(j[i], c[i], rc, err)) return false;
        v = {c[0], c[1], c[2]};
        return true;
    }
};

template <>
struct FieldCodec<Vec2> {
    static Json Write(const Vec2& v, RefCodec&) { return Json::array({v.x, v.y}); }
    static bool Read(const Json& j, Vec2& v, RefCodec& rc, std::string& err) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            return err = "expected [x, y]", false;
        float c[2];
        for (int i = 0; i < 2; ++i)
            if (!FieldCodec<float>::Read(j[i], c[i], rc, err)) return false;
        v = {c[0], c[1]};
        return true;
    }
};

// Rotations are written as euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    // The angles are derived from the quaternion, so a JSON round trip may differ slightly in the
    // last digits; the image form copies the components instead.
    static Json Write(const Quat& q, RefCodec& rc) { return FieldCodec<Vec3>::Write(q.eulerAngles(), rc); }
    static bool Read(const Json& j, Quat& q, RefCodec& rc, std::string& err) {
        Vec3 e;
        if (!FieldCodec<Vec3>::Read(j, e, rc, err)) return false;
        q = Quat::Euler(e);
        return true;
    }
};

template <>
struct FieldCodec<ColorEnum> {
    static Json Write(const ColorEnum& c, RefCodec&) { return std::string(ColorName(c)); }
    static bool Read(const Json& j, ColorEnum& c, RefCodec&, std::string& err) {
        if (j.is_string()) {
            auto v = ColorFromName(j.get<std::string>());
            if (!v) return err = "unknown colour \"" + j.get<std::string>() + "\"", false;
            c = *v;
            return true;
        }
        if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 7) {
            c = static_cast<ColorEnum>(j.get<int>());
            return true;
        }
        return err = "expected a colour name", false;
    }
};

// True only for an enumeration whose EnumNames has been specialised: the unspecialised template is
// incomplete, so the requirement fails quietly and the codec below does not apply.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names.size();
};

// ColorEnum has a full specialisation above, which wins over this one even if names were given for
// it.
template <NamedEnum E>
struct FieldCodec<E, void> {
    static Json Write(const E& e, RefCodec&) {
        // The value itself is the index into the names. With three names, 1 is written as
        // names[1], while 5 is written as the number 5, which Read then refuses. A negative value
        // becomes a huge index here and so is written as a number as well.
        auto i = static_cast<std::size_t>(e);
        return i < EnumNames<E>::names.size() ? Json(std::string(EnumNames<E>::names[i])) : Json(static_cast<int>(e));
    }
    static bool Read(const Json& j, E& e, RefCodec&, std::string& err) {
        if (j.is_string()) {
            auto s = j.get<std::string>();
            // The position found becomes the value, so the names must stand in the order of the
            // enumerators, counting from 0 without gaps.
            for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
                if (EnumNames<E>::names[i] == s) {
                    e = static_cast<E>(i);
                    return true;
                }
            return err = "unknown value \"" + s + "\"", false;
        }
        if (j.is_number_integer() && j.get<int>() >= 0 && j.get<std::size_t>() < EnumNames<E>::names.size()) {
            e = static_cast<E>(j.get<int>());
            return true;
        }
        return err = "expected a value name", false;
    }
};

template <>
struct FieldCodec<Handle<SceneObject>> {
    static Json Write(const Handle<SceneObject>& h, RefCodec& rc) { return rc.Write(h.get()); }
    static bool Read(const Json& j, Handle<SceneObject>& h, RefCodec& rc, std::string& err) {
        SceneObject* o = nullptr;
        // A reference to no object is a success with `o` left null, and gives an empty handle;
        // only a reference that cannot be resolved fails.
        if (!rc.Read(j, o, err)) return false;
        h = Handle<SceneObject>(o);
        return true;
    }
};

// A reference to a component is written as its object; reading takes that object's first component of the kind.
template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static Json Write(const Handle<T>& h, RefCodec& rc) { return rc.Write(h ? &h->object() : nullptr); }
    static bool Read(const Json& j, Handle<T>& h, RefCodec& rc, std::string& err) {
        SceneObject* o = nullptr;
        if (!rc.Read(j, o, err)) return false;
        // No object is a valid value that clears the handle, and must be handled before the
        // component lookup dereferences `o`.
        if (!o) {
            h.reset();
            return true;
        }
        // The target's components must already be attached when this runs, or a correct reference
        // is reported as missing its component. T also needs a kTypeName for that message.
        T* c = o->GetComponent<T>();
        if (!c) return err = "object \"" + o->Path() + "\" has no " + T::kTypeName, false;
        h = Handle<T>(c);
        return true;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static Json Write(const std::vector<T>& v, RefCodec& rc) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<T>::Write(e, rc));
        return a;
    }
    static bool Read(const Json& j, std::vector<T>& v, RefCodec& rc, std::string& err) {
        if (!j.is_array()) return err = "expected a list", false;
        // Filled aside and moved in at the end, so one bad item cannot leave the field with half a
        // list.
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<T>::Read(j[i], out[i], rc, err)) {
                // Each level of nesting adds its own index in front, so a bad first number in the
                // third inner list reads "item 2: item 0: expected a number".
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
        }
        v = std::move(out);
        return true;
    }
};

// The same fields in a baked scene image (engine/SceneImage.h): plain values
// as their bytes, so that a value reads back bit for bit as it was baked.
template <class T, class = void>
struct ImageCodec {
    // Pointers are excluded because an address means nothing once the image is loaded again. The
    // bytes follow the type's size and layout in memory, so changing either makes existing images
    // unreadable for that field.
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>, "no image form for this field type");
    static void Pack(const T& v, ImageWriter& w) { w.Bytes(&v, sizeof v); }
    static bool Unpack(ImageReader& r, T& v) { return r.Bytes(&v, sizeof v); }
};

template <>
struct ImageCodec<std::string> {
    static void Pack(const std::string& v, ImageWriter& w) { w.Str(v); }
    static bool Unpack(ImageReader& r, std::string& v) { return r.Str(v); }
};

template <class T>
struct ImageCodec<std::vector<T>> {
    static void Pack(const std::vector<T>& v, ImageWriter& w) {
        // The count goes first, since the items carry no end mark.
        w.U32(static_cast<std::uint32_t>(v.size()));
        for (const T& e : v) ImageCodec<T>::Pack(e, w);
    }
    static bool Unpack(ImageReader& r, std::vector<T>& v) {
        std::uint32_t n = 0;
        // Every item form takes at least one byte, so a count larger than the bytes left must be
        // wrong. With 10 bytes left, a count of 4000000000 is refused here, before reserve() could
        // ask for that much memory.
        if (!r.Count(n, 1)) return false;
        std::vector<T> out;
        out.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            T e{};
            if (!ImageCodec<T>::Unpack(r, e)) return false;
            out.push_back(std::move(e));
        }
        v = std::move(out);
        return true;
    }
};

template <>
struct ImageCodec<Handle<SceneObject>> {
    // Pack returns nothing: a target the writer cannot place is recorded in its `failed` flag,
    // which has to be checked once packing is done.
    static void Pack(const Handle<SceneObject>& h, ImageWriter& w) { w.Ref(h.get()); }
    static bool Unpack(ImageReader& r, Handle<SceneObject>& h) {
        SceneObject* o = nullptr;
        // The index refers to the reader's object list, so the objects must exist before any field
        // that points at them is unpacked.
        if (!r.Ref(o)) return false;
        h = Handle<SceneObject>(o);
        return true;
    }
};

// As in scene files: the component's object, and on reading its first component of the kind.
template <class T>
struct ImageCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void Pack(const Handle<T>& h, ImageWriter& w) { w.Ref(h ? &h->object() : nullptr); }
    static bool Unpack(ImageReader& r, Handle<T>& h) {
        SceneObject* o = nullptr;
        if (!r.Ref(o)) return false;
        if (!o) {
            h.reset();
            return true;
        }
        T* c = o->GetComponent<T>();
        // Unlike the JSON reader this gives no reason, only failure. Components therefore have to
        // be in place on all referenced objects before fields are unpacked.
        if (!c) return false;
        h = Handle<T>(c);
        return true;
    }
};

// One field as a visitor sees it: write it to JSON, or read it from JSON.
class FieldAccess {
public:
    virtual Json Write(RefCodec& rc) const = 0;
    // Const although it changes the field: the access object only holds a reference, and the value
    // behind it is what gets written.
    virtual bool Read(const Json& j, RefCodec& rc, std::string& error) const = 0;
    virtual void Pack(ImageWriter& w) const = 0;
    virtual bool Unpack(ImageReader& r) const = 0;

protected:
    // Protected and not virtual, so nothing can be deleted through this interface; the access
    // objects live on the stack.
    ~FieldAccess() = default;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void operator()(const char* name, T& value) {
        // Exists only for the duration of this call, so a visitor must do its work inside Visit
        // and not keep the FieldAccess for later.
        Typed<T> access(value);
        Visit(name, access);
    }

protected:
    virtual void Visit(const char* name, const FieldAccess& field) = 0;

private:
    template <class T>
    class Typed final : public FieldAccess {
    public:
        explicit Typed(T& v) : v_(v) {}
        Json Write(RefCodec& rc) const override { return FieldCodec<T>::Write(v_, rc); }
        bool Read(const Json& j, RefCodec& rc, std::string& error) const override {
            return FieldCodec<T>::Read(j, v_, rc, error);
        }
        void Pack(ImageWriter& w) const override { ImageCodec<T>::Pack(v_, w); }
        bool Unpack(ImageReader& r) const override { return ImageCodec<T>::Unpack(r, v_); }

    private:
        T& v_;
    };
};

// Every field as its image bytes, in Describe() order, and back.
class PackFields final : public FieldVisitor {
public:
    explicit PackFields(ImageWriter& w) : w_(w) {}

protected:
    // The name is dropped and no type is recorded. Renaming a field leaves an image readable, but
    // adding, removing, reordering or retyping one shifts every byte after it.
    void Visit(const char*, const FieldAccess& field) override { field.Pack(w_); }

private:
    ImageWriter& w_;
};

// Stops at the first field that does not read; `ok` says whether all did.
class UnpackFields final : public FieldVisitor {
public:
    explicit UnpackFields(ImageReader& r) : r_(r) {}
    // Starts true, so a component without fields counts as read. It does not tell whether bytes
    // are left over in the stream.
    bool ok = true;

protected:
    void Visit(const char*, const FieldAccess& field) override {
        // After a failure the read position no longer matches the next field, so going on would
        // fill it with unrelated bytes. Fields read before the failure keep their new values.
        if (ok) ok = field.Unpack(r_);
    }

private:
    ImageReader& r_;
};

}  // namespace clearlot
