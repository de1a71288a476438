#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/EncoderRunner.h"
#include "conversion/EncoderStopper.h"
#include "conversion/RowBackend.h"

// The rows run on this machine: each row's encoder a child of this program, started through
// the runner as soon as the scheduler hands the row over, stopped as the window's Stop does.
class TLocalRowBackend : public IRowBackend {
public:
    // How often the runs are looked at: a row's end is seen soon after its encoder's.
    static constexpr int kPollMilliseconds = 20;

    // `scriptEncoder` is the path of the encoder that reads the program folder's script (the
    // stopper's first loop, as the window's Stop); `killAll` ends every encoder of the runner
    // at once.
    TLocalRowBackend(IEncoderRunner& runner, TEncoderStopper& stopper, std::string scriptEncoder,
                     std::function<void()> killAll)
        : runner_(runner),
          stopper_(stopper),
          scriptEncoder_(std::move(scriptEncoder)),
          killAll_(std::move(killAll)) {}
    // A run still going is waited for: nothing it reports to has gone yet.
    ~TLocalRowBackend() override { runs_.clear(); }

    int PollMilliseconds() const override { return kPollMilliseconds; }
    void Start(const std::vector<std::size_t>& indices, const std::vector<TRowResult>& rows,
               IRowReports& reports) override;
    void Poll(IRowReports& reports) override;
    void Stop() override;
    void Kill() override;

private:
    struct Run {
        std::size_t row = 0;
        std::unique_ptr<IEncoderRun> run;
    };

    IEncoderRunner& runner_;
    TEncoderStopper& stopper_;
    std::string scriptEncoder_;
    std::function<void()> killAll_;
    std::vector<Run> runs_;
    bool stopping_ = false;
};
