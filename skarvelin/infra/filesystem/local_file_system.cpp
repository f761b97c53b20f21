#include "infra/filesystem/local_file_system.hpp"

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "core/errors.hpp"
#include "core/naming.hpp"
#include "core/regex.hpp"
#include "infra/crypto/crypto.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/filesystem/file_protection.hpp"
#include "infra/filesystem/same_file.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

std::string last_component(const Path& p) {
    Path name = p.filename();
    if (name.empty()) name = p.parent_path().filename();
    return name.string();
}

fs::filesystem_error fs_error(const char* what, const Path& p, std::error_code ec) {
    return fs::filesystem_error(what, p, ec);
}

bool exists_following_links(const Path& p) {
    std::error_code ec;
    return fs::exists(fs::status(p, ec));
}

void check_folder_writable(const Path& destination) {
    Path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw DestinationMissingError("Pasta de destino inexistente: " + last_component(folder));
    if (!os::can_access(folder, os::Access::Write))
        throw DestinationPermissionError("Sem permissão de escrita na pasta: " + last_component(folder));
}

Path folder_of(const Path& p) {
    Path folder = p.parent_path();
    return folder.empty() ? Path(".") : folder;
}

// After a rename the folder entry itself must reach the disk; the file is
// already in place, so a failure here is not worth undoing it for.
void sync_folder_of(const Path& p) {
    try {
        sync_path(folder_of(p));
    } catch (const fs::filesystem_error&) {}
}

bool usable_working_copy(const Path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec;
}

// Live workspaces, removed at normal program end.
struct LiveWorkspaces {
    std::mutex mutex;
    std::set<TempWorkspace*> live;
    bool closed = false;  // removed on a signal: no new ones
    static LiveWorkspaces& get() {
        static LiveWorkspaces* instance = [] {
            auto* w = new LiveWorkspaces();
            std::atexit([] {
                LiveWorkspaces& all = LiveWorkspaces::get();
                std::set<TempWorkspace*> snapshot;
                {
                    std::lock_guard lock(all.mutex);
                    snapshot = all.live;
                }
                for (TempWorkspace* w : snapshot) w->cleanup();
            });
            return w;
        }();
        return *instance;
    }
};

// Up to a whole buffer: a read may return less before the end of the file.
std::size_t read_full(os::File& in, std::string& buffer, std::error_code& ec) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        std::size_t n = in.read(buffer.data() + got, buffer.size() - got, ec);
        if (ec || n == 0) break;
        got += n;
    }
    return got;
}

// Hidden working files are new names in folders the user may share: they
// are created exclusively and never through a link someone placed there
// (os::Creation::NewOnly), flushed before they are renamed into place, and
// removed by us when the copy fails.
// `digest`, when given, takes every byte copied.
void copy_bytes(const Path& source, const Path& destination, os::Creation creation, crypto::Sha256* digest = nullptr) {
    const bool ours = creation == os::Creation::NewOnly;
    std::error_code ec;
    os::File in = os::open_for_reading(source, ec);
    if (ec) throw fs_error("copy_content", source, ec);
    unsigned source_mode = os::file_mode(source).mode;
    os::File out = os::open_for_writing(destination, creation, ec);
    if (ec) throw fs_error("copy_content", destination, ec);
    auto fail = [&](const Path& where, std::error_code error) {
        out = os::File();
        std::error_code rm_ec;
        if (ours) fs::remove(destination, rm_ec);
        throw fs_error("copy_content", where, error);
    };
    // Blocks of zeros become holes, so that a sparse file gives a copy no
    // larger on the disk than the data it holds.
    std::string buffer(1 << 20, '\0');
    bool hole_at_end = false;
    while (true) {
        std::size_t n = read_full(in, buffer, ec);
        if (ec) fail(source, ec);
        if (n == 0) break;
        if (digest) digest->update(std::string_view(buffer.data(), n));
        write_sparse(out, std::string_view(buffer.data(), n), hole_at_end, ec);
        if (ec) fail(destination, ec);
    }
    end_sparse_write(out, hole_at_end, ec);
    if (ec) fail(destination, ec);
    // Published and staged copies must reach the disk before they are renamed
    // into place, or a crash could leave an empty file under the user's name.
    if (ours) {
        out.sync(ec);
        if (ec) fail(destination, ec);
    }
    // Permission bits follow the source, always writable by the owner; set on
    // the open file, so a name swapped for a link meanwhile changes nothing
    // else. A failure here is harmless.
    std::error_code mode_ec;
    out.set_mode(source_mode | 0200, mode_ec);
    in = os::File();
    out.close(ec);
    if (ec) fail(destination, ec);
}

}  // namespace

