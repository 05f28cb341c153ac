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
    // From the file's device, inode, size and change time, which every write
    // and every replacement of the file moves on. A file changed less than
    // `settleSeconds` ago gets no stamp: a write in the same tick of the
    // file system's clock could leave its change time as it is.
    std::uint64_t Stamp(const std::string& path) override;
    std::string ReadProblem() const override { return problem_; }
    double settleSeconds = 2.0;

    const std::string& root() const { return root_; }
    const std::string& lastError() const { return lastError_; }

    // Empty when `path` is acceptable, else why not ("absolute path", ...).
    static std::string CheckRelativePath(const std::string& path);

private:
    std::optional<std::string> ReadChecked(const std::string& path);

    std::string root_;
    std::string lastError_;
    std::string problem_;  // lastError_ when the file is there
};

}  // namespace clearlot
