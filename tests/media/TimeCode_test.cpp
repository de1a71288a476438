/*
 * Tests the text helpers behind time codes: splitting on a separator, pulling a number out of
 * loose text, zero padding, and formatting seconds as hours:minutes:seconds. It then tests the
 * time-code readers, which differ in strictness: one returns false on a wrong piece count and
 * throws on a bad piece, one throws with a message, one takes the first three pieces and drops
 * stray characters. Last come the check that tells a typed entry that is whole from one that is
 * unfinished or invalid, and the reader that rewrites a whole entry in standard form.
 */
#include "media/TimeCode.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "storage/Errors.h"

namespace {

using Pieces = std::vector<std::string>;

// A trailing separator yields no empty last piece, but a leading or inner one does; empty text
// gives no pieces, while ":" alone gives one empty piece.
TEST(MediaTimeCode, SplitTextCases) {
    const struct {
        std::string text;
        char separator;
        Pieces pieces;
    } cases[] = {
        {"a:b:c", ':', {"a", "b", "c"}},
        {"a::c", ':', {"a", "", "c"}},
        {":a", ':', {"", "a"}},
        {"a:", ':', {"a"}},
        {"a", ':', {"a"}},
        {"", ':', {}},
        {":", ':', {""}},
        {"00:01:", ':', {"00", "01"}},
        {"1:2:3", ':', {"1", "2", "3"}},
        {"x|y", '|', {"x", "y"}},
        {"x:y", '|', {"x:y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitText(c.text, c.separator), c.pieces) << c.text;
    }
}

// The cases show that only digits, the first dot and signs before the first digit count. "1.2.3"
// gives 1.23, "5-3" gives 53, and "-+-3" gives -3. "time=00:01:02.50" keeps 000102.50, which is
// 102.5. Text with no digit gives 0.
TEST(MediaTimeCode, TextToNumberCases) {
    const struct {
        std::string text;
        double number;
    } cases[] = {
        {"12", 12},
        {"7.5 s", 7.5},
        {"1.2.3", 1.23},
        {"-5", -5},
        {"5-3", 53},
        {"abc", 0},
        {"+", 0},
        {"-", 0},
        {"", 0},
        {"   ", 0},
        {"  42  ", 42},
        {"+7", 7},
        {"-+-3", -3},
        {"1+2", 12},
        {".5", 0.5},
        {"5.", 5},
        {"9", 9},
        {"time=00:01:02.50", 102.5},
        {"10000000000", 10000000000.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.number) << c.text;
    }
}

// Text that leaves a dot but no digit throws, unlike text with no dot and no digit, which gives 0.
TEST(MediaTimeCode, TextToNumberRefusesKeptTextThatIsNoNumber) {
    for (const std::string text : {".", "+.", "-.", " . ", "a.b", "+-."}) {
        EXPECT_THROW(TextToNumber(text), ConvertError) << text;
    }
}

// The value is divided by the divisor, truncating, then padded with zeros to at least the given
// width and never cut: 180000 / 60000 is 3, giving "03", and 5 / 10 is 0, giving "000".
TEST(MediaTimeCode, PadNumberCases) {
    const struct {
        int digits;
        std::int64_t divisor, value;
        std::string text;
    } cases[] = {
        {2, 1, 5, "05"},   {2, 1, 123, "123"}, {2, 60000, 180000, "03"},
        {3, 10, 5, "000"}, {0, 1, 7, "7"},     {2, 1000, 59999, "59"},
        {4, 1, 12345678901LL, "12345678901"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadNumber(c.digits, c.divisor, c.value), c.text)
            << c.digits << " " << c.divisor << " " << c.value;
    }
    EXPECT_THROW(PadNumber(2, 0, 5), std::invalid_argument);
}

// Hours do not wrap at 24 and grow past two digits, and negative seconds clamp to zero.
// 9000000000000000000 s is exactly 2500000000000000 hours.
TEST(MediaTimeCode, SecondsToTimeCodeAndClockCases) {
    const struct {
        std::int64_t seconds;
        std::string code;
    } cases[] = {
        {0, "00:00:00"},         {1, "00:00:01"},        {59, "00:00:59"},
        {60, "00:01:00"},        {3599, "00:59:59"},     {3600, "01:00:00"},
        {3723, "01:02:03"},      {86399, "23:59:59"},    {86400, "24:00:00"},
        {360000, "100:00:00"},   {443045, "123:04:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsToTimeCode(c.seconds), c.code) << c.seconds;
        EXPECT_EQ(ClockText(c.seconds), c.code) << c.seconds;
    }
    for (std::int64_t negative : {-1LL, -3600LL, -360000LL}) {
        EXPECT_EQ(SecondsToTimeCode(negative), "00:00:00") << negative;
    }
    // Large enough that seconds * 1000 would not fit 64 bits.
    EXPECT_EQ(SecondsToTimeCode(9000000000000000000LL), "2500000000000000:00:00");
}

// One optional sign, then only digits; spaces, a decimal point, hex and values above 2147483647
// are refused, with the text quoted in the message.
TEST(MediaTimeCode, StrToIntStrictCases) {
    const struct {
        std::string text;
        int value;
    } good[] = {{"0", 0}, {"12", 12}, {"-5", -5}, {"+5", 5}, {"007", 7}, {"2147483647", 2147483647}};
    for (const auto& c : good) EXPECT_EQ(StrToIntStrict(c.text), c.value) << c.text;

    for (const std::string text :
         {"", " 1", "1 ", "1.0", "a", "+", "-", "+-1", "--1", "12x", "2147483648", "0x10"}) {
        try {
            StrToIntStrict(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

// 77 marks seconds left untouched. "00:01:" splits into two pieces, so it returns false, while
// "00::00" has three pieces with an empty one, so it throws; "1:2:3" is 3600 + 120 + 3 = 3723.
TEST(MediaTimeCode, ReadTimeCodeNeedsExactlyThreeIntegerPieces) {
    const struct {
        std::string text;
        bool read;
        std::int64_t seconds;
    } cases[] = {
        {"01:02:03", true, 3723},  {"1:2:3", true, 3723},   {"123:04:05", true, 443045},
        {"00:00:00", true, 0},     {"00:01:", false, 77},   {"", false, 77},
        {"01:02", false, 77},      {"1:2:3:4", false, 77},
    };
    for (const auto& c : cases) {
        std::int64_t seconds = 77;
        EXPECT_EQ(ReadTimeCode(c.text, seconds), c.read) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    std::int64_t seconds = 77;
    EXPECT_THROW(ReadTimeCode("00:a0:00", seconds), ConvertError);
    EXPECT_THROW(ReadTimeCode("00::00", seconds), ConvertError);
    EXPECT_EQ(seconds, 77);
}

// A wrong piece count names the whole text in the message, and a bad piece names only that piece.
// "00:00:-5" passes because each piece may carry a sign.
TEST(MediaTimeCode, ReadCellTimeCodeTakesExactlyThreeIntegerPieces) {
    const struct {
        std::string text;
        std::int64_t seconds;
    } good[] = {{"00:00:00", 0}, {"01:02:03", 3723}, {"1:2:3", 3723}, {"123:04:05", 443045}, {"00:00:-5", -5}};
    for (const auto& c : good) EXPECT_EQ(ReadCellTimeCode(c.text), c.seconds) << c.text;

    const struct {
        std::string text, message;
    } bad[] = {
        {"", "'' is not a valid time code"},
        {"01:02", "'01:02' is not a valid time code"},
        {"00:01:", "'00:01:' is not a valid time code"},
        {"1:2:3:4", "'1:2:3:4' is not a valid time code"},
        {"00:a0:00", "'a0' is not a valid integer value"},
        {"00: 1:00", "' 1' is not a valid integer value"},
    };
    for (const auto& c : bad) {
        try {
            ReadCellTimeCode(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Each piece is read loosely and truncated, so "1h:2m:3.9s" gives 3723, "x:y:z" gives 0, and fewer
// than three pieces leave the old value.
TEST(MediaTimeCode, ReadLenientTimeCodeTakesTheFirstThreePiecesAndDropsStrayCharacters) {
    const struct {
        std::string text;
        std::int64_t seconds;  // 77: kept
    } cases[] = {
        {"01:02:03", 3723},     {"1:2:3", 3723},         {"123:04:05", 443045},
        {"1:2:3:4", 3723},      {"1h:2m:3.9s", 3723},    {" 01 : 02 : 03 ", 3723},
        {"-1:00:00", -3600},    {"::0", 0},              {"x:y:z", 0},
        {"01:02", 77},          {"00:01:", 77},          {"", 77},
    };
    for (const auto& c : cases) {
        std::int64_t seconds = 77;
        ReadLenientTimeCode(c.text, seconds);
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    std::int64_t seconds = 77;
    // The middle piece keeps only a dot, which throws as the number helper does, and the old value
    // stays.
    EXPECT_THROW(ReadLenientTimeCode("00:.:00", seconds), ConvertError);
    EXPECT_EQ(seconds, 77);
}

// A whole entry has two to six hour digits and two-digit minutes and seconds below 60; unfinished
// means a prefix that can still become whole. So "12:6" is already invalid, since no minute starts
// with 6. Any other character, a leading space or a trailing newline makes the entry invalid.
TEST(MediaTimeCode, CheckTimeCodeEntryTellsWholeFromUnfinishedFromInvalid) {
    const auto whole = TimeCodeEntry::Whole, unfinished = TimeCodeEntry::Unfinished,
               invalid = TimeCodeEntry::Invalid;
    const struct {
        std::string text;
        TimeCodeEntry entry;
    } cases[] = {
        {"00:00:00", whole},      {"23:59:59", whole},       {"100:00:00", whole},
        {"123456:59:59", whole},  {"", unfinished},          {"1", unfinished},
        {"12", unfinished},       {"123456", unfinished},    {"12:", unfinished},
        {"12:5", unfinished},     {"12:59", unfinished},     {"12:59:", unfinished},
        {"12:59:5", unfinished},  {"1:00:00", invalid},      {"1234567:00:00", invalid},
        {"1234567", invalid},     {"12:60:00", invalid},     {"12:00:60", invalid},
        {"12:6", invalid},        {"12:5:00", invalid},      {"12:00:5x", invalid},
        {"12:00:000", invalid},   {"12:00:00:", invalid},    {"12:00:00\n", invalid},
        {" 12:00:00", invalid},   {"+1:00:00", invalid},     {"12-00-00", invalid},
        {"1\xd9\xa3:00:00", invalid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckTimeCodeEntry(c.text), c.entry) << "'" << c.text << "'";
    }
}

// Only a whole entry is written, with the hours stripped of leading zeros down to at least two
// digits: "001" becomes "01" and "0100" becomes "100".
TEST(MediaTimeCode, ReadEditedTimeCodeWritesAWholeEntryTheStandardWay) {
    const struct {
        std::string text;
        bool read;
        std::string code;  // "-": left as it was
    } cases[] = {
        {"01:02:03", true, "01:02:03"},     {"001:02:03", true, "01:02:03"},
        {"000000:00:00", true, "00:00:00"}, {"0100:00:00", true, "100:00:00"},
        {"123456:59:59", true, "123456:59:59"},
        {"1:02:03", false, "-"},            {"12:60:00", false, "-"},
        {"12:59", false, "-"},              {"", false, "-"},
    };
    for (const auto& c : cases) {
        std::string code = "-";
        EXPECT_EQ(ReadEditedTimeCode(c.text, code), c.read) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

}  // namespace
