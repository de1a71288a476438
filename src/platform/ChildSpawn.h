#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Two descriptors of one pipe, both close-on-exec and both above the standard three.
struct PipeEnds {
    int Read = -1;
    int Write = -1;
};

// False (and nothing open) when the pipe cannot be made.
bool MakePipe(PipeEnds& ends);

// Closes a descriptor once, retrying nothing (a failed close leaves nothing to retry) and
// marking it closed. False when the system reported an error.
bool CloseDescriptor(int& descriptor);

// How a child is started.
struct SpawnOptions {
    std::string Folder;      // its working folder; empty: the parent's
    int Input = -1;          // its standard input
    int Output = -1;         // its standard output
    int Errors = -1;         // its standard error; -1: into Output
    // arguments[0] without a "/" is looked for on PATH, as a shell would.
    bool SearchPath = false;
    // Sent to the child when the thread that started it ends, the whole program with it (its
    // parent killed): the child can finish its work rather than go on unsupervised. 0: none.
    int ParentDeathSignal = 0;
};

// Starts `arguments[0]` with `arguments` in a new session (its own process group, without a
// terminal, so that the terminal's Ctrl-C and hang-up reach only its parent), with the
// parent's environment, default signal handling, and no other descriptor of the parent. The
// child's pid, or -1 when it could not be started (errno tells why).
pid_t SpawnChild(const std::vector<std::string>& arguments, const SpawnOptions& options);

// The same with working folder `folder` (when not empty), standard input from `input`,
// standard output and standard error into `output`.
pid_t SpawnChild(const std::vector<std::string>& arguments, const std::string& folder,
                 int input, int output);
