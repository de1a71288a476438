#pragma once

#include <string>

// The desktop's default handler for a web address, a mailto: address or a local file. The
// program uses QtDesktop; tests record the targets.
class IDesktop {
public:
    virtual ~IDesktop() = default;
    // Opens the target with its default action; the outcome is not reported.
    virtual void Open(const std::string& target) = 0;
    // Shows a local file in its folder, selected where the desktop's file manager can do that,
    // else opens the folder.
    virtual void ShowFile(const std::string& path) {
        const std::size_t slash = path.find_last_of('/');
        Open(slash == std::string::npos ? path : path.substr(0, slash + 1));
    }
};

// QDesktopServices::openUrl: an absolute path opens as a local file, anything else as a URL.
class QtDesktop : public IDesktop {
public:
    void Open(const std::string& target) override;
    // Through the session's file manager (org.freedesktop.FileManager1 ShowItems) when one
    // answers on the bus; else the folder opens.
    void ShowFile(const std::string& path) override;
};
