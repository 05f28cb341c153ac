#pragma once
// Keeps the preference store in one file. A write goes to "<path>.tmp" in the
// same folder, is flushed to the device, and is renamed over the file, then
// the folder is flushed too: after a crash or power cut the file holds either
// the previous or the new content, never a mix. A ".tmp" left behind by a
// crash is never read and is overwritten by the next write.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Backends.h"

namespace clearlot {

class FilePrefsBackend final : public IPrefsBackend {
public:
    explicit FilePrefsBackend(std::filesystem::path path);

    // Nothing when the file does not exist; an empty text when it exists but
    // cannot be read, so that the store sets it aside rather than overwrite it.
    std::optional<std::string> Load() override;
    // Creates the folder when it is missing. False on any failure, with the
    // reason in lastError(); the old file is then left as it was.
    bool Store(const std::string& bytes) override;
    // Renames the file to "<path>.corrupt-N" with the first free N (1, 2, ...)
    // and returns that path; empty when it could not be renamed.
    std::string SetAside() override;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path tempPath() const;
    // One line naming what failed last, for the front end's log.
    const std::string& lastError() const override { return lastError_; }

private:
    bool Fail(const std::string& what, int err);

    std::filesystem::path path_;
    std::string lastError_;
};

}  // namespace clearlot
