// The batch scanner and runner over the real adapters.
#include <gtest/gtest.h>

#include "container/services.hpp"
#include "core/batch.hpp"
#include "core/errors.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Calls the batch scanner and runner directly, with services from build_default, so the tests can
// supply their own progress and cancel functions. A scan lists the items of a folder; run takes it
// with a progress handler, a cancel query and an optional output folder, and returns a result with
// its own items and statuses. One scan can feed several runs, which lets a test compare one worker
// with three. The handlers change plain counters and vectors without a lock, so run must not
// report from two threads at once. The last test uses the scanner alone.
TEST(BatchRunner, CancelledAtOnceKeepsEveryItemPending) {
    TempDir dir;
    testing::identifying_jpeg(dir / "a.jpg");
    auto services = build_default(testing::dev_exiftool());
    BatchScan scan = services->scanner->scan(dir.path());
    int calls = 0;
    BatchResult r = services->runner->run(
        scan, [&](const BatchItem&, int, int) { ++calls; }, [] { return true; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.count(BatchItemStatus::PENDING), 1);
    // The query says stop from its first call, so no item starts and no progress is reported, but
    // the output folder is still created.
    ASSERT_TRUE(r.output_dir);
    EXPECT_TRUE(fs::is_directory(*r.output_dir));
    EXPECT_EQ(scan.items[0].status, BatchItemStatus::PENDING);
}

TEST(BatchRunner, ProgressTwicePerItemAndFreeNamesInAGivenFolder) {
    TempDir dir;
    fs::path root = dir / "raiz";
    fs::create_directories(root / "fotos");
    testing::identifying_jpeg(root / "fotos" / "a.jpg");
    fs::path out = dir / "saida";
    fs::create_directories(out / "fotos");
    testing::write_file(out / "fotos" / "a.jpg", "ocupado");
    auto services = build_default(testing::dev_exiftool());
    BatchScan scan = services->scanner->scan(root);
    std::vector<std::string> events;
    BatchResult r = services->runner->run(
        scan,
        [&](const BatchItem& item, int n, int total) {
            events.push_back(std::string(value(item.status)) + " " + std::to_string(n) + "/" + std::to_string(total));
        },
        nullptr, out);
    EXPECT_EQ(events, (std::vector<std::string>{"processing 1/1", "cleaned 1/1"}));
    ASSERT_EQ(r.items.size(), 1u);
    // The name a.jpg is already taken in the given folder, so the copy gets the next free one and
    // the existing file keeps its content.
    EXPECT_EQ(r.items[0].output, out / "fotos" / "a (2).jpg");
    EXPECT_EQ(testing::read_file(out / "fotos" / "a.jpg"), "ocupado");
    EXPECT_EQ(r.output_dir, out);
    EXPECT_FALSE(fs::exists(root / "Skarvelin_Clean"));
}

TEST(BatchRunner, AProgressHandlerThatThrowsEndsTheRunWithItsError) {
    TempDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) testing::identifying_jpeg(dir / name);
    auto services = build_default(testing::dev_exiftool(), 3);
    BatchScan scan = services->scanner->scan(dir.path());
    int reports = 0;
    auto progress = [&](const BatchItem&, int, int) {
        // Five files would bring ten reports. Throwing on the second and counting exactly two
        // shows that the handler is not called again after it has failed, even with three workers.
        if (++reports == 2) throw std::runtime_error("a janela fechou");
    };
    // The workers are joined and the error reaches the caller, never a terminate.
    EXPECT_THROW(services->runner->run(scan, progress), std::runtime_error);
    EXPECT_EQ(reports, 2);
}

// Every progress report of a run, as "n/total name status".
std::vector<std::string> run_events(const BatchRunner& runner, const BatchScan& scan, const fs::path& out,
                                    const CancelQuery& cancel = nullptr) {
    std::vector<std::string> events;
    runner.run(
        scan,
        [&](const BatchItem& item, int n, int total) {
            events.push_back(std::to_string(n) + "/" + std::to_string(total) + " " + item.path.filename().string() +
                             " " + std::string(value(item.status)));
        },
        cancel, out);
    return events;
}

