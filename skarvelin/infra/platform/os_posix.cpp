// Linux and macOS.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infra/platform/os.hpp"
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

extern char** environ;

namespace skarvelin::os {

namespace {

// Call it straight after the failed system call, before another one can overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// posix_spawn's attributes and file actions, released with their owner.
class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attr_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

class SpawnFileActions {
public:
    SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Both ends of a pipe, close-on-exec; the child's ends are duplicated onto
// its standard streams by the spawn.
struct Pipe {
    // Each end closes with the Pipe unless it is moved out first, so a failed start leaks no
    // descriptor.
    File read_end, write_end;
    Pipe() {
        int fd[2];
#if defined(__APPLE__)
        if (::pipe(fd) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        // macOS has no pipe2, so the flag is set on each end in a second step.
        for (int f : fd) ::fcntl(f, F_SETFD, FD_CLOEXEC);
#else
        if (::pipe2(fd, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
#endif
        read_end = File(fd[0]);
        write_end = File(fd[1]);
    }
};

// Takes over the program's own environment except the names the overlay sets, then adds the
// overlay. With A=1 and B=2 inherited and an overlay of B=3, the child gets A=1 and B=3.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& overlay) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        if (!overlay.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : overlay) env.push_back(name + "=" + value);
    return env;
}

// The pointers reach into the strings, which must stay alive and unchanged until the spawn has
// returned. The closing null ends the array for the C interface.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Process groups of children not yet collected, for kill_all_children().
struct RunningGroups {
    // Guards both groups and closed.
    std::mutex mutex;
    std::set<pid_t> groups;
    bool closed = false;  // the process is ending on a signal
    static RunningGroups& get() {
        // Never deleted, so threads and destructors that still run while the process exits can use
        // it.
        static auto* instance = new RunningGroups();
        return *instance;
    }
};

// A write to a child that has ended must fail with EPIPE, not kill us.
void ignore_broken_pipes() {
    static std::once_flag once;
    // This holds for the whole process and is set by the first child started with an input pipe.
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

// --- File ----------------------------------------------------------------

void File::release() noexcept {
    // The handle is marked invalid as it is closed, so a second call cannot close a descriptor
    // number that has since been reused.
    if (handle_ != INVALID) ::close(fd_of(std::exchange(handle_, INVALID)));
}

// A read broken off by a signal is started again. Another failure returns 0 as the end of the file
// does, so callers tell them apart by ec.
std::size_t File::read(char* buffer, std::size_t size, std::error_code& ec) {
    ec.clear();
    while (true) {
        ssize_t n = ::read(fd_of(handle_), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            ec = last_error();
            return 0;
        }
    }
}

void File::write_all(std::string_view bytes, std::error_code& ec) {
    ec.clear();
    // write may take only a part: if 4 of 10 bytes went out, the next round offers the remaining
    // 6.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_of(handle_), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so an error is supplied for it instead of looping on.
            ec = n < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void File::advance(std::uint64_t bytes, std::error_code& ec) {
    ec.clear();
    // Seeking past the end does not lengthen the file by itself; a later write or end_here does.
    if (::lseek(fd_of(handle_), static_cast<off_t>(bytes), SEEK_CUR) < 0) ec = last_error();
}

void File::end_here(std::error_code& ec) {
    ec.clear();
    // Seeking by 0 only reports the position. ftruncate then cuts a longer file there and extends
    // a shorter one, which gives a hole at the end its length.
    off_t at = ::lseek(fd_of(handle_), 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd_of(handle_), at) != 0) ec = last_error();
}

void File::sync(std::error_code& ec) {
    ec.clear();
    if (::fsync(fd_of(handle_)) != 0) ec = last_error();
}

void File::set_mode(unsigned mode, std::error_code& ec) {
    ec.clear();
    if (::fchmod(fd_of(handle_), static_cast<mode_t>(mode)) != 0) ec = last_error();
}

void File::close(std::error_code& ec) {
    ec.clear();
    if (handle_ == INVALID) return;
    // The handle is given up whatever the result, so the destructor does not try a failed close
    // again.
    if (::close(fd_of(std::exchange(handle_, INVALID))) != 0) ec = last_error();
}

File open_for_reading(const Path& path, std::error_code& ec) {
    ec.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ec = last_error();
    // On failure open returns -1, the value of an empty File, so the result tests false.
    return File(fd);
}

File open_for_writing(const Path& path, Creation creation, std::error_code& ec) {
    ec.clear();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= creation == Creation::NewOnly ? (O_EXCL | O_NOFOLLOW) : O_TRUNC;
    // The mode counts only for a file created here; one that is emptied keeps its own bits.
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) ec = last_error();
    return File(fd);
}

void sync_path(const Path& path, std::error_code& ec) {
    // A descriptor opened for reading is enough for fsync, and a folder cannot be opened for
    // writing.
    File file = open_for_reading(path, ec);
    if (ec) return;
    file.sync(ec);
    // Some file systems cannot flush a folder; that is no reason to fail.
    if (ec == std::errc::invalid_argument || ec == std::errc::read_only_file_system) ec.clear();
}

void rename_over(const Path& from, const Path& to, std::error_code& ec) {
    ec.clear();
    // Both names must lie on one file system: rename does not copy and fails with EXDEV otherwise.
    if (::rename(from.c_str(), to.c_str()) != 0) ec = last_error();
}

bool same_volume(const Path& a, const Path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

void make_folder(const Path& path, std::error_code& ec) {
    ec.clear();
    // The process's mask takes bits off 0777. An existing name fails with EEXIST.
    if (::mkdir(path.c_str(), 0777) != 0) ec = last_error();
}

Path make_private_folder(const Path& parent, const std::string& prefix, std::error_code& ec) {
    ec.clear();
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp creates the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) ec = last_error();
    // After a failure this names no new folder, so ec must be looked at first.
    return pattern;
}

Path temp_folder() {
    std::error_code ec;
    Path temp = std::filesystem::temp_directory_path(ec);
    // An error means that the folder the environment names is not usable as a directory.
    return ec ? Path("/tmp") : temp;
}

FileMode file_mode(const Path& path) {
    struct stat st {};
    FileMode mode;
    // stat follows links, so a dangling link counts as not existing.
    if (::stat(path.c_str(), &st) != 0) return mode;
    mode.exists = true;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644
    // becomes 0644.
    mode.mode = st.st_mode & 07777;
#if defined(__APPLE__)
    mode.flags = st.st_flags;
#endif
    return mode;
}

std::optional<FileVersion> file_version(const Path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Joins seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    auto ns = [](const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
#if defined(__APPLE__)
    const struct timespec &modified = st.st_mtimespec, &changed = st.st_ctimespec;
#else
    const struct timespec &modified = st.st_mtim, &changed = st.st_ctim;
#endif
    // The change time also moves on a chmod, and unlike the modification time it cannot be set by
    // an ordinary call, so it shows a write whose modification time was put back.
    return FileVersion{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size), ns(modified),
                       ns(changed)};
}

void set_mode(const Path& path, unsigned mode, bool clear_flags) {
#if defined(__APPLE__)
    // When the flags cannot be cleared, the permission bits are left as they are.
    if (clear_flags && ::chflags(path.c_str(), 0) != 0) return;
#else
    (void)clear_flags;
#endif
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

bool can_access(const Path& path, Access access) {
    // Listing a folder takes read permission for the names and search permission to reach the
    // entries.
    int how = access == Access::Read ? R_OK : access == Access::Write ? W_OK : (R_OK | X_OK);
    return ::access(path.c_str(), how) == 0;
}

// --- The running program --------------------------------------------------

std::optional<Path> executable_path() {
    std::error_code ec;
#if defined(__APPLE__)
    uint32_t size = 0;
    // With no room given, this call only stores the size needed, which the second call then uses.
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
    Path exe = std::filesystem::canonical(buffer.c_str(), ec);
#else
    // Resolves the link to the real path; when the program's file has been deleted meanwhile, this
    // fails and no path is returned.
    Path exe = std::filesystem::canonical("/proc/self/exe", ec);
#endif
    if (ec) return std::nullopt;
    return exe;
}

Path home_folder() {
    // An unset or empty HOME leads on to the user database, and failing that to the current
    // folder.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

std::optional<std::string> environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // An unset variable gives nothing, while one set to an empty value gives an empty string.
    if (!v) return std::nullopt;
    return std::string(v);
}

int process_id() { return static_cast<int>(::getpid()); }

bool process_gone(int pid) {
    // kill reads 0 and negative numbers as groups, so they are not asked about and count as not
    // gone.
    if (pid <= 0) return false;
    // Signal 0 checks without sending anything. EPERM means that the process exists under another
    // user, so only ESRCH counts; a zombie not yet collected still exists too.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::tm local_time(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

// Reading the descriptor's flags changes nothing and fails when the descriptor is closed.
bool standard_stream_open(int stream) { return ::fcntl(stream, F_GETFD) != -1; }

void* module_function(const Path& module, const char* name, std::string& why) {
    // RTLD_NOW resolves the module's symbols at once, so a missing one is reported here and not at
    // a later call. The handle stays open because the returned pointer is valid only while the
    // module is loaded.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        why = ::dlerror();
        return nullptr;
    }
    void* function = ::dlsym(handle, name);
    if (!function) why = ::dlerror();
    return function;
}

namespace {

// Sent by the guard's destructor to wake the watcher, so a command never waits for it.
constexpr int WAKE = SIGUSR2;

// Blocks the signals before starting the watcher, which inherits the mask and collects them with
// sigwait. on_interrupt therefore runs as ordinary code on that thread, free of the limits of a
// signal handler, and may take locks and remove files.
class SignalWatch final : public InterruptWatch {
public:
    explicit SignalWatch(std::function<void(int)> on_interrupt) {
        sigemptyset(&watched_);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, WAKE}) sigaddset(&watched_, sig);
        // Blocked here and in every thread started later, so only the watcher takes them.
        pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
        watcher_ = std::thread([this, on_interrupt = std::move(on_interrupt)] {
            while (!stop_.load()) {
                int sig = 0;
                // A wake-up or a failed wait only leads back to the test of stop_.
                if (sigwait(&watched_, &sig) != 0 || sig == WAKE) continue;
                on_interrupt(128 + sig);
            }
        });
    }
    ~SignalWatch() override {
        // Set before the wake-up, so the watcher finds it when it tests again. If the watcher is
        // not in sigwait yet, the blocked signal stays pending and is not lost.
        stop_ = true;
        pthread_kill(watcher_.native_handle(), WAKE);
        watcher_.join();
        // This restores the mask of the calling thread only, so the guard belongs on the thread
        // that created it.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t watched_{};
    sigset_t previous_{};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

}  // namespace

std::unique_ptr<InterruptWatch> watch_interrupts(std::function<void(int)> on_interrupt) {
    return std::make_unique<SignalWatch>(std::move(on_interrupt));
}

// --- Child processes ------------------------------------------------------

struct Child::Impl {
    // Also the id of the child's process group, which the child leads.
    pid_t pid = -1;
    File out, err;
    bool ended = false;
    // Meaningful only once ended is true.
    int status = 0;
};

// Prepares pipes, signal settings and argument arrays first, then spawns and registers the child
// under the lock. If anything throws, the local objects release what they hold; the destructor
// does not run for an object whose constructor failed.
Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
             bool with_input)
    : impl_(std::make_unique<Impl>()) {
    if (argv.empty()) throw ChildNotFound("empty command");
    if (with_input) ignore_broken_pipes();
    Pipe in_pipe, out_pipe, err_pipe;
    SpawnFileActions actions;
    // The duplicate made by dup2 is not close-on-exec, so the child keeps its standard streams
    // while the pipes' own descriptors close at exec.
    if (with_input) posix_spawn_file_actions_adddup2(actions.get(), fd_of(in_pipe.read_end.native()), 0);
    posix_spawn_file_actions_adddup2(actions.get(), fd_of(out_pipe.write_end.native()), 1);
    posix_spawn_file_actions_adddup2(actions.get(), fd_of(err_pipe.write_end.native()), 2);
    SpawnAttributes attr;
    // The program blocks SIGINT, SIGTERM and SIGHUP to take them on one thread;
    // the child gets an empty mask and default handlers back.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset here after
    // ignore_broken_pipes.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGUSR2}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(attr.get(), &none);
    posix_spawnattr_setsigdefault(attr.get(), &defaults);
    // Its own process group, so ending it also ends anything it started.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // 0 stands for the child's own pid, so killing -pid later reaches the whole group.
    posix_spawnattr_setpgroup(attr.get(), 0);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = child_environment(env_overlay);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(env);
    pid_t pid = 0;
    // Registered under the lock, so an interrupt ending the process never
    // misses a child being started.
    auto& running = RunningGroups::get();
    std::lock_guard lock(running.mutex);
    // Once kill_all_children has run, a new child would have nobody left to kill it.
    if (running.closed) throw std::system_error(std::make_error_code(std::errc::operation_canceled), argv[0]);
    int rc = posix_spawnp(&pid, arg_pointers[0], actions.get(), attr.get(), arg_pointers.data(), env_pointers.data());
    // Only a missing file or path part counts as not found; a file without execute permission, for
    // example, ends up in system_error.
    if (rc == ENOENT || rc == ENOTDIR) throw ChildNotFound(std::strerror(rc));
    if (rc != 0) throw std::system_error(rc, std::generic_category(), argv[0]);
    running.groups.insert(pid);
    impl_->pid = pid;
    // The ends not moved out here close when the constructor returns. The output pipes need that:
    // while this process held a write end, their streams would never end.
    if (with_input) in_ = std::move(in_pipe.write_end);
    impl_->out = std::move(out_pipe.read_end);
    impl_->err = std::move(err_pipe.read_end);
}

Child::~Child() {
    if (!impl_->ended) end();
}

bool Child::stream_open(Stream stream) const {
    return static_cast<bool>(stream == Stream::Out ? impl_->out : impl_->err);
}

// Polls both pipes together and takes at most one block of 65536 bytes from each, so a child
// filling one pipe is not stalled while the other is waited for. A caller that wants everything
// calls again while stream_open is true.
std::vector<Child::Chunk> Child::read(std::chrono::milliseconds wait) {
    std::vector<Chunk> chunks;
    File* files[2] = {&impl_->out, &impl_->err};
    // poll passes over negative descriptors, so a stream that has ended takes no part.
    pollfd fds[2] = {{*files[0] ? fd_of(files[0]->native()) : -1, POLLIN, 0},
                     {*files[1] ? fd_of(files[1]->native()) : -1, POLLIN, 0}};
    // poll takes a negative time as no limit, so -5 ms is raised to 0 and returns at once.
    int ready = ::poll(fds, 2, static_cast<int>(std::max<long long>(0, wait.count())));
    if (ready <= 0) return chunks;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        // When the writer has closed, POLLHUP can come without POLLIN; the read below then returns
        // 0 and the end is reported.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        Chunk chunk{i == 0 ? Stream::Out : Stream::Err, {}};
        // The end of the stream and a read error are treated alike: the stream is closed and an
        // empty chunk goes out.
        if (n > 0)
            chunk.bytes.assign(buffer, static_cast<std::size_t>(n));
        else
            *files[i] = File();
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

bool Child::exited() {
    if (impl_->ended) return true;
    siginfo_t info{};
    info.si_pid = 0;
    // WNOWAIT leaves the child to be collected by end(). With WNOHANG the call also returns 0 when
    // nothing has exited, so si_pid, zeroed beforehand, decides.
    int r = ::waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
    return r == 0 && info.si_pid == impl_->pid;
}

int Child::end() {
    if (impl_->ended) return impl_->status;
    auto& running = RunningGroups::get();
    {
        std::lock_guard lock(running.mutex);
        // Taken off the list before the child is collected: afterwards its id may be reused, and
        // kill_all_children could hit a stranger's group.
        running.groups.erase(impl_->pid);
    }
    // Killed while the child is still uncollected (a zombie keeps its id
    // reserved, so the group id cannot have been reused), then collected.
    ::kill(-impl_->pid, SIGKILL);
    int status = 0;
    while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {}
    in_ = File();
    impl_->out = File();
    impl_->err = File();
    impl_->ended = true;
    // Exit status 3 gives 3 and death by SIGKILL gives -9. A child that had exited before the kill
    // keeps its own status.
    impl_->status = WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1);
    return impl_->status;
}

// Sends the signals without collecting the children or taking them off the list.
void kill_all_children() {
    auto& running = RunningGroups::get();
    std::lock_guard lock(running.mutex);
    running.closed = true;
    for (pid_t group : running.groups) ::kill(-group, SIGKILL);
}

std::vector<std::pair<int, std::string>> processes_marked(const std::string& variable) {
    std::vector<std::pair<int, std::string>> found;
#if defined(__linux__)
    const std::string prefix = variable + "=";
    std::error_code ec;
    // An error in ec ends the loop, so those met while reading a single process are cleared inside
    // it.
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names made of digits are processes; /proc holds other entries too.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Another user's environment cannot be read: those are skipped.
        File file = open_for_reading(it->path() / "environ", ec);
        if (ec) {
            ec.clear();
            continue;
        }
        std::string environment;
        char buffer[8192];
        while (std::size_t n = file.read(buffer, sizeof buffer, ec)) environment.append(buffer, n);
        ec.clear();
        // Entries are separated by zero bytes, and the name is compared only at the start of one:
        // looking for A finds 7 in "A=7" but passes over "BA=7".
        for (std::size_t at = 0; at < environment.size();) {
            std::size_t end_of_entry = environment.find('\0', at);
            if (end_of_entry == std::string::npos) end_of_entry = environment.size();
            if (environment.compare(at, prefix.size(), prefix) == 0) {
                std::size_t value = at + prefix.size();
                found.emplace_back(std::stoi(name), environment.substr(value, end_of_entry - value));
                break;
            }
            at = end_of_entry + 1;
        }
    }
#else
    (void)variable;
#endif
    return found;
}

void kill_process_group(int leader) {
    // With 0, kill would signal this program's own group.
    if (leader <= 0) return;
    ::kill(-leader, SIGKILL);
    ::kill(leader, SIGKILL);
}

void start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "start_detached");
    std::vector<std::string> args = argv;
    std::vector<char*> arg_pointers = pointers(args);
    SpawnAttributes attr;
    // A session of its own detaches the command from the terminal. It is not entered in
    // RunningGroups, so kill_all_children leaves it running.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, arg_pointers[0], nullptr, attr.get(), arg_pointers.data(), environ);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), argv[0]);
    // Collected in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
}

void shell_open(const Path& path) {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported), path.string());
}

}  // namespace skarvelin::os
