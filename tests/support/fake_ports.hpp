#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

private:
    Path file_;
};

}  // namespace skarvelin::testing
