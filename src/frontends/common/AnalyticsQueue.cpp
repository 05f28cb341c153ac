#include "frontends/common/AnalyticsQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "frontends/common/CappedFile.h"

namespace clearlot {

namespace {

bool IsRecord(const std::string& line) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    return !j.is_discarded() && j.is_object() && !j.empty();
}

}  // namespace

AnalyticsQueue::AnalyticsQueue(std::string path, AnalyticsQueueLimits limits)
    : path_(std::move(path)), limits_(limits) {}

// The prefix test spares ordinary records a parse here. {"dropped":5} is a count, while the same
// key beside another field, or with a negative number, is not.
bool AnalyticsQueue::IsDropLine(const std::string& line, std::uint64_t* count) {
    if (line.compare(0, 11, "{\"dropped\":") != 0) return false;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 1 || !j["dropped"].is_number_unsigned()) return false;
    if (count) *count = j["dropped"].get<std::uint64_t>();
    return true;
}

bool AnalyticsQueue::Fail(std::string why) {
    lastError_ = "analytics queue " + path_ + ": " + why;
    return false;
}

bool AnalyticsQueue::Open(std::string* error) {
    auto failed = [&] {
        if (error) *error = lastError_;
        open_ = false;
        return false;
    };
    auto fail = [&](std::string why) {
        Fail(std::move(why));
        return failed();
    };
    if (path_.empty()) return fail("no place for it");
    std::error_code ec;
    std::filesystem::path p(path_);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path(), ec);
        if (ec) return fail("cannot make its folder: " + ec.message());
    }

    frontId_ += lines_.size();
    lines_.clear();
    bytes_ = 0;
    dropped_ = 0;
    deadLines_ = 0;
    deadBytes_ = 0;
    appendedUnread_ = 0;
    fileBytes_ = 0;
    loaded_ = false;
    open_ = false;
    // What an earlier run left is not read here: a start costs the same with
    // an empty queue and a full one. It is read when a batch is taken, or
    // once a tenth of the bound has been appended on top of it.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail("not a regular file");
        fileBytes_ = static_cast<std::size_t>(st.st_size);
        // A last line without its line break (a kill while it was written)
        // would swallow the next record: such a file is read at once.
        if (fileBytes_ > 0 && !EndsWithLineBreak()) {
            open_ = true;
            if (!Load()) return failed();
        }
    }
    open_ = true;
    // Proves the file can be written before anything is promised to it.
    if (!AppendToFile("")) return failed();
    return true;
}

bool AnalyticsQueue::EndsWithLineBreak() const {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char last = 0;
    bool ok = ::pread(fd, &last, 1, static_cast<off_t>(fileBytes_ - 1)) == 1 && last == '\n';
    ::close(fd);
    return ok;
}

void AnalyticsQueue::EnsureLoaded() const {
    // Reading the file in changes what is held, not what the queue is.
    if (!loaded_) const_cast<AnalyticsQueue*>(this)->Load();
}

bool AnalyticsQueue::Load() {
    loaded_ = true;
    appendedUnread_ = 0;
    bool rewrite = false;
    std::size_t unreadable = 0;
    CappedRead file = ReadCappedFile(path_, file_caps::kAnalytics);
    if (!file.bytes && !file.missing) {
        // Too large, or not readable: kept aside whole, and the queue starts again.
        SetAside(std::nullopt, "it could not be read (" + file.error + ")");
        rewrite = true;
    }
    if (file.bytes) {
        const std::string& text = *file.bytes;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                // Cut off by a crash or kill in the middle of writing it.
                ++dropped_;
                rewrite = true;
                break;
            }
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            std::uint64_t count = 0;
            if (IsDropLine(line, &count)) {
                dropped_ += count;
            } else if (IsRecord(line)) {
                bytes_ += line.size() + 1;
                lines_.push_back(std::move(line));
            } else {
                ++dropped_;
                ++unreadable;
                rewrite = true;
            }
        }
        if (unreadable > 0)
            SetAside(text, std::to_string(unreadable) + (unreadable > 1 ? " lines that are" : " line that is") +
                               " no record");
    }
    Enforce();
    if (deadLines_ > 0) rewrite = true;
    if (rewrite && open_) return Rewrite();
    return true;
}

void AnalyticsQueue::SetAside(const std::optional<std::string>& text, const std::string& why) {
    // One copy, the latest: what was found is kept for a person to look at,
    // and said once, instead of being dropped without a word.
    std::string aside = path_ + ".unreadable";
    bool kept = false;
    if (text) {
        std::FILE* f = std::fopen(aside.c_str(), "wb");
        kept = f && std::fwrite(text->data(), 1, text->size(), f) == text->size();
        if (f) kept = std::fclose(f) == 0 && kept;
    } else {
        kept = std::rename(path_.c_str(), aside.c_str()) == 0;
    }
    note_ = "analytics queue " + path_ + ": " + why + (kept ? "; set aside as " + aside : "; dropped");
}

