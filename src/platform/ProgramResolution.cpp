/*
 * Turns an encoder command line into a program path and its arguments, accepting only the names
 * listed in EncoderPrograms. Leading blanks are skipped, then EncoderAt finds the longest matching
 * spelling, either the full path or the bare name, optionally inside double quotes. WithRest then
 * requires that path to be a regular file and splits what follows into arguments. Any failure
 * along the way yields an empty vector.
 */
#include "platform/ProgramResolution.h"

#include "conversion/CommandLineQuoting.h"

#include <sys/stat.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether `text` holds `word` at `at`, ended by a blank or the end of the text.
bool WordAt(const std::string& text, std::size_t at, const std::string& word) {
    // compare needs at to be no more than text.size(), which both callers keep. A word longer than
    // what remains just fails to match.
    if (word.empty() || text.compare(at, word.size(), word) != 0) {
        return false;
    }
    const std::size_t end = at + word.size();
    return end == text.size() || IsBlank(text[end]);
}

struct Found {
    std::string Path;         // the encoder's full path
    std::size_t Length = 0;   // how much of the line names it; 0: none
};

// The encoder the text at `at` names, spelled as its full path or its bare name; the longest
// spelling that fits wins.
Found EncoderAt(const std::string& text, std::size_t at, const EncoderPrograms& programs) {
    Found found;
    for (const std::string& name : programs.Names) {
        if (name.empty()) {
            continue;
        }
        const std::string full = InFolder(programs.Folder, name);
        // Both spellings resolve to the same full path. A spelling replaces the current match only
        // when it is strictly longer, so with folder "/opt/enc" and name "favc", the line
        // "/opt/enc/favc -i a" matches the 13-character full path rather than failing on the bare
        // name.
        for (const std::string& spelling : {full, name}) {
            if (spelling.size() > found.Length && WordAt(text, at, spelling)) {
                found = Found{full, spelling.size()};
            }
        }
    }
    return found;
}

std::vector<std::string> WithRest(std::string program, const std::string& rest) {
    // The file check comes after matching, so a listed name that is not a regular file gives no
    // arguments, and no shorter spelling is tried instead.
    if (!IsRegularFile(program)) {
        return {};
    }
    std::vector<std::string> arguments{std::move(program)};
    for (auto& argument : SplitCommandLine(rest)) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace

std::vector<std::string> ResolveEncoderArguments(const std::string& commandLine,
                                                 const EncoderPrograms& programs) {
    std::size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start])) {
        ++start;
    }
    if (start == commandLine.size()) {
        return {};
    }

    if (commandLine[start] == '"') {
        const std::size_t close = commandLine.find('"', start + 1);
        if (close == std::string::npos) {
            return {};
        }
        const std::string quoted = commandLine.substr(start + 1, close - start - 1);
        const Found found = EncoderAt(quoted, 0, programs);
        // The quoted text must be exactly one spelling. A quote that holds a path plus arguments,
        // or only part of a path, is refused.
        if (found.Length != quoted.size()) {
            return {};
        }
        // No blank is required after the closing quote; the rest begins at the character right
        // after it.
        return WithRest(found.Path, commandLine.substr(close + 1));
    }

    const Found found = EncoderAt(commandLine, start, programs);
    if (found.Length == 0) {
        return {};
    }
    // WordAt already ensured that a blank or the end of the line follows the match, so the rest
    // starts at that blank or is empty.
    return WithRest(found.Path, commandLine.substr(start + found.Length));
}
