#pragma once
#include <functional>
#include <string>

namespace clearlot {

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // The completion may come from elsewhere; the front end delivers it on the main thread.
    virtual void CheckDependencies(std::function<void(bool available)> done) = 0;
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) = 0;
};

}  // namespace clearlot