void copy_content(const Path& source, const Path& destination) {
    copy_bytes(source, destination, os::Creation::Truncate);
}

void remove_live_workspaces() {
    // Holding the lock keeps a workspace being destroyed on another thread
    // alive until its cleanup here is done.
    LiveWorkspaces& all = LiveWorkspaces::get();
    std::lock_guard lock(all.mutex);
    all.closed = true;
    for (TempWorkspace* w : all.live) w->cleanup();
}

namespace {

// Removes the folders named `prefix`… whose owner no longer runs.
void sweep_workspaces_named(const Path& folder, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        auto owner = working_name_owner(name);
        std::error_code type_ec;
        if (owner && os::process_gone(*owner) && it->symlink_status(type_ec).type() == fs::file_type::directory)
            remove_tree(it->path());
    }
}

}  // namespace

void sweep_stale_workspaces() { sweep_workspaces_named(os::temp_folder(), "skarvelin-"); }

// In the user's own folder only the hidden names this program gives are
// ours: a visible "skarvelin-…" folder there is the user's.
void sweep_stale_workspaces(const Path& folder) { sweep_workspaces_named(folder, ".skarvelin-"); }

// --- TempWorkspace -------------------------------------------------------

TempWorkspace::TempWorkspace(const std::optional<Path>& parent) {
    // The owner's process id in the name lets a later run remove what a killed
    // run left behind (sweep_stale_workspaces). Hidden where it is made in
    // the user's own folder.
    std::string prefix = (parent ? "." : "") + std::string("skarvelin-") + std::to_string(os::process_id()) + "-";
    // Created and registered under the lock, so an interrupt that removes the
    // live workspaces on another thread never misses one being made.
    LiveWorkspaces& all = LiveWorkspaces::get();
    std::lock_guard lock(all.mutex);
    if (all.closed)
        throw fs_error("workspace", parent.value_or(os::temp_folder()) / prefix,
                       std::make_error_code(std::errc::operation_canceled));
    std::error_code ec;
    dir_ = os::make_private_folder(parent.value_or(os::temp_folder()), prefix, ec);
    if (ec) throw fs_error("workspace", dir_, ec);
    all.live.insert(this);
}

TempWorkspace::~TempWorkspace() {
    cleanup();
    LiveWorkspaces& all = LiveWorkspaces::get();
    std::lock_guard lock(all.mutex);
    all.live.erase(this);
}

void TempWorkspace::cleanup() {
    std::lock_guard lock(cleanup_mutex_);
    if (removed_.load()) return;
    remove_tree(dir_);
    removed_ = true;
}

// --- StagedFile ----------------------------------------------------------

StagedFile::StagedFile(Path source, Path destination)
    : source_(std::move(source)), destination_(std::move(destination)), path_(hidden_working_path(destination_)) {
    try {
        track_working_file(path_);
        copy_bytes(source_, path_, os::Creation::NewOnly);
    } catch (const fs::filesystem_error& e) {
        untrack_working_file(path_);
        done_ = true;  // nothing of ours is left to discard
        throw FileAccessError("Não foi possível criar cópia de trabalho em " + destination_.parent_path().string() +
                                  ": " + e.code().message(),
                              std::current_exception());
    }
}

StagedFile::~StagedFile() {
    if (!done_) {
        try {
            discard();
        } catch (...) {}
    }
}

Path StagedFile::commit() {
    if (done_) throw std::logic_error("Staged already finished");
    if (!usable_working_copy(path_)) {
        discard();
        throw FileAccessError("Cópia de trabalho ausente ou vazia; nada foi gravado.");
    }
    // Writers that changed the copy may not have flushed it.
    try {
        sync_path(path_);
    } catch (const fs::filesystem_error& e) {
        auto cause = std::current_exception();
        discard();
        std::rethrow_exception(write_error(destination_, e.code(), cause));
    }
    std::error_code ec;
    os::rename_over(path_, destination_, ec);
    if (ec) {
        auto cause = std::make_exception_ptr(fs_error("rename", destination_, ec));
        discard();
        std::rethrow_exception(write_error(destination_, ec, cause));
    }
    done_ = true;
    untrack_working_file(path_);
    sync_folder_of(destination_);
    return destination_;
}

