#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/BatchFileSystem.h"
#include "cli/BatchRows.h"
#include "cli/RowBackend.h"
#include "conversion/ConversionRow.h"
#include "conversion/EncoderNotes.h"
#include "conversion/EncoderRunner.h"
#include "conversion/Scheduler.h"

class IMediaExaminer;
class TAppFunc;

enum class TRowState { Waiting, Running, Converted, Failed, Stopped, Skipped };

// One row of the batch command: its conversion as built, and how it went.
struct TRowResult {
    int Number = 0;         // 1-based, in list order
    TConversionRow Row;     // Source from the start, the rest once built
    TRowState State = TRowState::Waiting;
    int ExitCode = IEncoderRun::kNoExitCode;
    double Seconds = 0;     // from its start to its end
    std::string Check = "not checked";  // the output check's verdict: "passed", "failed"
    std::string Reason;     // why it failed
    double Encoded = 0;     // output seconds written so far
    std::string LastMessage;
    TEncoderNotes Notes;    // what its encoder skipped or filled in
    std::chrono::steady_clock::time_point StartedAt{};
    // On a cluster: the array's job id, the row's task id in it (-1 for a local row or one never
    // submitted), the task's own job id and the node it ran on.
    std::string SlurmJob;
    int SlurmTask = -1;
    std::string SlurmTaskJob;
    std::string Node;
};

// Told of the batch's steps, on the loop's thread.
class IBatchEvents {
public:
    virtual ~IBatchEvents() = default;
    virtual void RowStarted(const TRowResult&) {}
    virtual void RowProgress(const TRowResult&) {}
    virtual void RowEnded(const TRowResult&) {}
    virtual void BatchEnded() {}
};

// A batch of the command's rows as the display, the events and the report follow it, whether
// its rows run on this machine or on a cluster.
class IBatchRun {
public:
    virtual ~IBatchRun() = default;
    virtual void Start() = 0;
    // Stops the batch as the window's Stop does; a second call ends the encoders at once.
    virtual void Interrupt() = 0;
    virtual bool Finished() const = 0;
    virtual bool Interrupted() const = 0;
    virtual const std::vector<TRowResult>& Rows() const = 0;
    virtual int Jobs() const = 0;
    // Seconds since Start.
    virtual double Elapsed() const = 0;

    int Count(TRowState state) const;
    // The segments' seconds of every row, and of those done so far (running rows as far as
    // their encoders got).
    double TotalSeconds() const;
    double DoneSeconds() const;
};

// The rows of `batch`'s sources, waiting, each with its source and its segment's length as its
// build will ask for it.
std::vector<TRowResult> ListedRows(const TBatchRows& batch);

// Builds the row (its Number-th source) with the window's builder, lists its output name as
// taken (so that rows built later get names of their own) and logs its command line. False,
// with the row failed and its reason set, when the build threw.
bool BuildListedRow(TBatchRows& batch, TBatchFileSystem& names, TRowResult& result);

// Takes the newest piece of a row's encoder output: its last line becomes the row's last message
// and the time in it the row's encoded seconds; its notes of what was skipped are kept. True when
// the encoded seconds were read.
bool TakeEncoderOutput(TRowResult& result, const std::string& text);

// Judges a row whose encoder has ended as the window judges it: its exit code and output file,
// what its source lost, then the output check; logs a failure. Sets the row's reason, check and state.
void JudgeRow(TRowResult& result, const IFileSystem& files, IMediaExaminer* examiner,
              const TAppFunc& log);

// The window's batch without the window: every row of `batch`, built with the window's builder
// (command line, unique name, log lines), run on `backend` with up to `jobs` at once, each
// started as soon as a slot is free, and judged as the window judges it (exit code, output file,
// output check). An interrupt stops it as the window's Stop does: no row starts any more and the
// running encoders are asked to finish their files; a second one ends them at once.
class THeadlessBatch : public IBatchRun {
public:
    static constexpr int kPollMilliseconds = 50;

    THeadlessBatch(TBatchRows& batch, TBatchFileSystem& names, const IFileSystem& files,
                   IRowBackend& backend, IScheduler& scheduler, IMediaExaminer* examiner,
                   int jobs, IBatchEvents& events);
    ~THeadlessBatch();

    void Start() override;
    void Interrupt() override;
    bool Finished() const override { return finished_; }
    bool Interrupted() const override { return interrupts_ > 0; }

    const std::vector<TRowResult>& Rows() const override { return rows_; }
    int Jobs() const override { return jobs_; }
    double Elapsed() const override;

private:
    struct Slot {
        int row = -1;
        std::unique_ptr<IEncoderRun> run;
    };

    void Fill();
    void StartRow(int index);
    void Poll();
    void EndRow(Slot& slot);
    void Conclude(TRowResult& result);
    void CheckFinished();
    bool ScriptRowRunning() const;

    TBatchRows& batch_;
    TBatchFileSystem& names_;
    const IFileSystem& files_;
    IRowBackend& backend_;
    IScheduler& scheduler_;
    IMediaExaminer* examiner_;
    int jobs_;
    IBatchEvents& events_;
    std::vector<TRowResult> rows_;
    std::vector<Slot> slots_;
    int next_ = 0;
    int interrupts_ = 0;
    bool finished_ = false;
    std::chrono::steady_clock::time_point started_{};
};
