// The OpenDocument and EPUB handler's production paths (inspect, strip as a
// document and as a book, find_texts) on arbitrary bytes: every input is read
// or refused with the system's errors, and a cleaned package is one the
// handler reads and cleans again to the same bytes.
#include <cstdint>
#include <string>

#include "core/errors.hpp"
#include "fuzz_input.hpp"
#include "infra/ocf/ocf_handler.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFile scratch(".odt");
    OcfHandler handler;
    auto attempt = [&](auto&& step) {
        try {
            step(scratch.write(data, size));
        } catch (const SkarvelinError&) {}
    };
    attempt([&](const Path& p) { handler.inspect(p); });
    attempt([&](const Path& p) { handler.find_texts(p, {"Ana Souza", "Autor"}); });
    for (Format format : {Format::ODT, Format::EPUB})
        attempt([&](const Path& p) {
            handler.strip(p, format);
            std::string once = fuzz::contents(p);
            handler.inspect(p);
            handler.strip(p, format);
            if (fuzz::contents(p) != once) __builtin_trap();
        });
    return 0;
}
