#include "conversion/LocalRowBackend.h"

void TLocalRowBackend::Start(const std::vector<std::size_t>& indices,
                             const std::vector<TRowResult>& rows, IRowReports& reports) {
    for (std::size_t index : indices) {
        reports.RowRunning(index);
        Run run;
        run.row = index;
        run.run = runner_.Start(rows[index].Row.CommandLine,
                                [&reports, index](const std::string& text) {
                                    reports.RowOutput(index, text);
                                });
        runs_.push_back(std::move(run));
    }
}

void TLocalRowBackend::Poll(IRowReports& reports) {
    std::vector<Run> ended;
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (it->run && !(it->run->Finished() && it->run->OutputDelivered())) {
            ++it;
            continue;
        }
        ended.push_back(std::move(*it));
        it = runs_.erase(it);
    }
    for (Run& run : ended) {
        TRowEnding ending;
        ending.ExitCode = run.run ? run.run->ExitCode() : IEncoderRun::kNoExitCode;
        // After the stop a row that ends was stopped, unless its encoder had ended by itself
        // before the stop reached it (exit code 0; a stopped favc ends with 255, a killed one
        // has none): that output is whole, and judged as any other.
        ending.Stopped = stopping_ && ending.ExitCode != 0;
        run.run.reset();
        reports.RowEnded(run.row, ending);
    }
}

void TLocalRowBackend::Stop() {
    stopping_ = true;
    // The RealMedia encoder's loop first, then the favc loop, as the window's Stop.
    stopper_.StopEncoder(scriptEncoder_, {});
}

void TLocalRowBackend::Kill() {
    stopping_ = true;
    if (killAll_) killAll_();
}
