#pragma once

#include <string>

// The batch command: reads its arguments, lists and probes the sources, converts them with
// the window's core and returns the exit status (BatchArguments.h). `appPath` is the program
// folder (with its trailing "/"), `homeFolder` the user's home folder.
int RunBatchCommand(int argc, const char* const* argv, const std::string& appPath,
                    const std::string& homeFolder);
