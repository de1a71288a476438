#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "conversion/ConversionRow.h"
#include "conversion/EncoderNotes.h"
#include "conversion/EncoderRunner.h"

// Where a row of a batch stands. Waiting rows have not started; Skipped ones never will (the
// batch was stopped first); NotSubmitted ones were meant for a queue that never took them.
enum class TRowState { Waiting, Running, Converted, Failed, Stopped, Skipped, NotSubmitted };

// The name of a state in the report and the events: "waiting", "running", "converted", ...,
// "not submitted".
std::string RowStateName(TRowState state);

// Where a row ran when a cluster ran it: the job array's id, the row's task id in it, the
// task's own job id and the node.
struct TRowPlacement {
    std::string Job;
    int Task = -1;
    std::string TaskJob;
    std::string Node;
};

// One row of a batch: its conversion as built, and how it went.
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
    std::int64_t StartedAt = 0;  // on the batch's clock, in milliseconds
    std::optional<TRowPlacement> Placement;  // set when a cluster took the row
};
