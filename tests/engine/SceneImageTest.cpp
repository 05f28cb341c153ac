// Scenes built from their baked images against the same scenes read from
// their files: the same world, made in the same order, playing the same game;
// and any change to what an image was baked from sends the load to the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ComponentRegistry.h"
#include "engine/EventLog.h"
#include "engine/Fields.h"
#include "engine/SceneImage.h"
#include "engine/SceneLoader.h"
#include "game/FixedStepRunner.h"
#include "levels/AutoPlay.h"
#include "platform/testing/Recording.h"
#include "support/FolderAssets.h"

using namespace clearlot;
using test_support::FolderAssets;

namespace {

using Images = std::map<std::string, std::string>;  // scene path -> image

// Every object and component of the world in hierarchy order, as its
// tracking id counted from the world's first: the order things were made in.
std::vector<std::uint64_t> MadeOrder(Engine& engine) {
    std::vector<std::uint64_t> ids;
    engine.ForEachObject([&](SceneObject& o) {
        ids.push_back(o.TrackingId());
        for (const auto& c : o.components()) ids.push_back(c->TrackingId());
    });
    if (ids.empty()) return ids;
    std::uint64_t first = *std::min_element(ids.begin(), ids.end());
    for (auto& id : ids) id -= first;
    return ids;
}

struct Played {
    bool fromImage = false;
    std::string world;                // right after the load, hooks run
    std::vector<std::uint64_t> made;  // likewise
    std::vector<std::string> events;
};

// Loads `scene` (with `images` when given) and plays it: `autoplay` seconds of
// the solver's line, or one second untouched.
Played Play(FolderAssets& assets, int scene, const Images* images, double autoplay = 0) {
    Played out;
    FixedStepRunner runner(5);
    clearlot::testing::RecordingEvents events;
    runner.engine().events().SetSink(&events);
    if (images)
        runner.engine().sceneImages = [images](const std::string& label) -> std::optional<std::string> {
            auto it = images->find(label);
            if (it == images->end()) return std::nullopt;
            return it->second;
        };
    std::string error;
    EXPECT_TRUE(runner.Start(assets, nullptr, scene, &error)) << error;
    out.fromImage = runner.engine().sceneFromImage();
    out.world = DumpWorld(runner.engine()).dump(1);
    out.made = MadeOrder(runner.engine());
    if (autoplay > 0) levels::AutoPlay(runner, autoplay, false);
    else runner.RunUntil(1.0);
    out.events = events.lines;
    return out;
}

Images BakeAll(FolderAssets& assets) {
    FixedStepRunner baker(1);
    baker.engine().SetAssetSource(&assets);
    std::string error;
    EXPECT_TRUE(baker.engine().LoadBuildList(&error)) << error;
    Images images;
    for (const std::string& path : baker.engine().buildList()) {
        std::optional<std::string> text = assets.ReadText(path);
        EXPECT_TRUE(text) << path;
        if (!text) continue;
        std::string image;
        EXPECT_TRUE(baker.engine().BakeSceneImage(*text, path, image, &error)) << error;
        images[path] = image;
    }
    return images;
}

class SceneImageTest : public ::testing::Test {
protected:
    FolderAssets assets{{CLEARLOT_ASSET_DIR "/"}};
};

TEST_F(SceneImageTest, EveryShippedSceneBuildsTheSameWorldFromItsImage) {
    Images images = BakeAll(assets);
    ASSERT_GT(images.size(), 20u);
    for (int scene = 0; scene < static_cast<int>(images.size()); ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        Played file = Play(assets, scene, nullptr);
        Played image = Play(assets, scene, &images);
        EXPECT_FALSE(file.fromImage);
        ASSERT_TRUE(image.fromImage);
        EXPECT_EQ(image.world, file.world);
        EXPECT_EQ(image.made, file.made);
        EXPECT_EQ(image.events, file.events);
    }
}

TEST_F(SceneImageTest, LevelsPlayTheSameGameFromTheirImages) {
    Images images = BakeAll(assets);
    for (int scene : {2, 4, 12, 30}) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        Played file = Play(assets, scene, nullptr, 40);
        Played image = Play(assets, scene, &images, 40);
        ASSERT_TRUE(image.fromImage);
        EXPECT_GT(file.events.size(), 20u);
        EXPECT_EQ(image.events, file.events);
    }
}

