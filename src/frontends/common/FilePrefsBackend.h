#pragma once
// Keeps the preference store in a snapshot file and a write-ahead log beside
// it ("<path>.log").
//
// The snapshot is the whole store as one document. It is only ever replaced
// whole: written to "<path>.tmp" in the same folder, flushed to the device,
// renamed over the file, then the folder is flushed too, so after a crash or
// power cut it holds either the previous or the new content, never a mix. A
// ".tmp" left behind by a crash is never read and is overwritten next time.
//
// Between snapshots a write appends the new document to the log as one framed
// record (length, generation, sequence number, checksum) and flushes the log's
// data once. The log has a fixed size and is written with zeros when made, so
// an append overwrites blocks that already exist and the flush has no file
// size or block map to commit; that one flush is what a durable write costs.
// When a record no longer fits, the write goes to a fresh snapshot instead and
// the log starts a new generation on top of it (its header names the
// snapshot's length and checksum), which makes every older record void.
//
// Load takes the snapshot, then the newest intact record of the log's current
// generation when the log's header names that snapshot. A log that names
// another snapshot (a crash between the snapshot's rename and the log's new
// generation, or a snapshot put there by hand) is ignored and the snapshot
// wins. A torn last record (a crash in mid-write) or a damaged record is
// passed over with a note (see TakeLoadNote), never the records before it.
//
// With Journal::Off every write replaces the snapshot, as for a folder that
// is copied elsewhere whole after each write.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Backends.h"

namespace clearlot {

class FilePrefsBackend final : public IPrefsBackend {
public:
    enum class Journal { On, Off };

    explicit FilePrefsBackend(std::filesystem::path path, Journal journal = Journal::On);
    ~FilePrefsBackend() override;
    FilePrefsBackend(const FilePrefsBackend&) = delete;
    FilePrefsBackend& operator=(const FilePrefsBackend&) = delete;

    // Nothing when the file does not exist; an empty text when it exists but
    // cannot be read, so that the store sets it aside rather than overwrite it.
    std::optional<std::string> Load() override;
    // Creates the folder when it is missing. False on any failure, with the
    // reason in lastError(); what was stored before then still loads. Once it
    // returns true the content survives a power cut.
    bool Store(const std::string& bytes) override;
    // Renames the file to "<path>.corrupt-N" with the first free N (1, 2, ...)
    // and returns that path; its log goes along as "<path>.corrupt-N.log".
    // Empty when it could not be renamed.
    std::string SetAside() override;
    // What the last Load passed over in the log, in one line; empty when nothing.
    std::string TakeLoadNote() override;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path tempPath() const;
    std::filesystem::path logPath() const;
    // One line naming what failed last, for the front end's log.
    const std::string& lastError() const override { return lastError_; }

    // The log's size on disk, and where its first record starts.
    static constexpr std::size_t kLogBytes = 256 * 1024;
    static constexpr std::size_t kFirstRecord = 4096;
    static constexpr std::size_t kRecordFrame = 32;

private:
    void SetAsideLog();  // a file that is no log, beside the store
    bool Fail(const std::string& what, int err);
    bool StoreSnapshot(const std::string& bytes);
    bool Compact(const std::string& bytes);
    bool StartGeneration(const std::string& base);
    bool Append(const std::string& bytes);
    void CloseLog();

    std::filesystem::path path_;
    Journal journal_;
    std::string lastError_;
    std::string loadNote_;
    int logFd_ = -1;
    // Appends go on only while the log is known to extend the snapshot on disk.
    bool logUsable_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::size_t nextOffset_ = kFirstRecord;
};

}  // namespace clearlot
