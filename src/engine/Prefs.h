#pragma once
// The preference store: integers and strings by key. Every change reaches the
// backend within the frame (the engine flushes at the end of each frame that
// changed something); Save() forces it at once. The backend keeps every
// write whole (a crash leaves the old or the new content, never a mix). An
// unreadable store is set aside under a new name, reported in the log, and
// the game starts from defaults.
//
// A key holds one kind of value at a time: setting an int under a key that
// holds a string (or the other way round) replaces it, and reading the other
// kind gives the default. Keys and strings are kept as UTF-8; invalid bytes
// become U+FFFD on the way in, so what is stored always reads back the same.
//
// Attach() replaces whatever the store held with the backend's content.
#include <map>
#include <string>

namespace clearlot {

class IPrefsBackend;
class Log;

class Prefs {
public:
    Prefs() = default;

    // Reads the backend's store; returns false when it was unreadable (and set aside).
    bool Attach(IPrefsBackend* backend, Log* log);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes now if anything changed since the last write.
    void Save();
    void FlushIfDirty() {
        if (dirty_) Save();
    }
    bool dirty() const { return dirty_; }
    // While suspended nothing is written (a run that failed its start-up writes nothing).
    // An unreadable store found while suspended is set aside (and reported)
    // only when writes resume, so a run that fails its start leaves it as it was.
    void SetWritesSuspended(bool suspended);

    // The stored form and its reader, exposed for tests. Serialize() gives the
    // same text for the same content; Parse() accepts only a complete,
    // unaltered store, fills the maps only then, and never throws.
    std::string Serialize() const;
    static bool Parse(const std::string& bytes, std::map<std::string, int>& ints,
                      std::map<std::string, std::string>& strings);

private:
    IPrefsBackend* backend_ = nullptr;
    Log* log_ = nullptr;
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
    bool dirty_ = false;
    bool suspended_ = false;
    // A failed write is reported once per streak; the changes stay dirty and
    // the next frame tries again.
    bool writeFailing_ = false;
    bool setAsidePending_ = false;

    void SetAsideUnreadable();
};

}  // namespace clearlot
