#pragma once

#include <string>

// A notification on the user's desktop. src/app sends it over the session bus; where no
// notification service runs, nothing happens.
class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    virtual void Notify(const std::string& summary, const std::string& body) = 0;
};
