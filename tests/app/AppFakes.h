/*
 * Test doubles for the app's desktop, dialog, power, sleep, notification and exit interfaces. Each
 * one records the calls it gets in public fields that a test reads afterwards. The scripted ones
 * answer from a deque the test fills beforehand, taking answers from the front. No state is shared
 * between the fakes, so a test can set and check each one on its own.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/OpenFileDialog.h"
#include "app/ProgramEnvironment.h"
#include "profiles/QualityProfiles.h"
#include "storage/OutputFolderChooser.h"

class RecordingDesktop : public IDesktop {
public:
    void Open(const std::string& target) override { Opened.push_back(target); }
    void ShowFile(const std::string& path) override { ShownFiles.push_back(path); }
    std::vector<std::string> Opened;
    std::vector<std::string> ShownFiles;
};

// Answers with the scripted folders in order, then cancels.
class ScriptedFolderBrowser : public IFolderBrowser {
public:
    std::optional<std::string> BrowseForFolder(const std::string& title,
                                               const std::string& startFolder) override {
        Titles.push_back(title);
        StartFolders.push_back(startFolder);
        // An empty queue cancels. A queued nullopt also cancels, so a test can script a cancel
        // ahead of later folders.
        if (Answers.empty()) return std::nullopt;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::vector<std::string> Titles;
    std::vector<std::string> StartFolders;
    std::deque<std::optional<std::string>> Answers;
};

// Records every proposal; answers with the scripted names in order (nothing = Cancel), then
// confirms the proposal.
class ScriptedNamePrompt : public INamePrompt {
public:
    struct Ask {
        std::string caption, prompt, proposed;
    };
    std::optional<std::string> AskName(const std::string& caption, const std::string& prompt,
                                       const std::string& proposed) override {
        Asked.push_back({caption, prompt, proposed});
        // Unlike the folder browser, running out of answers confirms the proposed name rather than
        // cancelling; only a queued nullopt cancels here.
        if (Answers.empty()) return proposed;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::vector<Ask> Asked;
    std::deque<std::optional<std::string>> Answers;
};

class RecordingPowerOff : public IPowerOff {
public:
    void PowerOff() override { ++Requests; }
    int Requests = 0;
};

class RecordingInhibitor : public ISleepInhibitor {
public:
    // Hold always succeeds. Holds counts every call, so a test can check the hold was taken
    // exactly once, while Held shows only the latest state.
    bool Hold() override {
        ++Holds;
        Held = true;
        return true;
    }
    // Release clears Held but leaves Holds as it was.
    void Release() override { Held = false; }
    bool Held = false;
    int Holds = 0;
};

class RecordingNotifier : public IDesktopNotifier {
public:
    void Notify(const std::string& summary, const std::string& body) override {
        // Joins summary and body with ": ", so "App" and "2 files converted" are stored as "App: 2
        // files converted".
        Sent.push_back(summary + ": " + body);
    }
    std::vector<std::string> Sent;
};

class RecordingExit : public IProcessExit {
public:
    void EndProcess(int exitCode) override { Codes.push_back(exitCode); }
    std::vector<int> Codes;
};

// Records every showing; answers with the scripted choices in order, then cancels.
class ScriptedOpenDialog : public IOpenFileDialog {
public:
    struct Shown {
        std::string filter, initialDir;
    };
    // The parent widget is ignored. Once the answers run out an empty list is returned, which
    // stands for a cancelled dialog.
    std::vector<std::string> Execute(QWidget*, const std::string& filter,
                                     const std::string& initialDir) override {
        Showings.push_back({filter, initialDir});
        if (Answers.empty()) return {};
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::vector<Shown> Showings;
    std::deque<std::vector<std::string>> Answers;
};
