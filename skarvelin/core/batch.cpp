/*
 * Walks a folder tree into a list of items, then cleans the supported ones on several workers. A
 * scan resolves the root and judges files by name, link target and extension; a run copies that
 * list and hands pointers to the supported items to the ordered work. Each job analyzes one item,
 * sanitizes it to a temporary result inside the output folder and saves it only if it is
 * publishable. Workers share the file system, the analyzer and the sanitizer, but each changes
 * just its own item; the publishing step is serialized by a mutex.
 */
#include "core/batch.hpp"

#include <algorithm>
#include <set>
#include <thread>

#include "core/errors.hpp"
#include "core/naming.hpp"
#include "core/ordered_work.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

// Looked up with the lowercased file name, so new entries must be lower case.
const std::set<std::string> SKIPPED_NAMES = {"desktop.ini", "thumbs.db", ".ds_store"};

// Matches the default output name alone or followed by "_" and anything, as in
// "Skarvelin_Clean_2". The default output folder lies under the scanned root, so without this a
// second scan would take in the copies of the first.
bool is_output_folder(const std::string& name) {
    return name == OUTPUT_DIR_NAME || name.rfind(std::string(OUTPUT_DIR_NAME) + "_", 0) == 0;
}

// "photo_clean.jpg" and "photo_clean (2).jpg" match; "clean_photo.jpg" does not, because the mark
// must end the name before the extension.
bool is_clean_copy(const std::string& name) {
    static const Regex clean_re(R"(_clean(?: \(\d+\))?$)");
    return clean_re.search(split_name(name).first);
}

BatchItem ignored(const Path& path, const char* reason) {
    return {path, std::nullopt, BatchItemStatus::IGNORED, std::nullopt, reason, ""};
}

// True when every component of root opens path. Whole components are compared, so "/data/a" holds
// "/data/a/x" but not "/data/ab". Root must not end in a separator, which would add an empty last
// component that matches nothing.
bool inside(const Path& path, const Path& root) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// A link is followed only while its target stays inside the scanned tree:
// otherwise a file from elsewhere would be copied into the output folder.
bool points_outside(const FolderEntry& entry, const Path& root) {
    // A link without a known target counts as outside.
    return entry.is_link && (!entry.link_target || !inside(*entry.link_target, root));
}

// Appends the rows of one folder, then those of its subfolders. An unreadable root throws, since
// there is nothing to scan; an unreadable subfolder becomes one ignored row and the walk goes on.
// Hidden entries, system files and output folders leave no row at all.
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
    // Sorting by name makes the order of the rows, and so of the progress, independent of how the
    // disk lists the folder.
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
        // Only the extension counts here. The analyzer later goes by content, so a text file named
        // "a.jpg" is pending now and fails in the run.
        auto format = format_from_extension(split_name(name).second);
        if (!format)
            items.push_back(ignored(path, "Formato não suportado no momento"));
        else
            items.push_back({path, format, BatchItemStatus::PENDING, std::nullopt, "", ""});
    }
    // Descending after the loop puts a folder's own files first: "b.jpg" comes before "a/x.jpg".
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
    PendingSanitization pending = sanitizer_.sanitize_to_temp(item.path, analysis, output_dir);
    if (!pending.result().publishable()) {
        item.status = BatchItemStatus::ATTENTION;
        item.output.reset();
        item.error = "Não sanitizado: campos identificáveis permaneceram (" +
                     text::join(pending.result().remaining_identifying) + ")";
        return;
    }
    // Both paths start from the resolved root of the scan, so comparing their text is enough:
    // "/r/b/c.jpg" under "/r" gives "b/c.jpg" and goes to the "b" folder of the output.
    Path relative = item.path.lexically_relative(root);
    Path target_folder = output_dir / relative.parent_path();
    // Held until the method returns, so no other worker can pick the same free name before this
    // copy is saved under it.
    std::lock_guard lock(publish_mutex_);
    fs_.create_folders(target_folder);
    Path destination = fs_.free_name(target_folder, item.path.filename().string());
    SanitizationResult saved = pending.save(destination);
    item.output = saved.output;
    item.status = BatchItemStatus::CLEANED;
    // The copy is saved, and the row says what it keeps as the document's
    // own content: comments and changes, removed values in its text.
    std::vector<std::string> kept;
    if (const MetadataField* content = analysis.get("kept_content")) kept.push_back(content->display_value);
    kept.insert(kept.end(), saved.kept_elsewhere.begin(), saved.kept_elsewhere.end());
    if (!kept.empty()) {
        // The status stays CLEANED: here the error text is a note, so a filled error alone does
        // not mean failure.
        item.content_kept = true;
        item.error = "Limpo, com conteúdo mantido: " + text::join(kept, "; ");
    }
}

