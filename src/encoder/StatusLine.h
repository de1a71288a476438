#pragma once

// The status text Kestrava's progress dialog reads: its format and reading are shared with the
// dialog (conversion/EncoderStatusLine.h); here only the writing to the pipe.

#include <string>

#include "text/EncoderStatusLine.h"
#include "encoder/EncoderOptions.h"

namespace kestrava::encoder {

using status::FormatStatus;
using status::Progress;
using status::StatusIsAudioOnly;

// Whether this run's status lines carry the video fields: by the codec text right after the input
// and the output's extension, as the progress dialog decides from the same command line.
bool StatusWithVideo(const EncoderOptions& options);

// Writes text to standard error with a single write (standard output and standard error share
// Kestrava's one pipe); errors such as a closed pipe are ignored.
void WriteAll(const std::string& text);

}  // namespace kestrava::encoder
