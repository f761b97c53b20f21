#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/analyzer.hpp"
#include "core/editor.hpp"
#include "core/format_handlers.hpp"
#include "core/ports/file_system_port.hpp"
#include "core/ports/format_handler.hpp"
#include "core/ports/metadata_reader.hpp"
#include "core/sanitizer.hpp"
#include "support/fixtures.hpp"

namespace skarvelin::testing {

// Records what the core asked of the reader and answers from fixed data.
class FakeReader : public MetadataReader {
public:
    std::optional<std::string> type;
    RawTags tags;
    // Answers for a path, before `tags` (a cleaned copy reads differently).
    std::map<Path, RawTags> by_path;
    mutable std::vector<std::string> calls;
    mutable std::vector<Path> read_paths;

    RawTags read(const Path& path) const override {
        calls.push_back("read");
        read_paths.push_back(path);
        auto it = by_path.find(path);
        return it != by_path.end() ? it->second : tags;
    }
    std::optional<std::string> file_type(const Path&) const override {
        calls.push_back("file_type");
        return type;
    }
};

// A workspace that is only a name; its removal is counted.
class FakeWorkspace : public Workspace {
public:
    FakeWorkspace(Path dir, std::shared_ptr<int> cleanups) : dir_(std::move(dir)), cleanups_(std::move(cleanups)) {}
    const Path& dir() const override { return dir_; }
    void cleanup() override { ++*cleanups_; }

private:
    Path dir_;
    std::shared_ptr<int> cleanups_;
};

// A staged copy that records whether it was committed or discarded.
class FakeStaged : public Staged {
public:
    FakeStaged(Path path, Path destination, std::vector<std::string>& log)
        : path_(std::move(path)), destination_(std::move(destination)), log_(log) {}
    ~FakeStaged() override {
        if (!done_) log_.push_back("discard " + path_.string());
    }
    const Path& path() const override { return path_; }
    Path commit() override {
        done_ = true;
        log_.push_back("commit " + destination_.string());
        return destination_;
    }
    void discard() override {
        done_ = true;
        log_.push_back("discard " + path_.string());
    }

private:
    Path path_, destination_;
    std::vector<std::string>& log_;
    bool done_ = false;
};

// A file system that accepts every path as given and records what it is
// asked to do; sizes are real, so it keeps one small file of its own for
// analyses (or answers from `sizes`).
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
    std::unique_ptr<Staged> stage(const Path&, const Path& destination) const override {
        log.push_back("stage " + destination.string());
        return std::make_unique<FakeStaged>(destination.parent_path() / (".staged-" + destination.filename().string()),
                                            destination, log);
    }
    void copy_content(const Path& source, const Path& destination) const override {
        log.push_back("copy " + source.string() + " -> " + destination.string());
    }
    std::unique_ptr<Workspace> workspace(const std::optional<Path>& near = std::nullopt) const override {
        log.push_back(near ? "workspace near " + near->string() : "workspace");
        return std::make_unique<FakeWorkspace>("/espaco", workspace_cleanups);
    }
    bool move_into_place(const Path& temp, const Path& destination) const override {
        if (!same_volume) return false;
        log.push_back("move " + temp.string() + " -> " + destination.string());
        return true;
    }
    Path publish(const Path& temp, const Path& destination, const std::string& = "") const override {
        log.push_back("publish " + temp.string() + " -> " + destination.string());
        return destination;
    }
    Path unique_dir(const Path& parent, const std::string& name) const override { return parent / name; }
    Path free_dir(const Path& parent, const std::string& name) const override { return parent / name; }
    std::string sha256(const Path&) const override { return std::string(64, '0'); }

    // A tree of its own for scans: folder to entries; unreadable folders are
    // folders whose listing fails, any other path is no folder.
    std::map<Path, std::vector<FolderEntry>> folders;
    std::set<Path> unreadable;
    // Names taken, for free names; folders created and files removed, in order.
    std::set<Path> taken;
    std::map<Path, std::uint64_t> sizes;
    mutable std::vector<Path> created, removed;
    // Stage, copy, workspace, move, publish and commit requests, in order.
    mutable std::vector<std::string> log;
    // Whether working copies share the destination's file system.
    bool same_volume = false;
    std::shared_ptr<int> workspace_cleanups = std::make_shared<int>(0);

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
            candidate = folder /
                        (Path(name).stem().string() + " (" + std::to_string(n) + ")" + Path(name).extension().string());
        return candidate;
    }
    // Real sizes: analyses of the fake's own file report it.
    std::optional<std::uint64_t> file_size(const Path& path) const override {
        if (auto it = sizes.find(path); it != sizes.end()) return it->second;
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

// The writers: each records its calls as "operation path", and fails with
// `failure` when one is set.
struct WriterLog {
    mutable std::vector<std::string> calls;
    std::function<void()> failure;
    void record(const std::string& call) const {
        calls.push_back(call);
        if (failure) failure();
    }
};

// A recording handler of one family: "strip path", "write path",
// "find_texts path"; inspect finds nothing.
class FakeHandler : public FormatHandler, public WriterLog {
public:
    mutable std::vector<Format> stripped_as;
    mutable FieldWrites written;
    std::vector<FoundText> still_found;  // what find_texts answers
    mutable std::vector<std::string> searched;
    void strip(const Path& path, Format format) const override {
        stripped_as.push_back(format);
        record("strip " + path.string());
    }
    void write(const Path& path, const FieldWrites& fields) const override {
        written = fields;
        record("write " + path.string());
    }
    RawTags inspect(const Path&) const override { return {}; }
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override {
        searched = needles;
        calls.push_back("find_texts " + path.string());
        return still_found;
    }
};

// Sanitizer, Editor and BatchRunner wired to recording fakes of every port.
class OnFakes : public ::testing::Test {
protected:
    FakeFileSystem fs;
    FakeReader reader;
    FakeHandler images;
    FakeHandler ooxml;
    FakeHandler pdf;
    FakeHandler packages;
    FormatHandlers handlers = handlers_of(images, ooxml, pdf, packages);
    Analyzer analyzer{reader, fs, handlers};
    Sanitizer sanitizer{analyzer, fs, handlers};
    Editor editor{analyzer, fs, handlers};

    // A file of the given ExifTool type holding `tags`; every path reads as
    // 10 bytes.
    void file(const Path& path, const std::string& type, RawTags tags) {
        reader.type = type;
        reader.by_path[path] = std::move(tags);
        fs.sizes[path] = 10;
    }
    void reads(const Path& path, RawTags tags) {
        reader.by_path[path] = std::move(tags);
        fs.sizes[path] = 10;
    }
    int cleanups() const { return *fs.workspace_cleanups; }
};

inline const RawTags WITH_AUTHOR = {{"XMP-dc:Creator", RawValue(std::string("Ana Souza"))}};
inline const RawTags WITHOUT = {{"File:FileSize", RawValue(std::string("10 bytes"))}};

}  // namespace skarvelin::testing
