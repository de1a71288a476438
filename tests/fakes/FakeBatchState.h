#pragma once

#include "conversion/BatchState.h"

// A batch's counters and row as a test sets them, for the progress dialog to follow.
struct FakeBatchState : IBatchState {
    int checked = 0;
    int converted = 0;
    int current = 0;
    TConversionRow row;

    int CheckedCount() const override { return checked; }
    int ConvertedCount() const override { return converted; }
    int CurrentRow() const override { return current; }
    const TConversionRow& Row() const override { return row; }
};
