// Windows. Text crosses the Win32 boundary as UTF-16; paths are
// std::filesystem::path, already UTF-16 there.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <condition_variable>
#include <cwctype>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "infra/platform/os.hpp"

namespace skarvelin::os {

namespace {

// The calling thread's last Win32 error as an error_code. Any later API call may overwrite that
// value, so this belongs directly after the call that failed.
std::error_code last_error() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t handle_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Converts in two passes: the first call only measures, the second fills. The explicit length
// means no terminator is counted, so "é" (2 bytes) gives n = 1. With flags 0, malformed UTF-8
// becomes replacement characters instead of an error.
std::wstring widen(std::string_view utf8) {
    // The API rejects a length of 0, so empty text has to return before it.
    if (utf8.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The inverse of widen(), with the same measure-then-fill pair of calls and the same early return
// for empty text.
std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quote_argument(const std::wstring& arg) {
    // Arguments without blanks or quotes pass unchanged, backslashes included. An empty argument
    // must still be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    // The loop has no end condition of its own: the end is tested only after a run of backslashes
    // is counted, because what follows the run decides how it is written.
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') ++it, ++backslashes;
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Before a literal quote each backslash is doubled and one more escapes the quote
            // itself: a run of 1 is written as 3, a run of 0 as 1.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            // Backslashes before any other character are literal to the parser and must not be
            // doubled.
            out.append(backslashes, L'\\');
        }
        out.push_back(*it);
    }
    out.push_back(L'"');
    return out;
}

std::wstring command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const auto& a : argv) {
        // An empty first argument still leaves two quote characters in the line, so this test is
        // false only before the first argument.
        if (!line.empty()) line += L' ';
        line += quote_argument(widen(a));
    }
    return line;
}

// Takes both names by value because it upper-cases them in place before comparing.
bool same_name(std::wstring a, std::wstring b) {
    for (auto* s : {&a, &b})
        for (auto& c : *s) c = static_cast<wchar_t>(std::towupper(c));
    return a == b;
}

// The parent's environment with the overlay's names replaced (names compare
// without case on Windows), as CreateProcessW's UTF-16 block.
std::wstring environment_block(const std::map<std::string, std::string>& overlay) {
    std::vector<std::wstring> entries;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        // The block is a run of zero-terminated strings closed by an empty one, so each step skips
        // the text and its terminator.
        for (const wchar_t* e = strings; *e; e += std::wcslen(e) + 1) {
            std::wstring entry(e);
            // The search for the equals sign starts at index 1 because Windows keeps hidden
            // per-drive entries whose names begin with one: "=C:=C:\work" yields the name "=C:".
            std::wstring name = entry.substr(0, entry.find(L'=', 1));
            bool replaced = std::any_of(overlay.begin(), overlay.end(),
                                        [&](const auto& item) { return same_name(widen(item.first), name); });
            if (!replaced) entries.push_back(entry);
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : overlay) entries.push_back(widen(name) + L"=" + widen(value));
    std::wstring block;
    // The terminator is added as a character; appended as a string literal it would count as empty
    // and the entries would run together.
    for (const auto& e : entries) block += e + L'\0';
    // The extra zero marks the end of the whole block.
    block += L'\0';
    return block;
}

// A bare program name is looked up on PATH only, never in the current folder.
std::optional<Path> find_program(const std::string& name) {
    Path program(widen(name));
    // A name that carries a folder or drive is taken as given, without checking that it exists;
    // process creation reports a missing file later.
    if (program.has_parent_path()) return program;
    auto path = environment("PATH");
    if (!path) return std::nullopt;
    std::wstring dirs = widen(*path);
    // With PATH "a;b" the pieces start at 0 and 2; the last one sets start to 4, past the size of
    // 3, which ends the loop.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(L';', start);
        if (end == std::wstring::npos) end = dirs.size();
        Path dir(dirs.substr(start, end - start));
        start = end + 1;
        // Empty pieces, as in "a;;b", are skipped: joined with the name they would give a relative
        // path, meaning the current folder.
        if (dir.empty()) continue;
        // The name is tried as written first, then with each extension appended, all within one
        // folder before moving to the next. Folders that happen to have the name are passed over.
        for (const wchar_t* ext : {L"", L".exe", L".com"}) {
            Path candidate = dir / (program.native() + ext);
            DWORD attributes = ::GetFileAttributesW(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
        }
    }
    return std::nullopt;
}

