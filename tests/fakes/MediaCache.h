#pragma once

// Media the tests make with the ffmpeg program (or the build's encoder), made once per build and
// shared by every test process. ctest runs each test in a process of its own, so clips made in a
// suite's SetUpTestSuite were otherwise made again for every test of the suite.
//
// A file is named after a hash of its recipe (whatever decides its bytes): a changed recipe is
// another file. It is made at a temporary name in the cache folder and renamed into place, so
// that a process never sees half a file (a file or a folder). One process makes it while the
// others wait for it (MakingLock). Tests that change a file, or need it under a name of their
// own, copy it first.

#include <unistd.h>

#include <cmath>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "fakes/MakingLock.h"

#ifndef KESTRAVA_MEDIA_CACHE
#error "KESTRAVA_MEDIA_CACHE must name the folder of the tests' shared media"
#endif

namespace media_cache {

// The cached file of `recipe`, made by `make(path)` the first time; `extension` (".mp4") is the
// file's, and that of the path `make` writes to.
inline std::filesystem::path Cached(const std::string& recipe, const std::string& extension,
                                    const std::function<void(const std::string& path)>& make) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : recipe) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    const std::filesystem::path folder = KESTRAVA_MEDIA_CACHE;
    const std::filesystem::path path = folder / (hex + extension);
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(folder);
    const MakingLock lock(folder / (".lock-" + std::string(hex)));
    if (std::filesystem::exists(path)) return path;  // made while this process waited
    const std::filesystem::path temp = folder / (".making-" + std::to_string(::getpid()) + "-" + hex + extension);
    make(temp.string());
    if (!std::filesystem::exists(temp)) throw std::runtime_error("nothing was made for " + recipe);
    std::error_code taken;
    std::filesystem::rename(temp, path, taken);
    if (taken) {
        // A folder another process put in place first.
        if (!std::filesystem::exists(path)) throw std::filesystem::filesystem_error("cannot keep", temp, path, taken);
        std::filesystem::remove_all(temp, taken);
    }
    return path;
}

// The file the ffmpeg program writes from `arguments` (its inputs and options, everything before
// the output's name); the extension picks the muxer where the arguments do not.
inline std::filesystem::path Ffmpeg(const std::string& arguments, const std::string& extension) {
    return Cached("ffmpeg " + arguments + " " + extension, extension, [&](const std::string& path) {
        // The path is the cache folder's and a hash: nothing in it needs quoting but the folder.
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " \"" + path + "\" </dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the ffmpeg program failed: " + command);
    });
}

// `piece` (a cached file of `pieceSeconds`) played over and over for `seconds`, its packets
// copied rather than encoded again: a long clip of the same kind for a fraction of the making.
inline std::filesystem::path Looped(const std::filesystem::path& piece, double pieceSeconds, double seconds,
                                    const std::string& extension) {
    const int loops = static_cast<int>(std::ceil(seconds / pieceSeconds)) - 1;
    return Ffmpeg("-stream_loop " + std::to_string(loops) + " -i \"" + piece.string() + "\" -c copy -t " +
                      std::to_string(seconds),
                  extension);
}

// A copy of a cached file at `target` (made with its folders), for a test that needs its own
// name or changes the file.
inline std::filesystem::path CopyTo(const std::filesystem::path& cached, const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(cached, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

}  // namespace media_cache
