/*
 * Stamps analytics events and property changes, stores them in a queue and hands them out as
 * encoded uploads. LogEvent and SetUserProperty go through Record into the queue, then Wake tells
 * the sender, which takes a batch with NextUpload and confirms it with Delivered. Recording stops
 * when consent is false, while sending needs consent to be true, collection enabled and the queue
 * open. One mutex guards the shared state, and callbacks run after it is released.
 */
#include "frontends/common/QueuedAnalytics.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "frontends/common/CappedFile.h"
#include "frontends/common/OtlpLogs.h"

namespace clearlot {

namespace {

using Json = nlohmann::json;

// Four 32-bit draws give 32 hex digits, the lowest four bits of each draw first: 0x1234abcd is
// written as "dcba4321".
std::string RandomSessionId() {
    std::random_device rd;
    std::string id;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = rd();
        for (int k = 0; k < 8; ++k) id += hex[(v >> (k * 4)) & 0xf];
    }
    return id;
}

std::uint64_t SystemNowUnixNano() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Compact output escapes line breaks inside texts, so a record always stays on one line. Broken
// UTF-8 is replaced, since dump would otherwise throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// queue_ is built from setup_, not from the moved-from argument, so setup_ must stay declared
// before queue_ in the class.
QueuedAnalytics::QueuedAnalytics(AnalyticsServiceSetup setup)
    : setup_(std::move(setup)), queue_(setup_.queuePath, setup_.limits) {
    if (!setup_.nowUnixNano) setup_.nowUnixNano = SystemNowUnixNano;
    if (setup_.sessionId.empty()) setup_.sessionId = RandomSessionId();
}

void QueuedAnalytics::Warn(const std::string& line) {
    if (setup_.log) setup_.log->Write(LogLevel::Warning, line);
}

// Expects the caller to hold mutex_. Opening is tried once; after a failure it returns false
// without another attempt until CheckDependencies or a withdrawn consent resets openTried_.
bool QueuedAnalytics::EnsureOpen() {
    if (queue_.isOpen()) return true;
    if (openTried_ || setup_.queuePath.empty()) return false;
    openTried_ = true;
    std::string error;
    if (!queue_.Open(&error)) {
        Warn(error + "; analytics records are kept in memory only");
        return false;
    }
    WarnQueueNote();
    if (!setup_.propertiesPath.empty()) LoadProperties();
    return true;
}

void QueuedAnalytics::WarnQueueNote() {
    if (std::string note = queue_.TakeNote(); !note.empty()) Warn(note);
}

// Takes the file whole or not at all. A missing file is the normal first run and passes silently.
void QueuedAnalytics::LoadProperties() {
    CappedRead file = ReadCappedFile(setup_.propertiesPath, file_caps::kProperties);
    if (file.missing) return;
    // A failed read becomes a null value, which is no object, so it takes the same path as bad
    // content.
    Json j = file.bytes ? Json::parse(*file.bytes, nullptr, false) : Json();
    bool good = j.is_object();
    // One wrong value spoils the file: {"a":"x","b":3} is set aside with its good entry too.
    if (good)
        for (auto& [k, v] : j.items()) good = good && v.is_string();
    if (!good) {
        // Not what this program writes: kept for a look, said once, and the properties start again.
        std::string aside = setup_.propertiesPath + ".unreadable";
        bool kept = std::rename(setup_.propertiesPath.c_str(), aside.c_str()) == 0;
        Warn("analytics user properties " + setup_.propertiesPath + ": " +
             (file.bytes ? std::string("not an object of texts") : file.error) +
             (kept ? "; set aside as " + aside : "; ignored"));
        return;
    }
    for (auto& [k, v] : j.items()) properties_[k] = v.get<std::string>();
}

// Calls `done` before returning, on the caller's thread and without the lock, so it may call back
// into this object. With consent false the queue is left closed and the status stays Available.
void QueuedAnalytics::CheckDependencies(std::function<void(AnalyticsDependencyStatus)> done) {
    AnalyticsDependencyStatus status = AnalyticsDependencyStatus::Available;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (setup_.queuePath.empty()) {
            status = AnalyticsDependencyStatus::NoDataFolder;
        } else if (consent_ != false) {
            // A queue that failed once is tried again: the check is also the repair.
            openTried_ = false;
            if (!EnsureOpen()) status = AnalyticsDependencyStatus::QueueNotWritable;
        }
    }
    Wake();
    if (done) done(status);
}

// This holds back sending only: events and property changes are still recorded while collection is
// off.
void QueuedAnalytics::SetCollectionEnabled(bool enabled) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        collection_ = enabled;
    }
    Wake();
}