// Sole owner of a Win32 handle, closed on destruction. It cannot be copied, since two owners would
// close the same handle twice.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HANDLE other = nullptr) {
        // Both failure values are skipped, because some calls report failure with null and
        // CreateFileW with INVALID_HANDLE_VALUE.
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        h = other;
    }
    // Gives up ownership without closing, as when a pipe end passes to a File.
    HANDLE release() { return std::exchange(h, nullptr); }
};

// Only the handles in the list reach the child: another thread's pipes
// inherited by accident would keep their streams open forever.
class InheritList {
public:
    // The first initialising call is made without a buffer and serves only to learn the size; the
    // second sets up the list in storage_ with room for one attribute.
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size))
            throw std::system_error(last_error(), "InitializeProcThreadAttributeList");
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list_);
            throw std::system_error(last_error(), "UpdateProcThreadAttribute");
        }
    }
    // Runs only for a fully built object, so list_ is always initialised here; the constructor
    // cleans up after its own failed update.
    ~InheritList() { ::DeleteProcThreadAttributeList(list_); }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() { return list_; }

private:
    // The attribute list keeps a pointer to this array, not a copy, so the handles must stay in
    // place until the process has been created.
    std::vector<HANDLE> handles_;
    // Backs list_, so it must be neither resized nor moved while the list is in use.
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A pipe whose child end is inheritable and whose parent end is not.
struct Pipe {
    Handle read_end, write_end;
    explicit Pipe(bool child_reads) {
        // Both ends are created inheritable; the parent's end then has the flag removed.
        // child_reads tells which end that is: the write end when the child reads, otherwise the
        // read end.
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, 0)) throw std::system_error(last_error(), "CreatePipe");
        read_end.reset(r);
        write_end.reset(w);
        ::SetHandleInformation(child_reads ? w : r, HANDLE_FLAG_INHERIT, 0);
    }
};

// Jobs of children not yet collected, for kill_all_children().
struct RunningJobs {
    // Guards jobs and closed. Child's constructor holds it from the check of closed until its job
    // is inserted, so kill_all_children() either finds the job or prevents the start.
    std::mutex mutex;
    std::set<HANDLE> jobs;
    // Once set it stays set, and every later Child construction that gets this far throws
    // operation_canceled.
    bool closed = false;
    static RunningJobs& get() {
        // Allocated once and never destroyed, so it remains usable while other static objects are
        // being torn down at exit.
        static auto* instance = new RunningJobs();
        return *instance;
    }
};

}  // namespace

// --- File ----------------------------------------------------------------

void File::release() noexcept {
    // The member is reset before the handle is closed, so a second call does nothing. Errors are
    // dropped here; close() reports them.
    if (handle_ != INVALID) ::CloseHandle(handle_of(std::exchange(handle_, INVALID)));
}

// May return fewer bytes than asked for. A result of 0 with ec clear means the end of the data, so
// callers must look at ec to tell the end from a failure.
std::size_t File::read(char* buffer, std::size_t size, std::error_code& ec) {
    ec.clear();
    DWORD got = 0;
    // ReadFile takes a 32-bit count; the cap of 1 GiB keeps a larger size_t from being cut off in
    // the cast.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(handle_of(handle_), buffer, want, &got, nullptr)) {
        // A pipe whose writers have all gone has simply ended.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        ec = last_error();
        return 0;
    }
    return got;
}

void File::write_all(std::string_view bytes, std::error_code& ec) {
    ec.clear();
    // Goes on until everything is written, since one call may take only part. On an error the
    // bytes already written stay in the file.
    while (!bytes.empty()) {
        DWORD done = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(handle_of(handle_), bytes.data(), want, &done, nullptr)) {
            ec = last_error();
            return;
        }
        // A successful write of nothing would repeat this loop forever, so it is reported as a
        // full disk.
        if (done == 0) {
            ec = std::make_error_code(std::errc::no_space_on_device);
            return;
        }
        bytes.remove_prefix(done);
    }
}

// Moves relative to the current position. Going past the end does not lengthen the file by itself;
// a later write or end_here() does.
void File::advance(std::uint64_t bytes, std::error_code& ec) {
    ec.clear();
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(bytes);
    if (!::SetFilePointerEx(handle_of(handle_), distance, nullptr, FILE_CURRENT)) ec = last_error();
}

// Makes the current position the file's end, cutting off what lies beyond or extending the file up
// to it.
void File::end_here(std::error_code& ec) {
    ec.clear();
    if (!::SetEndOfFile(handle_of(handle_))) ec = last_error();
}

