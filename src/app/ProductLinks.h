#pragma once

#include "storage/ProductInfo.h"

class IDesktop;

// The main window's four links, over the product information that start-up read (kept, not
// copied: it is empty until ReadSoftInfo has run and the links read it on every use): the home
// page and the e-mail address through the desktop, the help page of the program folder, and the
// about window of libuse.so.
class TProductLinks {
public:
    TProductLinks(IDesktop& desktop, const TRecSoftInfo& info) : desktop_(desktop), info_(info) {}

    void OpenHomePage();
    void SendEMail();
    void OpenHelp();
    void ShowAbout();

private:
    IDesktop& desktop_;
    const TRecSoftInfo& info_;
};
