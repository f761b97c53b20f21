#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace skarvelin {

struct ChildResult {
    int status = 0;    // exit status, or minus the signal number
    std::string out;   // UTF-8, invalid bytes as U+FFFD, line ends as LF
    std::string err;
};

// The program (or its interpreter) could not be found.
class ChildNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The child outlived its time limit and was killed and reaped.
class ChildTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The child printed more than the reader accepts; it was killed and reaped.
class ChildOutputTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At most this many bytes are read from each of a child's output streams.
inline constexpr std::size_t MAX_CHILD_OUTPUT = 64u << 20;

// Runs argv (never through a shell) with the environment overlay, standard
// input inherited and both output streams captured concurrently. Other start
// failures throw std::system_error.
// The child runs in its own process group with default signal handling; when
// it ends (normally, on time-out or on too much output) the whole group is
// killed, so nothing it started in the background outlives it.
ChildResult run_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
                      double timeout_seconds, std::size_t max_output = MAX_CHILD_OUTPUT);

// Records a child's process group as running until destroyed, so that
// kill_running_children() reaches it.
class RunningGroup {
public:
    explicit RunningGroup(int pid);
    ~RunningGroup();
    RunningGroup(const RunningGroup&) = delete;
    RunningGroup& operator=(const RunningGroup&) = delete;

private:
    int pid_;
};

// Starts argv in its own process group with default signal handling and the
// environment overlay; the three descriptors are the child's standard input
// (write end) and output and error (read ends), all close-on-exec. Throws
// ChildNotFound or std::system_error.
struct StartedChild {
    int pid = -1;
    int in = -1, out = -1, err = -1;
};
StartedChild start_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
                         bool with_input);

// Kills the child's whole group and reaps the child; returns its wait status.
int end_child_group(int pid);

// Kills the process groups of every child still running (for an interrupted
// program about to exit). Safe to call from any thread.
void kill_running_children();

// UTF-8 decoding with U+FFFD, then CR LF and lone CR turned into LF.
std::string normalize_child_text(const std::string& bytes);

}  // namespace skarvelin
