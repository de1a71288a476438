#include "encoder/FilterOptions.h"

#include "encoder/PlainText.h"
#include "av/FfmpegCompat.h"

extern "C" {
#include <libavutil/eval.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kestrava::encoder {
namespace {

// One token as libavutil's av_get_token reads it: up to an unprotected terminator, a backslash
// protecting the next character, '...' protecting all inside, blanks around it dropped.
std::string ReadToken(const std::string& text, size_t& at, const std::string& terminators) {
    std::string token;
    // Trailing blanks are cut off but protected ones stay. Example: "a b  " reads as "a b" (keep
    // 3), while " 'x ' " reads as "x " (keep 2).
    size_t keep = 0;  // the length up to the last protected or non-blank character
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    while (at < text.size() && terminators.find(text[at]) == std::string::npos) {
        const char c = text[at++];
        // A backslash that ends the text protects nothing and is kept by the else branch as an
        // ordinary character.
        if (c == '\\' && at < text.size()) {
            token += text[at++];
            keep = token.size();
        } else if (c == '\'') {
            // A quote that is never closed protects everything up to the end of the text.
            while (at < text.size() && text[at] != '\'')
                token += text[at++];
            if (at < text.size())
                ++at;
            keep = token.size();
        } else {
            token += c;
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                keep = token.size();
        }
    }
    token.resize(keep);
    return token;
}

// Splits a text at each unprotected separator, each piece read as a token.
std::vector<std::string> SplitTokens(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t at = 0;
    for (;;) {
        // Empty pieces are kept. Example: "a," reads "a", steps over the comma with at reaching 2,
        // then reads "" and stops, giving ["a", ""]. An empty text gives one empty piece, which
        // ReadFilters refuses as naming no filter.
        pieces.push_back(ReadToken(text, at, std::string(1, separator)));
        if (at >= text.size())
            break;
        ++at;  // the separator
    }
    return pieces;
}

struct Filter {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;  // key (empty: by position), value
};

std::vector<Filter> ReadFilters(const std::string& text, const std::string& option) {
    std::vector<Filter> filters;
    for (const std::string& piece : SplitTokens(text, ',')) {
        Filter f;
        // SplitTokens has already removed one layer of quoting from piece, so the ':' split below
        // sees only what a second layer protects.
        const size_t eq = piece.find('=');
        f.name = Trim(piece.substr(0, eq));
        if (f.name.empty())
            throw UsageError("the value after " + option + " names no filter: \"" + text + "\"");
        if (eq != std::string::npos)
            for (const std::string& pair : SplitTokens(piece.substr(eq + 1), ':')) {
                size_t at = 0;
                const std::string first = ReadToken(pair, at, "=");
                // Only the first '=' separates key from value; the value is read to the end.
                // Example: "volume=volume=1.5" gives the filter volume with key volume and value
                // "1.5".
                if (at < pair.size()) {
                    ++at;
                    f.options.emplace_back(first, ReadToken(pair, at, ""));
                } else {
                    f.options.emplace_back("", first);
                }
            }
        filters.push_back(std::move(f));
    }
    return filters;
}

std::optional<int> ReadWhole(const std::string& text) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol on "" leaves end at a '\0'. The *end test refuses
    // trailing text such as "8px", and the bounds keep the cast to int exact.
    if (text.empty() || *end != '\0' || v < -100000 || v > 100000)
        return std::nullopt;
    return static_cast<int>(v);
}

ScaleRule ReadScale(const Filter& f, const std::string& option) {
    ScaleRule rule;
    int position = 0;
    const auto refuse = [&](const std::string& why) {
        return UsageError("the scale filter after " + option + " " + why);
    };
    for (const auto& [key, value] : f.options) {
        // Positional values fill w, then h. A third one maps to "", which the final else refuses.
        // Example: "scale=1280:-2" sets width "1280" and height "-2".
        const std::string k = key.empty() ? (position == 0 ? "w" : position == 1 ? "h" : "") : key;
        if (key.empty())
            ++position;
        if (k == "w" || k == "width") {
            rule.width = value;
        } else if (k == "h" || k == "height") {
            rule.height = value;
        } else if (k == "force_original_aspect_ratio") {
            if (value == "decrease" || value == "1")
                rule.keepAspectDecrease = true;
            else if (value == "disable" || value == "0")
                rule.keepAspectDecrease = false;
            else
                throw refuse("only shrinks a picture to fit (force_original_aspect_ratio=decrease), not \"" +
                             value + "\"");
        } else if (k == "force_divisible_by") {
            const auto n = ReadWhole(value);
            if (!n || *n < 1 || *n > 256)
                throw refuse("takes force_divisible_by from 1 to 256, not \"" + value + "\"");
            rule.divisibleBy = *n;
        } else if (k == "flags") {
            if (value != "bicubic")
                throw refuse("scales with flags=bicubic only, not \"" + value + "\"");
        } else {
            throw refuse("takes the size, force_original_aspect_ratio, force_divisible_by and flags only, not \"" +
                         (key.empty() ? value : key) + "\"");
        }
    }
    // Both expressions must evaluate for an ordinary picture; the real sizes come later.
    ApplyScaleRule(rule, 1920, 1080);
    return rule;
}

double Evaluate(const std::string& expression, double iw, double ih, double ow, double oh) {
    // names must end in nullptr and line up with values index by index; "a" is the input's aspect
    // iw/ih.
    static const char* const names[] = {"in_w", "iw", "in_h", "ih", "out_w", "ow", "out_h", "oh", "a", nullptr};
    const double values[] = {iw, iw, ih, ih, ow, ow, oh, oh, iw / ih};
    double result = 0;
    // The negated range test also refuses NaN, because every comparison with NaN is false.
    if (av_expr_parse_and_eval(&result, expression.c_str(), names, values, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, nullptr) < 0 ||
        !(result >= INT32_MIN && result <= INT32_MAX))
        throw UsageError("the scale filter's size \"" + expression + "\" cannot be evaluated");
    return result;
}

}  // namespace