void File::sync(std::error_code& ec) {
    ec.clear();
    if (!::FlushFileBuffers(handle_of(handle_))) ec = last_error();
}

// Of the POSIX mode only the owner's write bit (0200) has an effect: 0644 clears the read-only
// attribute, 0444 sets it.
void File::set_mode(unsigned mode, std::error_code& ec) {
    ec.clear();
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(handle_of(handle_), FileBasicInfo, &info, sizeof info)) {
        ec = last_error();
        return;
    }
    if (mode & 0200)
        info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    else
        info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    // In this structure an attribute value of 0 means "leave unchanged", so clearing a lone
    // read-only flag needs NORMAL to take effect.
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(handle_of(handle_), FileBasicInfo, &info, sizeof info)) ec = last_error();
}

// Closing a file that is already closed succeeds. The handle is given up even when CloseHandle
// fails, so it is never closed again.
void File::close(std::error_code& ec) {
    ec.clear();
    if (handle_ == INVALID) return;
    if (!::CloseHandle(handle_of(std::exchange(handle_, INVALID)))) ec = last_error();
}

File open_for_reading(const Path& path, std::error_code& ec) {
    ec.clear();
    // Sharing all three ways lets others write, rename or delete the file while it is open here.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) ec = last_error();
    return File(handle_value(h));
}

File open_for_writing(const Path& path, Creation creation, std::error_code& ec) {
    ec.clear();
    // CREATE_NEW fails on any existing name, a link included; the reparse
    // flag keeps a link made in between from being followed.
    DWORD disposition = creation == Creation::NewOnly ? CREATE_NEW : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (creation == Creation::NewOnly ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // FILE_SHARE_WRITE is left out, so no one else can open the file for writing meanwhile;
    // reading, renaming and deleting remain possible.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) ec = last_error();
    return File(handle_value(h));
}

void sync_path(const Path& path, std::error_code& ec) {
    ec.clear();
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        ec = last_error();
        return;
    }
    // NTFS journals folder entries itself; there is nothing to flush.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
    // Flushing requires write access even though nothing is written, so a read-only file ends in
    // the error below.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ec = last_error();
        return;
    }
    File file(handle_value(h));
    file.sync(ec);
}

void rename_over(const Path& from, const Path& to, std::error_code& ec) {
    ec.clear();
    // Write-through makes the call return only once the move is on disk. Copying is not allowed by
    // the flags, so moving a file to another volume fails.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) ec = last_error();
}

// Working copies are copied into place there, as they always were: telling
// volumes apart through mount points and junctions is left undone.
bool same_volume(const Path&, const Path&) { return false; }

void make_folder(const Path& path, std::error_code& ec) {
    ec.clear();
    if (!::CreateDirectoryW(path.c_str(), nullptr)) ec = last_error();
}

// Tries random six-character suffixes until a folder can be created. The path is returned even on
// failure, so callers must check ec.
Path make_private_folder(const Path& parent, const std::string& prefix, std::error_code& ec) {
    // The user's own temporary folder already admits only the user; the new
    // folder inherits that. (Workspaces are made nowhere else here: volumes
    // are never told apart, so none is made beside a destination.)
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    Path folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // sizeof counts the terminating zero; subtracting 1 leaves the 62 real characters, indexes
        // 0 to 61.
        for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
        folder = parent / widen(name);
        make_folder(folder, ec);
        // Only a name already taken is worth another attempt; success and every other error return
        // at once. After 100 collisions ec still holds the last one.
        if (!ec || ec.value() != ERROR_ALREADY_EXISTS) return folder;
    }
    return folder;
}

Path temp_folder() {
    std::error_code ec;
    Path temp = std::filesystem::temp_directory_path(ec);
    return ec ? Path(L"C:\\Windows\\Temp") : temp;
}

FileMode file_mode(const Path& path) {
    FileMode mode;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Any failure to read the attributes, not just a missing file, returns the default FileMode.
    if (attributes == INVALID_FILE_ATTRIBUTES) return mode;
    mode.exists = true;
    // Windows has a single read-only flag for everyone, so only two modes are reported.
    mode.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return mode;
}

std::optional<FileVersion> file_version(const Path& path) {
    // Access 0 asks only for metadata, which works even where others have locked the contents.
    // Backup semantics is what allows a folder to be opened at all.
    HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL ok = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!ok) return std::nullopt;
    // Joins two 32-bit halves; widening before the shift keeps the high bits: high 1 and low 5
    // give 4294967301.
    auto join = [](DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; };
    // FILETIME counts 100 ns steps; Windows keeps no change time apart from the write time.
    auto written = std::int64_t(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)) * 100;
    return FileVersion{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                       join(info.nFileSizeHigh, info.nFileSizeLow), written, written};
}

