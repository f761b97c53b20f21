// Wall time of `analyze` per format beside the time of its two ExifTool
// children alone, so the program's own share shows.
//   build/bench/analyze_bench [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/analyzer.hpp"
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

// Writes one small file per format into a temporary folder, then times two bodies over each: a
// full analyze call and a bare pair of ExifTool child runs on the same path. Both go through one
// averaging helper on a steady clock, so the two means can be subtracted to give the last column.
// The helper divides by the repetition count, so a usable mean needs a count of at least 1.
static double mean_ms(int reps, const std::function<void()>& body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) body();
    std::chrono::duration<double, std::milli> total = std::chrono::steady_clock::now() - start;
    return total.count() / reps;
}

int main(int argc, char** argv) {
    int reps = argc > 1 ? std::atoi(argv[1]) : 10;
    t::TempDir dir;
    struct Fixture {
        const char* name;
        std::filesystem::path path;
    } fixtures[] = {{"JPEG", dir / "a.jpg"}, {"PNG", dir / "a.png"}, {"PDF", dir / "a.pdf"}, {"DOCX", dir / "a.docx"}};
    t::write_file(fixtures[0].path, t::tiny_jpeg());
    // ExifTool edits the file in place, so the plain JPEG has to be on disk first.
    t::exiftool({"-IFD0:Artist=Ana", "-GPS:GPSLatitude=22.9", "-overwrite_original", "--", fixtures[0].path.string()});
    t::write_file(fixtures[1].path, t::tiny_png(4, 4, {{"Title", "x"}}));
    t::write_file(fixtures[2].path, t::simple_pdf("/Author (Ana)", t::xmp_packet("<pdf:Producer>x</pdf:Producer>")));
    t::write_file(fixtures[3].path, t::make_office("docx", t::core_xml("<dc:creator>Ana</dc:creator>"), ""));

    ExifToolLocation location = t::dev_exiftool();
    ExifToolAdapter exiftool(location);
    LocalFileSystem fs;
    ImageHandler images(exiftool);
    OoxmlAdapter ooxml;
    OcfHandler packages;
    PdfRewriter pdf;
    FormatHandlers handlers = t::handlers_of(images, ooxml, pdf, packages);
    Analyzer analyzer(exiftool, fs, handlers);
    std::vector<std::string> base = location.interpreter;
    // Interpreter words first, then the script path: the common start of both child command lines.
    base.push_back(location.path.string());

    std::printf("%-6s %12s %14s %12s\n", "format", "analyze ms", "children ms", "own ms");
    for (const auto& f : fixtures) {
        double whole = mean_ms(reps, [&] { analyzer.analyze(f.path); });
        double children = mean_ms(reps, [&] {
            // Fresh copies in each repetition, because the arguments are appended to them and base
            // must stay bare.
            auto a = base, b = base;
            for (const char* arg : {"-j", "-s", "-q", "-FileType", "--"}) a.push_back(arg);
            for (const char* arg : {"-j", "-G1", "-s", "-q", "--"}) b.push_back(arg);
            a.push_back(f.path.string());
            b.push_back(f.path.string());
            // The children run one after the other, so their times add up.
            run_child(a, location.env, 60);
            run_child(b, location.env, 60);
        });
        // With 120.0 ms whole and 110.0 ms for the children, the last column shows 10.0. The two
        // means come from separate runs, so noise can push a small difference below zero.
        std::printf("%-6s %12.1f %14.1f %12.1f\n", f.name, whole, children, whole - children);
    }
    return 0;
}
