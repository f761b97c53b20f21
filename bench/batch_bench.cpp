// Cleans a folder of about 100 mixed files and reports files per second,
// peak memory and the share of wall time spent outside ExifTool children.
//   build/bench/batch_bench [files]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/batch.hpp"
#include "core/format_handlers.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "infra/images/image_handler.hpp"
#include "infra/ocf/ocf_handler.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/pdf_rewrite/pdf_rewriter.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

using namespace skarvelin;
namespace t = skarvelin::testing;
using Clock = std::chrono::steady_clock;

// Measures the time spent inside ExifTool calls (each one child process): the
// reads, and the image handler's strips and writes.
class TimedExifTool : public MetadataReader, public FormatHandler {
    // Fills a folder with files of four formats, runs the scanner and the batch runner over it,
    // and splits the wall time in two. The split rests on this counter: the wrapper class serves
    // both as metadata reader and as image handler, and its timed calls add their nanoseconds
    // here. It is mutable because those calls are const, and atomic so that additions from several
    // threads would not be lost.
    mutable std::atomic<long long> nanos_{0};
    template <typename F>
    auto timed(F f) const -> decltype(f()) {
        auto start = Clock::now();
        // The result is stored before the clock is read again, so f has to return a value. An
        // exception from f leaves before the addition and adds nothing.
        auto result = f();
        nanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        return result;
    }

public:
    // The image handler gets the real adapter, not this wrapper; otherwise its ExifTool calls
    // would be counted twice, once inside strip and once inside read. The adapter is held by
    // reference and must outlive this object.
    explicit TimedExifTool(const ExifToolAdapter& real) : real_(real), images_(real) {}
    RawTags read(const Path& p) const override {
        return timed([&] { return real_.read(p); });
    }
    std::optional<std::string> file_type(const Path& p) const override {
        return timed([&] { return real_.file_type(p); });
    }
    void strip(const Path& p, Format f) const override {
        timed([&] {
            images_.strip(p, f);
            // A dummy value, since timed cannot store the result of a void call.
            return 0;
        });
    }
    void write(const Path& p, const FieldWrites& fields) const override {
        timed([&] {
            images_.write(p, fields);
            return 0;
        });
    }
    // Forwarded without timing, so this work counts as time outside ExifTool.
    RawTags inspect(const Path& p) const override { return images_.inspect(p); }
    std::vector<FoundText> find_texts(const Path& p, const std::vector<std::string>& n) const override {
        return images_.find_texts(p, n);
    }
    double seconds() const { return nanos_.load() / 1e9; }

private:
    const ExifToolAdapter& real_;
    ImageHandler images_;
};

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 100;
    t::TempDir dir;
    std::filesystem::path root = dir / "lote";
    std::filesystem::create_directories(root / "sub");
    for (int i = 0; i < files; ++i) {
        // Multiples of 3 go to the subfolder, 34 of 100 files. As 3 and 4 share no factor, a long
        // enough run puts each format in both folders.
        std::filesystem::path folder = i % 3 ? root : root / "sub";
        std::string n = std::to_string(i);
        switch (i % 4) {
            case 0:
                t::write_file(folder / ("f" + n + ".jpg"), t::tiny_jpeg());
                t::exiftool({"-IFD0:Artist=Ana", "-overwrite_original", "--", (folder / ("f" + n + ".jpg")).string()});
                break;
            case 1:
                t::write_file(folder / ("f" + n + ".png"), t::tiny_png(4, 4, {{"Title", "x"}}));
                break;
            case 2:
                t::write_file(folder / ("f" + n + ".pdf"), t::simple_pdf("/Author (Ana)"));
                break;
            default:
                t::write_file(folder / ("f" + n + ".docx"),
                              t::make_office("docx", t::core_xml("<dc:creator>Ana</dc:creator>"), ""));
        }
    }
    ExifToolAdapter exiftool(t::dev_exiftool());
    TimedExifTool timed(exiftool);
    LocalFileSystem fs;
    OoxmlAdapter ooxml;
    OcfHandler packages;
    PdfRewriter pdf;
    FormatHandlers handlers = t::handlers_of(timed, ooxml, pdf, packages);
    Analyzer analyzer(timed, fs, handlers);
    Sanitizer sanitizer(analyzer, fs, handlers);
    BatchScanner scanner(fs);
    BatchRunner runner(sanitizer, fs, analyzer);

    auto start = Clock::now();
    // The scan is part of the measured time; writing the fixtures is not.
    BatchResult result = runner.run(scanner.scan(root));
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage usage{};
    // Covers this process and not its children. The peak is for the whole run, fixtures included,
    // and Linux gives it in KiB.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files: %d (cleaned %d, failed %d)\n", files, result.count(BatchItemStatus::CLEANED),
                result.count(BatchItemStatus::FAILED));
    std::printf("wall: %.2f s, %.1f files/s\n", wall, files / wall);
    // A wall time of 10 s with 8 s inside leaves 2 s outside, or 20.0%.
    std::printf("inside ExifTool children: %.2f s; outside: %.2f s (%.1f%% of wall)\n", timed.seconds(),
                wall - timed.seconds(), 100.0 * (wall - timed.seconds()) / wall);
    std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
