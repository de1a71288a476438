/*
 * Turns squeue's pipe-separated task lines into one SlurmTaskRecord per array task and reads those
 * records' states. Parsing splits each line into fields, expands the id field into task ids, and
 * copies the state, reason, node and wait status into each record. The state methods match by
 * prefix, so a state with trailing words still counts, and ExitCode and SlurmEnding build on Ended
 * and EndedBySlurm.
 */
#include "cli/slurm/SlurmTaskRecord.h"

#include <charconv>
#include <sstream>

namespace {

// A "|" ends a field, so "a||b|" gives "a", "" and "b"; a last piece without its "|" is added only
// when it is not empty.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == '|') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) {
        fields.push_back(field);
    }
    return fields;
}

// The whole text must be a number: "", "7x" and "+7" fail, while "-7" reads as -7.
std::optional<long long> ReadNumber(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "7", "4-19", "4-19%2", "3,5,8-9" into task ids.
std::vector<std::size_t> ReadTaskIds(std::string text) {
    std::vector<std::size_t> ids;
    const std::size_t limit = text.find('%');
    if (limit != std::string::npos) {
        text.erase(limit);
    }
    if (!text.empty() && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const std::size_t dash = part.find('-');
        const auto first = ReadNumber(part.substr(0, dash));
        const auto last = dash == std::string::npos ? first : ReadNumber(part.substr(dash + 1));
        // Any unreadable, negative or backward part empties the whole list, so its line gives no
        // records; "[4-6%2]" drops "%2" and the brackets and gives 4, 5 and 6.
        if (!first || !last || *first < 0 || *last < *first) {
            return {};
        }
        for (long long id = *first; id <= *last; ++id) {
            ids.push_back(static_cast<std::size_t>(id));
        }
    }
    return ids;
}

bool StateIs(const std::string& state, const char* name) {
    // rfind at position 0 matches only at the start, so State only has to begin with name.
    return state.rfind(name, 0) == 0;
}

}  // namespace

bool SlurmTaskRecord::Running() const {
    return StateIs(State, "RUNNING") || StateIs(State, "COMPLETING") ||
           StateIs(State, "CONFIGURING") || StateIs(State, "STAGE_OUT") ||
           StateIs(State, "SIGNALING") || StateIs(State, "SUSPENDED") ||
           StateIs(State, "RESIZING");
}

bool SlurmTaskRecord::Ended() const {
    return !State.empty() && !Running() && !StateIs(State, "PENDING") &&
           !StateIs(State, "REQUEUE") && !StateIs(State, "RESV_DEL_HOLD") &&
           !StateIs(State, "SPECIAL_EXIT") && !StateIs(State, "STOPPED");
}

std::optional<int> SlurmTaskRecord::ExitCode() const {
    // The low seven bits of a wait status hold a terminating signal and the next byte the exit
    // code: 256 gives 1, and 9 gives nullopt.
    if (!Ended() || EndedBySlurm() || (WaitStatus & 0x7f) != 0) {
        return std::nullopt;
    }
    return (WaitStatus >> 8) & 0xff;
}

bool SlurmTaskRecord::EndedBySlurm() const {
    // Ended in any state other than COMPLETED or FAILED, such as TIMEOUT or CANCELLED.
    return Ended() && !StateIs(State, "COMPLETED") && !StateIs(State, "FAILED");
}

std::string SlurmTaskRecord::SlurmEnding() const {
    std::string words;
    if (StateIs(State, "CANCELLED")) {
        words = "cancelled";
    } else if (StateIs(State, "TIMEOUT")) {
        words = "time limit reached";
    } else if (StateIs(State, "NODE_FAIL")) {
        words = "node failure";
    } else if (StateIs(State, "PREEMPTED")) {
        words = "preempted";
    } else if (StateIs(State, "OUT_OF_MEMORY")) {
        words = "out of memory";
    } else if (StateIs(State, "BOOT_FAIL")) {
        words = "the node failed to boot";
    } else if (StateIs(State, "DEADLINE")) {
        words = "deadline reached";
    } else if (StateIs(State, "FAILED") && (WaitStatus & 0x7f) != 0) {
        words = "ended by signal " + std::to_string(WaitStatus & 0x7f);
    } else {
        words = State;
    }
    // State "TIMEOUT", Reason "None" and Node "n3" give "Slurm: time limit reached (TIMEOUT, node
    // n3)".
    words = "Slurm: " + words + " (" + State;
    if (!Reason.empty() && Reason != "None") {
        words += ", " + Reason;
    }
    if (!Node.empty()) {
        words += ", node " + Node;
    }
    return words + ")";
}

std::vector<SlurmTaskRecord> ParseSlurmTaskRecords(const std::string& squeueOutput) {
    std::vector<SlurmTaskRecord> records;
    std::stringstream lines(squeueOutput);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> fields = SplitFields(line);
        // Blank or short lines yield no records.
        if (fields.size() < 6) {
            continue;
        }
        const std::vector<std::size_t> ids = ReadTaskIds(fields[0]);
        // A status that does not read leaves WaitStatus 0, which ExitCode reports as exit code 0
        // for an ended task.
        const auto status = ReadNumber(fields[5]);
        for (std::size_t id : ids) {
            SlurmTaskRecord record;
            record.Task = id;
            record.State = fields[2];
            record.Reason = fields[3];
            // A pending line that still stands for several tasks carries the array's own job id.
            record.JobId = ids.size() == 1 ? fields[1] : std::string();
            record.Node = record.State == "PENDING" ? std::string() : fields[4];
            record.WaitStatus = status ? static_cast<int>(*status) : 0;
            records.push_back(record);
        }
    }
    return records;
}