// The counterpart of File::set_mode for a path. Failures are ignored, and if removing read-only
// leaves no attributes, NORMAL is written instead.
void set_mode(const Path& path, unsigned mode, bool) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (mode & 0200)
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    else
        attributes |= FILE_ATTRIBUTE_READONLY;
    ::SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

bool can_access(const Path& path, Access access) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    switch (access) {
        case Access::List:
            return folder;
        case Access::Write:
            // The read-only attribute means nothing on a folder.
            return folder || !(attributes & FILE_ATTRIBUTE_READONLY);
        case Access::Read:
        default: {
            // A folder counts as readable from its attributes alone. A file is actually opened,
            // because attributes say nothing about permissions or locks.
            if (folder) return true;
            std::error_code ec;
            return static_cast<bool>(open_for_reading(path, ec));
        }
    }
}

// --- The running program --------------------------------------------------

std::optional<Path> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::nullopt;
        // A path that does not fit fills the buffer and returns its full size, so only a smaller n
        // is complete. Otherwise the buffer doubles, 260 to 520 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return Path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

Path home_folder() {
    if (auto profile = environment("USERPROFILE"); profile && !profile->empty()) return Path(widen(*profile));
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

// The measuring call counts the terminator, the second does not. A variable set to nothing
// therefore measures 1 and comes back as an empty string, while an unset one gives 0 and nullopt.
std::optional<std::string> environment(const std::string& name) {
    std::wstring wide_name = widen(name);
    DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
    value.resize(n);
    return narrow(value);
}

int process_id() { return static_cast<int>(::GetCurrentProcessId()); }

// Answers true only when the process is known to have ended; in doubt, as when access is denied,
// it answers false.
bool process_gone(int pid) {
    if (pid <= 0) return false;
    HANDLE h = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // OpenProcess reports an id that no process has as an invalid parameter.
    if (!h) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // An ended process can still be opened while someone holds a handle to it, so its signalled
    // state is checked too. The zero timeout keeps this from blocking.
    bool gone = ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    ::CloseHandle(h);
    return gone;
}

std::tm local_time(std::time_t when) {
    std::tm local{};
    ::localtime_s(&local, &when);
    return local;
}

bool standard_stream_open(int stream) {
    DWORD which = stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE h = ::GetStdHandle(which);
    // GetStdHandle returns null when the process has no such stream and INVALID_HANDLE_VALUE on
    // failure.
    return h && h != INVALID_HANDLE_VALUE;
}

// The library stays loaded, since unloading it would leave the returned pointer dangling. On
// failure the result is null and why holds the system's message.
void* module_function(const Path& module, const char* name, std::string& why) {
    // This flag makes Windows look for the module's own dependencies in the module's folder; it
    // needs an absolute path.
    HMODULE handle = ::LoadLibraryExW(module.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) {
        why = last_error().message();
        return nullptr;
    }
    FARPROC function = ::GetProcAddress(handle, name);
    if (!function) why = last_error().message();
    return reinterpret_cast<void*>(function);
}

namespace {

// Guards interrupt_handler, which the system's console thread reads while the watch's thread sets
// or clears it.
std::mutex interrupt_mutex;
std::function<void(int)> interrupt_handler;

// Windows calls this on a thread of its own, so the handler must be thread-safe. It receives 130
// for Ctrl+C and 143 for the other events.
BOOL WINAPI on_console_event(DWORD event) {
    // The handler is copied under the lock and called outside it, so it can run long or destroy
    // the watch without deadlocking on the mutex.
    std::function<void(int)> handler;
    {
        std::lock_guard lock(interrupt_mutex);
        handler = interrupt_handler;
    }
    // FALSE passes the event to the next handler, by default the one that ends the process.
    if (!handler) return FALSE;
    // The status a POSIX shell would report: SIGINT for Ctrl+C, SIGTERM otherwise.
    handler(event == CTRL_C_EVENT ? 128 + 2 : 128 + 15);
    return TRUE;
}

// Ties the console handler to an object's lifetime. The handler is one global slot: a second watch
// replaces the first one's, and destroying either clears it, so keep one at a time.
class ConsoleWatch final : public InterruptWatch {
public:
    explicit ConsoleWatch(std::function<void(int)> on_interrupt) {
        {
            std::lock_guard lock(interrupt_mutex);
            // Stored before registration, so no event can arrive to an empty slot.
            interrupt_handler = std::move(on_interrupt);
        }
        ::SetConsoleCtrlHandler(on_console_event, TRUE);
    }
    ~ConsoleWatch() override {
        ::SetConsoleCtrlHandler(on_console_event, FALSE);
        std::lock_guard lock(interrupt_mutex);
        interrupt_handler = nullptr;
    }
};

}  // namespace

std::unique_ptr<InterruptWatch> watch_interrupts(std::function<void(int)> on_interrupt) {
    return std::make_unique<ConsoleWatch>(std::move(on_interrupt));
}

// --- Child processes ------------------------------------------------------

// Anonymous pipes cannot be waited on together, so a thread per stream reads
// into one queue that read() waits on.
struct Child::Impl {
    // The job handle must outlive its entry in RunningJobs, because kill_all_children() uses the
    // raw value.
    Handle process, job;
    std::thread readers[2];
    // Guards queue, which the two reader threads fill and read() drains.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Chunk> queue;
    // Changed only by read(), once it hands out a stream's closing chunk, so a stream counts as
    // open until its last output has been delivered.
    bool open[2] = {true, true};
    bool ended = false;
    int status = 0;

    void read_into_queue(File file, Stream stream) {
        std::string buffer(65536, '\0');
        while (true) {
            std::error_code ec;
            std::size_t n = file.read(buffer.data(), buffer.size(), ec);
            // Taken only after the blocking read, so a silent stream holds up neither the other
            // reader nor read().
            std::lock_guard lock(mutex);
            // An empty chunk marks the end of a stream, on end of data and on error alike. Each
            // reader pushes exactly one, as its last.
            queue.push_back({stream, n > 0 && !ec ? buffer.substr(0, n) : std::string()});
            arrived.notify_all();
            if (n == 0 || ec) return;
        }
    }
};

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
             bool with_input)
    : impl_(std::make_unique<Impl>()) {
    if (argv.empty()) throw ChildNotFound("empty command");
    auto program = find_program(argv.front());
    if (!program) throw ChildNotFound(argv.front() + ": not found");

    // The child's ends stay in these locals and close when the constructor returns. A write end
    // kept open here would stop the readers from ever seeing the end.
    Pipe out_pipe(false), err_pipe(false);
    std::optional<Pipe> in_pipe;
    Handle nul;
    HANDLE child_input = nullptr;
    if (with_input) {
        in_pipe.emplace(true);
        child_input = in_pipe->read_end.h;
    } else {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        nul.reset(
            ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
        child_input = nul.h;
    }
    InheritList inherit({child_input, out_pipe.write_end.h, err_pipe.write_end.h});

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input;
    startup.StartupInfo.hStdOutput = out_pipe.write_end.h;
    startup.StartupInfo.hStdError = err_pipe.write_end.h;
    startup.lpAttributeList = inherit.get();

    // A job that ends everything the child starts when it is closed or ended.
    impl_->job.reset(::CreateJobObjectW(nullptr, nullptr));
    if (!impl_->job.h) throw std::system_error(last_error(), "CreateJobObject");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(impl_->job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // A named string because CreateProcessW may modify the command line buffer it is given.
    std::wstring line = command_line(argv);
    std::wstring env = environment_block(env_overlay);
    PROCESS_INFORMATION info{};
    auto& running = RunningJobs::get();
    // Held to the end of the constructor, which covers both the check of closed and the insertion
    // of the job.
    std::lock_guard lock(running.mutex);
    if (running.closed) throw std::system_error(std::make_error_code(std::errc::operation_canceled), argv[0]);
    // Suspended until it is in the job, so nothing it starts escapes.
    if (!::CreateProcessW(
            program->c_str(), line.data(), nullptr, nullptr, TRUE,
            CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, env.data(),
            nullptr, &startup.StartupInfo, &info)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw ChildNotFound(std::system_category().message(static_cast<int>(error)));
        throw std::system_error(static_cast<int>(error), std::system_category(), argv[0]);
    }
    impl_->process.reset(info.hProcess);
    Handle thread(info.hThread);
    if (!::AssignProcessToJobObject(impl_->job.h, info.hProcess)) {
        ::TerminateProcess(info.hProcess, 1);
        throw std::system_error(last_error(), "AssignProcessToJobObject");
    }
    ::ResumeThread(info.hThread);
    running.jobs.insert(impl_->job.h);

    // The parent's end moves into in_; the child sees the end of its input once that is closed.
    if (with_input) in_ = File(handle_value(in_pipe->write_end.release()));
    File out(handle_value(out_pipe.read_end.release()));
    File err(handle_value(err_pipe.read_end.release()));
    // The threads keep a raw pointer to Impl, so end() must join them before it is destroyed.
    Impl* impl = impl_.get();
    impl_->readers[0] =
        std::thread([impl, f = std::move(out)]() mutable { impl->read_into_queue(std::move(f), Stream::Out); });
    impl_->readers[1] =
        std::thread([impl, f = std::move(err)]() mutable { impl->read_into_queue(std::move(f), Stream::Err); });
}

Child::~Child() {
    // Destroying a joinable std::thread terminates the program, so a child not yet ended is ended
    // and its readers joined here.
    if (!impl_->ended) end();
}

bool Child::stream_open(Stream stream) const { return impl_->open[stream == Stream::Out ? 0 : 1]; }

// Waits until something is queued or the time runs out, then takes everything at once; on a
// timeout the result is empty. Chunks still queued after end() can be fetched too.
std::vector<Child::Chunk> Child::read(std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    impl_->arrived.wait_for(lock, wait, [&] { return !impl_->queue.empty(); });
    std::vector<Chunk> chunks(std::make_move_iterator(impl_->queue.begin()),
                              std::make_move_iterator(impl_->queue.end()));
    impl_->queue.clear();
    for (const auto& chunk : chunks)
        if (chunk.bytes.empty()) impl_->open[chunk.stream == Stream::Out ? 0 : 1] = false;
    return chunks;
}

// Speaks only of the child itself: processes it started may still run and hold its output pipes
// open.
bool Child::exited() { return impl_->ended || ::WaitForSingleObject(impl_->process.h, 0) == WAIT_OBJECT_0; }

// Kills whatever still runs, then collects the status. For the child's own exit code wait for
// exited() first; a child still running gets 1. Repeated calls return the stored status.
int Child::end() {
    if (impl_->ended) return impl_->status;
    auto& running = RunningJobs::get();
    {
        std::lock_guard lock(running.mutex);
        // Removed before anything else, so kill_all_children() cannot reach for this handle after
        // it has been closed.
        running.jobs.erase(impl_->job.h);
    }
    // Ending the job ends every process in it; an exit code already set stays.
    ::TerminateJobObject(impl_->job.h, 1);
    ::WaitForSingleObject(impl_->process.h, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(impl_->process.h, &code);
    in_ = File();
    // With every writer gone the readers see the end of their pipes.
    for (auto& reader : impl_->readers)
        if (reader.joinable()) reader.join();
    impl_->ended = true;
    impl_->status = static_cast<int>(code);
    return impl_->status;
}

void kill_all_children() {
    auto& running = RunningJobs::get();
    std::lock_guard lock(running.mutex);
    // Set under the same lock as the kills, so no child can start between them and escape. The
    // jobs are only terminated here; each Child still collects its own in end().
    running.closed = true;
    for (HANDLE job : running.jobs) ::TerminateJobObject(job, 1);
}

// A child's job object ends it together with this process, so no session is
// ever left without its owner here.
std::vector<std::pair<int, std::string>> processes_marked(const std::string&) { return {}; }

// Ends the process with that id with exit code 1. An id of 0 or below, or a process that cannot be
// opened, is ignored.
void kill_process_group(int leader) {
    if (leader <= 0) return;
    if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(leader))) {
        ::TerminateProcess(h, 1);
        ::CloseHandle(h);
    }
}

void start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "start_detached");
    auto program = find_program(argv.front());
    if (!program) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), argv.front());
    std::wstring line = command_line(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No handles are inherited and no job is assigned, so the program can outlive this one.
    // Closing the two returned handles does not end it.
    if (!::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                          &startup, &info))
        throw std::system_error(last_error(), argv.front());
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
}

void shell_open(const Path& path) {
    // Works on a copy, turning forward slashes into backslashes for the shell.
    std::wstring target = Path(path).make_preferred().native();
    // Values up to 32 are errors; SE_ERR_NOASSOC and the rest say why.
    auto result = reinterpret_cast<std::intptr_t>(
        ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) {
        int code = result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : static_cast<int>(::GetLastError());
        // Should the system hold no error code, file-not-found stands in, so the exception never
        // carries a code that means success.
        throw std::system_error(code ? code : ERROR_FILE_NOT_FOUND, std::system_category(), path.string());
    }
}

}  // namespace skarvelin::os
