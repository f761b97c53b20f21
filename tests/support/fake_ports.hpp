#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ports/file_system_port.hpp"
#include "core/ports/metadata_reader.hpp"

namespace skarvelin::testing {

// Records what the core asked of the reader and answers from fixed data.
class FakeReader : public MetadataReader {
public:
    std::optional<std::string> type;
    RawTags tags;
    mutable std::vector<std::string> calls;

    RawTags read(const Path&) const override {
        calls.push_back("read");
        return tags;
    }
    std::optional<std::string> file_type(const Path&) const override {
        calls.push_back("file_type");
        return type;
    }
};

// A file system that accepts every path as given; only the size is real, so
// it keeps one small file of its own for analyses.
class FakeFileSystem : public FileSystemPort {
public:
    FakeFileSystem() {
        file_ = std::filesystem::temp_directory_path() / ("skarvelin-fake-" + std::to_string(::getpid()) + ".bin");
        std::ofstream(file_) << "conteudo";
    }
    ~FakeFileSystem() override { std::filesystem::remove(file_); }
    const Path& existing_file() const { return file_; }

    Path validate_input(const Path& path) const override { return path; }
    Path clean_output_path(const Path& source, const std::string& suffix) const override {
        return source.parent_path() / clean_name(source, suffix);
    }
    std::string clean_name(const Path& source, const std::string& suffix) const override {
        return source.stem().string() + suffix + source.extension().string();
    }
    std::unique_ptr<Staged> stage(const Path&, const Path&) const override { return nullptr; }
    void copy_content(const Path&, const Path&) const override {}
    std::unique_ptr<Workspace> workspace() const override { return nullptr; }
    Path publish(const Path&, const Path& destination, const std::string& = "") const override { return destination; }
    Path unique_dir(const Path& parent, const std::string& name) const override { return parent / name; }
    std::string sha256(const Path&) const override { return std::string(64, '0'); }

    // A tree of its own for scans: folder to entries; unreadable folders are
    // folders whose listing fails, any other path is no folder.
    std::map<Path, std::vector<FolderEntry>> folders;
    std::set<Path> unreadable;
    // Names taken, for free names; folders created and files removed, in order.
    std::set<Path> taken;
    mutable std::vector<Path> created, removed;

    std::vector<FolderEntry> list_folder(const Path& folder) const override {
        auto it = folders.find(folder);
        if (it == folders.end() || unreadable.count(folder))
            throw std::filesystem::filesystem_error("scan", folder, std::make_error_code(std::errc::permission_denied));
        return it->second;
    }
    Path resolve(const Path& path) const override { return path; }
    bool is_folder(const Path& path) const override { return folders.count(path) > 0 || unreadable.count(path) > 0; }
    void create_folders(const Path& folder) const override { created.push_back(folder); }
    Path free_name(const Path& folder, const std::string& name) const override {
        Path candidate = folder / name;
        for (int n = 2; taken.count(candidate); ++n)
            candidate = folder / (Path(name).stem().string() + " (" + std::to_string(n) + ")" + Path(name).extension().string());
        return candidate;
    }
    // Real sizes: analyses of the fake's own file report it.
    std::optional<std::uint64_t> file_size(const Path& path) const override {
        std::error_code ec;
        auto size = std::filesystem::file_size(path, ec);
        if (ec) return std::nullopt;
        return size;
    }
    bool same_file(const Path& a, const Path& b) const override { return a == b; }
    void remove_file(const Path& path) const override { removed.push_back(path); }

private:
    Path file_;
};

}  // namespace skarvelin::testing
