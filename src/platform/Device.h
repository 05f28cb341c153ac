#pragma once
#include <string>

namespace clearlot {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

struct LocalDateTime {
    int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Facts about the device and the services it offers.
class IDevice {
public:
    virtual ~IDevice() = default;
    virtual int SystemMemoryMB() const = 0;
    virtual Reachability InternetReachability() const = 0;
    virtual LocalDateTime LocalNow() const = 0;
    virtual void OpenURL(const std::string& url) = 0;
};

}  // namespace clearlot
