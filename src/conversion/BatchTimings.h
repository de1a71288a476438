#pragma once

// The batch's waits, in milliseconds. The program uses these; tests give short ones.
struct TBatchTimings {
    int StartDelay = 2000;      // after the dialog is shown, before the encoder starts
    int FirstPollDelay = 3000;  // after the encoder starts, before the first look for it
    int PollInterval = 100;     // between looks
};
