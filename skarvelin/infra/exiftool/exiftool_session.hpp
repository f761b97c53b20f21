#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "infra/exiftool/child_process.hpp"

namespace skarvelin {

// The session ended (crashed, closed its pipes) before answering.
class SessionDied : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One long-lived "exiftool -stay_open True -@ -" child: each operation's
// arguments go to its standard input one per line, ended by "-echo4 {readyN}"
// and "-executeN"; its output is read up to the line "{readyN}" on both
// streams. Perl starts once instead of once per operation.
//
// An operation that outlives the time limit, prints too much, or finds the
// child gone ends the session (its process group is killed and reaped) and
// throws ChildTimedOut, ChildOutputTooLarge or SessionDied; a new session is
// needed then. One operation at a time.
class ExifToolSession {
public:
    ExifToolSession(const std::vector<std::string>& command, std::map<std::string, std::string> env);
    ~ExifToolSession();
    ExifToolSession(const ExifToolSession&) = delete;
    ExifToolSession& operator=(const ExifToolSession&) = delete;

    // Runs one operation. No argument may hold a line break. The status is 1
    // when ExifTool reported an "Error:" line, else 0 (there is no exit status
    // per operation).
    ChildResult execute(const std::vector<std::string>& arguments, double timeout_seconds,
                        std::size_t max_output = MAX_CHILD_OUTPUT);
    bool alive() const { return child_ != nullptr; }

private:
    void end();

    std::unique_ptr<os::Child> child_;
    unsigned long counter_ = 0;
};

// Each session carries its owner's process id in this variable. ExifTool in
// -stay_open mode never ends when its input closes: when the owner was killed
// before it could end them, the next run ends them (sweep_orphaned_sessions).
inline constexpr const char* SESSION_OWNER = "SKARVELIN_SESSION_OWNER";

// Ends the sessions whose owner no longer runs. Best effort.
void sweep_orphaned_sessions();

// Idle sessions of one ExifTool, handed to one operation at a time; sessions
// are started on demand, so concurrent operations get one each.
class SessionPool {
public:
    SessionPool(std::vector<std::string> command, std::map<std::string, std::string> env)
        : command_(std::move(command)), env_(std::move(env)) {}

    // Runs the operation on an idle session (or a new one); a session that
    // failed is dropped, never reused.
    ChildResult execute(const std::vector<std::string>& arguments, double timeout_seconds,
                        std::size_t max_output = MAX_CHILD_OUTPUT);

private:
    std::vector<std::string> command_;
    std::map<std::string, std::string> env_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ExifToolSession>> idle_;
};

}  // namespace skarvelin
