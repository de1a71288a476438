#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

// A one-node Slurm of the test's own: munged with its own key and socket, slurmctld and slurmd
// with a generated slurm.conf (this machine's host name and processor count, proctrack/linuxproc,
// task/none, free ports, every folder inside one temporary folder). Start() waits until sinfo
// shows the node idle and sets SLURM_CONF for this process, so that Slurm's commands run by the
// test and by the programs it starts talk to this cluster; Stop() (and the destructor) cancels
// what is left and ends the three daemons by their process ids. When the daemons cannot start,
// Start() throws with their own log lines.
class PrivateSlurm {
public:
    // `extraConfig` lines are appended to slurm.conf.
    explicit PrivateSlurm(std::string extraConfig = {});
    ~PrivateSlurm();
    PrivateSlurm(const PrivateSlurm&) = delete;
    PrivateSlurm& operator=(const PrivateSlurm&) = delete;

    void Start();
    void Stop();
    // Ends the controller (slurmctld), which saves its state; the node and its tasks go on.
    void StopController();
    // Starts the controller again, with the state it saved; true once it answers.
    bool StartController();

    const std::string& Folder() const { return folder_; }
    const std::string& ConfigPath() const { return config_; }
    const std::string& NodeName() const { return node_; }
    // The last lines of the three daemons' logs, for a failure's message.
    std::string Logs() const;

private:
    pid_t StartDaemon(const std::vector<std::string>& arguments, const std::string& logName);
    bool WaitUntil(bool (PrivateSlurm::*ready)() const, double seconds) const;
    bool MungeReady() const;
    bool NodeIdle() const;
    bool ControllerAnswers() const;

    std::string extraConfig_;
    std::string folder_;
    std::string config_;
    std::string node_;
    pid_t munged_ = -1;
    pid_t slurmctld_ = -1;
    pid_t slurmd_ = -1;
};

// The private Slurm that every test of one test program shares: the first SetUpTestSuite that
// calls Start() starts it, later calls find it started, and it stops when the program's tests
// have run (a global test environment). Each test asserts that Failure() is empty, which
// otherwise holds why the daemons did not start, with their own log lines.
class SuiteSlurm {
public:
    static void Start();
    static void Stop();
    static PrivateSlurm& Cluster();
    static const std::string& Failure();

private:
    static PrivateSlurm* slurm_;
    static std::string failure_;
};
