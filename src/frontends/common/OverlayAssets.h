#pragma once
// Assets for tools and tests: files held in memory (generated scenes, a build
// list) served before the asset folder on disk.
#include <map>
#include <optional>
#include <string>

#include "frontends/common/FileAssetSource.h"
#include "platform/Backends.h"

namespace clearlot {

class OverlayAssets final : public IAssetSource {
public:
    explicit OverlayAssets(std::string root = CLEARLOT_ASSET_DIR) : disk_(std::move(root)) {}
    std::map<std::string, std::string> files;
    std::optional<std::string> ReadText(const std::string& path) override {
        if (auto it = files.find(path); it != files.end()) return it->second;
        return disk_.ReadText(path);
    }
    std::string ReadProblem() const override { return disk_.ReadProblem(); }
    const std::string& root() const { return disk_.root(); }

private:
    FileAssetSource disk_;
};

}  // namespace clearlot
