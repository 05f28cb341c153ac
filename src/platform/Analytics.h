#pragma once
// The analytics service the game reports to. A front end supplies it; what it
// keeps, where and whether anything is ever sent is the front end's business.
#include <functional>
#include <string>

namespace clearlot {

// The answer to the service's start-up check.
enum class AnalyticsDependencyStatus {
    Available,
    NoService,         // this build or front end has no analytics service
    NoDataFolder,      // there is nowhere to keep the queue
    QueueNotWritable,  // the queue's file cannot be written
};

inline const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus s) {
    switch (s) {
        case AnalyticsDependencyStatus::Available: return "available";
        case AnalyticsDependencyStatus::NoService: return "no_service";
        case AnalyticsDependencyStatus::NoDataFolder: return "no_data_folder";
        case AnalyticsDependencyStatus::QueueNotWritable: return "queue_not_writable";
    }
    return "unknown";
}

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // Checks (and where it can, repairs) what the service needs. The completion
    // may come later or from elsewhere; a front end delivers it on the main thread.
    virtual void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> done) = 0;
    // Whether what is recorded may be sent on. Events that arrive before it is
    // switched on are kept, not lost.
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) = 0;
    // The player's own switch, above collection: while it is off nothing is
    // recorded or sent, and whatever was kept is deleted.
    virtual void SetPlayerConsent(bool granted) = 0;
};

}  // namespace clearlot
