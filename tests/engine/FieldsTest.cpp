// Field codecs reject values that do not fit rather than wrapping or overflowing.
#include <gtest/gtest.h>

#include "engine/Fields.h"

using namespace clearlot;

namespace {

// Satisfies the codec argument that Read takes. The number and vector fields below hold no
// references, so writing null and reading everything as null is enough.
struct NoRefs : RefCodec {
    Json Write(const SceneObject*) override { return nullptr; }
    bool Read(const Json&, SceneObject*& out, std::string&) override {
        out = nullptr;
        return true;
    }
};

TEST(FieldCodecs, NumbersOutOfRangeAreErrorsNotWrapped) {
    NoRefs rc;
    std::string err;
    int i = 7;
    // This is 2^31, one more than INT_MAX.
    EXPECT_FALSE(FieldCodec<int>::Read(Json::parse("2147483648"), i, rc, err));
    EXPECT_EQ(err, "integer out of range");
    EXPECT_FALSE(FieldCodec<int>::Read(Json::parse("-2147483649"), i, rc, err));
    // Neither failed read may touch the output, so the starting 7 survives both.
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(FieldCodec<int>::Read(Json::parse("-2147483648"), i, rc, err));
    EXPECT_EQ(i, INT_MIN);
    float f = 1;
    EXPECT_FALSE(FieldCodec<float>::Read(Json::parse("1e39"), f, rc, err));
    EXPECT_EQ(err, "number out of range");
    Vec3 v{1, 2, 3};
    EXPECT_FALSE(FieldCodec<Vec3>::Read(Json::parse("[0, 1e300, 0]"), v, rc, err));
    // Only the middle element is too large, yet the first must not have been stored either: a
    // vector is read whole or not at all.
    EXPECT_EQ(v, (Vec3{1, 2, 3}));
    EXPECT_TRUE(FieldCodec<Vec3>::Read(Json::parse("[0.5, -2, 3]"), v, rc, err));
    EXPECT_EQ(v, (Vec3{0.5f, -2, 3}));
}

}  // namespace
