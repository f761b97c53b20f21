#include "infra/filesystem/durable_file.hpp"

#include "infra/platform/posix_handles.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>

#include "core/regex.hpp"
#include "infra/crypto/crypto.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t NAME_MAX_BYTES = 255;
// Writers that change a working file in place add their own suffix to make
// their temporary name (ExifTool: "_exiftool_tmp").
constexpr std::size_t ROOM_FOR_WRITERS = 16;

fs::filesystem_error fs_error(const char* what, const fs::path& p, int err) {
    return fs::filesystem_error(what, p, std::error_code(err, std::generic_category()));
}

// The first bytes of a UTF-8 name that fit, never cutting a character.
std::string fit_name(const std::string& name, std::size_t max_bytes) {
    if (name.size() <= max_bytes) return name;
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

struct TrackedFiles {
    std::mutex mutex;
    std::set<fs::path> paths;
    bool closed = false;  // removed on a signal: no new ones
    static TrackedFiles& get() {
        static auto* instance = new TrackedFiles();
        return *instance;
    }
};

}  // namespace

void track_working_file(const fs::path& path) {
    auto& t = TrackedFiles::get();
    std::lock_guard lock(t.mutex);
    if (t.closed)
        throw fs::filesystem_error("working file", path, std::make_error_code(std::errc::operation_canceled));
    t.paths.insert(path);
}

void untrack_working_file(const fs::path& path) {
    auto& t = TrackedFiles::get();
    std::lock_guard lock(t.mutex);
    t.paths.erase(path);
}

void remove_tracked_working_files() {
    auto& t = TrackedFiles::get();
    std::lock_guard lock(t.mutex);
    t.closed = true;
    for (const auto& p : t.paths) ::unlink(p.c_str());
    t.paths.clear();
}

fs::path hidden_working_path(const fs::path& destination) {
    std::string suffix = ".skarvelin-" + std::to_string(::getpid()) + "-" + crypto::random_hex(4) + ".tmp";
    std::string name =
        fit_name(destination.filename().string(), NAME_MAX_BYTES - ROOM_FOR_WRITERS - 1 - suffix.size());
    return destination.parent_path() / ("." + name + suffix);
}

std::optional<pid_t> working_name_owner(const std::string& file_name) {
    static const Regex hidden_re(R"(\.skarvelin-(\d{1,9})-[0-9a-f]{8}\.tmp\z)");
    static const Regex workspace_re(R"(\Askarvelin-(\d{1,9})-[A-Za-z0-9]{6}\z)");
    auto m = hidden_re.find(file_name);
    if (!m || file_name.front() != '.') m = workspace_re.find(file_name);
    if (!m || !m->groups[0]) return std::nullopt;
    return static_cast<pid_t>(std::stol(*m->groups[0]));
}

bool owner_is_gone(pid_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void sweep_stale_working_files(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() != '.') continue;
        auto owner = working_name_owner(name);
        std::error_code type_ec;
        if (owner && owner_is_gone(*owner) && it->symlink_status(type_ec).type() == fs::file_type::regular) {
            std::error_code rm_ec;
            fs::remove(it->path(), rm_ec);
        }
    }
}

void sync_path(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw fs_error("sync", path, errno);
    int rc = ::fsync(fd.get());
    int err = errno;
    // Some file systems cannot flush a folder; that is no reason to fail.
    if (rc != 0 && err != EINVAL && err != EROFS) throw fs_error("sync", path, err);
}

ReplacementFile::ReplacementFile(fs::path target) : target_(std::move(target)), path_(hidden_working_path(target_)) {
    struct stat st {};
    mode_t mode = 0600;
    if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 07777;
    fd_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_) throw fs_error("replace", path_, errno);
    track_working_file(path_);
    // The umask does not apply to fchmod: the copy keeps exactly the target's bits.
    ::fchmod(fd_.get(), mode | S_IWUSR);
}

ReplacementFile::~ReplacementFile() {
    fd_.reset();
    if (!committed_) ::unlink(path_.c_str());
    untrack_working_file(path_);
}

void ReplacementFile::write(std::string_view bytes) {
    if (!fd_) throw fs_error("replace", path_, EBADF);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw fs_error("replace", path_, n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReplacementFile::commit() {
    if (!fd_) throw fs_error("replace", path_, EBADF);
    if (::fsync(fd_.get()) != 0) throw fs_error("replace", path_, errno);
    if (fd_.close() != 0) throw fs_error("replace", path_, errno);
    if (::rename(path_.c_str(), target_.c_str()) != 0) throw fs_error("replace", target_, errno);
    committed_ = true;
    fs::path folder = target_.parent_path();
    sync_path(folder.empty() ? fs::path(".") : folder);
}

void replace_file(const fs::path& target, std::string_view bytes) {
    ReplacementFile file(target);
    file.write(bytes);
    file.commit();
}

}  // namespace skarvelin
