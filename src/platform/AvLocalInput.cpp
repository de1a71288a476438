#include "platform/AvLocalInput.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <cstring>
#include <filesystem>

namespace {

struct DictionaryFreer {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

int DeadlinePassed(void* opaque) {
    return std::chrono::steady_clock::now() >= static_cast<const AvDeadline*>(opaque)->at ? 1 : 0;
}

bool IsRegularFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace

AvInput OpenLocalInput(const std::string& name, AvDeadline* deadline) {
    if (name.empty() || !IsRegularFile(name)) {
        return nullptr;
    }
    AVDictionary* raw = nullptr;
    if (av_dict_set(&raw, "protocol_whitelist", "file", 0) < 0) {
        av_dict_free(&raw);
        return nullptr;
    }
    std::unique_ptr<AVDictionary, DictionaryFreer> options(raw);
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    if (deadline != nullptr) {
        context->interrupt_callback.callback = &DeadlinePassed;
        context->interrupt_callback.opaque = deadline;
    }
    const std::string url = "file:" + name;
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
