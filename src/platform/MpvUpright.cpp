#include "platform/MpvUpright.h"

#include <mpv/client.h>

#include <cstdint>
#include <string>

namespace {

std::string TrackProperty(int index, const char* name) {
    return "track-list/" + std::to_string(index) + "/" + name;
}

// An integer property of a track; `fallback` when the track does not have it.
std::int64_t TrackNumber(mpv_handle* mpv, int index, const char* name, std::int64_t fallback) {
    std::int64_t value = fallback;
    if (mpv_get_property(mpv, TrackProperty(index, name).c_str(), MPV_FORMAT_INT64, &value) < 0)
        return fallback;
    return value;
}

bool TrackFlag(mpv_handle* mpv, int index, const char* name) {
    int value = 0;
    if (mpv_get_property(mpv, TrackProperty(index, name).c_str(), MPV_FORMAT_FLAG, &value) < 0)
        return false;
    return value != 0;
}

bool IsVideo(mpv_handle* mpv, int index) {
    char* type = mpv_get_property_string(mpv, TrackProperty(index, "type").c_str());
    const bool video = type != nullptr && std::string(type) == "video";
    mpv_free(type);
    return video;
}

// The track list's index of the video track to show; -1 when the file has none.
int ChooseVideoTrack(mpv_handle* mpv) {
    std::int64_t count = 0;
    if (mpv_get_property(mpv, "track-list/count", MPV_FORMAT_INT64, &count) < 0) return -1;
    int chosen = -1;
    int chosenRank = -1;
    for (int index = 0; index < static_cast<int>(count); ++index) {
        if (!IsVideo(mpv, index)) continue;
        const int rank = (TrackFlag(mpv, index, "albumart") ? 0 : 2) +
                         (TrackFlag(mpv, index, "default") ? 1 : 0);
        if (rank > chosenRank) {
            chosen = index;
            chosenRank = rank;
        }
    }
    return chosen;
}

// The filter chain ("vf") that turns a picture to be shown turned clockwise by `degrees`
// upright: empty for 0 and for angles that are not a multiple of 90, which stay as stored.
std::string UprightFilter(int degrees) {
    switch (degrees) {
        case 90:
            return "lavfi=[transpose=clock]";
        case 180:
            return "lavfi=[hflip,vflip]";
        case 270:
            return "lavfi=[transpose=cclock]";
        default:
            return "";
    }
}

}  // namespace

void ShowUpright(mpv_handle* mpv) {
    int degrees = 0;
    const int track = ChooseVideoTrack(mpv);
    if (track >= 0) {
        std::int64_t id = TrackNumber(mpv, track, "id", -1);
        // Without the selection libmpv could show another video track than the one measured;
        // should it refuse, its own choice stands, which is this track for nearly every file.
        if (id >= 0) mpv_set_property(mpv, "vid", MPV_FORMAT_INT64, &id);
        degrees = static_cast<int>(TrackNumber(mpv, track, "demux-rotation", 0));
    }
    // Set for every file, so that the filter of the file before does not stay.
    mpv_set_property_string(mpv, "vf", UprightFilter(degrees).c_str());
}
