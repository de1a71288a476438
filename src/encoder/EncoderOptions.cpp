/*
 * Turns an FFmpeg-style command line into EncoderOptions. The last argument is always the output,
 * and every token before it is read as an option, most of them taking the next token as their
 * value. Small readers parse each kind of value (bitrate, size, ratio, time, stream map, tag) and
 * throw UsageError naming the option and the raw text when it does not fit. Frame rates and
 * aspects become reduced Rationals, with decimals snapped to whole or NTSC rates or approximated
 * by continued fractions. After the loop, cross-option rules reject combinations that set the same
 * thing twice or leave subtitles half set up.
 */
#include "encoder/EncoderOptions.h"
#include "encoder/FilterOptions.h"
#include "av/FfmpegCompat.h"
#include "encoder/PlainText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace kestrava::encoder {
namespace {

// An empty string is blank too, since no character fails the test; the argument loop uses this to
// skip empty fragments.
bool IsBlank(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isspace(c))
            return false;
    return true;
}

// A decimal number, the whole text; nullopt otherwise.
std::optional<double> ReadNumber(const std::string& raw) {
    // Trimming first lets padded values like " 25 " parse; strtod skips leading spaces but would
    // leave trailing ones unread.
    const std::string text = Trim(raw);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end test rejects trailing text such as "25fps", and isfinite rejects "inf" and "nan",
    // which strtod accepts.
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Kilobits per second: "128", "128k", "128kbps"; a value of 1000 or more written with no unit is
// taken as bits per second, the way FFmpeg reads "-b 128000".
int ReadKbps(const std::string& raw, const std::string& option) {
    std::string text = Trim(raw);
    // Only the first matching suffix is stripped, and the strict size test means a bare "k" is
    // left whole and then fails as a number.
    for (const char* unit : {"kbps", "kbit/s", "kb/s", "k", "K"}) {
        const std::string u = unit;
        if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
            text.resize(text.size() - u.size());
            break;
        }
    }
    const auto v = ReadNumber(text);
    if (!v || *v <= 0)
        throw UsageError("the value after " + option + " must be a bitrate in kbit/s, not \"" + raw + "\"");
    double kbps = *v;
    // Large plain numbers are read as bit/s: "128000" becomes 128.0 and rounds to 128.
    if (kbps >= 100000)
        kbps /= 1000.0;
    // The range test runs after the scaling, so "200000000" becomes 200000 and is rejected.
    if (kbps < 1 || kbps > 100000)
        throw UsageError("the bitrate after " + option + " is out of range: \"" + raw + "\"");
    return static_cast<int>(std::lround(kbps));
}

int ReadInteger(const std::string& raw, const std::string& option, int low, int high, const char* what) {
    const auto v = ReadNumber(raw);
    // Wholeness is checked against floor, so "2.0" is taken as 2 and "2.5" is refused; both bounds
    // are inclusive.
    if (!v || *v != std::floor(*v) || *v < low || *v > high)
        throw UsageError("the value after " + option + " must be " + what + " (" + std::to_string(low) +
                         " to " + std::to_string(high) + "), not \"" + raw + "\"");
    return static_cast<int>(*v);
}

