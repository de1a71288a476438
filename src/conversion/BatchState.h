#pragma once

#include "conversion/ConversionRow.h"

// What a batch in progress (or the last one) tells those who show it: its counters and the
// row it is converting, as that row's build made it.
class IBatchState {
public:
    virtual ~IBatchState() = default;
    // The rows checked when the batch started.
    virtual int CheckedCount() const = 0;
    // The rows finished so far, converted or not.
    virtual int ConvertedCount() const = 0;
    // The list row in progress; past the last row once the batch has ended or stopped.
    virtual int CurrentRow() const = 0;
    // The row in progress, or the last one.
    virtual const TConversionRow& Row() const = 0;
};
