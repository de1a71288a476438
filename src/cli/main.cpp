// kestrava-batch: the window's conversions from a terminal, a script or a server.
#include "cli/BatchCommand.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
    return RunBatchCommand(argc, argv, ProgramFolder(), HomeFolder());
}