void StagedFile::discard() {
    done_ = true;
    untrack_working_file(path_);
    std::error_code ec;
    fs::remove(path_, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("discard", path_, ec);
}

// --- LocalFileSystem -----------------------------------------------------

Path LocalFileSystem::validate_input(const Path& path) const {
    Path resolved;
    try {
        resolved = fs::canonical(fs::absolute(path));
    } catch (const fs::filesystem_error&) {
        throw FileAccessError("Arquivo não encontrado: " + last_component(path), std::current_exception());
    }
    std::string name = last_component(resolved);
    std::error_code ec;
    if (!fs::is_regular_file(resolved, ec)) throw FileAccessError("Não é um arquivo regular: " + name);
    if (!os::can_access(resolved, os::Access::Read)) throw FileAccessError("Sem permissão de leitura: " + name);
    auto size = fs::file_size(resolved, ec);
    if (ec) throw FileAccessError("Arquivo não encontrado: " + name);
    if (size == 0) throw FileAccessError("Arquivo vazio: " + name);
    if (size > MAX_SIZE) throw FileTooLargeError("Arquivo muito grande (" + std::to_string(size) + " bytes): " + name);
    return resolved;
}

std::string LocalFileSystem::clean_name(const Path& source, const std::string& suffix) const {
    auto [stem, ext] = split_name(source.filename().string());
    return stem + suffix + ext;
}

Path LocalFileSystem::clean_output_path(const Path& source, const std::string& suffix) const {
    return free_name(source.parent_path(), clean_name(source, suffix));
}

std::unique_ptr<Staged> LocalFileSystem::stage(const Path& source, const Path& destination) const {
    check_folder_writable(destination);
    sweep_stale_working_files(folder_of(destination));
    return std::make_unique<StagedFile>(source, destination);
}

void LocalFileSystem::copy_content(const Path& source, const Path& destination) const {
    skarvelin::copy_content(source, destination);
}

std::unique_ptr<Workspace> LocalFileSystem::workspace(const std::optional<Path>& near) const {
    // Beside the destination only where the temporary folder cannot reach it
    // by a rename, and only in a folder that takes it; else as always.
    if (near && is_folder(*near) && !os::same_volume(os::temp_folder(), *near)) {
        sweep_stale_workspaces(*near);
        try {
            return std::make_unique<TempWorkspace>(*near);
        } catch (const fs::filesystem_error&) {}
    }
    return std::make_unique<TempWorkspace>();
}

bool LocalFileSystem::move_into_place(const Path& temp_file, const Path& destination) const {
    if (!usable_working_copy(temp_file)) throw FileAccessError("Cópia de trabalho ausente ou vazia; nada foi gravado.");
    check_folder_writable(destination);
    if (!os::same_volume(temp_file, folder_of(destination))) return false;
    std::error_code ec;
    // The copy reaches the disk before its name does, as a published copy does.
    os::sync_path(temp_file, ec);
    if (!ec) os::rename_over(temp_file, destination, ec);
    if (ec) {
        auto cause = std::make_exception_ptr(fs_error("publish", destination, ec));
        std::rethrow_exception(write_error(destination, ec, cause));
    }
    sync_folder_of(destination);
    return true;
}

Path LocalFileSystem::publish(const Path& temp_file, const Path& destination,
                              const std::string& expected_sha256) const {
    if (!usable_working_copy(temp_file)) throw FileAccessError("Cópia de trabalho ausente ou vazia; nada foi gravado.");
    check_folder_writable(destination);
    sweep_stale_working_files(folder_of(destination));
    Path hidden = hidden_working_path(destination);
    track_working_file(hidden);
    struct Untrack {
        const Path& p;
        ~Untrack() { untrack_working_file(p); }
    } untrack{hidden};
    auto fail = [&](std::error_code err, bool remove_hidden) {
        auto cause = std::make_exception_ptr(fs_error("publish", destination, err));
        if (remove_hidden) {
            unlock(hidden);
            std::error_code ec;
            fs::remove(hidden, ec);
        }
        std::rethrow_exception(write_error(destination, err, cause));
    };
    crypto::Sha256 written;
    try {
        copy_bytes(temp_file, hidden, os::Creation::NewOnly, &written);  // removes its own file on failure
    } catch (const fs::filesystem_error& e) {
        fail(e.code(), false);
    }
    // Compared before the rename, so a copy that changed on the way never
    // replaces a file that was already there.
    if (!expected_sha256.empty() && written.hex() != expected_sha256) {
        std::error_code ec;
        fs::remove(hidden, ec);
        throw VerificationFailedError("O arquivo gravado difere da cópia verificada.");
    }
    std::error_code ec;
    os::rename_over(hidden, destination, ec);
    if (ec) fail(ec, true);
    sync_folder_of(destination);
    return destination;
}

namespace {

// name, name_2, name_3…: the n-th name a folder of copies may take.
Path dir_candidate(const Path& parent, const std::string& name, unsigned long n) {
    return n < 2 ? parent / name : parent / (name + "_" + std::to_string(n));
}

bool taken(const Path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

Path LocalFileSystem::free_dir(const Path& parent, const std::string& name) const {
    for (unsigned long n = 1;; ++n)
        if (Path candidate = dir_candidate(parent, name, n); !taken(candidate)) return candidate;
}

Path LocalFileSystem::unique_dir(const Path& parent, const std::string& name) const {
    Path candidate = free_dir(parent, name);
    std::error_code ec;
    os::make_folder(candidate, ec);  // fails when the name appeared meanwhile
    if (ec)
        std::rethrow_exception(
            destination_error(candidate, ec, std::make_exception_ptr(fs_error("unique_dir", candidate, ec))));
    return candidate;
}

std::string LocalFileSystem::sha256(const Path& path) const { return crypto::sha256_file_hex(path); }

std::vector<FolderEntry> LocalFileSystem::list_folder(const Path& folder) const {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) throw fs::filesystem_error("scan", folder, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        FolderEntry entry;
        entry.name = it->path().filename().string();
        std::error_code type_ec;
        entry.is_link = it->is_symlink(type_ec);
        entry.is_folder = it->is_directory(type_ec) && !entry.is_link;
        entry.is_file = fs::is_regular_file(it->path(), type_ec);
        if (entry.is_link) {
            std::error_code link_ec;
            Path target = fs::canonical(it->path(), link_ec);
            if (!link_ec) entry.link_target = target;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

Path LocalFileSystem::resolve(const Path& path) const {
    std::error_code ec;
    Path resolved = fs::weakly_canonical(fs::absolute(path), ec);
    return ec ? fs::absolute(path).lexically_normal() : resolved;
}

bool LocalFileSystem::is_folder(const Path& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

void LocalFileSystem::create_folders(const Path& folder) const {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return;
    // A file where a folder should be is said as such, not as a missing folder.
    for (Path at = folder; !at.empty() && at != at.parent_path(); at = at.parent_path()) {
        std::error_code probe;
        if (fs::exists(at, probe) && !fs::is_directory(at, probe))
            throw DestinationIsFileError("Destino é um arquivo: " + last_component(at),
                                         std::make_exception_ptr(fs_error("create_folders", folder, ec)));
    }
    std::rethrow_exception(
        destination_error(folder, ec, std::make_exception_ptr(fs_error("create_folders", folder, ec))));
}

// The one free-name rule: " (n)" before the extension.
Path LocalFileSystem::free_name(const Path& folder, const std::string& name) const {
    Path candidate = folder / name;
    if (!exists_following_links(candidate)) return candidate;
    auto [stem, ext] = split_name(name);
    for (unsigned long n = 2;; ++n) {
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
        if (!exists_following_links(candidate)) return candidate;
    }
}

std::optional<std::uint64_t> LocalFileSystem::file_size(const Path& path) const {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

bool LocalFileSystem::same_file(const Path& a, const Path& b) const { return is_same_file(a, b); }

void LocalFileSystem::remove_file(const Path& path) const {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace skarvelin