FrameSize ReadSize(const std::string& raw) {
    const std::string text = Trim(raw);
    struct Named {
        const char* name;
        int w, h;
    };
    // Named sizes are exact, case-sensitive matches tried before the WxH form.
    static const Named names[] = {{"sqcif", 128, 96}, {"qcif", 176, 144}, {"cif", 352, 288},
                                  {"4cif", 704, 576}, {"qvga", 320, 240}, {"vga", 640, 480},
                                  {"svga", 800, 600}, {"ntsc", 720, 480}, {"pal", 720, 576},
                                  {"hd480", 852, 480}, {"hd720", 1280, 720}, {"hd1080", 1920, 1080}};
    for (const auto& n : names)
        if (text == n.name)
            return {n.w, n.h};
    // The first x or X splits width from height; text with no separator fails the check below.
    const auto x = text.find_first_of("xX");
    const auto w = x == std::string::npos ? std::nullopt : ReadNumber(text.substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ReadNumber(text.substr(x + 1));
    // Both sides must be whole numbers from 16 to 8192; an odd size such as 321x241 then comes out
    // as 320x240.
    if (!w || !h || *w != std::floor(*w) || *h != std::floor(*h) || *w < 16 || *h < 16 || *w > 8192 ||
        *h > 8192)
        throw UsageError("the value after -s must be a frame size like 320x240, not \"" + raw + "\"");
    // Even sizes: 4:2:0 video has half-size colour planes.
    return {static_cast<int>(*w) & ~1, static_cast<int>(*h) & ~1};
}

// Moves any sign to the numerator and divides out the gcd, so (-6, -4) becomes 3/2; callers keep
// both parts within int range before the narrowing cast.
Rational ReduceRational(int64_t num, int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const int64_t g = std::gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return {static_cast<int>(num), static_cast<int>(den)};
}

// The ratios a command line may give (as a fraction or a decimal); every frame rate and display
// aspect lies well inside.
constexpr double kSmallestRatio = 1e-6;
constexpr double kLargestRatio = 1e6;

// "a:b", "a/b" or a decimal, positive.
std::optional<Rational> ReadRatio(const std::string& raw) {
    const std::string text = Trim(raw);
    // Only the first colon or slash splits, so "1:2:3" leaves "2:3" to ReadNumber, which rejects
    // it.
    const auto sep = text.find_first_of(":/");
    if (sep != std::string::npos) {
        const auto a = ReadNumber(text.substr(0, sep));
        const auto b = ReadNumber(text.substr(sep + 1));
        if (!a || !b || *a <= 0 || *b <= 0 || *a > 1e6 || *b > 1e6)
            return std::nullopt;
        // Whole parts stay exact with no rounding through a double: "16:9" is 16/9 and
        // "48000:2000" reduces to 24/1.
        if (*a == std::floor(*a) && *b == std::floor(*b))
            return ReduceRational(static_cast<int64_t>(*a), static_cast<int64_t>(*b));
        // Parts in range can still make a quotient no rate or aspect comes near (1:1e-300).
        const double quotient = *a / *b;
        if (!(quotient >= kSmallestRatio && quotient <= kLargestRatio))
            return std::nullopt;
        return RateFromDecimal(quotient);
    }
    // A plain decimal such as "1.7778" is approximated by RateFromDecimal.
    const auto v = ReadNumber(text);
    if (!v || *v < kSmallestRatio || *v > kLargestRatio)
        return std::nullopt;
    return RateFromDecimal(*v);
}

// "0", "0:v", "0:V:0?", "0:a:1", "0:s?": the one input's streams (see StreamMap).
StreamMap ReadStreamMap(const std::string& raw) {
    // A trailing ? makes the map optional and is removed before the rest is checked.
    std::string text = Trim(raw);
    StreamMap map;
    if (!text.empty() && text.back() == '?') {
        map.optional = true;
        text.pop_back();
    }
    const auto bad = [&] {
        return UsageError("the value after -map must name streams of the input like 0:v:0, 0:a or 0:s?, not \"" +
                          raw + "\"");
    };
    // The text must start with input 0; a bare "0" maps every stream, with no type or index.
    if (text.rfind("0", 0) != 0)
        throw bad();
    if (text == "0")
        return map;
    // The type letter must be v, V, a or s, and is stored as written.
    if (text.size() < 3 || text[1] != ':' || std::string("vVas").find(text[2]) == std::string::npos)
        throw bad();
    map.type = text[2];
    if (text.size() == 3)
        return map;
    // The index must be all digits after the second colon, and the 8-character limit allows at
    // most four of them, so stoi cannot overflow: "0:a:1" gives index 1.
    if (text[3] != ':' || text.size() == 4 || text.find_first_not_of("0123456789", 4) != std::string::npos ||
        text.size() > 8)
        throw bad();
    map.index = std::stoi(text.substr(4));
    return map;
}

// A four-character code such as hvc1.
std::string ReadTag(const std::string& raw) {
    const std::string text = Trim(raw);
    // Only the length is checked, after trimming, so any four characters are taken.
    if (text.size() != 4)
        throw UsageError("the value after -tag:v must be a four-character code like hvc1, not \"" + raw + "\"");
    return text;
}

}  // namespace