FrameSize ApplyScaleRule(const ScaleRule& rule, int inWidth, int inHeight) {
    // The width first (the height unknown), then the height with it, then the width again with
    // the height: an expression may refer to the other side. Zero stands for the input's side.
    const double iw = inWidth, ih = inHeight;
    const double firstW = Evaluate(rule.width, iw, ih, NAN, NAN);
    // Example: width "1280", height "-2" on 1920x1080. ow is 1280 and hh is -2, so factorH is 2. h
    // becomes av_rescale(1280, 1080, 3840) * 2 = 360 * 2 = 720, giving 1280x720.
    const double ow = firstW == 0 ? iw : std::trunc(firstW);
    const int evalH = static_cast<int>(Evaluate(rule.height, iw, ih, ow, NAN));
    const int64_t hh = evalH == 0 ? inHeight : evalH;
    const int evalW = static_cast<int>(Evaluate(rule.width, iw, ih, ow, double(hh)));
    int64_t w = evalW == 0 ? inWidth : evalW;
    int64_t h = hh;
    // -1 keeps the aspect with the other side; -n does so in a multiple of n.
    const int64_t factorW = w < -1 ? -w : 1;
    const int64_t factorH = h < -1 ? -h : 1;
    // When both sides are negative the input size is kept as it is, and the factors have no
    // effect.
    if (w < 0 && h < 0) {
        w = inWidth;
        h = inHeight;
    }
    if (w < 0)
        w = av_rescale(h, inWidth, int64_t(inHeight) * factorW) * factorW;
    if (h < 0)
        h = av_rescale(w, inHeight, int64_t(inWidth) * factorH) * factorH;
    // Example: a 1280x720 box with decrease on a 1080x1920 input. fitW = av_rescale(720, 1080,
    // 1920) = 405, so w = 405 and h = 720. With divisibleBy 2 this rounds down to 404x720.
    if (rule.keepAspectDecrease) {
        const int64_t fitW = av_rescale(h, inWidth, inHeight);
        const int64_t fitH = av_rescale(w, inHeight, inWidth);
        w = std::min(w, fitW);
        h = std::min(h, fitH);
        if (rule.divisibleBy > 1) {
            w = w / rule.divisibleBy * rule.divisibleBy;
            h = h / rule.divisibleBy * rule.divisibleBy;
        }
    }
    // Each side must lie between 16 and 16384; anything else is refused along with its input size.
    if (w < 16 || h < 16 || w > 16384 || h > 16384)
        throw UsageError("the scale filter gives a " + std::to_string(w) + "x" + std::to_string(h) +
                         " picture from " + std::to_string(inWidth) + "x" + std::to_string(inHeight));
    return {static_cast<int>(w), static_cast<int>(h)};
}

VideoFilterOption ParseVideoFilterOption(const std::string& text) {
    VideoFilterOption result;
    for (const Filter& f : ReadFilters(text, "-vf")) {
        if (f.name == "scale") {
            // Scale may appear once and only before format, and a second format is refused just
            // below.
            if (result.scale || !result.pixelFormats.empty())
                throw UsageError("the value after -vf takes one scale filter, before the format filter");
            result.scale = ReadScale(f, "-vf");
        } else if (f.name == "format") {
            if (!result.pixelFormats.empty() || f.options.size() != 1 ||
                !(f.options[0].first.empty() || f.options[0].first == "pix_fmts"))
                throw UsageError("the format filter after -vf takes one list of pixel formats (format=yuv420p|yuv420p10le)");
            // Pixel format names are split at unprotected '|' characters, checked against
            // libavutil's names and stored as written.
            for (const std::string& name : SplitTokens(f.options[0].second, '|')) {
                if (av_get_pix_fmt(name.c_str()) == AV_PIX_FMT_NONE)
                    throw UsageError("unknown pixel format \"" + name + "\" in the format filter after -vf");
                result.pixelFormats.push_back(name);
            }
        } else {
            throw UsageError("the value after -vf may hold a scale and a format filter only, not \"" + f.name + "\"");
        }
    }
    return result;
}

double ParseAudioFilterOption(const std::string& text) {
    const std::vector<Filter> filters = ReadFilters(text, "-af");
    // Exactly one volume filter with one option, given either by position or as volume=, is
    // accepted.
    if (filters.size() != 1 || filters[0].name != "volume" || filters[0].options.size() != 1 ||
        !(filters[0].options[0].first.empty() || filters[0].options[0].first == "volume"))
        throw UsageError("the value after -af may hold one volume filter only (volume=1.5), not \"" + text + "\"");
    const std::string& value = filters[0].options[0].second;
    char* end = nullptr;
    const double factor = std::strtod(value.c_str(), &end);
    // The trailing-text test refuses "1.5x". The negated range test refuses NaN and any factor
    // outside 0 to 100. The result is a percentage, so 1.5 returns 150.
    if (value.empty() || *end != '\0' || !(factor >= 0 && factor <= 100))
        throw UsageError("the volume filter after -af takes a factor (1 keeps the level), not \"" + value + "\"");
    return factor * 100.0;
}

}  // namespace kestrava::encoder
