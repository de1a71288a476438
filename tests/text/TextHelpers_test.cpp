// The one set of text rules the encoders, the core, the window and the batch command share.
#include <gtest/gtest.h>

#include "text/AsciiCase.h"
#include "text/ExactBytes.h"
#include "text/EncoderStatusLine.h"
#include "text/FileExtension.h"
#include "text/NumberText.h"
#include "text/SplitText.h"
#include "text/TrimBlanks.h"

namespace {

// The cases pin the rules: only the part after the last separator is searched, so "/videos.d/clip"
// has no extension; a name that is all extension, like ".mp4", keeps it whole; and a trailing dot
// gives ".".
TEST(TextFileExtension, FromTheNamesLastDotWithItsCaseKept) {
    struct Case {
        const char* path;
        char separator;
        const char* extension;
    } cases[] = {
        {"/videos/clip.avi", '/', ".avi"},      {"/videos/my.clip.MP4", '/', ".MP4"},
        {"/videos/.mp4", '/', ".mp4"},          {".3gp", '/', ".3gp"},
        {"/videos.d/clip", '/', ""},            {"clip", '/', ""},
        {"C:\\v.d\\clip", '\\', ""},            {"C:\\v\\clip.rmvb", '\\', ".rmvb"},
        {"/videos/clip.", '/', "."},            {"", '/', ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileExtension(c.path, c.separator), c.extension) << c.path;
}

TEST(TextAsciiCase, OnlyTheLettersAToZChange) {
    // Non-ASCII bytes such as the accented letters pass through unchanged, so the result has the
    // same byte length as the input.
    EXPECT_EQ(UpperAscii("Clip_é.mp4 ÿ"), "CLIP_é.MP4 ÿ");
    EXPECT_EQ(LowerAscii("CLIP_É.MP4"), "clip_É.mp4");
}

TEST(TextTrimBlanks, TheSpaceAndEveryControlCodeBelowItAreBlank) {
    // Trimming stops at the first byte above space from each end, so the trailing "\x7f" shields
    // the "\x1f" before it, and both stay.
    EXPECT_EQ(TrimBlanks("\x01\t\r\n -acodec aac \x1f\x7f"), "-acodec aac \x1f\x7f");
    EXPECT_EQ(TrimBlanks(" \v\f "), "");
    EXPECT_EQ(TrimBlanks("é "), "é");
}

TEST(TextJoin, SeparatorsOnlyBetweenPiecesEmptyOnesIncluded) {
    EXPECT_EQ(JoinText({}, ", "), "");
    EXPECT_EQ(JoinText({"mp4"}, " | "), "mp4");
    EXPECT_EQ(JoinText({"mp4", "mov", "aac"}, " | "), "mp4 | mov | aac");
    EXPECT_EQ(JoinText({"", "a", ""}, ","), ",a,");
    // Splitting and then joining with the same separator gives back the input, because the empty
    // piece between the two commas is kept.
    EXPECT_EQ(JoinText(SplitText("a,,b", ','), ","), "a,,b");
}

TEST(TextNumbers, StrictIntegersAndTheLenientReader) {
    EXPECT_EQ(ReadStrictInteger("+42"), 42);
    EXPECT_EQ(ReadStrictInteger("-7"), -7);
    // Spaces, hex prefixes, doubled signs and the value 2147483648 all give no value rather than a
    // partial number.
    for (const char* no : {"", "+", "+-1", " 1", "1 ", "2147483648", "0x10"})
        EXPECT_FALSE(ReadStrictInteger(no).has_value()) << no;
    EXPECT_EQ(ReadLenientNumber("12.34 bitrate"), 12.34);
    // A sign just before the first digit is kept, so "x-3y" reads as -3.
    EXPECT_EQ(ReadLenientNumber("x-3y"), -3);
    EXPECT_EQ(ReadLenientNumber(""), 0);
    EXPECT_EQ(ReadLenientNumber("-"), 0);
    // A sign followed by another leaves a sign alone, which is no number.
    EXPECT_FALSE(ReadLenientNumber("-+").has_value());
    EXPECT_FALSE(ReadLenientNumber(".").has_value());
    // Tracing "a1-2.3.4+": the letter is skipped, the sign after a digit is dropped, only the
    // first dot is kept, and the trailing plus is dropped, which leaves "12.34".
    EXPECT_EQ(LenientNumberText("a1-2.3.4+"), "12.34");
}

TEST(TextStatusLine, AudioOnlyIsAnAcodecOutputThatIsNo3gp) {
    EXPECT_TRUE(kestrava::status::StatusIsAudioOnly("\t -acodec mp3 -vn", ".mp3"));
    // Only the file name is checked for the extension, so the dot in the "a.b" directory does not
    // matter.
    EXPECT_TRUE(kestrava::status::StatusIsAudioOnly(" -acodec aac -vn", "/out/a.b/clip.m4a"));
    // An output ending in .3gp is never audio-only, even when only -acodec is given.
    EXPECT_FALSE(kestrava::status::StatusIsAudioOnly(" -acodec amr_nb", "/out/clip.3gp"));
    EXPECT_FALSE(kestrava::status::StatusIsAudioOnly(" -vcodec mpeg4 -acodec aac", ".mp4"));
    // The time value is cut down to whole seconds, so 7.99 gives 7, and a time too large to fit
    // gives no value at all.
    EXPECT_EQ(kestrava::status::StatusSeconds("size=10kB time=7.99 bitrate=1.0kbits/s", true), 7);
    EXPECT_FALSE(kestrava::status::StatusSeconds("size=10kB time=10000000000.00 bitrate=N/A", true));
}

}  // namespace

TEST(TextHelpers, Utf8IsToldFromOtherBytesAndBase64KeepsEveryByte) {
    const struct {
        std::string text;
        bool utf8;
    } texts[] = {
        {"", true},           {"clip.mp4", true},        {"caf\xC3\xA9", true},  {"\xF0\x9F\x8E\xAC", true},
        {"bad\xFF.mp4", false}, {"\xC0\xAF", false},       // an overlong "/"
        {"\xED\xA0\x80", false},                            // a surrogate
        {"\xF4\x90\x80\x80", false},                        // past U+10FFFF
        {"caf\xC3", false},                                 // cut short
    };
    for (const auto& t : texts) EXPECT_EQ(IsUtf8(t.text), t.utf8) << t.text;
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    EXPECT_EQ(Base64("foob"), "Zm9vYg==");
    // The string is built with an explicit length of 3, so the trailing zero byte is encoded too
    // and there is no padding.
    EXPECT_EQ(Base64(std::string("\xFF\xFE\x00", 3)), "//4A");
}
