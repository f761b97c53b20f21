#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/ports/file_system_port.hpp"

namespace skarvelin {

inline constexpr std::uintmax_t MAX_SIZE = 2147483648ULL;

// A private folder (mode 0700) in the system's temporary directory, or a
// hidden one in `parent`. It is removed exactly once: at cleanup(), at
// destruction or at normal program end, whichever comes first, even when
// these meet on different threads.
class TempWorkspace : public Workspace {
public:
    explicit TempWorkspace(const std::optional<Path>& parent = std::nullopt);
    ~TempWorkspace() override;
    const Path& dir() const override { return dir_; }
    void cleanup() override;
    bool alive() const { return !removed_.load(); }

private:
    Path dir_;
    std::atomic<bool> removed_{false};
    // A second caller (the interrupt watcher) waits until the removal that
    // the first began is done.
    std::mutex cleanup_mutex_;
};

// A hidden working copy beside the destination that replaces it on commit.
class StagedFile : public Staged {
public:
    StagedFile(Path source, Path destination);
    ~StagedFile() override;
    const Path& path() const override { return path_; }
    Path commit() override;
    void discard() override;
    const Path& source() const { return source_; }
    const Path& destination() const { return destination_; }

private:
    Path source_;
    Path destination_;
    Path path_;
    bool done_ = false;
};

class LocalFileSystem : public FileSystemPort {
public:
    Path validate_input(const Path& path) const override;
    Path clean_output_path(const Path& source, const std::string& suffix = "_clean") const override;
    std::string clean_name(const Path& source, const std::string& suffix = "_clean") const override;
    std::unique_ptr<Staged> stage(const Path& source, const Path& destination) const override;
    void copy_content(const Path& source, const Path& destination) const override;
    std::unique_ptr<Workspace> workspace(const std::optional<Path>& near = std::nullopt) const override;
    bool move_into_place(const Path& temp_file, const Path& destination) const override;
    Path publish(const Path& temp_file, const Path& destination,
                 const std::string& expected_sha256 = "") const override;
    Path unique_dir(const Path& parent, const std::string& name) const override;
    Path free_dir(const Path& parent, const std::string& name) const override;
    std::string sha256(const Path& path) const override;
    std::vector<FolderEntry> list_folder(const Path& folder) const override;
    Path resolve(const Path& path) const override;
    bool is_folder(const Path& path) const override;
    void create_folders(const Path& folder) const override;
    Path free_name(const Path& folder, const std::string& name) const override;
    std::optional<std::uint64_t> file_size(const Path& path) const override;
    bool same_file(const Path& a, const Path& b) const override;
    void remove_file(const Path& path) const override;
};

// Copies bytes and permission bits (owner-write added), nothing else.
// Throws std::filesystem::filesystem_error.
void copy_content(const Path& source, const Path& destination);

// Removes workspaces left in the temporary folder (or the hidden ones in
// `folder`, made there beside a destination) by processes that no longer run
// (killed before they could clean up). Best effort.
void sweep_stale_workspaces();
void sweep_stale_workspaces(const Path& folder);

// Removes every workspace of this process still alive (an interrupted run).
void remove_live_workspaces();

// True when the stem is a "_clean" name for `suffix`.

}  // namespace skarvelin
