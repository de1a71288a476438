#include "conversion/ConvertingProgress.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "text/EncoderStatusLine.h"
#include "storage/IniText.h"

namespace {

// The bars' arithmetic runs in 64 bits: a file whose container claims some 100,000,000 s,
// or a segment end typed far out, puts the file bar near the top of the int range, where
// "× 100" and "+ 1" would overflow.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void SetClamped(IProgressBar& bar, int minimum, std::int64_t value) {
    const int maximum = std::max(minimum, bar.Maximum());
    bar.SetPosition(ClampToInt(std::clamp<std::int64_t>(value, minimum, maximum)));
}

// 100 per checked row.
int OverallMaximum(int checkedCount) {
    return ClampToInt(std::max<std::int64_t>(0, std::int64_t{checkedCount} * 100));
}

}  // namespace

TConvertingProgress::TConvertingProgress(TProgressView view) : view_(view) {}

void TConvertingProgress::FormShow() {
    SpinnerStep = 0;
    view_.lblCurFileName.SetText(InputFile());
    view_.lblPersent.SetText("Current: 1, Total: " + std::to_string(CheckedCount()));
    view_.ProgressBar1.SetRange(0, 1);
    view_.ProgressBar1.SetPosition(0);
    view_.pbTotal.SetRange(0, 1);
    view_.pbTotal.SetPosition(0);
}

std::string TConvertingProgress::SpinnerText(int step, bool converting) {
    static const char* const kSigns[] = {"|", "/", "-", "\\", "|"};
    const char* sign = kSigns[std::clamp(step, 1, 5) - 1];
    return std::string(converting ? "Converting  " : "Installing convert information  ") + sign;
}

void TConvertingProgress::tmrChangingTimer() {
    if (++SpinnerStep > 5) SpinnerStep = 1;
    view_.lblInfo.SetText(SpinnerText(SpinnerStep, view_.ProgressBar1.Position() >= 3));
}

void TConvertingProgress::actRefreshProgressExecute() {
    if (++refreshCount_ <= 1) return;

    // The overall bar uses the file bar of the previous refresh, so it trails by one refresh;
    // the + 1 keeps a finished file below its hundred.
    const std::int64_t checked = CheckedCount();
    const std::int64_t converted = ConvertedCount();
    view_.pbTotal.SetRange(0, OverallMaximum(CheckedCount()));
    const std::int64_t fileMaximum = std::max<std::int64_t>(0, view_.ProgressBar1.Maximum());
    const std::int64_t overall =
        std::int64_t{view_.ProgressBar1.Position()} * 100 / (fileMaximum + 1) + converted * 100;
    SetClamped(view_.pbTotal, 0, overall);
    view_.lblPersent.SetText("Current: " + std::to_string(converted + 1) +
                             " , Total: " + std::to_string(checked) + ".");

    // The segment's length as the row's command line asks for it. A negative segment (end
    // before start) or none gives the file bar the range 0 to 0.
    const double length = batch_ ? batch_->Row().LengthSeconds : -1;
    view_.ProgressBar1.SetRange(0, length > 0 ? ClampToInt(static_cast<std::int64_t>(length)) : 0);

    const std::string status = view_.statState.Text();
    if (status.empty()) return;
    const bool audioOnly = batch_ && batch_->Row().AudioOnly;
    const std::optional<int> seconds = kestrava::status::StatusSeconds(status, audioOnly);
    if (!seconds) return;
    SetClamped(view_.ProgressBar1, 0, *seconds);
    if (TimeFieldRead) TimeFieldRead(*kestrava::status::StatusTimeField(status, audioOnly));
}

void TConvertingProgress::ShowConvertOutput(const std::string& text) {
    view_.statState.SetText(text);
    view_.lblCurFileName.SetText(InputFile());
    actRefreshProgressExecute();
}

void TConvertingProgress::ResetAfterStop() {
    view_.ProgressBar1.SetPosition(0);
    view_.pbTotal.SetRange(0, 0);
    view_.pbTotal.SetPosition(0);
    view_.lblPersent.SetText("Current: 1, Total: ...");
}

void TConvertingProgress::RowFinished() {
    view_.ProgressBar1.SetPosition(view_.ProgressBar1.Maximum());
    view_.pbTotal.SetRange(0, OverallMaximum(CheckedCount()));
    SetClamped(view_.pbTotal, 0, std::int64_t{ConvertedCount()} * 100);
}
