/*
 * Keeps one table of accepted source extensions and derives from it both the membership test and
 * the open dialog's filter. AcceptedSourceExtensions starts from the classic list and appends each
 * grouped extension not already in it, and IsAcceptedSourceType searches that list.
 * SourceFileFilter extends the classic "Supported Files" patterns with every group's patterns. It
 * then adds one dialog entry per group after the fixed classic entries.
 */
#include "media/SourceTypes.h"

#include "text/AsciiCase.h"

#include <algorithm>

namespace {

// The classic filter: its "Supported Files" patterns, and the eight entries after it.
constexpr const char* kClassicSupported =
    "*.3gp;*.mp4;*.m4v;*.mpeg;*.mpg;*.avi;*.asf;*.mov;*.wmv;*.flv;*.swf;*.rm;*.rmvb;";
// Begins with "|" so it joins straight after the "Supported Files" patterns; these eight entries
// are fixed text and name neither .3g2 nor .vob.
constexpr const char* kClassicEntries =
    "|3GP Files (*.3gp)|*.3gp|AVI Files (*.avi)|*.avi|ASF Files (*.asf)|*.asf|MOV Files (*.mov)|*.mov"
    "|WMV Files (*.wmv)|*.wmv|MP4 File (*.mp4,*.m4v)|*.mp4;*.m4v|MPEG Files (*.mpeg,*.mpg)|*.mpeg;*.mpg;"
    "|RM Files (*.rm,*.rmvb)|*.rm;*.rmvb;";

// .3g2 and .vob are accepted here although the classic filter gives them no pattern; their groups
// below supply one.
const std::vector<std::string> kClassicTypes = {".3gp", ".3g2", ".avi", ".m4v", ".mp4",
                                                ".mpeg", ".mpg", ".asf", ".mov", ".wmv",
                                                ".vob", ".flv", ".swf", ".rm", ".rmvb"};

// The types the classic filter does not offer, grouped as the dialog shows them. Every one is
// a container the encoder reads and converts (each is made and converted by the tests).
struct TypeGroup {
    const char* description;
    std::vector<std::string> extensions;
};
const std::vector<TypeGroup> kFurtherGroups = {
    {"3G2 Files", {".3g2"}},
    {"VOB Files", {".vob"}},
    {"MKV Files", {".mkv", ".mka"}},
    {"WebM Files", {".webm"}},
    {"Ogg Files", {".ogg", ".ogv", ".oga", ".opus", ".spx"}},
    {"MPEG-TS Files", {".ts", ".m2ts", ".mts", ".m2t"}},
    {"Other Video Files", {".divx", ".f4v", ".qt", ".dv"}},
    {"MP3 Files", {".mp3"}},
    {"WAV Files", {".wav"}},
    {"FLAC Files", {".flac"}},
    {"M4A Files", {".m4a", ".m4b"}},
    {"AAC Files", {".aac"}},
    {"WMA Files", {".wma"}},
    {"Other Audio Files", {".ac3", ".aif", ".aiff", ".au", ".caf", ".mp2", ".wv"}},
};

}  // namespace

const std::vector<std::string>& AcceptedSourceExtensions() {
    // Built once on the first call; .3g2 and .vob are already present and skipped, so the list
    // holds 45 distinct entries: the 15 classic ones and 30 more.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> types = kClassicTypes;
        for (const TypeGroup& group : kFurtherGroups) {
            for (const std::string& ext : group.extensions) {
                if (std::find(types.begin(), types.end(), ext) == types.end()) types.push_back(ext);
            }
        }
        return types;
    }();
    return all;
}

bool IsAcceptedSourceType(const std::string& name) {
    const std::string ext = LowerAscii(FileExtension(name));
    const std::vector<std::string>& types = AcceptedSourceExtensions();
    // An empty extension is rejected before the search, and the comparison includes the dot, so
    // only an exact lower-case match counts.
    return !ext.empty() && std::find(types.begin(), types.end(), ext) != types.end();
}

std::string SourceFileFilter() {
    std::string supported = kClassicSupported;
    std::string further;
    for (const TypeGroup& group : kFurtherGroups) {
        std::string names, patterns;
        for (const std::string& ext : group.extensions) {
            // For the MKV group this builds names "*.mkv,*.mka" and patterns "*.mkv;*.mka;",
            // giving the entry "|MKV Files (*.mkv,*.mka)|*.mkv;*.mka;".
            names += (names.empty() ? "*" : ",*") + ext;
            patterns += "*" + ext + ";";
        }
        supported += patterns;
        further += "|" + std::string(group.description) + " (" + names + ")|" + patterns;
    }
    return "Supported Files|" + supported + kClassicEntries + further;
}
