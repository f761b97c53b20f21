#include "core/batch.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <set>

#include "core/errors.hpp"
#include "core/naming.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

const std::set<std::string> SKIPPED_NAMES = {"desktop.ini", "thumbs.db", ".ds_store"};

bool is_output_folder(const std::string& name) {
    return name == OUTPUT_DIR_NAME || name.rfind(std::string(OUTPUT_DIR_NAME) + "_", 0) == 0;
}

bool is_clean_copy(const std::string& name) {
    static const Regex clean_re(R"(_clean(?: \(\d+\))?$)");
    return clean_re.search(split_name(name).first);
}

BatchItem ignored(const Path& path, const char* reason) {
    return {path, std::nullopt, BatchItemStatus::IGNORED, std::nullopt, reason, ""};
}

bool inside(const Path& path, const Path& root) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// A link is followed only while its target stays inside the scanned tree:
// otherwise a file from elsewhere would be copied into the output folder.
bool points_outside(const FolderEntry& entry, const Path& root) {
    return entry.is_link && (!entry.link_target || !inside(*entry.link_target, root));
}

void visit(const FileSystemPort& fs, const Path& folder, const Path& root, bool recursive,
           std::vector<BatchItem>& items) {
    std::vector<FolderEntry> entries;
    try {
        entries = fs.list_folder(folder);
    } catch (const std::filesystem::filesystem_error&) {
        if (folder == root)
            throw FileAccessError("Pasta sem permissão de leitura: " + folder.filename().string(),
                                  std::current_exception());
        // Listed, so the user learns that part of the tree was not processed.
        items.push_back(ignored(folder, "Pasta sem permissão de leitura"));
        return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::vector<std::string> folders;
    for (const auto& entry : entries) {
        const std::string& name = entry.name;
        if (entry.is_folder) {
            if (name.rfind('.', 0) != 0 && !is_output_folder(name)) folders.push_back(name);
            continue;
        }
        if (name.rfind('.', 0) == 0 || SKIPPED_NAMES.count(text::to_lower(name))) continue;
        Path path = folder / name;
        if (!entry.is_file) continue;
        if (points_outside(entry, root)) {
            items.push_back(ignored(path, "Link para fora da pasta analisada"));
            continue;
        }
        if (is_clean_copy(name)) {
            items.push_back(ignored(path, "Já é uma cópia limpa"));
            continue;
        }
        auto format = format_from_extension(split_name(name).second);
        if (!format)
            items.push_back(ignored(path, "Formato não suportado no momento"));
        else
            items.push_back({path, format, BatchItemStatus::PENDING, std::nullopt, "", ""});
    }
    if (recursive)
        for (const auto& name : folders) visit(fs, folder / name, root, recursive, items);
}

}  // namespace

BatchScan BatchScanner::scan(const Path& root, bool recursive) const {
    Path resolved = fs_.resolve(root);
    if (!fs_.is_folder(resolved)) throw NotAFolderError(resolved.string());
    BatchScan scan;
    scan.root = resolved;
    visit(fs_, resolved, resolved, recursive, scan.items);
    return scan;
}

void BatchRunner::process(BatchItem& item, const Path& root, const Path& output_dir) const {
    AnalysisResult analysis = analyzer_.analyze(item.path);
    if (!analysis.needs_cleaning()) {
        item.status = BatchItemStatus::ALREADY_CLEAN;
        item.error = "Nenhuma limpeza necessária";
        return;
    }
    PendingSanitization pending = sanitizer_.sanitize_to_temp(item.path, analysis);
    if (pending.status() == SanitizeStatus::PARTIAL) {
        item.status = BatchItemStatus::ATTENTION;
        item.output.reset();
        item.error = "Não sanitizado: campos identificáveis permaneceram (" +
                     text::join(pending.result().remaining_identifying) + ")";
        return;
    }
    Path relative = item.path.lexically_relative(root);
    Path target_folder = output_dir / relative.parent_path();
    std::lock_guard lock(publish_mutex_);
    fs_.create_folders(target_folder);
    Path destination = fs_.free_name(target_folder, item.path.filename().string());
    SanitizationResult saved = pending.save(destination);
    item.output = saved.output;
    item.status = BatchItemStatus::CLEANED;
}

void BatchRunner::process_safely(BatchItem& item, const Path& root, const Path& output_dir) const {
    try {
        process(item, root, output_dir);
    } catch (...) {
        auto error = std::current_exception();
        item.status = BatchItemStatus::FAILED;
        item.output.reset();
        item.error = user_message(error);
        item.detail = technical_detail(error);
    }
}

// One document at a time on the calling thread: a cancel asked while an item
// is reported takes effect before the next one starts.
BatchResult BatchRunner::run_in_order(const std::vector<BatchItem*>& supported, const Path& root,
                                      const ProgressCallback& progress, const CancelQuery& should_cancel,
                                      BatchResult& result) const {
    const int total = static_cast<int>(supported.size());
    for (int n = 1; n <= total; ++n) {
        if (should_cancel && should_cancel()) {
            result.cancelled = true;
            break;
        }
        BatchItem& item = *supported[static_cast<std::size_t>(n - 1)];
        item.status = BatchItemStatus::PROCESSING;
        if (progress) progress(item, n, total);
        process_safely(item, root, *result.output_dir);
        if (progress) progress(item, n, total);
    }
    return result;
}

