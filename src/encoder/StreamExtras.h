#pragma once

// What a source holds beside its pictures and sound that an output keeps where its container can:
// a mapped stream's language, title and disposition, the chapters within the converted window,
// and an HDR picture's mastering display and light levels.

#include "encoder/AvSupport.h"
#include "encoder/InputSource.h"

namespace kestrava::encoder {

// The stream's language and title tags (keys in any letter case) and its disposition (default,
// forced, commentary and the like).
void CarryStreamTags(const AVStream* source, AVStream* output);

// The source's chapters that overlap the window, moved to its start and cut to its length, with
// their titles.
void CarryChapters(const AVFormatContext* source, const ConvertedWindow& window, AVFormatContext* output);

// The mastering display and content light level of an HDR picture.
void CarryPictureSideData(const AVStream* source, AVStream* output);

}  // namespace kestrava::encoder
