/*
 * Qt versions of the folder browser and the name prompt. Each opens a modal standard dialog over
 * the active window and turns a cancel into an empty optional.
 */
#include "app/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

#include "app/QtText.h"

std::optional<std::string> QtFolderBrowser::BrowseForFolder(const std::string& title,
                                                            const std::string& startFolder) {
    // DontResolveSymlinks returns a chosen link's own path rather than its target.
    const QString folder = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), ToQt(title), ToQt(startFolder),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Qt reports a cancel as an empty string, which becomes nullopt here.
    if (folder.isEmpty()) return std::nullopt;
    return ToStd(folder);
}

std::optional<std::string> QtNamePrompt::AskName(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& proposed) {
    bool ok = false;
    const QString name = QInputDialog::getText(QApplication::activeWindow(), ToQt(caption),
                                               ToQt(prompt), QLineEdit::Normal, ToQt(proposed), &ok);
    // ok, not emptiness, tells a cancel apart, so an empty name confirmed with OK comes back as an
    // empty string.
    if (!ok) return std::nullopt;
    return ToStd(name);
}
