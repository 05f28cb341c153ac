/*
 * Reads whole asset files below a root folder and gives each settled file a stamp that changes
 * with its metadata. Both ways in check the path's text before touching the disk. A read records
 * why it failed in lastError_, and ReadText copies that to problem_ unless the file is simply
 * missing; Stamp changes neither.
 */
#include "frontends/common/FileAssetSource.h"

#include "frontends/common/CappedFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include <time.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clearlot {

FileAssetSource::FileAssetSource(std::string root) : root_(std::move(root)) {}

std::string FileAssetSource::CheckRelativePath(const std::string& path) {
    if (path.empty()) return "empty path";
    if (path.find('\0') != std::string::npos) return "path contains a NUL byte";
    // A backslash is a separator elsewhere; refusing it keeps asset paths the same on every platform.
    if (path.find('\\') != std::string::npos) return "path contains a backslash; use /";
    if (path.front() == '/') return "absolute path; asset paths are relative to the asset folder";
    std::size_t start = 0;
    // Compares whole steps, so "a/../b" is refused while "a..b" passes. The `<=` lets the loop
    // also look at an empty last step, as in "a/".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return "path climbs out of the asset folder with \"..\"";
        start = end + 1;
    }
    return {};
}

std::uint64_t FileAssetSource::Stamp(const std::string& path) {
    if (!CheckRelativePath(path).empty()) return 0;
    struct stat st {};
    std::filesystem::path full = std::filesystem::path(root_) / path;
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    double changed = static_cast<double>(st.st_ctim.tv_sec) + static_cast<double>(st.st_ctim.tv_nsec) * 1e-9;
    double nowSeconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    // A change time in the future gives a negative age and so no stamp either, with the default
    // wait.
    if (!(nowSeconds - changed >= settleSeconds)) return 0;
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t part : {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                               static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ctim.tv_sec),
                               static_cast<std::uint64_t>(st.st_ctim.tv_nsec)}) {
        // Mixing after each part makes the result depend on the order of the parts as well as
        // their values.
        h = (h ^ part) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // 0 means "no stamp" to callers, so a hash that happens to be 0 becomes 1.
    return h ? h : 1;
}

std::optional<std::string> FileAssetSource::ReadText(const std::string& path) {
    problem_.clear();
    std::optional<std::string> text = ReadChecked(path);
    // Recognises a missing file by the wording ReadChecked uses, so the two texts must change
    // together.
    if (!text && lastError_.find(": no such file") == std::string::npos) problem_ = lastError_;
    return text;
}

std::optional<std::string> FileAssetSource::ReadChecked(const std::string& path) {
    lastError_ = CheckRelativePath(path);
    if (!lastError_.empty()) {
        lastError_ = path + ": " + lastError_;
        return std::nullopt;
    }
    std::filesystem::path full = std::filesystem::path(root_) / path;
    // Plain descriptors, four calls a file: a start reads a dozen files, and
    // on a virtual machine every call into the kernel costs microseconds.
    // Opened without blocking, so that a FIFO is refused, not waited on.
    int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        std::error_code ec;
        // errno is tested first, before the file system calls can overwrite it.
        bool exists = errno != ENOENT && errno != ENOTDIR && std::filesystem::exists(full, ec);
        lastError_ = full.string() + (!exists                                       ? ": no such file"
                                      : !std::filesystem::is_regular_file(full, ec) ? ": not a file"
                                                                                    : ": could not be read");
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // read. A folder can be opened read-only and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        lastError_ = full.string() + ": not a file";
        return std::nullopt;
    }
    // Comes before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > file_caps::kAsset) {
        ::close(fd);
        lastError_ = full.string() + ": larger than its limit of " + DescribeBytes(file_caps::kAsset);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the file shrank after its size was taken. Bytes added since then
        // are not read, and an empty file skips the loop and gives an empty string, not a failure.
        if (n <= 0) {
            ok = false;  // failed, or cut short while being read
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) {
        lastError_ = full.string() + ": could not be read";
        return std::nullopt;
    }
    return text;
}

}  // namespace clearlot
