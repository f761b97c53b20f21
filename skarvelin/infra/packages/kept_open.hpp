#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/models.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin::packages {

// The packages a family opened lately, by file version. A clean reads the
// original for its analysis and again to write the copy, then reads the copy
// for its analysis and again for the text search; with this, each file is
// read, inflated and checked once and handed to the next step while it is
// unchanged. `take` hands the package to a step that changes it and forgets
// it, so a finished clean holds nothing. A package holding more than
// `max_bytes` in memory is never kept: reading it again costs less than
// holding it. Safe to use from several threads.
template <typename Package>
class KeptOpen {
public:
    using Read = std::function<Package(const Path&)>;
    using Weigh = std::function<std::size_t(const Package&)>;

    explicit KeptOpen(Weigh weigh, std::size_t max_bytes = std::size_t(64) << 20, std::size_t max_packages = 4)
        : weigh_(std::move(weigh)), max_bytes_(max_bytes), max_packages_(max_packages) {}

    // The package at `path`, as `read` gives it (read now unless this version
    // of the file was read before).
    std::shared_ptr<const Package> get(const Path& path, const Read& read) const {
        std::optional<os::FileVersion> version = os::file_version(path);
        if (version) {
            std::lock_guard lock(mutex_);
            if (auto it = find(*version); it != kept_.end()) {
                kept_.splice(kept_.begin(), kept_, it);  // the newest first
                return kept_.front().package;
            }
        }
        auto package = std::make_shared<Package>(read(path));
        if (version) keep(*version, package);
        return package;
    }

    // The same, for a step that changes it: the package is no longer kept.
    Package take(const Path& path, const Read& read) const {
        if (std::optional<os::FileVersion> version = os::file_version(path)) {
            std::lock_guard lock(mutex_);
            if (auto it = find(*version); it != kept_.end()) {
                std::shared_ptr<Package> package = std::move(it->package);
                kept_.erase(it);
                // Moved out when nobody else holds it, copied otherwise.
                if (package.use_count() == 1) return std::move(*package);
                return *package;
            }
        }
        return read(path);
    }

    // Whether a screen should read the file ahead for the steps after it: a
    // file larger on the disk than what is kept likely holds more in memory
    // too, and would only be read once more.
    bool worth_reading_ahead(const Path& path) const {
        std::optional<os::FileVersion> version = os::file_version(path);
        return version && version->size <= max_bytes_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return kept_.size();
    }

private:
    struct Entry {
        os::FileVersion version;
        std::shared_ptr<Package> package;
        std::size_t bytes = 0;
    };

    typename std::list<Entry>::iterator find(const os::FileVersion& version) const {
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->version == version) return it;
        return kept_.end();
    }

    void keep(const os::FileVersion& version, const std::shared_ptr<Package>& package) const {
        std::size_t bytes = weigh_(*package);
        if (bytes > max_bytes_) return;
        std::lock_guard lock(mutex_);
        if (find(version) != kept_.end()) return;  // another thread read it meanwhile
        kept_.push_front(Entry{version, package, bytes});
        std::size_t total = 0;
        std::size_t count = 0;
        for (auto it = kept_.begin(); it != kept_.end();) {
            total += it->bytes;
            if (++count > max_packages_ || total > max_bytes_) {
                total -= it->bytes;
                it = kept_.erase(it);
            } else {
                ++it;
            }
        }
    }

    Weigh weigh_;
    std::size_t max_bytes_;
    std::size_t max_packages_;
    mutable std::mutex mutex_;
    mutable std::list<Entry> kept_;
};

}  // namespace skarvelin::packages
