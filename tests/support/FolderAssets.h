#pragma once
// An asset source for tests: texts set in `files` first, then the files under
// each root folder, in the order given.
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Backends.h"

namespace test_support {

class FolderAssets : public clearlot::IAssetSource {
public:
    explicit FolderAssets(std::vector<std::string> roots) : roots_(std::move(roots)) {}

    std::map<std::string, std::string> files;  // served before anything on disk

    std::optional<std::string> ReadText(const std::string& path) override {
        if (auto it = files.find(path); it != files.end()) return it->second;
        for (const std::string& root : roots_) {
            std::ifstream in(root + path, std::ios::binary);
            if (!in) continue;
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
        return std::nullopt;
    }

private:
    std::vector<std::string> roots_;
};

}  // namespace test_support
