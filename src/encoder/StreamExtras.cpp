/*
 * Copies stream tags, chapters and HDR side data from the source onto the output, with the
 * chapters moved into the converted window's microsecond time.
 */
#include "encoder/StreamExtras.h"

#include <algorithm>

namespace kestrava::encoder {

void CarryStreamTags(const AVStream* source, AVStream* output) {
    for (const char* key : {"language", "title"}) {
        const AVDictionaryEntry* tag = av_dict_get(source->metadata, key, nullptr, 0);  // any letter case
        // Empty values are skipped, so the output gets no blank language or title.
        if (tag && *tag->value)
            Check(av_dict_set(&output->metadata, key, tag->value, 0), "cannot set the output's stream tags");
    }
    // Every disposition flag carries over except the attached-picture one.
    output->disposition = source->disposition & ~AV_DISPOSITION_ATTACHED_PIC;
}

void CarryChapters(const AVFormatContext* source, const ConvertedWindow& window, AVFormatContext* output) {
    for (unsigned i = 0; i < source->nb_chapters; ++i) {
        const AVChapter* in = source->chapters[i];
        const int64_t start = av_rescale_q(in->start, in->time_base, kMicrosBase) - window.begin();
        const int64_t end = av_rescale_q(in->end, in->time_base, kMicrosBase) - window.begin();
        // With a window starting at 10 s and lasting 20 s, a chapter from 5 s to 12 s becomes -5 s
        // to 2 s and is kept as 0 to 2 s; one ending at or before 10 s gives end <= 0 and is
        // dropped.
        if (end <= 0 || start >= window.length || end <= start)
            continue;
        auto* chapter = CheckAlloc(static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter))), "allocating a chapter");
        chapter->id = in->id;
        chapter->time_base = kMicrosBase;
        chapter->start = std::max<int64_t>(start, 0);
        chapter->end = std::min(end, window.length);
        // On failure the old array stays with the output's context, so only the new chapter needs
        // freeing before the throw.
        void* grown = av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof(AVChapter*));
        if (!grown) {
            av_free(chapter);
            throw EncoderError("allocating a chapter: out of memory");
        }
        output->chapters = static_cast<AVChapter**>(grown);
        output->chapters[output->nb_chapters++] = chapter;  // freed with the output's context
        Check(av_dict_copy(&chapter->metadata, in->metadata, 0), "cannot copy a chapter's title");
    }
}

void CarryPictureSideData(const AVStream* source, AVStream* output) {
    for (AVPacketSideDataType type : {AV_PKT_DATA_MASTERING_DISPLAY_METADATA, AV_PKT_DATA_CONTENT_LIGHT_LEVEL})
        if (!compat::CopyStreamSideData(source, output, type))
            throw EncoderError("allocating the output's HDR description: out of memory");
}

}  // namespace kestrava::encoder
