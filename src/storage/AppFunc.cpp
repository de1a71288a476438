/*
 * Builds and appends log lines. LogText escapes a message so that it stays on one line,
 * LocaleLogClock formats the local date and time in the user's locale, and TAppFunc joins a fixed
 * prefix, the date, the time and the escaped message and hands the line to the file system's
 * AppendFile. The clock and the file system are held by pointer, so what they point to must
 * outlive the TAppFunc.
 */
#include "storage/AppFunc.h"

#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

std::locale UserLocale() {
    try {
        // std::locale("") throws runtime_error when the environment names no usable locale.
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

}  // namespace

std::string LogText(std::string_view message) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        const auto code = static_cast<unsigned char>(c);
        // The Unicode line breaks in UTF-8: NEL (C2 85), LS (E2 80 A8), PS (E2 80 A9).
        if (message.compare(i, 2, "\xC2\x85") == 0) {
            text += "\\u0085";
            i += 1;
        } else if (message.compare(i, 3, "\xE2\x80\xA8") == 0) {
            text += "\\u2028";
            i += 2;
        } else if (message.compare(i, 3, "\xE2\x80\xA9") == 0) {
            text += "\\u2029";
            i += 2;
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (code < 32 || code == 127) {
            text += "\\x";
            text += kHex[code >> 4];
            text += kHex[code & 15];
        } else {
            text += c;
        }
    }
    return text;
}

LocaleLogClock::LocaleLogClock() : Locale_(UserLocale()) {}

std::string LocaleLogClock::Now(const char* format) const {
    const std::time_t now = std::time(nullptr);
    const std::tm* converted = std::localtime(&now);  // callers are on one thread
    // When localtime fails, a zeroed tm is formatted instead.
    const std::tm local = converted != nullptr ? *converted : std::tm{};
    std::ostringstream text;
    // The locale decides how "%x" and "%X" are written.
    text.imbue(Locale_);
    text << std::put_time(&local, format);
    return text.str();
}

std::string LocaleLogClock::ShortDate() const { return Now("%x"); }

std::string LocaleLogClock::LongTime() const { return Now("%X"); }

const ILogClock& DefaultLogClock() {
    static const LocaleLogClock clock;
    return clock;
}

TAppFunc::TAppFunc(std::string appPath, IFileSystem& fs, const ILogClock& clock)
    : AppPath_(std::move(appPath)), Fs_(&fs), Clock_(&clock) {
    // "/opt/app" becomes "/opt/app/", while an empty path stays empty, so LogFile is then the
    // relative "log.txt".
    if (!AppPath_.empty() && AppPath_.back() != '/' && AppPath_.back() != '\\') AppPath_ += '/';
}

void TAppFunc::WriteLog(const std::string& message) const {
    std::string line = "Dunmarrow ";
    line += Clock_->ShortDate();
    line += ' ';
    line += Clock_->LongTime();
    line += '|';
    line += LogText(message);
    line += "\r\n";
    // Only the message is escaped; the prefix, date and time go in as they are.
    Fs_->AppendFile(LogFile(), line);
}
