/*
 * Writes new content under a hidden name beside its target and renames it into place, and clears
 * away working files left behind. A ReplacementFile creates its file, registers it in a
 * process-wide set and takes writes until commit closes and renames it; destroyed without a
 * commit, it deletes the file instead. The set lets an interrupted run remove its unfinished files
 * and refuse new ones, while the process id in each name lets a later run recognise those of dead
 * processes. Sparse writing skips blocks of zeros and must be ended explicitly.
 */
#include "infra/filesystem/durable_file.hpp"

#include <cstring>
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

fs::filesystem_error fs_error(const char* what, const fs::path& p, std::error_code ec) {
    return fs::filesystem_error(what, p, ec);
}

// The first bytes of a UTF-8 name that fit, never cutting a character.
std::string fit_name(const std::string& name, std::size_t max_bytes) {
    if (name.size() <= max_bytes) return name;
    // name[end] is the first byte left out; while it is a continuation byte the cut lies inside a
    // character and moves back. With "aé" (61 C3 A9) and a limit of 2, A9 moves the cut to 1,
    // where C3 stops it, leaving "a".
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

struct TrackedFiles {
    std::mutex mutex;
    std::set<fs::path> paths;
    bool closed = false;  // removed on a signal: no new ones
    static TrackedFiles& get() {
        // Never deleted, so the set stays usable by code that still runs while the program exits.
        static auto* instance = new TrackedFiles();
        return *instance;
    }
};

}  // namespace

void track_working_file(const fs::path& path) {
    auto& t = TrackedFiles::get();
    std::lock_guard lock(t.mutex);
    if (t.closed) throw fs::filesystem_error("working file", path, std::make_error_code(std::errc::operation_canceled));
    t.paths.insert(path);
}

void untrack_working_file(const fs::path& path) {
    auto& t = TrackedFiles::get();
    std::lock_guard lock(t.mutex);
    // Erasing an absent path does nothing, so this may follow remove_tracked_working_files, which
    // empties the set.
    t.paths.erase(path);
}

void remove_tracked_working_files() {
    auto& t = TrackedFiles::get();
    std::lock_guard lock(t.mutex);
    // Set under the same lock that guards insertion: a path is either registered before this and
    // removed below, or its registration throws.
    t.closed = true;
    for (const auto& p : t.paths) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    t.paths.clear();
}

fs::path hidden_working_path(const fs::path& destination) {
    std::string suffix = ".skarvelin-" + std::to_string(os::process_id()) + "-" + crypto::random_hex(4) + ".tmp";
    // The 1 is the leading dot. With process id 12345 the suffix takes 29 bytes, so the name may
    // keep 255 - 16 - 1 - 29 = 209.
    std::string name = fit_name(destination.filename().string(), NAME_MAX_BYTES - ROOM_FOR_WRITERS - 1 - suffix.size());
    return destination.parent_path() / ("." + name + suffix);
}

std::optional<int> working_name_owner(const std::string& file_name) {
    // At most nine digits are accepted, so the number always fits an int and the conversion below
    // cannot overflow.
    static const Regex hidden_re(R"(\.skarvelin-(\d{1,9})-[0-9a-f]{8}\.tmp\z)");
    static const Regex workspace_re(R"(\A\.?skarvelin-(\d{1,9})-[A-Za-z0-9]{6}\z)");
    auto m = hidden_re.find(file_name);
    // front() is reached only after a match, so the name is not empty there. Without a leading dot
    // the name is not a hidden working file, and only the workspace form can still apply.
    if (!m || file_name.front() != '.') m = workspace_re.find(file_name);
    if (!m || !m->groups[0]) return std::nullopt;
    return static_cast<int>(std::stol(*m->groups[0]));
}

void sweep_stale_working_files(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() != '.') continue;
        auto owner = working_name_owner(name);
        std::error_code type_ec;
        // The link itself is examined, not what it points to, so links and folders that bear such
        // a name are left alone. Files of processes still running, this one included, stay too.
        if (owner && os::process_gone(*owner) && it->symlink_status(type_ec).type() == fs::file_type::regular) {
            std::error_code rm_ec;
            fs::remove(it->path(), rm_ec);
        }
    }
}

void sync_path(const fs::path& path) {
    std::error_code ec;
    os::sync_path(path, ec);
    if (ec) throw fs_error("sync", path, ec);
}

