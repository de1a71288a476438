#include "platform/AvLocalInput.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <cstring>

namespace {

struct DictionaryFreer {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

}  // namespace

AvInput OpenLocalInput(const std::string& name) {
    AVDictionary* raw = nullptr;
    if (av_dict_set(&raw, "protocol_whitelist", "file", 0) < 0) {
        av_dict_free(&raw);
        return nullptr;
    }
    std::unique_ptr<AVDictionary, DictionaryFreer> options(raw);
    const std::string url = "file:" + name;
    AVFormatContext* context = nullptr;
    raw = options.release();
    const int result = avformat_open_input(&context, url.c_str(), nullptr, &raw);
    options.reset(raw);
    if (result < 0) {
        return nullptr;  // avformat_open_input frees the context itself on failure
    }
    return AvInput(context);
}

bool IsTextInput(const AVFormatContext& input) {
    return input.iformat != nullptr && std::strcmp(input.iformat->name, "tty") == 0;
}
