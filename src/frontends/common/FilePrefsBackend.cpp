#include "frontends/common/FilePrefsBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace clearlot {
namespace {

// The folder fsync makes the rename itself durable; without it a power cut
// right after the rename may bring the old name back.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems refuse fsync on a folder (EINVAL). The new content is
    // already in place by then, so this is best effort and not a failed write.
    (void)::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Exists(const std::filesystem::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

FilePrefsBackend::FilePrefsBackend(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path FilePrefsBackend::tempPath() const {
    std::filesystem::path tmp = path_;
    tmp += ".tmp";
    return tmp;
}

bool FilePrefsBackend::Fail(const std::string& what, int err) {
    lastError_ = what + " " + path_.string() + ": " + std::strerror(err);
    return false;
}

std::optional<std::string> FilePrefsBackend::Load() {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("cannot open", errno);
        return std::string();
    }
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", errno);
            ::close(fd);
            return std::string();
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool FilePrefsBackend::Store(const std::string& bytes) {
    std::filesystem::path folder = path_.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail("cannot create the folder of", ec.value());

    const std::filesystem::path tmp = tempPath();
    // O_TRUNC: a half-written ".tmp" from a crash is simply overwritten.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("cannot create the temporary file for", errno);
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return Fail("cannot write", err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return Fail("cannot write", err);
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return Fail("cannot replace", err);
    }
    SyncFolder(folder);
    lastError_.clear();
    return true;
}

std::string FilePrefsBackend::SetAside() {
    // One process owns its preference file, so the first free name stays free
    // until the rename below.
    constexpr int kMaxCopies = 10000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::filesystem::path candidate = path_;
        candidate += ".corrupt-" + std::to_string(n);
        if (Exists(candidate)) continue;
        if (::rename(path_.c_str(), candidate.c_str()) != 0) {
            Fail("cannot set aside", errno);
            return std::string();
        }
        std::filesystem::path folder = path_.parent_path();
        SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
        return candidate.string();
    }
    lastError_ = "cannot set aside " + path_.string() + ": every name up to .corrupt-" +
                 std::to_string(kMaxCopies) + " is taken";
    return std::string();
}

}  // namespace clearlot