ReplacementFile::ReplacementFile(fs::path target, std::optional<unsigned> given_mode)
    : target_(std::move(target)), path_(hidden_working_path(target_)) {
    os::FileMode target_mode = os::file_mode(target_);
    unsigned mode = given_mode ? *given_mode : target_mode.exists ? target_mode.mode : 0600;
    std::error_code ec;
    file_ = os::open_for_writing(path_, os::Creation::NewOnly, ec);
    if (ec) throw fs_error("replace", path_, ec);
    track_working_file(path_);
    // Set on the open file, where the process's mask does not apply: the copy
    // keeps exactly the target's bits.
    file_.set_mode(mode | 0200, ec);
}

ReplacementFile::~ReplacementFile() {
    // Closed before the removal, since Windows may refuse to delete a file that is still open.
    file_ = os::File();
    std::error_code ec;
    if (!committed_) fs::remove(path_, ec);
    // Untracked last, so an interrupt arriving before the removal still finds the path in the set.
    untrack_working_file(path_);
}

void ReplacementFile::write(std::string_view bytes) {
    if (!file_) throw fs_error("replace", path_, std::make_error_code(std::errc::bad_file_descriptor));
    std::error_code ec;
    file_.write_all(bytes, ec);
    if (ec) throw fs_error("replace", path_, ec);
}

void ReplacementFile::write_sparse(std::string_view bytes) {
    if (!file_) throw fs_error("replace", path_, std::make_error_code(std::errc::bad_file_descriptor));
    std::error_code ec;
    skarvelin::write_sparse(file_, bytes, hole_at_end_, ec);
    if (ec) throw fs_error("replace", path_, ec);
}

void ReplacementFile::commit() {
    if (!file_) throw fs_error("replace", path_, std::make_error_code(std::errc::bad_file_descriptor));
    std::error_code ec;
    // Skipping zeros at the end writes nothing there, so the length must be fixed before the close
    // or the file would come out short.
    end_sparse_write(file_, hole_at_end_, ec);
    if (!ec) file_.close(ec);
    if (ec) throw fs_error("replace", path_, ec);
    os::rename_over(path_, target_, ec);
    if (ec) throw fs_error("replace", target_, ec);
    // Set only once the rename has succeeded; after any earlier throw the destructor still deletes
    // the working file.
    committed_ = true;
}

std::uint64_t copy_range(std::istream& in, std::uint64_t offset, std::optional<std::uint64_t> length,
                         ReplacementFile& out) {
    // An earlier read past the end leaves the stream in a failed state, in which seekg would do
    // nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    std::string block(1 << 20, '\0');
    std::uint64_t copied = 0;
    while (!length || copied < *length) {
        std::uint64_t want = length ? std::min<std::uint64_t>(*length - copied, block.size()) : block.size();
        in.read(block.data(), static_cast<std::streamsize>(want));
        auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
        // Running out of input is not an error here: the result is then less than `length`, and
        // the caller has to compare them.
        if (got == 0) break;
        out.write(std::string_view(block.data(), got));
        copied += got;
    }
    return copied;
}

void write_sparse(os::File& file, std::string_view bytes, bool& hole_at_end, std::error_code& ec) {
    // Holes smaller than a few pages save nothing.
    constexpr std::size_t PIECE = 64 << 10;
    ec.clear();
    while (!bytes.empty() && !ec) {
        std::string_view piece = bytes.substr(0, PIECE);
        bytes.remove_prefix(piece.size());
        // A first byte of zero, and each byte equal to the next, means that all are zero. Only
        // full pieces qualify: 200 KiB of zeros becomes three 64 KiB holes and 8 KiB of written
        // zeros.
        const bool zeros = piece.size() == PIECE && piece.front() == '\0' &&
                           std::memcmp(piece.data(), piece.data() + 1, piece.size() - 1) == 0;
        if (zeros)
            file.advance(piece.size(), ec);
        else
            file.write_all(piece, ec);
        // The last piece decides. Empty input leaves the flag from the previous call, which still
        // describes the end of the file.
        hole_at_end = zeros;
    }
}

void end_sparse_write(os::File& file, bool hole_at_end, std::error_code& ec) {
    ec.clear();
    if (hole_at_end) file.end_here(ec);
}

void replace_file(const fs::path& target, std::string_view bytes, std::optional<unsigned> mode) {
    ReplacementFile file(target, mode);
    file.write(bytes);
    file.commit();
}

}  // namespace skarvelin
