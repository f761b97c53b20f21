#include "infra/exiftool/child_process.hpp"

#include "infra/platform/posix_handles.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "core/text.hpp"

extern char** environ;

namespace skarvelin {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void close_end(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
};

std::vector<std::string> child_environment(const std::map<std::string, std::string>& overlay) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        if (!overlay.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : overlay) env.push_back(name + "=" + value);
    return env;
}

// Process groups of children still running, for kill_running_children().
struct RunningChildren {
    std::mutex mutex;
    std::set<pid_t> groups;
    bool closed = false;  // the process is ending on a signal
    static RunningChildren& get() {
        static auto* instance = new RunningChildren();
        return *instance;
    }
};

// Kills the child's whole group while the child is still unreaped (a zombie
// keeps its id reserved, so the group id cannot have been reused), then reaps.
int end_group(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

RunningGroup::RunningGroup(int pid) : pid_(pid) {
    auto& all = RunningChildren::get();
    std::lock_guard lock(all.mutex);
    all.groups.insert(pid_);
    // A child started while an interrupt ends the process would outlive it.
    if (all.closed) kill(-pid_, SIGKILL);
}

RunningGroup::~RunningGroup() {
    auto& all = RunningChildren::get();
    std::lock_guard lock(all.mutex);
    all.groups.erase(pid_);
}

int end_child_group(int pid) { return end_group(pid); }

void kill_running_children() {
    auto& all = RunningChildren::get();
    std::lock_guard lock(all.mutex);
    all.closed = true;
    for (pid_t group : all.groups) kill(-group, SIGKILL);
}

std::string normalize_child_text(const std::string& bytes) {
    std::string decoded = text::sanitize_utf8(bytes);
    std::string out;
    out.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == '\r') {
            out += '\n';
            if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
        } else {
            out += decoded[i];
        }
    }
    return out;
}

StartedChild start_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
                         bool with_input) {
    Pipe in_pipe, out_pipe, err_pipe;
    SpawnFileActions actions;
    if (with_input) posix_spawn_file_actions_adddup2(actions.get(), in_pipe.fd[0], 0);
    posix_spawn_file_actions_adddup2(actions.get(), out_pipe.fd[1], 1);
    posix_spawn_file_actions_adddup2(actions.get(), err_pipe.fd[1], 2);
    SpawnAttributes attr;
    // The command line blocks SIGINT and SIGTERM to handle them on one thread;
    // the child gets an empty mask and default handlers back.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ, SIGUSR2}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(attr.get(), &none);
    posix_spawnattr_setsigdefault(attr.get(), &defaults);
    // Its own process group, so a time-out also ends anything it started.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(attr.get(), 0);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env = child_environment(env_overlay);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], actions.get(), attr.get(), args.data(), envp.data());
    if (rc == ENOENT || rc == ENOTDIR) throw ChildNotFound(std::strerror(rc));
    if (rc != 0) throw std::system_error(rc, std::generic_category(), argv[0]);
    StartedChild child;
    child.pid = pid;
    if (with_input) {
        child.in = in_pipe.fd[1];
        in_pipe.fd[1] = -1;
    }
    child.out = out_pipe.fd[0];
    out_pipe.fd[0] = -1;
    child.err = err_pipe.fd[0];
    err_pipe.fd[0] = -1;
    return child;
}

ChildResult run_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
                      double timeout_seconds, std::size_t max_output) {
    StartedChild child = start_child(argv, env_overlay, false);
    pid_t pid = child.pid;
    RunningGroup running(pid);
    struct Fds {
        int out, err;
        ~Fds() {
            close(out);
            close(err);
        }
    } fds_guard{child.out, child.err};

    std::string out_bytes, err_bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    std::string* sinks[2] = {&out_bytes, &err_bytes};
    int open_streams = 2;
    bool timed_out = false;
    bool too_large = false;
    char buffer[65536];
    while (open_streams > 0 && !too_large) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                if (sinks[i]->size() + static_cast<std::size_t>(n) > max_output) {
                    too_large = true;
                    break;
                }
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }

    if (timed_out) {
        end_group(pid);
        throw ChildTimedOut("time limit of " + std::to_string(timeout_seconds) + " s passed");
    }
    if (too_large) {
        end_group(pid);
        throw ChildOutputTooLarge("output over " + std::to_string(max_output) + " bytes");
    }
    // Output closed: wait for the exit, still bounded by the time limit.
    while (true) {
        siginfo_t info{};
        info.si_pid = 0;
        int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) break;
        if (r < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            end_group(pid);
            throw ChildTimedOut("time limit of " + std::to_string(timeout_seconds) + " s passed");
        }
        usleep(2000);
    }
    int status = end_group(pid);
    ChildResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1);
    result.out = normalize_child_text(out_bytes);
    result.err = normalize_child_text(err_bytes);
    return result;
}

}  // namespace skarvelin
