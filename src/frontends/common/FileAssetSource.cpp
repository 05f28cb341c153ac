#include "frontends/common/FileAssetSource.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace clearlot {

FileAssetSource::FileAssetSource(std::string root) : root_(std::move(root)) {}

std::string FileAssetSource::CheckRelativePath(const std::string& path) {
    if (path.empty()) return "empty path";
    if (path.find('\0') != std::string::npos) return "path contains a NUL byte";
    // A backslash is a separator elsewhere; refusing it keeps asset paths the same on every platform.
    if (path.find('\\') != std::string::npos) return "path contains a backslash; use /";
    if (path.front() == '/') return "absolute path; asset paths are relative to the asset folder";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return "path climbs out of the asset folder with \"..\"";
        start = end + 1;
    }
    return {};
}

std::optional<std::string> FileAssetSource::ReadText(const std::string& path) {
    lastError_ = CheckRelativePath(path);
    if (!lastError_.empty()) {
        lastError_ = path + ": " + lastError_;
        return std::nullopt;
    }
    std::filesystem::path full = std::filesystem::path(root_) / path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        lastError_ = full.string() + (std::filesystem::exists(full, ec) ? ": not a file" : ": no such file");
        return std::nullopt;
    }
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    std::string text;
    if (size >= 0) {
        text.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(text.data(), size);
    }
    if (size < 0 || !in || in.gcount() != size) {
        lastError_ = full.string() + ": could not be read";
        return std::nullopt;
    }
    return text;
}

}  // namespace clearlot
