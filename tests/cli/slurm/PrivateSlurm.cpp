/*
 * Runs a one-node Slurm cluster of its own for tests, under a fresh temporary folder. Start writes
 * a random munge key, starts munged and waits for its socket. It then writes a slurm.conf on
 * loopback ports, points SLURM_CONF at it, starts slurmctld and slurmd, and waits until sinfo
 * reports the node idle. The object keeps each daemon's pid: StopController and StartController
 * cycle the controller alone, while Stop cancels the user's jobs, ends the daemons and removes the
 * folder, and the destructor calls Stop. A daemon that does not come up makes Start throw with the
 * tail of every log.
 */
#include "PrivateSlurm.h"

#include "platform/CapturedRun.h"
#include "platform/ChildSpawn.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A TCP port on loopback that nobody listens on now.
int FreePort() {
    // Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. The
    // socket is closed before the port goes into the config, so the port is only known to be free
    // as of this call.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (sock >= 0) {
            ::close(sock);
        }
        throw std::runtime_error("private Slurm: no free port");
    }
    ::close(sock);
    return ntohs(address.sin_port);
}

std::string ShortHostName() {
    // The zeroed buffer and the size - 1 keep the name terminated even when gethostname truncates
    // it. Only the part before the first dot is kept, and it becomes the node name in slurm.conf
    // and in slurmd's -N.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::string host = name;
    return host.substr(0, host.find('.'));
}

std::string Tail(const fs::path& path, std::size_t lines) {
    // Keeps every line and returns the last `lines` of them, each indented by two spaces. A
    // shorter file comes back whole, and a missing one comes back empty.
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    std::string text;
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
        text += "  " + all[i] + "\n";
    }
    return text;
}

void EndProcess(pid_t& pid) {
    // Sends SIGTERM, then polls for up to 100 × 50 ms = 5 s before it sends SIGKILL. pid becomes
    // -1 either way, so calling it again, as Stop does after StopController, does nothing.
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// The daemons live in sbin, which a test's PATH may lack.
std::string FindProgram(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The sbin folders come after the caller's PATH entries, so a program found earlier in PATH
    // wins. An empty entry (end == at) is skipped rather than read as the current folder. The loop
    // runs while at <= size so that the last entry is also tried.
    path += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        const fs::path candidate = fs::path(path.substr(at, end - at)) / name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        at = end + 1;
    }
    return name;
}

}  // namespace

PrivateSlurm::PrivateSlurm(std::string extraConfig) : extraConfig_(std::move(extraConfig)) {}

PrivateSlurm::~PrivateSlurm() { Stop(); }

pid_t PrivateSlurm::StartDaemon(const std::vector<std::string>& arguments,
                                const std::string& logName) {
    // The daemon's output is appended to log/<logName> and its input is /dev/null. The parent
    // closes its own descriptors once the spawn returns.
    const std::string log = folder_ + "/log/" + logName;
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> resolved = arguments;
    resolved.front() = FindProgram(arguments.front());
    const pid_t pid = SpawnChild(resolved, folder_, input, output);
    ::close(output);
    ::close(input);
    if (pid < 0) {
        throw std::runtime_error("private Slurm: cannot start " + arguments.front() +
                                 " (are munge, slurmctld and slurmd installed?)");
    }
    return pid;
}

