#include "conversion/TimeLeft.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// One step of a batch as the time-left arithmetic is told it, at `at` seconds.
struct Step {
    enum Kind { Row, Encoder, Encoded, Ended } kind;
    double at;
    double seconds = 0;  // for Encoded
};

TEST(ConversionTimeLeft, SpeedAndTimeLeftAlongABatch) {
    using S = Step;
    // The wait after a row's encoding before any row has ended: one and a half looks, and the
    // beat of the row's status texts (none with a single text).
    constexpr double kEnd = 0.15;
    const std::vector<double> three = {30, 10, 60};
    // Row 1 of three at twice real time: its encoder started at 2 s and had 10 s at 7 s.
    const std::vector<Step> firstRow = {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 7, 10}};
    // Row 1 ended at 17.5 s after 30 s at 17 s (0.5 s after its encoding); row 2 started then.
    const std::vector<Step> secondRow = {{S::Row, 0},    {S::Encoder, 2},   {S::Encoded, 17, 30},
                                         {S::Ended, 17.5}, {S::Row, 17.5}};
    struct Case {
        const char* what;
        std::vector<double> segments;
        std::vector<Step> steps;
        double now;
        std::optional<double> speed, left;
        TBatchTimings timings{};
    };
    const Case cases[] = {
        {"nothing before the first time", three, {{S::Row, 0}, {S::Encoder, 2}}, 2.5, {}, {}},
        // 10 s of encoding left; then 2 s + 5 s for row 2, 2 s + 30 s for row 3; each row's
        // wait after its encoding.
        {"the first status", three, firstRow, 7, 2, 10 + 7 + 32 + 3 * kEnd},
        {"the clock runs on between statuses", three, firstRow, 9, 2, 8 + 7 + 32 + 3 * kEnd},
        {"the encoding cannot go below nothing", three, firstRow, 40, 2, 0 + 7 + 32 + 3 * kEnd},
        // The batch's own waits: 1 s before the encoder, the first look 1.5 s after, looks
        // 0.2 s apart.
        {"the waits of the batch's timings", three, {{S::Row, 0}, {S::Encoder, 1}, {S::Encoded, 6, 10}}, 6, 2,
         10 + (1 + 5) + (1 + 30) + 3 * 0.3, TBatchTimings{1000, 1500, 200}},
        // Row 2 waits 1 s more for its encoder, then 3 s for the first look (5 s of encoding),
        // then 0.5 s as row 1 did.
        {"a row waiting for its encoder", three, secondRow, 18.5, {}, 1 + 5 + 32 + 2 * 0.5},
        {"between rows", three, {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 17, 30}, {S::Ended, 17.5}},
         17.6, {}, 7 + 32 + 2 * 0.5},
        // A quick row still waits for the first look 3 s after its encoder started.
        {"the first look outlasts a quick row", {4, 10},
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 3, 4}}, 3, 4, 2 + 5 + 2 * kEnd},
        // Row 2 runs at 4x; the batch has seen 40 s in 17.5 s of encoding.
        {"the batch's speed, the file's own", three,
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 17, 30}, {S::Ended, 17.5}, {S::Row, 17.5},
          {S::Encoder, 19.5}, {S::Encoded, 22, 10}},
         22, 4, 0.5 + 2 + 60 / (40 / 17.5) + 2 * 0.5},
        // Until its times span four seconds a row counts from its encoder's start: 10 s in 3 s.
        {"before four seconds of times, from the encoder's start", three,
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 3, 2}, {S::Encoded, 5, 10}}, 5, 10 / 3.0,
         20 / (10 / 3.0) + (2 + 3) + (2 + 18) + 3 * (2 + kEnd)},
        {"times less than a second apart", three,
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 4, 2}, {S::Encoded, 4.5, 5}}, 4.5, 2,
         25 / 2.0 + (2 + 5) + (2 + 30) + 3 * (0.5 + kEnd)},
        // A fast start (4x in its first second) has left the latest four seconds: the row goes
        // on at 3x; rows to come are reckoned at its whole pace, 22 s in 7 s, start included.
        {"the latest four seconds, once there are", three,
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 3, 3}, {S::Encoded, 4, 7}, {S::Encoded, 5, 10},
          {S::Encoded, 7, 16}, {S::Encoded, 9, 22}},
         9, 3, 8 / 3.0 + (2 + 70 / 22.0) + (2 + 420 / 22.0) + 3 * (1.5 + kEnd)},
        // Row 1 made 20 s in the 4.5 s from its encoder's start to its last beat, and waited
        // 0.5 s after its encoding.
        {"an ended row counts as measured", three,
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 4, 10}, {S::Encoded, 6.5, 20}, {S::Encoded, 9, 30},
          {S::Ended, 9.5}},
         9.5, {}, (2 + 3) + (2 + 13.5) + 2 * 0.5},
        // The last time, at the end of the segment, comes when the encoder ends: 6 s of row 1
        // in the 4 s since its encoder started make 1.5x, whatever the last one says.
        {"the last time leaves the speed as it was", {10, 20},
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 4, 2}, {S::Encoded, 6, 6}, {S::Encoded, 9, 10}},
         9, 1.5, (2 + kEnd) + (2 + 20 / 1.5) + (2 + kEnd)},
        {"a status before the encoder started is not counted", three,
         {{S::Row, 0}, {S::Encoded, 1, 10}}, 1, {}, {}},
        {"the last row ended", {30}, {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 14, 30}, {S::Ended, 15}},
         15, {}, 0},
        {"a segment of nothing still has its waits", {30, 0},
         {{S::Row, 0}, {S::Encoder, 2}, {S::Encoded, 7, 10}}, 7, 2, 10 + 5 + 2 * kEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTimeLeft timeLeft;
        timeLeft.Start(c.segments, c.timings);
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case S::Row: timeLeft.RowStarted(step.at); break;
                case S::Encoder: timeLeft.EncoderStarted(step.at); break;
                case S::Encoded: timeLeft.Encoded(step.seconds, step.at); break;
                case S::Ended: timeLeft.RowEnded(step.at); break;
            }
        }
        const std::optional<double> speed = timeLeft.Speed(), left = timeLeft.SecondsLeft(c.now);
        ASSERT_EQ(speed.has_value(), c.speed.has_value());
        if (speed) {
            EXPECT_DOUBLE_EQ(*speed, *c.speed);
        }
        ASSERT_EQ(left.has_value(), c.left.has_value());
        if (left) {
            EXPECT_NEAR(*left, *c.left, 1e-9);
        }
    }
}

TEST(ConversionTimeLeft, TextsOfSpeedAndTimeLeft) {
    const std::pair<std::optional<double>, const char*> speeds[] = {
        {std::nullopt, ""}, {2, "Speed: 2.0x"}, {0.46, "Speed: 0.5x"}, {12.34, "Speed: 12.3x"}};
    for (const auto& [speed, text] : speeds) EXPECT_EQ(TTimeLeft::SpeedText(speed), text);
    const std::pair<std::optional<double>, const char*> lefts[] = {
        {std::nullopt, ""}, {49, "Time left: 00:00:49"}, {3725.4, "Time left: 01:02:05"},
        {0.4, "Time left: 00:00:00"}, {-3, "Time left: 00:00:00"}, {360000, "Time left: 100:00:00"}};
    for (const auto& [left, text] : lefts) EXPECT_EQ(TTimeLeft::TimeLeftText(left), text);
}

}  // namespace
