#pragma once

// The containers people have today beyond the fifteen classic source types, each made by the
// ffmpeg program from a 1 s picture and tone: the window lists them and converts some, favc
// converts every one. Made once per build (MediaCache.h) into one folder.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fakes/MediaCache.h"

namespace further_types {

struct Type {
    const char* name;  // the file's name, its extension the type
    bool video;        // whether it holds a picture as well as sound
};

inline const std::vector<Type>& Types() {
    static const std::vector<Type> types = {
        {"t-3g2.3g2", true},    {"t-vob.vob", true},    {"t-mkv.mkv", true},   {"t-mka.mka", false},
        {"t-webm.webm", true},  {"t-ogg.ogg", false},   {"t-ogv.ogv", true},   {"t-oga.oga", false},
        {"t-opus.opus", false}, {"t-spx.spx", false},   {"t-ts.ts", true},     {"t-m2ts.m2ts", true},
        {"t-mts.mts", true},    {"t-m2t.m2t", true},    {"t-divx.divx", true}, {"t-f4v.f4v", true},
        {"t-qt.qt", true},      {"t-dv.dv", true},      {"t-mp3.mp3", false},  {"t-wav.wav", false},
        {"t-flac.flac", false}, {"t-m4a.m4a", false},   {"t-m4b.m4b", false},  {"t-aac.aac", false},
        {"t-wma.wma", false},   {"t-ac3.ac3", false},   {"t-aif.aif", false},  {"t-aiff.aiff", false},
        {"t-au.au", false},     {"t-caf.caf", false},   {"t-mp2.mp2", false},  {"T-WV.WV", false},
    };
    return types;
}

// The length of every clip, in seconds.
inline constexpr double kSeconds = 1.0;

// The folder that holds one clip of every type, under the type's name.
inline std::filesystem::path Folder() {
    const std::string v = " -c:v mpeg4 -pix_fmt yuv420p", x = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    static const std::map<std::string, std::string> options = {
        {"t-3g2.3g2", v + " -c:a aac -ac 1 -ar 22050"},
        {"t-vob.vob", " -f vob -c:v mpeg2video -c:a mp2"},
        {"t-mkv.mkv", x + " -c:a aac"},
        {"t-mka.mka", " -vn -c:a flac"},
        {"t-webm.webm", " -c:v libvpx -deadline realtime -cpu-used 8 -b:v 200k -c:a libopus"},
        {"t-ogg.ogg", " -vn -c:a libvorbis"},
        {"t-ogv.ogv", " -c:v libtheora -c:a libvorbis"},
        {"t-oga.oga", " -vn -c:a flac"},
        {"t-opus.opus", " -vn -c:a libopus"},
        {"t-spx.spx", " -vn -c:a libspeex -ar 16000 -ac 1"},
        {"t-ts.ts", x + " -c:a aac"},
        {"t-m2ts.m2ts", x + " -c:a ac3"},
        {"t-mts.mts", x + " -c:a ac3"},
        {"t-m2t.m2t", " -c:v mpeg2video -c:a mp2"},
        {"t-divx.divx", " -f avi" + v + " -c:a libmp3lame"},
        {"t-f4v.f4v", x + " -c:a aac"},
        {"t-qt.qt", " -f mov" + v + " -c:a pcm_s16be"},
        {"t-dv.dv", " -f dv -c:v dvvideo -s 720x576 -pix_fmt yuv420p -c:a pcm_s16le -ar 48000 -ac 2"},
        {"t-mp3.mp3", " -vn -c:a libmp3lame"},
        {"t-wav.wav", " -vn"},
        {"t-flac.flac", " -vn"},
        {"t-m4a.m4a", " -vn -c:a aac"},
        {"t-m4b.m4b", " -vn -f ipod -c:a aac"},
        {"t-aac.aac", " -vn -c:a aac"},
        {"t-wma.wma", " -vn -f asf -c:a wmav2"},
        {"t-ac3.ac3", " -vn"},
        {"t-aif.aif", " -vn"},
        {"t-aiff.aiff", " -vn"},
        {"t-au.au", " -vn"},
        {"t-caf.caf", " -vn -c:a alac"},
        {"t-mp2.mp2", " -vn"},
        {"T-WV.WV", " -vn -f wv"},
    };
    // All of them in one run of the ffmpeg program.
    const std::string seconds = std::to_string(kSeconds);
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=" + seconds +
                          ":size=160x120:rate=25 -f lavfi -i sine=frequency=440:duration=" + seconds;
    for (const Type& type : Types()) command += options.at(type.name) + " \"{}/" + type.name + "\"";
    return media_cache::Cached(command, ".types", [&](const std::string& folder) {
        std::filesystem::create_directories(folder);
        std::string made = command;
        for (std::size_t at = made.find("{}"); at != std::string::npos; at = made.find("{}", at))
            made.replace(at, 2, folder);
        if (std::system((made + " </dev/null").c_str()) != 0)
            throw std::runtime_error("the ffmpeg program could not make the clips: " + made);
    });
}

}  // namespace further_types
