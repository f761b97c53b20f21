// The ZIP reader and the Office adapter's production paths (screen, inspect,
// strip as every Office format, find_texts, edit) on arbitrary bytes: every
// input is read or refused with the system's errors.
#include <cstdint>
#include <string>

#include "core/errors.hpp"
#include "fuzz_input.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/packages/zip_archive.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFile scratch(".docx");
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        zip::Archive archive = zip::read_bytes(bytes);
        // What the reader returns can always be written and read back.
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& name : archive.names) entries.emplace_back(name, archive.data.at(name));
        zip::Archive again = zip::read_bytes(zip::build(entries));
        if (again.names != archive.names || again.data != archive.data) __builtin_trap();
    } catch (const zip::InvalidArchive&) {
    } catch (const zip::UnreadableEntry&) {
    } catch (const zip::TooLarge&) {}

    OoxmlAdapter adapter;
    auto attempt = [&](auto&& step) {
        try {
            step(scratch.write(data, size));
        } catch (const SkarvelinError&) {
        } catch (const InvalidValueError&) {}
    };
    attempt([&](const Path& p) { adapter.screen(p); });
    attempt([&](const Path& p) { adapter.inspect(p); });
    attempt([&](const Path& p) { adapter.find_texts(p, {"Ana Souza", "Normal"}); });
    for (Format format : {Format::DOCX, Format::XLSX, Format::PPTX})
        attempt([&](const Path& p) {
            adapter.strip(p, format);
            adapter.inspect(p);  // a cleaned package is one the adapter reads
        });
    attempt([&](const Path& p) {
        adapter.write(p, {{"author", "Ana"}, {"title", "Relatório <&>"}, {"comment_author", std::nullopt}});
    });
    return 0;
}