Rational RateFromDecimal(double fps) {
    // Beyond a million no fraction below the bounds below comes near; the first step would also
    // turn a value past the 64-bit range into an integer.
    if (!(fps > 0) || !(fps <= 1e6))
        return {0, 1};
    // Whole and NTSC rates up to 240 are tried first within a relative 1e-4: 29.97 is 0.00003 from
    // 30000/1001 (29.97003) and returns that exact fraction, while 25.0 returns 25/1.
    for (int k = 1; k <= 240; ++k) {
        const double ntsc = k * 1000.0 / 1001.0;
        if (std::fabs(fps - k) <= k * 1e-4)
            return {k, 1};
        if (std::fabs(fps - ntsc) <= ntsc * 1e-4)
            return {k * 1000, 1001};
    }
    // The nearest fraction with a denominator up to 1001 (continued fractions).
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double x = fps;
    for (int i = 0; i < 32; ++i) {
        const int64_t a = static_cast<int64_t>(std::floor(x));
        const int64_t h2 = a * h1 + h0, k2 = a * k1 + k0;
        // A convergent past the denominator or numerator cap is not taken, so the last one within
        // the caps is returned.
        if (k2 > 1001 || h2 > 1000000)
            break;
        h0 = h1;
        h1 = h2;
        k0 = k1;
        k1 = k2;
        const double frac = x - a;
        // A near-zero remainder means the fraction is already exact, and inverting it would give a
        // huge quotient.
        if (frac < 1e-9)
            break;
        x = 1.0 / frac;
    }
    // The guard keeps a zero denominator out of ReduceRational.
    return ReduceRational(h1, k1 ? k1 : 1);
}

Rational ParseFrameRate(const std::string& raw) {
    const std::string text = Trim(raw);
    // Kestrava's table writes the NTSC rates as rounded decimals; "23.967" is the
    // table's spelling of the NTSC film rate 23.976 (24000/1001).
    struct Named {
        const char* text;
        Rational rate;
    };
    static const Named names[] = {{"14.985", {15000, 1001}}, {"23.967", {24000, 1001}},
                                  {"23.976", {24000, 1001}}, {"23.98", {24000, 1001}},
                                  {"29.97", {30000, 1001}},  {"59.94", {60000, 1001}},
                                  {"ntsc", {30000, 1001}},   {"pal", {25, 1}},
                                  {"film", {24, 1}},         {"ntsc-film", {24000, 1001}}};
    // Named rates are exact, case-sensitive matches checked before any number is parsed.
    for (const auto& n : names)
        if (text == n.text)
            return n.rate;
    const auto r = ReadRatio(text);
    // Anything else must come to a positive rate from 1 to 240 frames per second; "0.5" reduces to
    // 1/2 and fails, as does "300".
    if (!r || r->num <= 0 || r->value() < 1 || r->value() > 240)
        throw UsageError("the value after -r must be a frame rate like 25 or 29.97, not \"" + raw + "\"");
    return *r;
}

int64_t ParseTimeMicros(const std::string& raw, const std::string& option) {
    std::string text = Trim(raw);
    bool negative = false;
    // The sign is removed first so every part can be checked as non-negative, and it is applied to
    // the total at the end.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    std::vector<std::string> parts;
    size_t from = 0;
    // Splits on every colon and keeps empty pieces, so "1::2" has an empty middle part that
    // ReadNumber rejects.
    for (;;) {
        const auto colon = text.find(':', from);
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    const auto bad = [&] {
        return UsageError("the value after " + option + " must be a time like 00:01:30 or 90, not \"" + raw + "\"");
    };
    // At most three parts (hours:minutes:seconds); an empty or sign-only text fails here.
    if (parts.size() > 3 || text.empty())
        throw bad();
    double seconds = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const auto v = ReadNumber(parts[i]);
        // Only the last part may have a fraction, and exponents and signs inside a part are
        // refused even though strtod reads them; "1:30.5" is 90.5 seconds.
        if (!v || *v < 0 || (!last && *v != std::floor(*v)) || parts[i].find_first_of("eE+-") != std::string::npos)
            throw bad();
        // Each earlier part is multiplied by 60: "01:02:03" is (1*60+2)*60+3 = 3723 seconds, or
        // 3723000000 microseconds.
        seconds = seconds * 60 + *v;
    }
    // The cap keeps seconds*1e6 well inside llround's 64-bit result.
    if (seconds > 1e9)
        throw bad();
    const int64_t micros = std::llround(seconds * 1e6);
    return negative ? -micros : micros;
}

