// The batch's check of a row that converted: its output opened and judged.
#include "conversion/BatchConversion.h"
#include "conversion/RowVerdict.h"

void TBatchConversion::CheckOutput() {
    if (examiner_ == nullptr) return;
    const std::string why = CheckRowOutput(*examiner_, row_, c_.proc.Lib().AppFunc());
    if (!why.empty()) failed_.push_back(TFailedRow{rowFile_, why});
}