bool AnalyticsQueue::AppendToFile(const std::string& text) {
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) return Fail(std::string("cannot write it: ") + std::strerror(errno));
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return Fail(std::string("cannot write it: ") + std::strerror(errno));
    return true;
}

bool AnalyticsQueue::Append(const std::string& line) {
    if (line.empty() || line.find('\n') != std::string::npos) return Fail("a record must be one line");
    if (!loaded_ && open_) {
        if (AppendToFile(line + "\n")) {
            fileBytes_ += line.size() + 1;
            ++appendedUnread_;
            // The bound is applied when a tenth of it could have been crossed.
            if (appendedUnread_ >= std::max<std::size_t>(1, limits_.maxRecords / 10) ||
                fileBytes_ > limits_.maxBytes + limits_.maxBytes / 10)
                return Load();
            return true;
        }
        // Not written: read what is there and keep this one in memory.
        std::string why = lastError_;
        Load();
        lines_.push_back(line);
        bytes_ += line.size() + 1;
        Enforce();
        lastError_ = why;
        return false;
    }
    EnsureLoaded();
    lines_.push_back(line);
    bytes_ += line.size() + 1;
    // Written before anything else happens, so that a kill from here on loses nothing of it.
    bool written = open_ && AppendToFile(line + "\n");
    Enforce();
    // The front of the file fills with dead lines; rewrite once they are a tenth of the bound.
    std::size_t deadBound = std::max<std::size_t>(1, limits_.maxRecords / 10);
    if (open_ && (deadLines_ >= deadBound || deadBytes_ >= limits_.maxBytes / 10)) written = Rewrite() && written;
    return written;
}

// Drops the oldest first; a single record larger than maxBytes goes too, leaving the queue empty.
// The extra byte is the newline.
void AnalyticsQueue::Enforce() {
    while (!lines_.empty() && (lines_.size() > limits_.maxRecords || bytes_ > limits_.maxBytes)) {
        std::size_t size = lines_.front().size() + 1;
        bytes_ -= size;
        deadBytes_ += size;
        lines_.pop_front();
        ++frontId_;
        ++deadLines_;
        ++dropped_;
    }
}

// Writes a full copy beside the file and renames it over the old one, so a failed write leaves the
// old file as it was. The dead counters are reset only after the rename, so after a failure the
// next Append past the bound tries again.
bool AnalyticsQueue::Rewrite() {
    std::string tmp = path_ + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return Fail(std::string("cannot write ") + tmp + ": " + std::strerror(errno));
    bool ok = true;
    if (dropped_ > 0) {
        std::string head = "{\"dropped\":" + std::to_string(dropped_) + "}\n";
        ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    }
    for (const std::string& line : lines_) {
        if (!ok) break;
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
    }
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(tmp.c_str());
        return Fail(std::string("cannot write ") + tmp + ": " + std::strerror(errno));
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
        std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return Fail("cannot replace it: " + why);
    }
    deadLines_ = 0;
    deadBytes_ = 0;
    return true;
}

AnalyticsQueue::Batch AnalyticsQueue::Peek(std::size_t maxRecords, std::size_t maxBytes) const {
    EnsureLoaded();
    Batch b;
    b.firstId = frontId_;
    b.dropped = dropped_;
    std::size_t used = 0;
    for (const std::string& line : lines_) {
        if (b.lines.size() >= maxRecords) break;
        if (!b.lines.empty() && used + line.size() + 1 > maxBytes) break;
        used += line.size() + 1;
        b.lines.push_back(line);
    }
    return b;
}

bool AnalyticsQueue::Remove(const Batch& delivered) {
    EnsureLoaded();
    const std::uint64_t end = delivered.firstId + delivered.lines.size();
    // Gone from the front while the batch travelled: dropped by the bound, yet delivered.
    std::uint64_t arrivedAnyway = 0;
    if (frontId_ > delivered.firstId) arrivedAnyway = std::min(frontId_, end) - delivered.firstId;
    while (!lines_.empty() && frontId_ < end) {
        bytes_ -= lines_.front().size() + 1;
        lines_.pop_front();
        ++frontId_;
    }
    dropped_ -= std::min(dropped_, delivered.dropped + arrivedAnyway);
    if (!open_) return true;
    return Rewrite();
}

bool AnalyticsQueue::Clear() {
    EnsureLoaded();
    frontId_ += lines_.size();
    lines_.clear();
    bytes_ = 0;
    dropped_ = 0;
    deadLines_ = 0;
    deadBytes_ = 0;
    if (path_.empty()) return true;
    std::error_code ec;
    std::filesystem::remove(path_ + ".tmp", ec);
    std::filesystem::remove(path_, ec);
    if (ec) return Fail("cannot delete it: " + ec.message());
    return true;
}

}  // namespace clearlot