EncoderOptions ParseEncoderArguments(const std::vector<std::string>& rawArgs) {
    const std::vector<std::string>& args = rawArgs;
    if (args.empty())
        throw UsageError("no arguments; usage: -y -i <input> [options] <output>");
    EncoderOptions o;
    // The output is always the last argument, so the loop stops before it and value() can never
    // take it.
    o.output = args.back();
    const size_t optionCount = args.size() - 1;
    bool sawInput = false;
    // Set by -i, so the next non-blank token after the input's value is recorded as
    // firstOptionAfterInput, whichever option it is.
    bool expectFirstAfterInput = false;
    for (size_t i = 0; i < optionCount; ++i) {
        const std::string& opt = args[i];
        if (IsBlank(opt))  // an empty option fragment carries nothing
            continue;
        if (expectFirstAfterInput) {
            o.firstOptionAfterInput = opt;
            expectFirstAfterInput = false;
        }
        // value() moves i onto the option's argument, so the loop skips it; it throws when the
        // next token would be the output.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= optionCount)
                throw UsageError("the option " + opt + " needs a value" +
                                 (i + 1 == optionCount ? " (the last argument is the output file)" : ""));
            return args[++i];
        };
        if (opt == "-y") {
            o.overwrite = true;
        } else if (opt == "-i") {
            if (sawInput)
                throw UsageError("only one input file (-i) is allowed");
            o.input = value();
            sawInput = true;
            expectFirstAfterInput = true;
        } else if (opt == "-vcodec" || opt == "-c:v" || opt == "-codec:v") {
            o.videoCodec = Trim(value());
        } else if (opt == "-acodec" || opt == "-c:a" || opt == "-codec:a") {
            o.audioCodec = Trim(value());
        } else if (opt == "-vn") {
            o.noVideo = true;
        } else if (opt == "-an") {
            o.noAudio = true;
        } else if (opt == "-b" || opt == "-b:v") {
            o.videoKbps = ReadKbps(value(), opt);
        } else if (opt == "-s") {
            o.size = ReadSize(value());
        } else if (opt == "-r") {
            o.frameRate = ParseFrameRate(value());
        } else if (opt == "-aspect") {
            const std::string& v = value();
            // The aspect must be a positive ratio from 0.1 to 10, such as 4:3 or 16:9.
            const auto r = ReadRatio(v);
            if (!r || r->value() < 0.1 || r->value() > 10)
                throw UsageError("the value after -aspect must be a display aspect like 4:3 or 16:9, not \"" + v + "\"");
            o.aspect = r;
        } else if (opt == "-ab" || opt == "-b:a") {
            o.audioKbps = ReadKbps(value(), opt);
        } else if (opt == "-vol") {
            const std::string& v = value();
            const auto n = ReadNumber(v);
            if (!n || *n < 0 || *n > 10000)
                throw UsageError("the value after -vol must be a volume in percent (100 keeps the level), not \"" + v + "\"");
            o.volumePercent = *n;
        } else if (opt == "-ac") {
            o.channels = ReadInteger(value(), opt, 1, 8, "a channel count");
        } else if (opt == "-ar") {
            o.sampleRate = ReadInteger(value(), opt, 8000, 192000, "a sample rate in Hz");
        } else if (opt == "-f") {
            o.format = Trim(value());
            if (o.format.empty())
                throw UsageError("the value after -f must name a container");
        } else if (opt == "-target") {
            o.target = Trim(value());
        } else if (opt == "-ss") {
            o.startMicros = ParseTimeMicros(value(), opt);
            // Negative times parse, so -ss refuses them here, while -t is checked after the loop.
            if (*o.startMicros < 0)
                throw UsageError("the start time after -ss cannot be negative");
        } else if (opt == "-t") {
            o.lengthMicros = ParseTimeMicros(value(), opt);
        } else if (opt == "-crf") {
            const std::string& v = value();
            const auto n = ReadNumber(v);
            if (!n || *n < 0 || *n > 63)
                throw UsageError("the value after -crf must be a quality from 0 to 63, not \"" + v + "\"");
            o.crf = *n;
        } else if (opt == "-preset") {
            o.preset = Trim(value());
            if (o.preset.empty())
                throw UsageError("the value after -preset must name the encoder's preset");
        } else if (opt == "-tag:v" || opt == "-vtag") {
            o.videoTag = ReadTag(value());
        } else if (opt == "-pix_fmt") {
            // The format must be one FFmpeg knows by name, and it replaces any formats an earlier
            // -vf gave.
            const std::string v = Trim(value());
            if (av_get_pix_fmt(v.c_str()) == AV_PIX_FMT_NONE)
                throw UsageError("unknown pixel format \"" + v + "\" after -pix_fmt");
            o.pixelFormats = {v};
        } else if (opt == "-vf" || opt == "-filter:v") {
            // A later -vf replaces the scale, and replaces the pixel formats only when it names
            // some.
            const VideoFilterOption filters = ParseVideoFilterOption(value());
            o.scale = filters.scale;
            if (!filters.pixelFormats.empty())
                o.pixelFormats = filters.pixelFormats;
        } else if (opt == "-af" || opt == "-filter:a") {
            // -vol and -af both set volumePercent, so whichever comes later on the line wins.
            o.volumePercent = ParseAudioFilterOption(value());
        } else if (opt == "-fps_mode" || opt == "-vsync") {
            const std::string v = Trim(value());
            // -vsync also takes 0 as passthrough, while -fps_mode takes only passthrough.
            if (v != "passthrough" && !(opt == "-vsync" && v == "0"))
                throw UsageError("the value after " + opt + " must be passthrough (each picture keeps its time), not \"" +
                                 v + "\"; -r gives a constant rate");
            o.keepFrameTimes = true;
        } else if (opt == "-map") {
            o.maps.push_back(ReadStreamMap(value()));
        } else if (opt == "-map_chapters") {
            const std::string v = Trim(value());
            if (v != "0" && v != "-1")
                throw UsageError("the value after -map_chapters must be 0 (the input's chapters) or -1 (none), not \"" +
                                 v + "\"");
            // 0 keeps the input's chapters, and -1 drops them.
            o.keepChapters = v == "0";
        } else if (opt == "-c:s" || opt == "-scodec" || opt == "-codec:s") {
            const std::string v = Trim(value());
            if (v != "copy")
                throw UsageError("subtitles are copied as they are (-c:s copy), not encoded as \"" + v + "\"");
            o.copySubtitles = true;
        } else if (opt == "-movflags") {
            const std::string v = Trim(value());
            if (v != "+faststart" && v != "faststart")
                throw UsageError("the value after -movflags must be +faststart (an MP4 output's index goes first), not \"" +
                                 v + "\"");
        } else if (!opt.empty() && opt[0] == '-') {
            throw UsageError("unknown option " + opt);
        } else {
            throw UsageError("unexpected argument \"" + opt + "\" (the output file must be the last argument)");
        }
    }
    // The cross-option checks run after every option is read, so the order of options on the line
    // does not change them.
    if (!sawInput)
        throw UsageError("no input file: give it with -i");
    if (o.input.empty())
        throw UsageError("the input file name is empty");
    // The input only has to be non-empty, but the output must also not be all whitespace.
    if (IsBlank(o.output))
        throw UsageError("the output file name is empty");
    if (o.keepFrameTimes && o.frameRate)
        throw UsageError("-fps_mode passthrough keeps each picture's time: it cannot go with -r");
    if (o.scale && o.size)
        throw UsageError("the scale filter after -vf and -s both set the picture's size: give one of them");
    // Subtitles need both -c:s copy and a subtitle map; either one alone is refused.
    if (o.copySubtitles && std::none_of(o.maps.begin(), o.maps.end(), [](const StreamMap& m) { return m.type == 's'; }))
        throw UsageError("-c:s copy needs the subtitle streams mapped (-map 0:s?)");
    if (!o.copySubtitles && std::any_of(o.maps.begin(), o.maps.end(), [](const StreamMap& m) { return m.type == 's'; }))
        throw UsageError("subtitle streams are copied as they are: add -c:s copy");
    // A zero or negative -t fails here, while -ss may be 0.
    if (o.lengthMicros && *o.lengthMicros <= 0)
        throw UsageError("the length after -t must be more than 0 seconds");
    return o;
}

}  // namespace kestrava::encoder
