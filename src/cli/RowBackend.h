#pragma once

#include <functional>

#include "conversion/EncoderRunner.h"

// Where the batch command's rows run. The local backend runs each encoder as a child of this
// process over the platform's runner and stops them through the window's stopper; another
// backend (a cluster's queue) can stand beside it behind the same three calls.
class IRowBackend {
public:
    virtual ~IRowBackend() = default;
    // Starts and follows the runs.
    virtual IEncoderRunner& Runner() = 0;
    // As the window's Stop: every running encoder is asked to end, finishing its file; `done`
    // runs once none is left.
    virtual void StopAll(std::function<void()> done) = 0;
    // Every running encoder ends at once.
    virtual void KillAll() = 0;
};
