// kestrava-batch: the window's conversions from a terminal, a script or a server.
#include "cli/BatchCommand.h"
#include "cli/slurm/SlurmScript.h"
#include "cli/slurm/SlurmTask.h"
#include "platform/ProgramFolder.h"
#include "storage/PathNaming.h"

#include <string>

int main(int argc, char** argv) {
    // A Slurm array task, started by the batch script on a node: runs one row's encoder.
    if (argc == 4 && std::string(argv[1]) == kSlurmTaskOption) {
        const std::string folder = ProgramFolder();
        return RunSlurmTask(argv[2], argv[3], EncoderPrograms{folder, {NativeNaming().FavcName, NativeNaming().RavcName}});
    }
    return RunBatchCommand(argc, argv, ProgramFolder(), HomeFolder());
}