void BatchRunner::process_safely(BatchItem& item, const Path& root, const Path& output_dir) const {
    try {
        process(item, root, output_dir);
    } catch (...) {
        // Catching everything keeps one bad document from stopping the others, and the output is
        // cleared so that a failed row names no copy.
        auto error = std::current_exception();
        item.status = BatchItemStatus::FAILED;
        item.output.reset();
        item.error = user_message(error);
        item.detail = technical_detail(error);
    }
}

// hardware_concurrency may return 0, hence the floor of one. There are never more workers than
// items: 3 items on 8 cores get 3.
unsigned BatchRunner::worker_count(int items) const {
    unsigned n = workers_ ? workers_ : std::max(1u, std::thread::hardware_concurrency());
    return std::min<unsigned>(n, static_cast<unsigned>(items));
}

namespace {

// Formats not held in memory cost nothing against the budget, nor does a file whose size cannot be
// read.
std::uint64_t bytes_held(const FileSystemPort& fs, const BatchItem& item) {
    if (!item.format || !format_row(*item.format).held_in_memory) return 0;
    return fs.file_size(item.path).value_or(0);
}

}  // namespace

BatchResult BatchRunner::run(const BatchScan& scan, const ProgressCallback& progress, const CancelQuery& should_cancel,
                             const std::optional<Path>& output_dir) const {
    BatchResult result;
    result.root = scan.root;
    result.items = scan.items;  // copies: the scan itself never changes
    // These point into result.items, which must not grow or be reassigned while the work runs.
    std::vector<BatchItem*> supported;
    for (auto& item : result.items)
        if (item.supported()) supported.push_back(&item);
    const int total = static_cast<int>(supported.size());
    // Leaves before any output folder is made, so a scan with nothing to clean adds nothing to the
    // disk.
    if (total == 0) return result;

    if (output_dir) {
        fs_.create_folders(*output_dir);
        result.output_dir = *output_dir;
    } else {
        result.output_dir = fs_.unique_dir(scan.root, OUTPUT_DIR_NAME);
    }

    // What "processing" reports: the item as scanned, never one a worker is changing.
    std::vector<BatchItem> as_scanned;
    for (const BatchItem* item : supported) {
        as_scanned.push_back(*item);
        as_scanned.back().status = BatchItemStatus::PROCESSING;
    }
    OrderedWork work;
    work.count = supported.size();
    work.workers = worker_count(total);
    // Formats whose cleaning holds the file in memory share a budget.
    work.budget = BYTES_IN_FLIGHT;
    work.cost = [&](std::size_t i) { return bytes_held(fs_, *supported[i]); };
    work.job = [&](std::size_t i) {
        supported[i]->status = BatchItemStatus::PROCESSING;
        process_safely(*supported[i], scan.root, *result.output_dir);
    };
    work.report = [&](std::size_t i, bool finished) {
        if (progress) progress(finished ? *supported[i] : as_scanned[i], static_cast<int>(i) + 1, total);
    };
    work.should_stop = should_cancel;
    // A count short of the total means the work was stopped early; items never started keep the
    // status they were scanned with.
    result.cancelled = run_ordered(work) < supported.size();
    return result;
}

}  // namespace skarvelin
