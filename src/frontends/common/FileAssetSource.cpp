#include "frontends/common/FileAssetSource.h"

#include <cstdio>
#include <filesystem>
#include <memory>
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
    // C's stdio: a stream of the C++ library builds a locale for every file it opens.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(full.c_str(), "rb"), &std::fclose);
    std::uintmax_t size = in ? std::filesystem::file_size(full, ec) : 0;
    std::string text;
    bool ok = in && !ec;
    if (ok) {
        text.resize(static_cast<std::size_t>(size));
        ok = std::fread(text.data(), 1, text.size(), in.get()) == text.size() && !std::ferror(in.get());
    }
    if (!ok) {
        lastError_ = full.string() + ": could not be read";
        return std::nullopt;
    }
    return text;
}

}  // namespace clearlot
