/*
 * Reads a whole file into memory under a byte limit, reporting failures as text instead of
 * throwing them. ReadCappedFile opens the path, has CheckCappedDescriptor judge the open
 * descriptor rather than the name, then reads until end of file. The limit is enforced twice, on
 * the reported size and on the bytes that arrive, because a file can grow in between.
 */
#include "frontends/common/CappedFile.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clearlot {

std::string DescribeBytes(std::size_t bytes) {
    // Only exact multiples get a larger unit, so no limit is rounded: 1572864 gives "1536 KiB",
    // 1537 gives "1537 bytes".
    if (bytes >= file_caps::kMiB && bytes % file_caps::kMiB == 0)
        return std::to_string(bytes / file_caps::kMiB) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string CheckCappedDescriptor(int fd, std::size_t cap, std::size_t* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "not a regular file (a device, a pipe or a socket)";
    if (static_cast<std::uint64_t>(st.st_size) > cap)
        return "larger than its limit of " + DescribeBytes(cap) + " (" + std::to_string(st.st_size) + " bytes)";
    if (size) *size = static_cast<std::size_t>(st.st_size);
    return {};
}

CappedRead ReadCappedFile(const std::string& path, std::size_t cap) {
    CappedRead r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR counts as missing too: a parent in the path is a plain file, so nothing can
        // exist below it.
        r.missing = errno == ENOENT || errno == ENOTDIR;
        r.error = path + (r.missing ? ": no such file" : std::string(": cannot be opened: ") + std::strerror(errno));
        return r;
    }
    std::size_t size = 0;
    std::string why = CheckCappedDescriptor(fd, cap, &size);
    if (!why.empty()) {
        ::close(fd);
        r.error = path + ": " + why;
        return r;
    }
    // One byte more than the size says: a file that grows while it is read is
    // read to the cap at most, and then refused.
    std::string text(size + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before close, which may change errno.
            r.error = path + ": cannot be read: " + std::strerror(errno);
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > cap) {
            r.error = path + ": larger than its limit of " + DescribeBytes(cap);
            ::close(fd);
            return r;
        }
        // Full but still within the cap, so the buffer always grows here; at cap + 1 bytes the
        // check above has already returned.
        if (got == text.size()) text.resize(std::min(cap + 1, text.size() * 2));
    }
    ::close(fd);
    text.resize(got);
    r.bytes = std::move(text);
    return r;
}

}  // namespace clearlot