void QueuedAnalytics::SetPlayerConsent(bool granted) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Repeating the current answer does nothing, so a second refusal does not clear again.
        if (consent_ == granted) return;
        consent_ = granted;
        // A queue an earlier run left is sent once the player's switch is known to be on.
        if (granted) EnsureOpen();
        if (!granted) {
            // Makes uploads already handed out stale: one taken at generation 4 now meets 5, and
            // Delivered ignores it instead of removing records from the newly cleared queue.
            ++generation_;
            properties_.clear();
            if (!queue_.Clear()) Warn(queue_.lastError());
            std::error_code ec;
            if (!setup_.propertiesPath.empty()) std::filesystem::remove(setup_.propertiesPath, ec);
            // Opened again only if the player switches back on.
            openTried_ = false;
        }
    }
    // Wake locks mutex_ itself, and a std::mutex cannot be locked twice by one thread, so the
    // block above has to end first.
    if (granted) Wake();
}

// Writes the whole map to a temporary file and renames it over the old one, so a failed write
// leaves the previous file in place. The values in memory stay either way.
void QueuedAnalytics::SaveProperties() {
    if (setup_.propertiesPath.empty()) return;
    Json j = Json::object();
    for (auto& [k, v] : properties_) j[k] = v;
    std::string tmp = setup_.propertiesPath + ".tmp";
    std::string text = Dump(j) + "\n";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write;
    // its result counts because buffered data may fail only then.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), setup_.propertiesPath.c_str()) != 0) {
        std::remove(tmp.c_str());
        Warn("analytics user properties " + setup_.propertiesPath + ": cannot write them");
    }
}

// Expects the caller to hold mutex_. A null `parameter` marks a property change; an event passes
// one and also carries a copy of the user properties. The sequence number is used up even if the
// append fails, so gaps can occur.
void QueuedAnalytics::Record(std::string kind, const std::string& name, const std::string* parameter,
                             const std::string& value) {
    // The id stays with the record through every retry: delivery is at least
    // once (a kill while a batch is on its way sends it again), and a
    // collector drops the copies by it.
    std::uint64_t seq = sequence_++;
    Json r{{"id", setup_.sessionId + "-" + std::to_string(seq)},
           {"kind", std::move(kind)},
           {"name", name},
           {"value", value},
           {"session", setup_.sessionId},
           {"seq", seq},
           {"time_unix_nano", setup_.nowUnixNano()},
           {"app_version", setup_.appVersion}};
    if (parameter) {
        r["parameter"] = *parameter;
        Json props = Json::object();
        for (auto& [k, v] : properties_) props[k] = v;
        r["user_properties"] = std::move(props);
    }
    EnsureOpen();
    // The append is tried even when the queue could not be opened, as records are then kept in
    // memory. That case was already reported by EnsureOpen, so only an open queue's failure is
    // warned of here, and just once.
    if (!queue_.Append(Dump(r)) && queue_.isOpen() && !writeWarned_) {
        writeWarned_ = true;
        Warn(queue_.lastError());
    }
    WarnQueueNote();
}

void QueuedAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (consent_ == false) return;
        // Opening comes before the comparison because it loads the saved properties; otherwise a
        // value unchanged since the last run would be recorded as a change.
        EnsureOpen();
        auto it = properties_.find(name);
        if (it != properties_.end() && it->second == value) return;  // not a change
        properties_[name] = value;
        SaveProperties();
        Record("user_property", name, nullptr, value);
    }
    Wake();
}

void QueuedAnalytics::LogEvent(const std::string& name, const std::string& parameter, const std::string& value) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (consent_ == false) return;
        Record("event", name, &parameter, value);
    }
    Wake();
}

// Expects the caller to hold mutex_. Records held only in memory are not sent, since the queue
// must be open.
bool QueuedAnalytics::SendableLocked() const {
    return consent_ == true && collection_ && queue_.isOpen() && queue_.mayHoldRecords();
}

// Only peeks: the records stay queued until Delivered removes them, so a failed send needs no
// undoing and the next call can offer them again. An upload with an empty batch means there is
// nothing to send now.
AnalyticsUpload QueuedAnalytics::NextUpload(std::size_t maxRecords, std::size_t maxBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    AnalyticsUpload u;
    if (!SendableLocked()) return u;
    u.batch = queue_.Peek(maxRecords, maxBytes);
    WarnQueueNote();
    if (u.batch.empty()) return AnalyticsUpload{};
    u.generation = generation_.load();
    u.body = EncodeOtlpLogs(u.batch, OtlpResource{"clearlot", setup_.appVersion}, setup_.nowUnixNano());
    return u;
}

// To be called only once the collector has accepted the batch, as its records are removed for
// good.
void QueuedAnalytics::Delivered(const AnalyticsUpload& upload) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Deleted by the player while on its way: there is nothing left to remove.
    if (upload.generation != generation_.load() || !queue_.isOpen()) return;
    if (!queue_.Remove(upload.batch)) Warn(queue_.lastError());
}

void QueuedAnalytics::SetWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

// Must be called without mutex_ held. The callback is copied under the lock and run outside it, so
// it can call NextUpload directly without a deadlock.
void QueuedAnalytics::Wake() {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!SendableLocked()) return;
        wake = wake_;
    }
    if (wake) wake();
}

std::size_t QueuedAnalytics::queuedRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::uint64_t QueuedAnalytics::droppedRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.dropped();
}

}  // namespace clearlot
