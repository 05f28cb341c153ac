#pragma once
// Assets read from a folder on disk. Scene files name other files, so a path
// is only honoured when it stays inside the root: absolute paths, ".." steps,
// backslashes and empty names are refused, whatever the file system would
// make of them.
#include <optional>
#include <string>

#include "platform/Backends.h"

namespace clearlot {

class FileAssetSource final : public IAssetSource {
public:
    explicit FileAssetSource(std::string root);

    // Nothing when the path is refused or the file cannot be read; the reason
    // is in lastError() until the next read.
    std::optional<std::string> ReadText(const std::string& path) override;

    const std::string& root() const { return root_; }
    const std::string& lastError() const { return lastError_; }

    // Empty when `path` is acceptable, else why not ("absolute path", ...).
    static std::string CheckRelativePath(const std::string& path);

private:
    std::string root_;
    std::string lastError_;
};

}  // namespace clearlot
