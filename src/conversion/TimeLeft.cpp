#include "conversion/TimeLeft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/TimeCode.h"

void TTimeLeft::Start(std::vector<double> segments) {
    *this = TTimeLeft();
    segments_ = std::move(segments);
}

void TTimeLeft::RowStarted(double now) {
    ++row_;
    rowActive_ = true;
    rowStartedAt_ = now;
    encoderStartedAt_.reset();
    encoded_ = 0;
    encodedAt_ = now;
    firstEncoded_.reset();
    measured_ = 0;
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
    const bool last = row < segments_.size() && segments_[row] > 0 && seconds >= segments_[row] - 0.01;
    if (last && measured_ > 0) return;
    measured_ = seconds;
    measuredAt_ = now;
    if (!firstEncoded_ && seconds > 0) {
        firstEncoded_ = seconds;
        firstEncodedAt_ = now;
    }
}

void TTimeLeft::RowMeasure(double& output, double& time) const {
    output = time = 0;
    if (!encoderStartedAt_ || measured_ <= 0) return;
    if (firstEncoded_ && measuredAt_ - firstEncodedAt_ >= kMeasureSpan) {
        output = measured_ - *firstEncoded_;
        time = measuredAt_ - firstEncodedAt_;
    } else {
        output = measured_;
        time = measuredAt_ - *encoderStartedAt_;
    }
}

void TTimeLeft::RowEnded(double) {
    if (!rowActive_) return;
    double output = 0, time = 0;
    RowMeasure(output, time);
    if (output > 0 && time > 0) {
        doneOutput_ += output;
        doneTime_ += time;
    }
    rowActive_ = false;
    encoderStartedAt_.reset();
    encoded_ = 0;
    firstEncoded_.reset();
    measured_ = 0;
}

std::optional<double> TTimeLeft::Speed() const {
    if (!rowActive_) return std::nullopt;
    double output = 0, time = 0;
    RowMeasure(output, time);
    if (output <= 0 || time <= 0) return std::nullopt;
    return output / time;
}

std::optional<double> TTimeLeft::BatchSpeed() const {
    double output = doneOutput_, time = doneTime_;
    if (rowActive_) {
        double rowOutput = 0, rowTime = 0;
        RowMeasure(rowOutput, rowTime);
        if (rowOutput > 0 && rowTime > 0) output += rowOutput, time += rowTime;
    }
    if (output <= 0 || time <= 0) return std::nullopt;
    return output / time;
}

double TTimeLeft::RowsToStartFrom(std::size_t first, double speed) const {
    double left = 0;
    for (std::size_t row = first; row < segments_.size(); ++row)
        left += kStartWait + std::max(kFirstLookWait, std::max(0.0, segments_[row]) / speed);
    return left;
}

std::optional<double> TTimeLeft::SecondsLeft(double now) const {
    const std::optional<double> speed = BatchSpeed();
    if (!speed) return std::nullopt;
    const auto next = static_cast<std::size_t>(row_ + 1);
    if (!rowActive_ || row_ < 0 || next > segments_.size()) return RowsToStartFrom(next, *speed);
    const double segment = std::max(0.0, segments_[static_cast<std::size_t>(row_)]);
    double current = 0;
    if (!encoderStartedAt_) {
        current = std::max(0.0, kStartWait - (now - rowStartedAt_)) +
                  std::max(kFirstLookWait, segment / *speed);
    } else {
        const double encoding = std::max(0.0, (segment - encoded_) / *speed - (now - encodedAt_));
        const double waiting = std::max(0.0, kFirstLookWait - (now - *encoderStartedAt_));
        current = std::max(encoding, waiting);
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
    const double limited = std::clamp(std::round(*seconds), 0.0, 1e12);
    return "Time left: " + SecondsToTimeCode(static_cast<std::int64_t>(limited));
}
