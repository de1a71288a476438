/*
 * Follows a batch's rows through RowStarted, EncoderStarted, Encoded and RowEnded, in that order
 * for each row. It keeps the row's status samples and batch totals of output, encoder time and end
 * waits. SecondsLeft combines these for the row in progress and the rows still to come.
 */
#include "conversion/TimeLeft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/TimeCode.h"

void TTimeLeft::Start(std::vector<double> segments, TBatchTimings timings) {
    *this = TTimeLeft();
    segments_ = std::move(segments);
    // Timings arrive in milliseconds and are kept in seconds, so a StartDelay of 2000 becomes 2.0.
    startWait_ = timings.StartDelay / 1000.0;
    firstLookWait_ = timings.FirstPollDelay / 1000.0;
    pollInterval_ = timings.PollInterval / 1000.0;
}

void TTimeLeft::RowStarted(double now) {
    ++row_;
    rowActive_ = true;
    rowStartedAt_ = now;
    encoderStartedAt_.reset();
    encoded_ = 0;
    encodedAt_ = now;
    measured_.clear();
}

void TTimeLeft::EncoderStarted(double now) {
    encoderStartedAt_ = now;
    encodedAt_ = now;
}

void TTimeLeft::Encoded(double seconds, double now) {
    if (!rowActive_ || !encoderStartedAt_ || seconds < 0) return;
    encoded_ = seconds;
    encodedAt_ = now;
    const auto row = static_cast<std::size_t>(row_);
    // A status within 0.01 s of the segment's length counts as the last; for a segment of 120, a
    // status of 119.995 is last.
    const bool last = row < segments_.size() && segments_[row] > 0 && seconds >= segments_[row] - 0.01;
    // The last status is left out of the samples unless it is the only one, yet encoded_ and
    // encodedAt_ above still record it.
    if (last && !measured_.empty()) return;
    if (!measured_.empty()) {
        // The gaps between kept statuses feed EndWait's guess before any row has ended.
        beats_ += now - measured_.back().At;
        ++beatCount_;
    }
    measured_.push_back(Status{now, seconds});
}

void TTimeLeft::RowWhole(double& output, double& time) const {
    output = time = 0;
    if (!encoderStartedAt_ || measured_.empty()) return;
    output = measured_.back().Seconds;
    time = measured_.back().At - *encoderStartedAt_;
}

void TTimeLeft::RowEnded(double now) {
    if (!rowActive_) return;
    double output = 0, time = 0;
    RowWhole(output, time);
    // A row that ended before any sample leaves the batch speed's totals untouched.
    if (output > 0 && time > 0) {
        doneOutput_ += output;
        doneTime_ += time;
    }
    if (encoderStartedAt_) {
        // Measured from the later of the last status and the first look; for example, encoder
        // start 10, first look 3, last status 11.2 and end 14 give 14 − 13 = 1 s.
        const double encodingEnded = std::max(*encoderStartedAt_ + firstLookWait_, encodedAt_);
        endWaits_ += std::max(0.0, now - encodingEnded);
        ++endWaitCount_;
    }
    rowActive_ = false;
    encoderStartedAt_.reset();
    encoded_ = 0;
    measured_.clear();
}

std::optional<double> TTimeLeft::Speed() const {
    if (!rowActive_ || measured_.empty()) return std::nullopt;
    const Status& newest = measured_.back();
    double output = 0, time = 0;
    RowWhole(output, time);
    // Walks back to the newest sample at least kSettleWindow seconds older than the latest; with
    // none that old, the whole-row figures stay.
    for (auto from = measured_.rbegin(); from != measured_.rend(); ++from) {
        if (newest.At - from->At >= kSettleWindow) {
            output = newest.Seconds - from->Seconds;
            time = newest.At - from->At;
            break;
        }
    }
    if (output <= 0 || time <= 0) return std::nullopt;
    return output / time;
}

std::optional<double> TTimeLeft::BatchSpeed() const {
    double output = doneOutput_, time = doneTime_;
    if (rowActive_) {
        double rowOutput = 0, rowTime = 0;
        RowWhole(rowOutput, rowTime);
        // For example, 300 s written in 100 s by ended rows plus 30 s in 20 s by this row gives
        // 330 / 120 = 2.75.
        if (rowOutput > 0 && rowTime > 0) output += rowOutput, time += rowTime;
    }
    if (output <= 0 || time <= 0) return std::nullopt;
    return output / time;
}

double TTimeLeft::EndWait() const {
    if (endWaitCount_ > 0) return endWaits_ / endWaitCount_;
    // The run ends one beat of its output after its last piece, and the batch sees it gone
    // within a look or two.
    return (beatCount_ > 0 ? beats_ / beatCount_ : 0) + 1.5 * pollInterval_;
}

double TTimeLeft::RowsToStartFrom(std::size_t first, double speed) const {
    double left = 0;
    for (std::size_t row = first; row < segments_.size(); ++row)
        left += startWait_ + std::max(firstLookWait_, std::max(0.0, segments_[row]) / speed) + EndWait();
    return left;
}

std::optional<double> TTimeLeft::SecondsLeft(double now) const {
    const std::optional<double> speed = BatchSpeed();
    if (!speed) return std::nullopt;
    const auto next = static_cast<std::size_t>(row_ + 1);
    // Between rows, or with row_ outside segments_, every row after row_ is reckoned from scratch.
    if (!rowActive_ || row_ < 0 || next > segments_.size()) return RowsToStartFrom(next, *speed);
    const double segment = std::max(0.0, segments_[static_cast<std::size_t>(row_)]);
    double current = 0;
    if (!encoderStartedAt_) {
        current = std::max(0.0, startWait_ - (now - rowStartedAt_)) +
                  std::max(firstLookWait_, segment / *speed) + EndWait();
    } else {
        const double rowSpeed = Speed().value_or(*speed);
        // The output still to write at the row's own speed, less the time already passed since the
        // last status.
        const double encoding = std::max(0.0, (segment - encoded_) / rowSpeed - (now - encodedAt_));
        const double waiting = std::max(0.0, firstLookWait_ - (now - *encoderStartedAt_));
        // Once the encoding has reached the end, its wait runs from then.
        double end = EndWait();
        if (encoded_ >= segment - 0.01)
            end = std::max(0.0, end - std::max(0.0, now - std::max(*encoderStartedAt_ + firstLookWait_, encodedAt_)));
        current = std::max(encoding, waiting) + end;
    }
    return current + RowsToStartFrom(next, *speed);
}

std::string TTimeLeft::SpeedText(std::optional<double> speed) {
    if (!speed || !std::isfinite(*speed)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "Speed: %.1fx", std::min(*speed, 1e6));
    return text;
}

std::string TTimeLeft::TimeLeftText(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) return {};
    // Rounded and clamped to [0, 1e12] so that the cast to int64 stays in range.
    const double limited = std::clamp(std::round(*seconds), 0.0, 1e12);
    return "Time left: " + SecondsToTimeCode(static_cast<std::int64_t>(limited));
}
