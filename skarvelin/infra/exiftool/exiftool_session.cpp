/*
 * Keeps ExifTool children running between operations and trades requests and answers with them
 * over pipes. SessionPool::execute takes an idle session or starts one, and
 * ExifToolSession::execute writes the request and reads both streams up to a numbered marker. Its
 * failures go through end(), which clears child_, so alive() turns false and the session takes no
 * more work. Sessions carry their owner's process id in the environment, which is how
 * sweep_orphaned_sessions finds those left by a dead owner.
 */
#include "infra/exiftool/exiftool_session.hpp"

#include <chrono>
#include <thread>

namespace skarvelin {

namespace {

// The text before the marker line, when the stream holds it whole.
bool take_until(std::string& stream, const std::string& marker, std::string& before) {
    // The marker must fill a line of its own. With "{ready7}", the stream "ok\n{ready7}\n" gives
    // "ok\n" and is left empty.
    std::size_t at = stream.find(marker + "\n");
    if (at == std::string::npos || (at > 0 && stream[at - 1] != '\n')) return false;
    before = stream.substr(0, at);
    stream.erase(0, at + marker.size() + 1);
    return true;
}

// Reads what is left on the error stream of a child that is ending, briefly.
void drain_errors(os::Child& child, std::string& into, std::size_t max_output) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Output chunks are read too but dropped; the loop stops at half a second, the size limit or
    // the stream's end.
    while (into.size() < max_output && child.stream_open(os::Stream::Err) && std::chrono::steady_clock::now() < until)
        for (auto& chunk : child.read(std::chrono::milliseconds(100)))
            if (chunk.stream == os::Stream::Err) into += chunk.bytes;
}

}  // namespace

void sweep_orphaned_sessions() {
    for (const auto& [pid, owner] : os::processes_marked(SESSION_OWNER)) {
        // Nine digits at most keep std::stoi within a 32-bit int, so a malformed value is skipped
        // instead of throwing.
        if (owner.empty() || owner.size() > 9 || owner.find_first_not_of("0123456789") != std::string::npos) continue;
        int owner_pid = std::stoi(owner);
        if (owner_pid != os::process_id() && os::process_gone(owner_pid)) os::kill_process_group(pid);
    }
}

ExifToolSession::ExifToolSession(const std::vector<std::string>& command, std::map<std::string, std::string> env) {
    std::vector<std::string> argv = command;
    for (const char* a : {"-stay_open", "True", "-@", "-"}) argv.push_back(a);
    env[SESSION_OWNER] = std::to_string(os::process_id());
    child_ = std::make_unique<os::Child>(argv, env, true);
}

ExifToolSession::~ExifToolSession() {
    if (!alive()) return;
    // Asked to stop, it exits at once; a session that does not is killed.
    child_->write_input("-stay_open\nFalse\n");
    child_->close_input();
    // Waits up to 50 times 10 ms, half a second in all, before end() closes the matter either way.
    for (int i = 0; i < 50 && !child_->exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    end();
}

void ExifToolSession::end() {
    if (child_) child_->end();
    child_.reset();
}

ChildResult ExifToolSession::execute(const std::vector<std::string>& arguments, double timeout_seconds,
                                     std::size_t max_output) {
    if (!alive()) throw SessionDied("session ended");
    // The number grows with each operation, so a marker cannot match the answer to an earlier one.
    const std::string marker = "{ready" + std::to_string(++counter_) + "}";
    std::string request;
    for (const auto& a : arguments) request += a + "\n";
    // For the first operation, -execute1 makes ExifTool print "{ready1}" on standard output, and
    // -echo4 prints the same line on the error stream.
    request += "-echo4\n" + marker + "\n-execute" + std::to_string(counter_) + "\n";
    if (!child_->write_input(request)) {
        end();
        throw SessionDied("session closed its input");
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    std::string streams[2];
    std::string results[2];
    bool done[2] = {false, false};
    // Both markers are awaited, or the rest of one stream would be left for the next operation to
    // read.
    while (!done[0] || !done[1]) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            end();
            throw ChildTimedOut("time limit of " + std::to_string(timeout_seconds) + " s passed");
        }
        bool closed = false;
        for (auto& chunk : child_->read(std::min(left, std::chrono::milliseconds(1000)))) {
            int i = chunk.stream == os::Stream::Out ? 0 : 1;
            // An empty chunk is taken as the stream's end.
            if (chunk.bytes.empty()) {
                closed = true;
                continue;
            }
            if (done[i]) continue;
            streams[i] += chunk.bytes;
            // The marker and its line feed are allowed on top of the limit, as they are still in
            // the buffer here.
            if (streams[i].size() > max_output + marker.size() + 1) {
                end();
                throw ChildOutputTooLarge("output over " + std::to_string(max_output) + " bytes");
            }
            done[i] = take_until(streams[i], marker, results[i]);
        }
        // A close that arrives together with both markers still counts as a full answer.
        if (closed && (!done[0] || !done[1])) {
            // What it printed on the way out says why (a missing module); the
            // error stream may still hold it when the output closed first.
            drain_errors(*child_, streams[1], max_output);
            std::string said = normalize_child_text(streams[1]);
            end();
            throw SessionDied(said);
        }
    }
    ChildResult result;
    result.out = normalize_child_text(results[0]);
    result.err = normalize_child_text(results[1]);
    // Only a line that begins with "Error:" counts: "Warning: x\nError: y" gives 1, "Warning:
    // Error: y" gives 0.
    bool error_line = result.err.rfind("Error:", 0) == 0 || result.err.find("\nError:") != std::string::npos;
    result.status = error_line ? 1 : 0;
    return result;
}

ChildResult SessionPool::execute(const std::vector<std::string>& arguments, double timeout_seconds,
                                 std::size_t max_output) {
    std::unique_ptr<ExifToolSession> session;
    {
        // The lock covers only taking and returning a session, so operations run side by side. If
        // execute throws, the local pointer destroys the session before it can go back to idle_.
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            session = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!session) session = std::make_unique<ExifToolSession>(command_, env_);
    ChildResult result = session->execute(arguments, timeout_seconds, max_output);
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(session));
    return result;
}

}  // namespace skarvelin
