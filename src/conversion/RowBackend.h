#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/EncoderRunner.h"
#include "conversion/RowResult.h"

// How a row a backend ran came to its end.
struct TRowEnding {
    // The encoder's exit code, or IEncoderRun::kNoExitCode when it could not be started or was
    // ended by a signal.
    int ExitCode = IEncoderRun::kNoExitCode;
    std::string Node;    // where it ran; empty on this machine
    // Why it failed, when the backend knows better than the exit code (a cluster that ended the
    // task for its time limit, a node that could not start the encoder): the row fails with
    // this and is not judged. Empty: the row is judged by its exit code, output and check.
    std::string Reason;
    // The batch's stop reached it: the output, as far as it got, stays and is not judged.
    bool Stopped = false;
    // The backend lost sight of the row's end (a cluster that no longer reports the task): the
    // row is judged by its output file alone, and a failure says this first.
    std::string Lost;
};

// The scheduler as a backend tells it what became of the rows it was given. Called on the
// loop's thread, from inside the backend's Start and Poll or from tasks of the loop.
class IRowReports {
public:
    virtual ~IRowReports() = default;
    // The row's encoder has started (at once on this machine; when the cluster's queue let it).
    virtual void RowRunning(std::size_t row) = 0;
    // The row is placed on a cluster (its job and task), or its placement grew (task job, node).
    virtual void RowPlaced(std::size_t row, const TRowPlacement& placement) = 0;
    // The newest piece of the row's encoder output.
    virtual void RowOutput(std::size_t row, const std::string& text) = 0;
    // The row has ended, whether it ran or not (a task cancelled before its turn).
    virtual void RowEnded(std::size_t row, const TRowEnding& ending) = 0;
};

// Raised by a backend that could not take the rows it was given; nothing of them runs. The text
// says why, in full.
class RowBackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a batch's rows run: this machine's encoder runner, or a cluster's queue. The scheduler
// builds the rows, decides when each is handed over, and judges each once it has ended; the
// backend starts them and says how each went.
class IRowBackend {
public:
    virtual ~IRowBackend() = default;
    // How often Poll wants to be called.
    virtual int PollMilliseconds() const = 0;
    // True for a queue that takes every row at once, once all are built, and keeps its own slots
    // (a job array); false for one that is handed a row whenever a slot of the batch is free.
    virtual bool TakesAllRows() const { return false; }
    // Why the backend cannot run this built row; empty when it can.
    virtual std::string Refusal(const TConversionRow& row) const {
        (void)row;
        return {};
    }
    // Takes rows[i] for every i of `indices`, each built and with a command line. Throws
    // RowBackendError when it takes none of them.
    virtual void Start(const std::vector<std::size_t>& indices, const std::vector<TRowResult>& rows,
                       IRowReports& reports) = 0;
    // Tells `reports` what changed since the last call.
    virtual void Poll(IRowReports& reports) = 0;
    // As the window's Stop: every running row is asked to finish its file, none starts any more.
    virtual void Stop() = 0;
    // Every running row ends at once.
    virtual void Kill() = 0;
};
