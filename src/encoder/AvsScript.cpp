#include "encoder/AvsScript.h"
#include "encoder/PlainText.h"

#include "encoder/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace kestrava::encoder {
namespace {

UsageError Refuse(const std::string& why) {
    return UsageError("the script is not a DirectShowSource(\"file\", fps=..., convertfps=true) line: " + why);
}

// The script's one non-blank line, trimmed; a UTF-8 byte-order mark before it is dropped.
std::string OnlyLine(const std::string& raw) {
    std::string text = raw;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)  // a UTF-8 byte-order mark
        text.erase(0, 3);
    if (text.find('\0') != std::string::npos)
        throw Refuse("it holds binary data (is it a media file rather than a script?)");
    std::string line;
    std::istringstream lines(text);
    std::string each;
    int nonBlank = 0;
    while (std::getline(lines, each)) {
        if (!each.empty() && each.back() == '\r')
            each.pop_back();
        if (Trim(each).empty())
            continue;
        ++nonBlank;
        line = each;
    }
    if (nonBlank == 0)
        throw Refuse("it is empty");
    if (nonBlank > 1)
        throw Refuse("it has more than one line");
    return Trim(line);
}

// Where the first argument begins, after "DirectShowSource (" and blanks; the line ends with ")".
size_t FirstArgument(const std::string& line) {
    const std::string function = "directshowsource";
    if (Lower(line.substr(0, function.size())) != function)
        throw Refuse("it does not begin with DirectShowSource");
    size_t pos = function.size();
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
        ++pos;
    if (pos >= line.size() || line[pos] != '(')
        throw Refuse("no \"(\" after DirectShowSource");
    if (line.back() != ')')
        throw Refuse("the line does not end with \")\"");
    ++pos;
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
        ++pos;
    return pos;
}

// Reads ", fps=<rate>, convertfps=true" (in any order, blanks anywhere) into `source`; what is
// wrong with it, or nothing.
std::string ReadNamedArguments(const std::string& rest, DirectShowSource& source) {
    const std::string r = Trim(rest);
    if (r.empty())
        return "no fps=... argument";
    if (r[0] != ',')
        return "the file name's closing quote is missing";
    bool haveFps = false, haveConvert = false;
    for (size_t from = 1;;) {
        const auto comma = r.find(',', from);
        const std::string item =
            Trim(r.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            return "the argument \"" + item + "\" is not name=value";
        const std::string name = Lower(Trim(item.substr(0, eq)));
        const std::string value = Trim(item.substr(eq + 1));
        if (name == "fps" && !haveFps) {
            char* end = nullptr;
            const double fps = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(fps) || fps < 1 || fps > 240)
                return "fps=" + value + " is not a frame rate";
            source.fps = fps;
            haveFps = true;
        } else if (name == "convertfps" && !haveConvert) {
            if (Lower(value) != "true")
                return "only convertfps=true is supported";
            haveConvert = true;
        } else {
            return "the argument \"" + item + "\" is not supported";
        }
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return haveFps ? std::string() : "no fps=... argument";
}

// Reads the escaped string that begins at `open` (its opening quote): \\, \", \r and \n stand
// for a backslash, a quote, a CR and an LF. Returns where its closing quote stands.
size_t ReadEscapedString(const std::string& text, size_t open, std::string& value) {
    for (size_t at = open + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"')
            return at;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++at == text.size())
            break;
        switch (text[at]) {
        case '\\': value += '\\'; break;
        case '"': value += '"'; break;
        case 'r': value += '\r'; break;
        case 'n': value += '\n'; break;
        default: throw Refuse(std::string("the file name holds the unknown escape \\") + text[at]);
        }
    }
    throw Refuse("the file name's closing quote is missing");
}

}  // namespace

DirectShowSource ParseDirectShowScript(const std::string& raw) {
    const std::string line = OnlyLine(raw);
    const size_t pos = FirstArgument(line);
    const std::string inner = line.substr(0, line.size() - 1);  // without the closing ")"
    DirectShowSource source;
    size_t close = std::string::npos;
    if (pos + 1 < inner.size() && line[pos] == 'e' && line[pos + 1] == '"') {
        // A path that holds a line break comes as an escaped string.
        close = ReadEscapedString(inner, pos + 1, source.path);
    } else if (pos < line.size() && line[pos] == '"') {
        // Any other path stands between the quotes as it is. The named arguments hold no
        // quote, so the path ends at the last quote of the line.
        close = inner.rfind('"');
        if (close == std::string::npos || close <= pos)
            throw Refuse("the file name's closing quote is missing");
        source.path = inner.substr(pos + 1, close - pos - 1);
    } else {
        throw Refuse("the first argument is not a quoted file name");
    }
    const std::string problem = ReadNamedArguments(inner.substr(close + 1), source);
    if (!problem.empty())
        throw Refuse(problem);
    if (source.path.empty())
        throw Refuse("the file name is empty");
    source.frameRate = RateFromDecimal(source.fps);
    return source;
}

DirectShowSource ReadDirectShowScript(const std::string& scriptPath) {
    // Opened without waiting: a named pipe would keep a plain open waiting for a writer. Only a
    // regular file is read.
    const int fd = ::open(scriptPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw UsageError("cannot read the script \"" + scriptPath + "\"");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (const std::string why = WhyNotARegularFile(fd); !why.empty())
        throw UsageError("cannot read the script \"" + scriptPath + "\": " + why);
    // A one-line script is small; read a little more than any such line can be.
    std::string text(64 * 1024 + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw UsageError("cannot read the script \"" + scriptPath + "\": " + std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    if (text.find('\0') != std::string::npos)
        throw Refuse("\"" + scriptPath + "\" holds binary data (is it a media file rather than a script?)");
    if (text.size() > 64 * 1024)
        throw Refuse("\"" + scriptPath + "\" is far longer than one line");
    DirectShowSource source = ParseDirectShowScript(text);
    if (source.path[0] != '/') {
        const auto slash = scriptPath.rfind('/');
        if (slash != std::string::npos)
            source.path = scriptPath.substr(0, slash + 1) + source.path;
    }
    return source;
}

}  // namespace kestrava::encoder
