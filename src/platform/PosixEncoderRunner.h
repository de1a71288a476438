#pragma once

#include "conversion/EncoderRunner.h"
#include "platform/Poster.h"
#include "platform/TAdvanceSystem.h"

#include <memory>
#include <string>

// Runs encoder command lines as child processes, one worker thread per run, with the program
// folder as their working folder; a line runs only when it names one of the encoders there.
// The sessions of the children it started, until each is reaped, are kept in Sessions(). Each piece of output reaches `onOutput` through the poster,
// in order; the worker never waits for it to be served. Pieces still queued when their run is
// destroyed are dropped when served.
class PosixEncoderRunner : public IEncoderRunner {
public:
    PosixEncoderRunner(std::shared_ptr<IPoster> poster, EncoderPrograms programs,
                       AdvanceSystemTiming timing = {});

    std::unique_ptr<IEncoderRun> Start(const std::string& commandLine,
                                       OutputCallback onOutput) override;

    const std::shared_ptr<TEncoderSessions>& Sessions() const { return sessions_; }
    // Every encoder started from now on gets `signal` should this program die while it runs
    // (SIGHUP: it finishes its file rather than write on unsupervised; the signal may come more
    // than once, as each of this program's threads ends); 0: nothing.
    void EndWithParent(int signal) { parentDeathSignal_ = signal; }

private:
    std::shared_ptr<IPoster> poster_;
    EncoderPrograms programs_;
    AdvanceSystemTiming timing_;
    std::shared_ptr<TEncoderSessions> sessions_ = std::make_shared<TEncoderSessions>();
    int parentDeathSignal_ = 0;
};
