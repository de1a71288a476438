#pragma once

#include <chrono>

#include "conversion/BatchTimings.h"
#include "platform/TAdvanceSystem.h"

// Short waits for batches run in tests: the same steps in the same order as the program's
// 2000, 3000 and 100 ms, without seconds of sleep per row.
inline constexpr TBatchTimings kQuickBatch{50, 100, 20};
// The encoder's output handed over every 50 ms instead of every 500 ms.
inline constexpr AdvanceSystemTiming kQuickRunner{std::chrono::milliseconds(50), std::chrono::milliseconds(10)};
