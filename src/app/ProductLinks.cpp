/*
 * Each link builds its target from the kept product information at call time: the home page, a
 * mailto: address, Help.html under AppPath, and the about window.
 */
#include "app/ProductLinks.h"

#include <QCoreApplication>

#include "app/Companions.h"
#include "app/Desktop.h"

void TProductLinks::OpenHomePage() { desktop_.Open(info_.HomePage); }

void TProductLinks::SendEMail() { desktop_.Open("mailto:" + info_.EMail); }

void TProductLinks::OpenHelp() { desktop_.Open(info_.AppPath + "Help.html"); }

void TProductLinks::ShowAbout() { ShowAboutFrom(info_.AppPath + kUseLibrary, QCoreApplication::instance(), info_); }
