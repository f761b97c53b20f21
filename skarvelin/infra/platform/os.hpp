#pragma once

// The operating system's primitives that the adapters use, behind one small
// interface. os_posix.cpp implements it for Linux and macOS, os_windows.cpp
// for Windows; no other file of the program includes a system header.
// Failures come back as std::error_code (errno values on POSIX, Win32 error
// codes on Windows), so callers compare them with std::errc.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace skarvelin::os {

using Path = std::filesystem::path;

// --- Files ---------------------------------------------------------------

// An open file, closed exactly once by its owner.
class File {
public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    ~File() { release(); }
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, INVALID)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, INVALID);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    explicit operator bool() const { return handle_ != INVALID; }
    // The descriptor (POSIX) or HANDLE (Windows), still owned by this object.
    std::intptr_t native() const { return handle_; }

    // Up to `size` bytes; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size, std::error_code& ec);
    // Every byte, or an error (a short write with no error is reported as a full disk).
    void write_all(std::string_view bytes, std::error_code& ec);
    // Moves the write position `bytes` forward, leaving a hole the file
    // system need not store (zeros to every reader).
    void advance(std::uint64_t bytes, std::error_code& ec);
    // Ends the file at the write position (after a hole at the end).
    void end_here(std::error_code& ec);
    // The file's data on the disk.
    void sync(std::error_code& ec);
    // Permission bits of an open file, unaffected by the process's mask.
    void set_mode(unsigned mode, std::error_code& ec);
    // Closes, reporting the error a writer must see (data that did not reach the file).
    void close(std::error_code& ec);

private:
    // Closes without a word: for owners that have nothing to report to.
    void release() noexcept;

    static constexpr std::intptr_t INVALID = -1;
    std::intptr_t handle_ = INVALID;
};

File open_for_reading(const Path& path, std::error_code& ec);

enum class Creation {
    // Exclusively, never through a link: fails when anything, even a dangling
    // link, already has the name. Readable by the owner only until set_mode.
    NewOnly,
    // Created or emptied.
    Truncate,
};
File open_for_writing(const Path& path, Creation creation, std::error_code& ec);

// Flushes a file's or a folder's entries to the disk. A file system that
// cannot flush a folder is not an error.
void sync_path(const Path& path, std::error_code& ec);

// Renames `from` over `to` in one step: `to` is either the old or the new file.
void rename_over(const Path& from, const Path& to, std::error_code& ec);

// True when both existing paths lie on one file system, so that a rename
// moves a file between them without copying; false when unsure.
bool same_volume(const Path& a, const Path& b);

// A new folder; fails when the name exists.
void make_folder(const Path& path, std::error_code& ec);

// A new folder only the user can enter, "{prefix}{6 letters or digits}" in
// `parent`.
Path make_private_folder(const Path& parent, const std::string& prefix, std::error_code& ec);

Path temp_folder();

// The same in the temporary folder.
inline Path make_private_temp_folder(const std::string& prefix, std::error_code& ec) {
    return make_private_folder(temp_folder(), prefix, ec);
}

// Permission bits as POSIX writes them (on Windows 0444, or 0666 unless the
// read-only attribute is set) and macOS's file flags.
struct FileMode {
    bool exists = false;
    unsigned mode = 0;
    unsigned flags = 0;
};
FileMode file_mode(const Path& path);
// Best effort: sets the permission bits; on macOS, `clear_flags` first drops
// the immutable flags.
void set_mode(const Path& path, unsigned mode, bool clear_flags = false);

// One version of a file: which file it is and what its size and times were.
// Two reads that see equal versions read the same bytes; any write, rename
// over or replacement gives another. Empty when the file cannot be looked at.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileVersion&) const = default;
};
std::optional<FileVersion> file_version(const Path& path);

enum class Access { Read, Write, List };
bool can_access(const Path& path, Access access);

// --- The running program --------------------------------------------------

std::optional<Path> executable_path();
Path home_folder();
std::optional<std::string> environment(const std::string& name);
int process_id();
// True when no process with this id exists any more.
bool process_gone(int pid);
std::tm local_time(std::time_t when);
// Whether a standard stream (0, 1, 2) is connected to anything.
bool standard_stream_open(int stream);

// Looks up a function exported by a loadable module; null, with the loader's
// reason in `why`, when the module or the function cannot be found.
void* module_function(const Path& module, const char* name, std::string& why);

// While the returned guard lives, an interrupt (SIGINT, SIGTERM or SIGHUP;
// Ctrl+C, Ctrl+Break or closing the console on Windows) runs `on_interrupt`
// with the exit status to end with (128 + the signal number) on a thread of its own
// instead of ending the process on the spot. Create it before any other thread
// starts.
class InterruptWatch {
public:
    virtual ~InterruptWatch() = default;
};
std::unique_ptr<InterruptWatch> watch_interrupts(std::function<void(int status)> on_interrupt);

// --- Child processes ------------------------------------------------------

// The program (or its interpreter) could not be found.
class ChildNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Stream { Out, Err };

// A running child with its output streams on pipes. It runs in a group of its
// own (a job object on Windows) with default signal handling; ending it kills
// the whole group, so nothing it started in the background outlives it.
class Child {
public:
    // Runs argv (never through a shell; a bare name is looked up on PATH) with
    // the environment overlay. Standard input is a pipe when `with_input`,
    // inherited otherwise. Throws ChildNotFound or std::system_error.
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay, bool with_input);
    // Ends the child when end() was not called.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False when the child no longer reads its input.
    bool write_input(std::string_view bytes) {
        std::error_code ec;
        if (in_) in_.write_all(bytes, ec);
        return in_ && !ec;
    }
    void close_input() {
        std::error_code ec;
        in_.close(ec);
    }

    struct Chunk {
        Stream stream;
        std::string bytes;  // empty: the stream has ended
    };
    // Waits at most `wait` for output; nothing when none came. Each stream's
    // end is reported once.
    std::vector<Chunk> read(std::chrono::milliseconds wait);
    bool stream_open(Stream stream) const;

    // Whether the child has exited, without collecting it.
    bool exited();
    // Kills the whole group and collects the child: its exit status, or minus
    // the signal number. Later calls return the same status.
    int end();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    File in_;  // the write end of the child's standard input, when it has one
};

// Kills the groups of every child still running and of any started later,
// for an interrupted program about to exit. Safe from any thread.
void kill_all_children();

// The processes this program may see whose environment holds `variable`,
// with its value. Read from /proc on Linux; elsewhere none are found.
std::vector<std::pair<int, std::string>> processes_marked(const std::string& variable);

// Kills a process and the group it leads.
void kill_process_group(int leader);

// Starts the command detached, without a shell and without waiting; nothing
// is left behind when it ends. Throws std::system_error (an empty command too).
void start_detached(const std::vector<std::string>& argv);

// Windows: the shell's default open action for a file (ShellExecuteW "open"),
// the program the user chose for its type. Elsewhere there is none: throws
// std::system_error, as on any failure.
void shell_open(const Path& path);

}  // namespace skarvelin::os
