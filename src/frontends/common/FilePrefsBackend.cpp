#include "frontends/common/FilePrefsBackend.h"

#include "frontends/common/CappedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

namespace clearlot {
namespace {

// The log's header, at offset 0 in a block of its own so that appends never
// rewrite it: magic, generation, the snapshot's length and checksum, a spare
// word, and the checksum of the 40 bytes before it.
constexpr char kLogMagic[8] = {'C', 'L', 'P', 'R', 'L', 'O', 'G', '1'};
constexpr std::size_t kHeaderBytes = 48;
// A record: tag, payload length, generation, sequence number, checksum of the
// 24 bytes before it and of the payload; then the payload.
constexpr std::uint32_t kRecordTag = 0x43455250u;  // "PREC" read little-endian

constexpr std::uint64_t kFnvStart = 1469598103934665603ull;

std::uint64_t Fnv(std::string_view bytes, std::uint64_t h = kFnvStart) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void PutU32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}
std::uint64_t GetU64(std::string_view in, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}

std::string Header(std::uint64_t generation, const std::string& base) {
    std::string h(kHeaderBytes, '\0');
    std::memcpy(h.data(), kLogMagic, sizeof kLogMagic);
    PutU64(h, 8, generation);
    PutU64(h, 16, base.size());
    PutU64(h, 24, Fnv(base));
    PutU64(h, 40, Fnv(std::string_view(h).substr(0, 40)));
    return h;
}

struct ParsedHeader {
    std::uint64_t generation = 0;
    std::uint64_t baseLength = 0;
    std::uint64_t baseCheck = 0;
};

std::optional<ParsedHeader> ReadHeader(std::string_view log) {
    if (log.size() < kHeaderBytes || std::memcmp(log.data(), kLogMagic, sizeof kLogMagic) != 0) return std::nullopt;
    if (GetU64(log, 40) != Fnv(log.substr(0, 40))) return std::nullopt;
    return ParsedHeader{GetU64(log, 8), GetU64(log, 16), GetU64(log, 24)};
}

std::uint64_t RecordCheck(std::string_view frame24, std::string_view payload) { return Fnv(payload, Fnv(frame24)); }

// The folder fsync makes a rename or a new file itself durable; without it a
// power cut right after may bring the old name back.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems refuse fsync on a folder (EINVAL). The new content is
    // already in place by then, so this is best effort and not a failed write.
    (void)::fsync(fd);
    ::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& p) {
    std::filesystem::path folder = p.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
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

bool WriteAllAt(int fd, std::string_view bytes, std::size_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the whole of an open file; false (errno set) on a read error.
bool ReadAll(int fd, std::string& out) {
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

bool Exists(const std::filesystem::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The newest intact record of `generation` in `log`, scanning from the first
// record: where the bytes at the reading point are no intact record, the rest
// is searched for the next intact one with a higher sequence number, so one
// damaged record costs only itself.
struct Scan {
    std::optional<std::string_view> newest;
    std::uint64_t lastSequence = 0;
    std::size_t end = FilePrefsBackend::kFirstRecord;
    int skipped = 0;
    bool tornTail = false;
};

Scan ScanLog(std::string_view log, std::uint64_t generation) {
    constexpr std::size_t kFrame = FilePrefsBackend::kRecordFrame;
    Scan s;
    auto intactAt = [&](std::size_t off) -> std::optional<std::string_view> {
        if (off + kFrame > log.size()) return std::nullopt;
        if (GetU32(log, off) != kRecordTag || GetU64(log, off + 8) != generation) return std::nullopt;
        std::size_t length = GetU32(log, off + 4);
        if (length > log.size() - off - kFrame || GetU64(log, off + 16) <= s.lastSequence) return std::nullopt;
        std::string_view payload = log.substr(off + kFrame, length);
        if (GetU64(log, off + 24) != RecordCheck(log.substr(off, 24), payload)) return std::nullopt;
        return payload;
    };
    const std::string_view tag("PREC", 4);
    std::size_t off = FilePrefsBackend::kFirstRecord;
    for (;;) {
        if (auto payload = intactAt(off)) {
            s.newest = payload;
            s.lastSequence = GetU64(log, off + 16);
            off += kFrame + payload->size();
            s.end = off;
            continue;
        }
        // A record of this generation begun here but not intact is a write a
        // crash cut short, unless an intact one follows it.
        const bool begun =
            off + 16 <= log.size() && GetU32(log, off) == kRecordTag && GetU64(log, off + 8) == generation;
        std::size_t next = std::string_view::npos;
        for (std::size_t p = log.find(tag, off + 1); p != std::string_view::npos; p = log.find(tag, p + 1))
            if (intactAt(p)) {
                next = p;
                break;
            }
        if (next != std::string_view::npos) {
            ++s.skipped;
            off = next;
            continue;
        }
        s.tornTail = begun;
        return s;
    }
}

}  // namespace

FilePrefsBackend::FilePrefsBackend(std::filesystem::path path, Journal journal)
    : path_(std::move(path)), journal_(journal) {}

FilePrefsBackend::~FilePrefsBackend() { CloseLog(); }

std::filesystem::path FilePrefsBackend::tempPath() const {
    std::filesystem::path tmp = path_;
    tmp += ".tmp";
    return tmp;
}

std::filesystem::path FilePrefsBackend::logPath() const {
    std::filesystem::path log = path_;
    log += ".log";
    return log;
}

bool FilePrefsBackend::Fail(const std::string& what, int err) {
    lastError_ = what + " " + path_.string() + ": " + std::strerror(err);
    return false;
}

void FilePrefsBackend::CloseLog() {
    if (logFd_ >= 0) ::close(logFd_);
    logFd_ = -1;
    logUsable_ = false;
}

std::string FilePrefsBackend::TakeLoadNote() { return std::exchange(loadNote_, std::string()); }

std::optional<std::string> FilePrefsBackend::Load() {
    CloseLog();
    loadNote_.clear();
    // Without blocking: a FIFO put where the store was is refused, not waited on.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("cannot open", errno);
        return std::string();
    }
    std::string snapshot;
    // Checked before a byte is read: a folder, a device or a FIFO named as
    // the preference file, or one past its cap, is no store of this program.
    if (std::string why = CheckCappedDescriptor(fd, file_caps::kPrefs, nullptr); !why.empty()) {
        lastError_ = path_.string() + ": " + why;
        ::close(fd);
        return std::string();
    }
    if (!ReadAll(fd, snapshot)) {
        Fail("cannot read", errno);
        ::close(fd);
        return std::string();
    }
    ::close(fd);
    if (journal_ == Journal::Off) return snapshot;

    // Without a log that extends this snapshot the snapshot is the store; the
    // next write then starts a log on it.
    bool writable = true;
    int log = ::open(logPath().c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (log < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        log = ::open(logPath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (log < 0) return snapshot;
    std::string bytes;
    std::optional<ParsedHeader> header;
    // Never larger than kLogBytes: anything else is not read.
    bool readable = CheckCappedDescriptor(log, kLogBytes, nullptr).empty() && ReadAll(log, bytes);
    if (readable && bytes.size() == kLogBytes) header = ReadHeader(bytes);
    if (!header || header->baseLength != snapshot.size() || header->baseCheck != Fnv(snapshot)) {
        ::close(log);
        // What a kill can leave is started again by the next write: a log of
        // the snapshot before, a header half written, zeros of a log being
        // started. Anything else (larger than a log, a file that does not
        // begin as one) is no log of this program: kept aside, said once.
        bool started = readable && (bytes.size() == kLogBytes
                                        ? bytes.compare(0, sizeof kLogMagic, kLogMagic, sizeof kLogMagic) == 0 ||
                                              bytes.find_first_not_of('\0') >= sizeof kLogMagic
                                        : bytes.find_first_not_of('\0') == std::string::npos);
        if (!started && writable) SetAsideLog();
        return snapshot;
    }

    Scan scan = ScanLog(bytes, header->generation);
    if (scan.skipped > 0 || scan.tornTail) {
        loadNote_ = "Preference log " + logPath().string() + ":";
        if (scan.skipped > 0)
            loadNote_ += " passed over " + std::to_string(scan.skipped) + " damaged record" +
                         (scan.skipped > 1 ? "s" : "") + ";";
        if (scan.tornTail) loadNote_ += " dropped a last record that a crash cut short;";
        loadNote_ += scan.newest ? " loaded the newest complete one" : " loaded the snapshot before it";
    }
    if (writable) {
        logFd_ = log;
        // After damage the next write takes a fresh snapshot, so the damage
        // is passed over (and reported) once.
        logUsable_ = scan.skipped == 0 && !scan.tornTail;
        generation_ = header->generation;
        nextSequence_ = scan.lastSequence + 1;
        nextOffset_ = scan.end;
    } else {
        ::close(log);
    }
    return scan.newest ? std::string(*scan.newest) : snapshot;
}

bool FilePrefsBackend::Store(const std::string& bytes) {
    bool ok = journal_ == Journal::Off ? StoreSnapshot(bytes) : (logUsable_ && Append(bytes)) || Compact(bytes);
    if (ok) lastError_.clear();
    return ok;
}

bool FilePrefsBackend::Append(const std::string& bytes) {
    if (bytes.size() > kLogBytes - kRecordFrame || nextOffset_ + kRecordFrame + bytes.size() > kLogBytes) return false;
    std::string record(kRecordFrame, '\0');
    PutU32(record, 0, kRecordTag);
    PutU32(record, 4, static_cast<std::uint32_t>(bytes.size()));
    PutU64(record, 8, generation_);
    PutU64(record, 16, nextSequence_);
    PutU64(record, 24, RecordCheck(std::string_view(record).substr(0, 24), bytes));
    record += bytes;
    // The blocks exist already, so the data flush alone makes the record durable.
    if (!WriteAllAt(logFd_, record, nextOffset_) || ::fdatasync(logFd_) != 0) {
        // Whatever reached the log is voided by the snapshot written instead.
        CloseLog();
        return false;
    }
    nextOffset_ += record.size();
    ++nextSequence_;
    return true;
}

bool FilePrefsBackend::Compact(const std::string& bytes) {
    if (!StoreSnapshot(bytes)) return false;
    if (StartGeneration(bytes)) return true;
    // The snapshot holds the content, but an old log left beside it could
    // bring older records back over an identical snapshot: it has to go.
    int err = errno;
    CloseLog();
    if (::unlink(logPath().c_str()) != 0 && errno != ENOENT) return Fail("cannot start the log of", err);
    SyncFolder(FolderOf(path_));
    return true;
}

bool FilePrefsBackend::StartGeneration(const std::string& base) {
    if (logFd_ < 0) {
        logFd_ = ::open(logPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (logFd_ < 0) return false;
    }
    logUsable_ = false;
    struct stat st;
    if (::fstat(logFd_, &st) != 0) return false;
    // A log of the right size and a readable header is reused: its next
    // generation voids every record in it. Anything else is zeroed whole, so
    // no record of an earlier generation number is left in it.
    std::uint64_t previous = 0;
    bool fresh = static_cast<std::size_t>(st.st_size) != kLogBytes;
    if (!fresh) {
        std::string head(kHeaderBytes, '\0');
        ssize_t n = ::pread(logFd_, head.data(), head.size(), 0);
        auto h = n == static_cast<ssize_t>(head.size()) ? ReadHeader(head) : std::nullopt;
        if (h) previous = h->generation;
        else fresh = true;
    }
    if (fresh && (::ftruncate(logFd_, 0) != 0 || !WriteAllAt(logFd_, std::string(kLogBytes, '\0'), 0))) return false;
    generation_ = previous + 1;
    if (!WriteAllAt(logFd_, Header(generation_, base), 0)) return false;
    if (fresh) {
        if (::fsync(logFd_) != 0) return false;
        SyncFolder(FolderOf(path_));
    } else if (::fdatasync(logFd_) != 0) {
        return false;
    }
    nextSequence_ = 1;
    nextOffset_ = kFirstRecord;
    logUsable_ = true;
    return true;
}

bool FilePrefsBackend::StoreSnapshot(const std::string& bytes) {
    const std::filesystem::path folder = FolderOf(path_);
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
    return true;
}

void FilePrefsBackend::SetAsideLog() {
    const std::string log = logPath().string();
    const std::string aside = log + ".unreadable";
    bool kept = ::rename(log.c_str(), aside.c_str()) == 0;
    loadNote_ = "Preference log " + log + ": not a log of this program; " +
                (kept ? "set aside as " + aside : std::string("left as it is and started again at the next write"));
}

std::string FilePrefsBackend::SetAside() {
    CloseLog();
    // One process owns its preference file, so the first free name stays free
    // until the rename below.
    constexpr int kMaxCopies = 10000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::filesystem::path candidate = path_;
        candidate += ".corrupt-" + std::to_string(n);
        std::filesystem::path candidateLog = candidate;
        candidateLog += ".log";
        if (Exists(candidate) || Exists(candidateLog)) continue;
        if (::rename(path_.c_str(), candidate.c_str()) != 0) {
            Fail("cannot set aside", errno);
            return std::string();
        }
        // The log names the snapshot it extends, so one left behind is never
        // read again; it goes along only to keep the evidence together.
        if (Exists(logPath())) (void)::rename(logPath().c_str(), candidateLog.c_str());
        SyncFolder(FolderOf(path_));
        return candidate.string();
    }
    lastError_ = "cannot set aside " + path_.string() + ": every name up to .corrupt-" + std::to_string(kMaxCopies) +
                 " is taken";
    return std::string();
}

}  // namespace clearlot
