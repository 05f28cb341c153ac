// The asset folder's and the sounds folder's readers, which go straight to
// file descriptors: what they read, and what they say about what they cannot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "frontends/common/ClipLengths.h"
#include "frontends/common/FileAssetSource.h"

namespace clearlot {
namespace {

class FileReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("clearlot-file-reads-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::filesystem::path dir;
};

TEST_F(FileReadsTest, AssetFilesReadWholeOrSayWhyNot) {
    std::string big(70000, 'x');
    big[69999] = 'y';
    Write("big.json", big);
    Write("empty.json", "");
    std::filesystem::create_directories(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "gone.json", dir / "dangling.json");

    FileAssetSource assets(dir.string());
    EXPECT_EQ(assets.ReadText("big.json"), big);
    EXPECT_EQ(assets.ReadText("empty.json"), std::string());
    struct Case {
        const char* path;
        std::string error;
    };
    const std::vector<Case> refused = {
        {"missing.json", (dir / "missing.json").string() + ": no such file"},
        {"missing/below.json", (dir / "missing/below.json").string() + ": no such file"},
        {"big.json/below.json", (dir / "big.json/below.json").string() + ": no such file"},
        {"dangling.json", (dir / "dangling.json").string() + ": no such file"},
        {"folder.json", (dir / "folder.json").string() + ": not a file"},
        {"pipe.json", (dir / "pipe.json").string() + ": not a file"},  // refused, not waited on
        {"../big.json", "../big.json: path climbs out of the asset folder with \"..\""},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(assets.ReadText(c.path), std::nullopt) << c.path;
        EXPECT_EQ(assets.lastError(), c.error);
    }
}

// A stamp stands for one version of one file: it holds while the file does,
// moves with a write or a replacement, and is not given for what cannot be
// vouched for (a file changed just now, a folder, a refused path).
TEST_F(FileReadsTest, AssetStampsFollowTheFile) {
    Write("a.json", "{}");
    std::filesystem::create_directories(dir / "folder.json");
    FileAssetSource assets(dir.string());
    EXPECT_EQ(assets.Stamp("a.json"), 0u) << "changed just now";
    assets.settleSeconds = 0;
    const std::uint64_t first = assets.Stamp("a.json");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(assets.Stamp("a.json"), first);
    Write("a.json", "{ }");  // another size
    const std::uint64_t grown = assets.Stamp("a.json");
    EXPECT_NE(grown, first);
    Write("b.json", "{ }");
    std::filesystem::rename(dir / "b.json", dir / "a.json");  // the same bytes, another file
    EXPECT_NE(assets.Stamp("a.json"), grown);
    for (const char* refused : {"missing.json", "folder.json", "../a.json", "/etc/hostname"})
        EXPECT_EQ(assets.Stamp(refused), 0u) << refused;
}

// A PCM WAV file: `extra` bytes of another chunk before the data chunk, `seconds` of mono 16-bit at 8 kHz.
std::string Wav(std::size_t extra, double seconds, std::size_t cutAfterHeader = SIZE_MAX) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    auto samples = static_cast<std::uint32_t>(seconds * 8000);
    std::string fmt = "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
    std::string other = extra ? "LIST" + u32(static_cast<std::uint32_t>(extra)) + std::string(extra, 'i') : "";
    std::string data = "data" + u32(samples * 2) + std::string(std::min<std::size_t>(samples * 2, cutAfterHeader), 's');
    std::string body = "WAVE" + fmt + other + data;
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(FileReadsTest, ClipLengthsComeFromTheHeadersWhereverTheDataChunkLies) {
    Write("near.wav", Wav(0, 0.5));
    Write("far.wav", Wav(3000, 0.25));    // the data chunk beyond the first read
    Write("cut.wav", Wav(0, 1.0, 4000));  // 2000 of the 8000 samples there
    Write("text.wav", "not a sound");
    Write("notes.txt", "ignored");
    std::vector<std::string> skipped;
    std::map<std::string, float> lengths = ReadClipLengths(dir.string(), &skipped);
    EXPECT_EQ(lengths.size(), 3u);
    EXPECT_FLOAT_EQ(lengths["near"], 0.5f);
    EXPECT_FLOAT_EQ(lengths["far"], 0.25f);
    EXPECT_FLOAT_EQ(lengths["cut"], 0.25f);
    EXPECT_EQ(skipped, std::vector<std::string>{(dir / "text.wav").string()});
}

// Read on demand, a folder gives every clip the length its listing gives,
// and nothing for a name the listing could not hold.
TEST_F(FileReadsTest, ClipLengthsReadOnDemandMatchTheListing) {
    std::filesystem::create_directories(dir / "sounds");
    Write("sounds/near.wav", Wav(0, 0.5));
    Write("sounds/far.wav", Wav(3000, 0.25));
    Write("sounds/text.wav", "not a sound");
    Write("outside.wav", Wav(0, 2.0));
    const std::string folder = (dir / "sounds").string();
    std::map<std::string, float> listed = ReadClipLengths(folder);
    MutedAudio onDemand = MutedAudio::Reading(folder);
    for (const char* clip : {"near", "far", "far", "text", "missing", "", "../outside"}) {
        auto it = listed.find(clip);
        EXPECT_EQ(onDemand.ClipLength(clip), it == listed.end() ? 0.0f : it->second) << clip;
    }
    EXPECT_FLOAT_EQ(onDemand.ClipLength("far"), 0.25f);
    EXPECT_EQ(onDemand.ClipLength(std::string("near\0", 5)), 0.0f);
}

}  // namespace
}  // namespace clearlot