TEST(BatchRunner, SeveralWorkersReportExactlyAsOneAfterAnother) {
    TempDir dir;
    fs::path root = dir / "acervo";
    testing::build_batch_tree(root);
    auto one = build_default(testing::dev_exiftool(), 1);
    auto three = build_default(testing::dev_exiftool(), 3);
    BatchScan scan = one->scanner->scan(root);
    // Both runs share one scan but write to separate folders, so neither finds names taken by the
    // other. Eight supported files with two reports apiece give the 16 events expected below, and
    // the order must not depend on the number of workers.
    auto sequential = run_events(*one->runner, scan, dir / "um");
    auto parallel = run_events(*three->runner, scan, dir / "tres");
    EXPECT_EQ(parallel, sequential);
    ASSERT_EQ(sequential.size(), 16u);
    std::set<fs::path> produced[2];
    for (int i = 0; i < 2; ++i)
        for (const auto& e : fs::recursive_directory_iterator(dir / (i ? "tres" : "um")))
            if (e.is_regular_file()) produced[i].insert(fs::relative(e.path(), dir / (i ? "tres" : "um")));
    EXPECT_EQ(produced[0], produced[1]);
    EXPECT_EQ(produced[0].size(), 4u);
}

TEST(BatchRunner, CancellingFinishesOnlyWhatIsInFlight) {
    TempDir dir;
    fs::path root = dir / "fotos";
    fs::create_directories(root);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
        testing::identifying_jpeg(root / name);
    auto services = build_default(testing::dev_exiftool(), 2);
    BatchScan scan = services->scanner->scan(root);
    int finished = 0;
    std::vector<std::string> events;
    BatchResult r = services->runner->run(
        scan,
        [&](const BatchItem& item, int n, int) {
            events.push_back(std::to_string(n) + " " + std::string(value(item.status)));
            // Any status other than PROCESSING ends an item, so the cancel query turns true after
            // the first finished file.
            if (item.status != BatchItemStatus::PROCESSING) ++finished;
        },
        [&] { return finished >= 1; }, dir / "saida");
    // What had started when the cancel came finishes; nothing starts after it.
    // How many had started depends on the workers' pace, not on this test.
    int done = r.count(BatchItemStatus::CLEANED);
    EXPECT_GE(done, 1);
    EXPECT_EQ(done + r.count(BatchItemStatus::PENDING), 6);
    // If the workers had started all six files before the query turned true, nothing is left to
    // cancel and the flag stays false.
    EXPECT_EQ(r.cancelled, done < 6);
    // Finished items must form a gapless run from the start, with their reports in pairs. For i =
    // 1, events[2] is "2 processing" and events[3] is "2 cleaned".
    for (int i = 0; i < done; ++i) {
        EXPECT_EQ(r.items[static_cast<std::size_t>(i)].status, BatchItemStatus::CLEANED);
        EXPECT_EQ(events[2 * i], std::to_string(i + 1) + " processing");
        EXPECT_EQ(events[2 * i + 1], std::to_string(i + 1) + " cleaned");
    }
    EXPECT_EQ(events.size(), static_cast<std::size_t>(2 * done));
}

TEST(BatchScanner, ScanOrderAndIgnoredItems) {
    TempDir dir;
    fs::create_directories(dir / "b" / "sub");
    fs::create_directories(dir / "a");
    // Each file holds just an x, so the formats found below can come from the extensions alone, in
    // upper or lower case. A name ending in _clean counts as a clean copy even with a number after
    // it.
    for (const char* f : {"a_clean.pdf", "b_clean (2).jpg", "notes.txt", "c.PDF", "z.jpeg", "b/sub/e.png", "a/d.docx"})
        testing::write_file(dir / f, "x");
    LocalFileSystem lfs;
    BatchScanner scanner(lfs);
    BatchScan scan = scanner.scan(dir.path());
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& i : scan.items)
        seen.emplace_back(fs::relative(i.path, dir.path()).string(),
                          i.format ? std::string(value(*i.format)) : i.error);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"a_clean.pdf", "Já é uma cópia limpa"},
                                                                      {"b_clean (2).jpg", "Já é uma cópia limpa"},
                                                                      {"c.PDF", "pdf"},
                                                                      {"notes.txt", "Formato não suportado no momento"},
                                                                      {"z.jpeg", "jpeg"},
                                                                      {"a/d.docx", "docx"},
                                                                      {"b/sub/e.png", "png"}}));
    // False keeps the scan out of subfolders: of the seven items, those in a and b/sub drop out
    // and five remain.
    EXPECT_EQ(scanner.scan(dir.path(), false).items.size(), 5u);
    EXPECT_THROW(scanner.scan(dir / "notes.txt"), NotAFolderError);
}

}  // namespace
}  // namespace skarvelin