unsigned BatchRunner::worker_count(int items) const {
    unsigned n = workers_ ? workers_ : std::max(1u, std::thread::hardware_concurrency());
    return std::min<unsigned>(n, static_cast<unsigned>(items));
}

namespace {

// The shared state of one run: workers take items in tree order; the caller's
// thread reports them in that order as they start and finish.
struct RunState {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;      // the first item no worker has taken
    std::vector<char> started, finished;
    bool stop = false;
    std::uint64_t office_bytes = 0;
    int office_in_flight = 0;
};

std::uint64_t office_size(const FileSystemPort& fs, const BatchItem& item) {
    if (!item.format || !is_ooxml(*item.format)) return 0;
    return fs.file_size(item.path).value_or(0);
}

}  // namespace

BatchResult BatchRunner::run(const BatchScan& scan, const ProgressCallback& progress, const CancelQuery& should_cancel,
                             const std::optional<Path>& output_dir) const {
    BatchResult result;
    result.root = scan.root;
    result.items = scan.items;  // copies: the scan itself never changes
    std::vector<BatchItem*> supported;
    for (auto& item : result.items)
        if (item.supported()) supported.push_back(&item);
    const int total = static_cast<int>(supported.size());
    if (total == 0) return result;

    if (output_dir) {
        fs_.create_folders(*output_dir);
        result.output_dir = *output_dir;
    } else {
        result.output_dir = fs_.unique_dir(scan.root, OUTPUT_DIR_NAME);
    }

    if (worker_count(total) == 1) return run_in_order(supported, scan.root, progress, should_cancel, result);

    // What "processing" reports: the item as scanned, never one a worker is changing.
    std::vector<BatchItem> as_scanned;
    for (const BatchItem* item : supported) {
        as_scanned.push_back(*item);
        as_scanned.back().status = BatchItemStatus::PROCESSING;
    }
    RunState state;
    state.started.assign(supported.size(), 0);
    state.finished.assign(supported.size(), 0);
    // Each worker's item is its own until finished; the caller reads it after.
    auto work = [&] {
        while (true) {
            std::size_t index;
            std::uint64_t bytes;
            {
                std::unique_lock lock(state.mutex);
                if (state.stop || state.next >= supported.size()) return;
                index = state.next;
                bytes = office_size(fs_, *supported[index]);
                // Office documents share a memory budget; one alone always fits.
                state.changed.wait(lock, [&] {
                    return state.stop || state.office_in_flight == 0 ||
                           state.office_bytes + bytes <= OFFICE_BYTES_IN_FLIGHT || state.next != index;
                });
                if (state.stop || state.next != index) continue;
                ++state.next;
                state.office_bytes += bytes;
                state.office_in_flight += bytes ? 1 : 0;
                supported[index]->status = BatchItemStatus::PROCESSING;
                state.started[index] = 1;
            }
            state.changed.notify_all();
            process_safely(*supported[index], scan.root, *result.output_dir);
            {
                std::lock_guard lock(state.mutex);
                state.finished[index] = 1;
                state.office_bytes -= bytes;
                state.office_in_flight -= bytes ? 1 : 0;
            }
            state.changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = worker_count(total);
    if (should_cancel && should_cancel()) {
        result.cancelled = true;
        return result;
    }
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);

    // Reported in tree order from this thread; started items always form a prefix.
    for (int n = 1; n <= total; ++n) {
        std::size_t index = static_cast<std::size_t>(n - 1);
        bool started = false;
        for (bool done = false; !done;) {
            std::unique_lock lock(state.mutex);
            state.changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
                return state.finished[index] || (state.stop && !state.started[index]);
            });
            if (state.started[index] && !started) {
                started = true;
                lock.unlock();
                if (progress) progress(as_scanned[index], n, total);
                lock.lock();
            }
            if (state.finished[index] || (state.stop && !state.started[index])) done = true;
            if (!done && !state.stop && should_cancel) {
                lock.unlock();
                bool cancel = should_cancel();
                lock.lock();
                if (cancel) {
                    state.stop = true;
                    state.changed.notify_all();
                }
            }
        }
        if (!state.started[index]) {
            result.cancelled = true;
            break;
        }
        if (progress) progress(*supported[index], n, total);
        // Between items, as before: a cancel asked now starts no later item.
        if (n < total && should_cancel && should_cancel()) {
            std::lock_guard lock(state.mutex);
            state.stop = true;
            state.changed.notify_all();
        }
    }
    for (auto& worker : workers) worker.join();
    if (state.stop) {
        for (std::size_t i = 0; i < supported.size(); ++i)
            if (!state.started[i]) result.cancelled = true;
    }
    return result;
}

}  // namespace skarvelin
