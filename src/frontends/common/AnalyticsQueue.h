#pragma once
// The analytics records waiting to be sent, kept in one file of JSON lines so
// that they outlive a crash, a kill or a machine without network.
//
// Durability. A record is appended and flushed to the file before Append
// returns, so a crash or kill loses at most the record being written: on the
// next Open every complete line is kept and a torn last line (no line break,
// or not a JSON object) is dropped and counted. Removing records (after a
// delivery, or to keep the bound) rewrites the file through a temporary file
// and a rename, so the old or the new content is there, never half of one.
//
// Bound. At most `maxRecords` records and `maxBytes` bytes of lines; past
// that the oldest go. What went is counted until a delivered batch has
// reported it; the count survives a relaunch in a first line {"dropped":N}.
// Records dropped for the bound stay in the file (dead lines at its front)
// until enough of them gather to be worth a rewrite: an Open applies the same
// bound to the same lines, so it drops exactly those again.
//
// Plain std file streams and rename only, so that any front end (the browser's
// file system included) can keep one. Not thread-safe: its owner locks.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace clearlot {

struct AnalyticsQueueLimits {
    std::size_t maxRecords = 10000;
    std::size_t maxBytes = 2 * 1024 * 1024;
};

class AnalyticsQueue {
public:
    // The records of one upload, oldest first.
    struct Batch {
        std::uint64_t firstId = 0;  // the queue's id of lines.front()
        std::vector<std::string> lines;
        std::uint64_t dropped = 0;  // records lost before this batch, not yet reported
        bool empty() const { return lines.empty() && dropped == 0; }
    };

    explicit AnalyticsQueue(std::string path, AnalyticsQueueLimits limits = {});

    // Takes in what an earlier run left and makes sure the file can be
    // written. False with one line in `error` when it cannot.
    bool Open(std::string* error);
    bool isOpen() const { return open_; }

    // Appends one record: a JSON object without a line break. False when the
    // file could not be written (the record is still queued in memory).
    bool Append(const std::string& line);

    // Up to `maxRecords` oldest records within about `maxBytes` (at least one
    // record when any is queued).
    Batch Peek(std::size_t maxRecords, std::size_t maxBytes) const;
    // A batch arrived: its records that are still queued go, and its drop
    // count is settled. Records that the bound dropped while the batch was
    // on its way did arrive after all, so they are taken off the count.
    bool Remove(const Batch& delivered);
    // Everything goes, the file included.
    bool Clear();

    std::size_t size() const { return EnsureLoaded(), lines_.size(); }
    std::size_t bytes() const { return EnsureLoaded(), bytes_; }
    std::uint64_t dropped() const { return EnsureLoaded(), dropped_; }
    // Whether anything may wait to be sent, without reading the file in.
    bool mayHoldRecords() const { return loaded_ ? !lines_.empty() || dropped_ > 0 : fileBytes_ > 0; }
    // What was set aside while the file was read, once ("" when nothing was).
    std::string TakeNote() { return std::exchange(note_, std::string()); }
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return lastError_; }
    // The lines as they are queued, oldest first (for tests and tools).
    std::vector<std::string> Lines() const {
        EnsureLoaded();
        return {lines_.begin(), lines_.end()};
    }

    // The line that carries the drop count, or nothing for a record.
    static bool IsDropLine(const std::string& line, std::uint64_t* count);

private:
    bool Load();
    void EnsureLoaded() const;
    bool EndsWithLineBreak() const;
    void SetAside(const std::optional<std::string>& text, const std::string& why);
    void Enforce();
    bool Rewrite();
    bool AppendToFile(const std::string& text);
    bool Fail(std::string why);

    std::string path_;
    AnalyticsQueueLimits limits_;
    bool open_ = false;
    std::deque<std::string> lines_;
    std::uint64_t frontId_ = 0;  // id of lines_.front(); ids count up from the first Open
    std::size_t bytes_ = 0;      // sum of line sizes plus their line breaks
    std::uint64_t dropped_ = 0;  // lost and not yet reported by a delivered batch
    std::size_t deadLines_ = 0;  // dropped by the bound, still at the front of the file
    std::size_t deadBytes_ = 0;
    std::string lastError_;
    std::string note_;
    bool loaded_ = true;              // lines_ holds the file; false from Open until it is read
    std::size_t fileBytes_ = 0;       // the file's size while it is not read
    std::size_t appendedUnread_ = 0;  // records appended to the file while it is not read
};

}  // namespace clearlot
