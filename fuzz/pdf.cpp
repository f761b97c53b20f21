// The PDF rewriter's open, inspect, strip and save on arbitrary bytes: every
// input is cleaned or refused with the system's errors, never half-written.
#include <cstdint>
#include <string>

#include "core/errors.hpp"
#include "fuzz_input.hpp"
#include "infra/pdf_rewrite/pdf_rewriter.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFile scratch(".pdf");
    PdfRewriter rewriter;
    auto attempt = [&](auto&& step) {
        try {
            step(scratch.write(data, size));
        } catch (const SkarvelinError&) {}
    };
    attempt([&](const Path& p) { rewriter.inspect(p); });
    attempt([&](const Path& p) { rewriter.find_texts(p, {"Ana Souza", "José"}); });
    attempt([&](const Path& p) {
        rewriter.strip(p, Format::PDF);
        rewriter.inspect(p);  // what was written opens again
    });
    attempt([&](const Path& p) { rewriter.write(p, {{"author", "Ana"}, {"keywords", "a, b"}}); });
    return 0;
}
