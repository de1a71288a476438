#pragma once

// SIGTERM (and SIGINT, SIGHUP) asks the run to stop: stop reading, flush, write the trailer.
// A second SIGTERM or SIGINT ends the process at once. SIGHUP never does: it tells that whoever
// started the run is gone (a closed terminal; the batch command's death, which Linux reports
// once for each of its threads as they end), and nobody is left to ask twice. SIGPIPE is ignored
// so that a closed status pipe cannot end the run before its trailer.

#include <atomic>

namespace kestrava::encoder {

void InstallStopHandlers();
bool StopRequested();
// The flag the signal sets, for the parts of a run that are handed the stop instead of asking
// for it (ParallelAudioEncoder).
const std::atomic<bool>& StopFlag();
// For tests and the pipeline: asks for a stop as the signal would.
void RequestStop();

}  // namespace kestrava::encoder
