// strip on a large generated PDF beside qpdf's own command-line rewrite:
// wall time and peak resident memory of each, measured in a child process.
//   build/bench/pdf_bench [pages]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "infra/pdf_rewrite/pdf_rewriter.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

using namespace skarvelin;
namespace t = skarvelin::testing;

// Builds a PDF object by object in memory, writes it to disk, and gives each of the two rewrites
// its own forked child. The parent waits for one child before starting the next and takes its time
// and peak memory from that wait, so the runs do not compete and neither peak carries into the
// other's figure.
struct Measure {
    double seconds;
    long peak_kib;
};

template <typename F>
Measure in_child(F body) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // Skips destructors, exit handlers and stdio flushing, so the child neither runs the
        // parent's cleanup nor prints its buffered text again. After an exec this line is reached
        // only if the exec failed.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), usage.ru_maxrss};
}

int main(int argc, char** argv) {
    int pages = argc > 1 ? std::atoi(argv[1]) : 400;
    t::TempDir dir;
    // A fixed seed gives the same input on every run.
    std::mt19937 rng(7);
    // Object n sits at index n - 1. The page tree and the metadata stream hold their places until
    // their contents are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>", "", ""};
    std::string kids;
    std::string xmp = t::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana</rdf:li></rdf:Seq></dc:creator>");
    objects[2] = "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
                 "\nendstream";
    for (int i = 0; i < pages; ++i) {
        std::string content(64 * 1024, ' ');
        for (auto& c : content) c = static_cast<char>('a' + rng() % 26);
        // With three objects present the first page is object 4 and its content object 5; the next
        // pair is 6 and 7.
        int page = static_cast<int>(objects.size()) + 1;
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                          " 0 R /PieceInfo << /A << /P (x) >> >> >>");
        // The 9 extra bytes are the 8 of "BT ET % " and the newline after the content, so 65536
        // becomes 65545. The percent sign makes the letters a comment, so nothing is drawn.
        objects.push_back("<< /Length " + std::to_string(content.size() + 9) + " >>\nstream\nBT ET % " + content +
                          "\n\nendstream");
        kids += std::to_string(page) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::filesystem::path input = dir / "grande.pdf";
    t::write_file(input, t::make_pdf(objects));
    std::printf("input: %d pages, %.1f MB\n", pages, std::filesystem::file_size(input) / 1048576.0);

    std::filesystem::path ours = dir / "ours.pdf";
    // strip works in place, so it gets a copy and qpdf still reads the untouched input.
    std::filesystem::copy_file(input, ours);
    Measure m1 = in_child([&] { PdfRewriter().strip(ours, Format::PDF); });
    Measure m2 = in_child([&] {
        execlp("qpdf", "qpdf", "--object-streams=preserve", "--deterministic-id", input.c_str(),
               (dir / "theirs.pdf").c_str(), static_cast<char*>(nullptr));
    });
    std::printf("%-28s %8s %12s\n", "", "seconds", "peak MiB");
    std::printf("%-28s %8.2f %12.1f\n", "PdfRewriter::strip", m1.seconds, m1.peak_kib / 1024.0);
    std::printf("%-28s %8.2f %12.1f\n", "qpdf command line rewrite", m2.seconds, m2.peak_kib / 1024.0);
    return 0;
}
