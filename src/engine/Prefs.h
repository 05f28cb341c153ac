#pragma once
// The preference store: integers and strings by key. Every change reaches the
// backend within the frame (the engine flushes at the end of each frame that
// changed something); Save() forces it at once. The backend replaces its
// file through write-to-temporary-then-rename, so a crash never tears it. An
// unreadable store is set aside under a new name, reported in the log, and
// the game starts from defaults.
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
    void FlushIfDirty() { if (dirty_) Save(); }
    bool dirty() const { return dirty_; }
    // While suspended nothing is written (a run that failed its start-up writes nothing).
    void SetWritesSuspended(bool suspended) { suspended_ = suspended; }

    // The stored form and its reader, exposed for tests.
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
};

}  // namespace clearlot