// Takes a member predicate, so one loop serves the munge, node and controller checks. It polls
// every 200 ms and checks once more after the deadline, so a condition met during the last sleep
// still counts.
bool PrivateSlurm::WaitUntil(bool (PrivateSlurm::*ready)() const, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if ((this->*ready)()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return (this->*ready)();
}

bool PrivateSlurm::MungeReady() const { return fs::exists(folder_ + "/munge.sock"); }

bool PrivateSlurm::NodeIdle() const {
    // The first state sinfo prints must begin with "idle". A controller that is not answering yet
    // gives a nonzero status or other text, which counts as not ready.
    const CapturedRun run = RunCaptured({"sinfo", "--noheader", "--format=%T"});
    return run.Status == 0 && run.Output.rfind("idle", 0) == 0;
}

void PrivateSlurm::Start() {
    // A char array, because mkdtemp writes the folder's name into it.
    char pattern[] = "/tmp/kestrava-slurm-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("private Slurm: cannot make a temporary folder");
    }
    folder_ = pattern;
    for (const char* sub : {"log", "state", "spool"}) {
        fs::create_directory(folder_ + "/" + sub);
    }
    node_ = ShortHostName();

    // munged insists on a key only its owner can read.
    {
        // 1024 bytes, each taken as the low byte of one random_device draw.
        std::random_device random;
        std::ofstream key(folder_ + "/munge.key", std::ios::binary);
        for (int i = 0; i < 1024; ++i) {
            key.put(static_cast<char>(random() & 0xff));
        }
    }
    ::chmod((folder_ + "/munge.key").c_str(), 0600);
    // Every file munged uses (key, socket, pid, log and seed) lies inside the folder, and
    // slurm.conf's AuthInfo points at the same socket.
    munged_ = StartDaemon({"munged", "--foreground", "--force", "--key-file=" + folder_ + "/munge.key",
                           "--socket=" + folder_ + "/munge.sock",
                           "--pid-file=" + folder_ + "/munged.pid",
                           "--log-file=" + folder_ + "/log/munged.log",
                           "--seed-file=" + folder_ + "/munged.seed"},
                          "munged.out");
    if (!WaitUntil(&PrivateSlurm::MungeReady, 10)) {
        throw std::runtime_error("private Slurm: munged did not start:\n" + Logs());
    }

    config_ = folder_ + "/slurm.conf";
    {
        std::ofstream conf(config_);
        // The controller port and the slurmd port each come from their own FreePort call. CPUs
        // follows this machine's thread count, and the partition takes every node. extraConfig_
        // goes last, so a test's lines come after all of these.
        conf << "ClusterName=kestrava\n"
             << "SlurmctldHost=" << node_ << "(127.0.0.1)\n"
             << "SlurmctldPort=" << FreePort() << "\n"
             << "SlurmdPort=" << FreePort() << "\n"
             << "AuthType=auth/munge\n"
             << "CredType=cred/munge\n"
             << "AuthInfo=socket=" << folder_ << "/munge.sock\n"
             << "SlurmUser=root\nSlurmdUser=root\n"
             << "StateSaveLocation=" << folder_ << "/state\n"
             << "SlurmdSpoolDir=" << folder_ << "/spool\n"
             << "SlurmctldPidFile=" << folder_ << "/slurmctld.pid\n"
             << "SlurmdPidFile=" << folder_ << "/slurmd.pid\n"
             << "SlurmctldLogFile=" << folder_ << "/log/slurmctld.log\n"
             << "SlurmdLogFile=" << folder_ << "/log/slurmd.log\n"
             << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
             << "SwitchType=switch/none\nMpiDefault=none\n"
             << "SchedulerType=sched/backfill\n"
             // A pending task starts as soon as the node has room: by default the controller
             // holds batch jobs back up to 3 s between scheduling passes, time the tests would
             // spend waiting on every task an array's limit keeps pending.
             << "SchedulerParameters=batch_sched_delay=0\n"
             << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
             << "JobAcctGatherType=jobacct_gather/none\n"
             << "AccountingStorageType=accounting_storage/none\n"
             << "MailProg=/bin/true\nReturnToService=2\n"
             << "KillWait=10\n"
             << "NodeName=" << node_ << " NodeAddr=127.0.0.1 CPUs="
             << std::thread::hardware_concurrency() << " State=UNKNOWN\n"
             << "PartitionName=kestrava Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n"
             << extraConfig_ << "\n";
    }
    ::setenv("SLURM_CONF", config_.c_str(), 1);

    // SLURM_CONF has already been set in this process, so commands started from it afterwards,
    // such as sinfo, find this config.
    slurmctld_ = StartDaemon({"slurmctld", "-D", "-i", "-f", config_}, "slurmctld.out");
    slurmd_ = StartDaemon({"slurmd", "-D", "-N", node_, "-f", config_}, "slurmd.out");
    // Only an idle node shows that slurmctld and slurmd both run and have registered with each
    // other, so Start returns only then.
    if (!WaitUntil(&PrivateSlurm::NodeIdle, 30)) {
        throw std::runtime_error("private Slurm: the node did not become idle within 30 s:\n" +
                                 Logs());
    }
}

bool PrivateSlurm::ControllerAnswers() const {
    // The controller counts as up once scontrol ping's output contains "is UP".
    return RunCaptured({"scontrol", "ping"}).Output.find("is UP") != std::string::npos;
}

// Ends slurmctld alone. slurmd, munged and the state folder stay, so StartController can bring the
// controller back on the same config.
void PrivateSlurm::StopController() { EndProcess(slurmctld_); }

bool PrivateSlurm::StartController() {
    // Uses the same arguments and config_ as Start, so Start must have run first.
    slurmctld_ = StartDaemon({"slurmctld", "-D", "-i", "-f", config_}, "slurmctld.out");
    return WaitUntil(&PrivateSlurm::ControllerAnswers, 30);
}

void PrivateSlurm::Stop() {
    // Cancels this user's jobs only while a controller runs. It then ends slurmd, then slurmctld,
    // then munged. A second call finds every pid at -1 and folder_ empty, so it does nothing.
    if (slurmctld_ > 0) {
        RunCaptured({"scancel", "--user=" + std::to_string(::getuid())});
    }
    EndProcess(slurmd_);
    EndProcess(slurmctld_);
    EndProcess(munged_);
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
    }
}

std::string PrivateSlurm::Logs() const {
    std::string text;
    // The last 15 lines of each log that exists, in the order the daemons start, each headed by
    // its file name.
    for (const char* name : {"munged.out", "munged.log", "slurmctld.out", "slurmctld.log",
                             "slurmd.out", "slurmd.log"}) {
        const fs::path path = fs::path(folder_) / "log" / name;
        if (fs::exists(path)) {
            text += std::string(name) + ":\n" + Tail(path, 15);
        }
    }
    return text;
}
