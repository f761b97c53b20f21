#include "infra/exiftool/exiftool_session.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace skarvelin {

namespace {

// A write to a session that has died must fail with EPIPE, not kill us.
void ignore_broken_pipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The text before the marker line, when the stream holds it whole.
bool take_until(std::string& stream, const std::string& marker, std::string& before) {
    std::size_t at = stream.find(marker + "\n");
    if (at == std::string::npos || (at > 0 && stream[at - 1] != '\n')) return false;
    before = stream.substr(0, at);
    stream.erase(0, at + marker.size() + 1);
    return true;
}

// Reads what is left on a stream of a child that is ending, briefly.
void drain(int fd, std::string& into, std::size_t max_output) {
    char buffer[4096];
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (into.size() < max_output && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

ExifToolSession::ExifToolSession(const std::vector<std::string>& command, const std::map<std::string, std::string>& env) {
    ignore_broken_pipes();
    std::vector<std::string> argv = command;
    for (const char* a : {"-stay_open", "True", "-@", "-"}) argv.push_back(a);
    StartedChild child = start_child(argv, env, true);
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
    err_ = child.err;
    group_ = std::make_unique<RunningGroup>(pid_);
}

ExifToolSession::~ExifToolSession() {
    if (!alive()) return;
    // Asked to stop, it exits at once; a session that does not is killed.
    write_all(in_, "-stay_open\nFalse\n");
    ::close(in_);
    in_ = -1;
    for (int i = 0; i < 50; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end();
}

void ExifToolSession::end() {
    if (pid_ > 0) end_child_group(pid_);
    for (int* fd : {&in_, &out_, &err_})
        if (*fd >= 0) ::close(*fd), *fd = -1;
    group_.reset();
    pid_ = -1;
}

ChildResult ExifToolSession::execute(const std::vector<std::string>& arguments, double timeout_seconds,
                                     std::size_t max_output) {
    if (!alive()) throw SessionDied("session ended");
    const std::string marker = "{ready" + std::to_string(++counter_) + "}";
    std::string request;
    for (const auto& a : arguments) request += a + "\n";
    request += "-echo4\n" + marker + "\n-execute" + std::to_string(counter_) + "\n";
    if (!write_all(in_, request)) {
        end();
        throw SessionDied("session closed its input");
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    std::string streams[2];
    std::string results[2];
    bool done[2] = {false, false};
    char buffer[65536];
    while (!done[0] || !done[1]) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            end();
            throw ChildTimedOut("time limit of " + std::to_string(timeout_seconds) + " s passed");
        }
        pollfd fds[2] = {{done[0] ? -1 : out_, POLLIN, 0}, {done[1] ? -1 : err_, POLLIN, 0}};
        int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            end();
            throw SessionDied("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                // What it printed on the way out says why (a missing module);
                // the error stream may still hold it when the output closed first.
                drain(err_, streams[1], max_output);
                std::string said = normalize_child_text(streams[1]);
                end();
                throw SessionDied(said);
            }
            streams[i].append(buffer, static_cast<std::size_t>(n));
            if (streams[i].size() > max_output + marker.size() + 1) {
                end();
                throw ChildOutputTooLarge("output over " + std::to_string(max_output) + " bytes");
            }
            done[i] = take_until(streams[i], marker, results[i]);
        }
    }
    ChildResult result;
    result.out = normalize_child_text(results[0]);
    result.err = normalize_child_text(results[1]);
    bool error_line = result.err.rfind("Error:", 0) == 0 || result.err.find("\nError:") != std::string::npos;
    result.status = error_line ? 1 : 0;
    return result;
}

ChildResult SessionPool::execute(const std::vector<std::string>& arguments, double timeout_seconds,
                                 std::size_t max_output) {
    std::unique_ptr<ExifToolSession> session;
    {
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