// Each case edits what scene 2 was baked from, or the image itself; the load
// must read the files then and give what they say now. Unchanged, the same
// image is taken, so each case falls back for its edit alone.
TEST_F(SceneImageTest, AnyChangeToWhatAnImageWasBakedFromFallsBackToTheFile) {
    const int scene = 2;
    Images images = BakeAll(assets);
    FixedStepRunner probe(1);
    probe.engine().SetAssetSource(&assets);
    ASSERT_TRUE(probe.engine().LoadBuildList());
    const std::string path = probe.engine().buildList()[scene];
    const std::string sceneText = *assets.ReadText(path);
    const std::string prefab = "prefabs/level.json";
    const std::string prefabText = *assets.ReadText(prefab);
    ASSERT_NE(images[path].find(prefab), std::string::npos) << "the level prefab is not among the image's sources";

    auto renamed = [](std::string text, const std::string& from, const std::string& to) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // asset texts served instead
        std::optional<std::string> image;          // image served instead
        bool changesTheWorld = false;
    };
    const std::string& baked = images[path];
    std::string flipped = baked;
    flipped[flipped.size() / 2] ^= 0x20;
    const std::vector<Case> cases = {
        {"scene text with a space more", {{path, sceneText + " "}}, std::nullopt},
        {"scene text with a vehicle moved", {{path, renamed(sceneText, "-4.0,", "-4.5,")}}, std::nullopt, true},
        {"prefab text with a line more", {{prefab, prefabText + "\n"}}, std::nullopt},
        {"prefab text with the camera widened",
         {{prefab, renamed(prefabText, "\"fieldOfView\": 34", "\"fieldOfView\": 35")}},
         std::nullopt,
         true},
        {"image cut short", {}, baked.substr(0, baked.size() - 3)},
        {"image cut to its header", {}, baked.substr(0, 16)},
        {"image with a byte flipped", {}, flipped},
        {"image of another scene", {}, images[probe.engine().buildList()[scene + 1]]},
        {"empty image", {}, std::string()},
    };
    const Played baseline = Play(assets, scene, &images);
    ASSERT_TRUE(baseline.fromImage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderAssets edited{{CLEARLOT_ASSET_DIR "/"}};
        edited.files = c.files;
        Images served = images;
        if (c.image) served[path] = *c.image;
        Played file = Play(edited, scene, nullptr);
        Played image = Play(edited, scene, &served);
        EXPECT_FALSE(image.fromImage);
        EXPECT_EQ(image.world, file.world);
        EXPECT_EQ(image.events, file.events);
        if (c.changesTheWorld) EXPECT_NE(image.world, baseline.world);
        else EXPECT_EQ(image.world, baseline.world);
    }
}

// Assets whose source vouches for some files with a stamp, counting what is read.
class StampedAssets final : public FolderAssets {
public:
    StampedAssets() : FolderAssets({CLEARLOT_ASSET_DIR "/"}) {}
    std::map<std::string, std::uint64_t> stamps;
    std::map<std::string, int> reads;
    std::optional<std::string> ReadText(const std::string& path) override {
        ++reads[path];
        return FolderAssets::ReadText(path);
    }
    std::uint64_t Stamp(const std::string& path) override {
        auto it = stamps.find(path);
        return it == stamps.end() ? 0 : it->second;
    }
};

