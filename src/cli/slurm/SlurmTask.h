#pragma once

#include "platform/ProgramResolution.h"

#include <string>

// The node's side of one array task: reads row `task`'s command line from the working folder,
// sends standard output and standard error to the task's output file there, and replaces this
// process with the row's encoder, exactly as the local batch's runner would start it (the same
// resolution of the line against the program folder's encoders). Returns only when that cannot
// be done: the exit code to end with, after a line on standard error (and in the output file,
// where it could be opened) that names the node.
int RunSlurmTask(const std::string& workFolder, const std::string& task,
                 const EncoderPrograms& programs);