// A prefab whose stamp is the one it had at baking is taken on the stamp's
// word; any other stamp, or none, has its text read and checked.
TEST_F(SceneImageTest, APrefabWhoseStampHoldsIsNotReadAgain) {
    const std::string prefab = "prefabs/level.json";
    StampedAssets bakedFrom;
    bakedFrom.stamps[prefab] = 7;
    Images images = BakeAll(bakedFrom);
    const std::string prefabText = *bakedFrom.ReadText(prefab);
    const std::string camera = "\"fieldOfView\": 34";
    std::string widened = prefabText;
    ASSERT_NE(widened.find(camera), std::string::npos);
    widened.replace(widened.find(camera), camera.size(), "\"fieldOfView\": 35");
    struct Case {
        const char* what;
        std::uint64_t stamp;
        std::optional<std::string> text;  // served instead of the file's
        bool fromImage;
        int prefabReads;
    };
    const std::vector<Case> cases = {
        {"the same stamp", 7, std::nullopt, true, 0},
        {"the same stamp, though the text changed", 7, widened, true, 0},
        {"another stamp, the same text", 8, std::nullopt, true, 1},
        {"another stamp and another text", 8, widened, false, 2},
        {"no stamp", 0, std::nullopt, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StampedAssets now;
        now.stamps[prefab] = c.stamp;
        if (c.text) now.files[prefab] = *c.text;
        Played played = Play(now, 2, &images);
        EXPECT_EQ(played.fromImage, c.fromImage);
        EXPECT_EQ(now.reads[prefab], c.prefabReads);  // a fall back reads it once more, for the file load
    }
}

// A kind whose fields differ from the baking program's (here another class
// under the camera fit's name) is never read from the image: the load reads
// the scene file and fails there, on the field the stand-in does not have.
class OtherFields final : public Component {
    CLEARLOT_COMPONENT(OtherFields)
public:
    float other = 0;
    void Describe(FieldVisitor& f) override { f("other", other); }
};

TEST_F(SceneImageTest, AComponentKindWithOtherFieldsIsReadFromTheFile) {
    Images images = BakeAll(assets);
    FixedStepRunner runner(5);
    runner.engine().registry().Register("CameraFit", [] { return std::unique_ptr<Component>(new OtherFields()); });
    runner.engine().sceneImages = [&images](const std::string& label) -> std::optional<std::string> {
        return images.at(label);
    };
    // From the image the load would go through; the file names the field the stand-in lacks.
    std::string error;
    EXPECT_FALSE(runner.Start(assets, nullptr, 2, &error));
    EXPECT_FALSE(runner.engine().sceneFromImage());
    EXPECT_EQ(
        error,
        "scenes/levels/level_01.json: object \"Level/Main Camera\": component \"CameraFit\": unknown field \"points\"");
}

// A scene file with a fault is not baked: its error is the loader's own line.
TEST_F(SceneImageTest, AFaultySceneIsNotBakedAndSaysWhy) {
    FixedStepRunner baker(1);
    baker.engine().SetAssetSource(&assets);
    std::string image, error;
    EXPECT_FALSE(
        baker.engine().BakeSceneImage(R"({"objects": [{"name": "A", "colour": 1}]})", "bad.json", image, &error));
    EXPECT_EQ(error, "bad.json: object \"A\": unknown key \"colour\"");
    EXPECT_TRUE(image.empty());
}

TEST(SceneImageNames, FileNamesComeFromTheLabelsHashAlone) {
    EXPECT_EQ(SceneImage::FileName("scenes/levels/level_01.json"), SceneImage::FileName("scenes/levels/level_01.json"));
    EXPECT_NE(SceneImage::FileName("scenes/levels/level_01.json"), SceneImage::FileName("scenes/levels/level_02.json"));
    std::string name = SceneImage::FileName("../../etc/passwd");
    EXPECT_EQ(name.size(), 20u);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.substr(16), ".img");
}

}  // namespace

// A body that hashes right can still say anything. An object that claims
// more children and components than the whole image holds is built all the
// same, and its lists are sized by what the image can fill.
TEST_F(SceneImageTest, AnObjectClaimingMoreThanTheImageHoldsStillBuilds) {
    const std::string text = R"({"objects": [{"name": "Boastful", "children": [{"name": "Only"}]}]})";
    FixedStepRunner runner(1);
    Engine& engine = runner.engine();
    engine.SetAssetSource(&assets);
    std::string image, error;
    ASSERT_TRUE(engine.BakeSceneImage(text, "boast.json", image, &error)) << error;
    // The object's record: its name, an empty tag, the active flag and the
    // placement (40 bytes), then the counts of its children and components.
    const std::size_t name = image.find("Boastful");
    ASSERT_NE(name, std::string::npos);
    const std::size_t counts = name + 8 + 4 + 1 + 40;
    const std::uint32_t many = 0xffffffffu;
    std::memcpy(&image[counts], &many, sizeof many);
    std::memcpy(&image[counts + 4], &many, sizeof many);
    // The header: magic, version, then the body's hash.
    const std::uint64_t hash = SceneImage::Hash(std::string_view(image).substr(16));
    std::memcpy(&image[8], &hash, sizeof hash);

    engine.sceneImages = [&image](const std::string&) -> std::optional<std::string> { return image; };
    ASSERT_TRUE(engine.LoadSceneFromText(text, "boast.json", &error)) << error;
    ASSERT_TRUE(engine.sceneFromImage());
    SceneObject* boastful = engine.FindObject("Boastful");
    ASSERT_NE(boastful, nullptr);
    ASSERT_EQ(boastful->childCount(), 1);
    EXPECT_EQ(boastful->child(0)->name, "Only");
    EXPECT_LE(boastful->children().capacity(), 1u);
    EXPECT_LE(boastful->components().capacity(), 1u);
}
