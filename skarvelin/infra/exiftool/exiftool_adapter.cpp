#include "infra/exiftool/exiftool_adapter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"
#include "infra/crypto/crypto.hpp"
#include "infra/exiftool/exiftool_session.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/movie/movie_boxes.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

const Regex& tag_name_re() {
    // \z, not $: "$" would also match before a final line feed.
    static const Regex re(R"(\A[A-Za-z0-9_\-]+(:[A-Za-z0-9_\-]+)?\z)");
    return re;
}

const Regex& control_re() {
    static const Regex re(R"([\x00-\x08\x0a-\x1f\x7f])");
    return re;
}

RawValue to_raw(const ordered_json& j) {
    switch (j.type()) {
        case ordered_json::value_t::string:
            return RawValue(j.get<std::string>());
        case ordered_json::value_t::boolean:
            return RawValue(j.get<bool>());
        case ordered_json::value_t::number_integer:
            return RawValue(j.get<std::int64_t>());
        case ordered_json::value_t::number_unsigned: {
            auto u = j.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return RawValue(static_cast<std::int64_t>(u));
            return RawValue(std::to_string(u));
        }
        case ordered_json::value_t::number_float:
            return RawValue(j.get<double>());
        case ordered_json::value_t::array: {
            RawList list;
            for (const auto& e : j) list.push_back(to_raw(e));
            return RawValue(std::move(list));
        }
        case ordered_json::value_t::object: {
            RawMap map;
            for (const auto& [k, v] : j.items()) map.emplace_back(k, to_raw(v));
            return RawValue(std::move(map));
        }
        case ordered_json::value_t::null:
        default:
            return RawValue(std::string());
    }
}

std::string name_of(const Path& path) { return path.filename().string(); }

// ExifTool's objects nest a few levels at most; deeper input is refused
// before it is built, as the value conversion below recurses.
constexpr int MAX_JSON_DEPTH = 32;

ordered_json parse_json(const std::string& text) {
    return ordered_json::parse(text, [](int depth, ordered_json::parse_event_t, ordered_json&) {
        if (depth > MAX_JSON_DEPTH) throw std::length_error("JSON nesting too deep");
        return true;
    });
}

std::string trimmed(const std::string& s) { return text::trim(s); }

}  // namespace

std::string quoted_literal(const std::string& s) {
    bool has_single = s.find('\'') != std::string::npos;
    bool has_double = s.find('"') != std::string::npos;
    char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    for (char32_t c : text::to_u32(s)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == static_cast<char32_t>(quote))
            out += std::string("\\") + quote;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (c >= 0x80 && c < 0xA0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += text::to_utf8(c);
        }
    }
    out += quote;
    return out;
}

ExifToolCommand build_exiftool_command(Platform platform, const ExifToolLocation& location,
                                       const std::vector<std::string>& arguments, const std::optional<fs::path>& file,
                                       const fs::path& argument_file) {
    ExifToolCommand cmd;
    cmd.argv = location.interpreter;
    cmd.argv.push_back(location.path.string());
    std::vector<std::string> tail = arguments;
    if (file) {
        // "--" ends option parsing, so a name starting with "-" stays a name.
        tail.push_back("--");
        tail.push_back(file->string());
    }
    if (platform == Platform::Windows) {
        std::string content;
        for (const auto& a : tail) content += a + "\n";
        cmd.argument_file_content = content;
        for (const char* a : {"-charset", "filename=utf8", "-@"}) cmd.argv.push_back(a);
        cmd.argv.push_back(argument_file.string());
    } else {
        cmd.argv.insert(cmd.argv.end(), tail.begin(), tail.end());
    }
    return cmd;
}

RawTags tags_from_read_output(const std::string& out) {
    ordered_json parsed;
    try {
        parsed = text::is_blank(out) ? ordered_json::array() : parse_json(out);
    } catch (const std::exception&) {
        throw ExifToolError("Saída do ExifTool não pôde ser interpretada.", std::current_exception());
    }
    if (!parsed.is_array()) throw ExifToolError("Saída do ExifTool não pôde ser interpretada.");
    if (parsed.empty()) throw ExifToolError("ExifTool não retornou dados para o arquivo.");
    const auto& first = parsed.front();
    if (!first.is_object()) throw ExifToolError("Saída do ExifTool não pôde ser interpretada.");
    RawTags tags;
    for (const auto& [k, v] : first.items()) tags.emplace_back(k, to_raw(v));
    if (first.contains("ExifTool:Error")) {
        const auto& e = first["ExifTool:Error"];
        std::string message = e.is_string() ? e.get<std::string>() : e.dump();
        if (!message.empty()) throw ProtectedOrCorruptError(message);
    }
    return tags;
}

ExifToolMode default_exiftool_mode(Platform platform, const std::optional<std::string>& session_variable) {
    if (platform == Platform::Windows || (session_variable && *session_variable == "0")) return ExifToolMode::PerCall;
    return ExifToolMode::Sessions;
}

ExifToolAdapter::ExifToolAdapter(std::optional<ExifToolLocation> location, double timeout,
                                 std::optional<ExifToolMode> mode)
    : location_(location ? std::move(*location) : locate()), timeout_(timeout) {
    ExifToolMode chosen =
        mode ? *mode : default_exiftool_mode(current_platform(), process_env()("SKARVELIN_EXIFTOOL_SESSION"));
    // Whatever this run's mode, sessions a killed run left behind end now.
    sweep_orphaned_sessions();
    if (chosen == ExifToolMode::Sessions) {
        std::vector<std::string> command = location_.interpreter;
        command.push_back(location_.path.string());
        pool_ = std::make_shared<SessionPool>(command, location_.env);
    }
}

namespace {

// The child's failures as the adapter's own errors, the same in both modes.
template <typename Run>
ChildResult as_exiftool_errors(Run run) {
    try {
        return run();
    } catch (const ChildNotFound& e) {
        throw ExifToolError(std::string("ExifTool não pôde ser executado: ") + e.what(), std::current_exception());
    } catch (const ChildTimedOut&) {
        throw ExifToolError("ExifTool excedeu o tempo limite.", std::current_exception());
    } catch (const ChildOutputTooLarge&) {
        throw ExifToolError("Saída do ExifTool grande demais.", std::current_exception());
    } catch (const SessionDied& e) {
        std::string said = text::trim(e.what());
        throw ExifToolError("ExifTool encerrou inesperadamente." + (said.empty() ? "" : " " + said),
                            std::current_exception());
    }
}

bool fits_one_line(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

ChildResult ExifToolAdapter::run(const std::vector<std::string>& arguments, const std::optional<Path>& path) const {
    // A session takes one argument per line and no "--": the file goes last as
    // an absolute path, which no option can look like.
    std::optional<std::string> file;
    if (path) file = fs::absolute(*path).string();
    bool one_line = std::all_of(arguments.begin(), arguments.end(), fits_one_line) && (!file || fits_one_line(*file));
    if (pool_ && one_line) {
        std::vector<std::string> args = arguments;
        if (file) args.push_back(*file);
        return as_exiftool_errors([&] { return pool_->execute(args, timeout_); });
    }
    Platform platform = current_platform();
    // Windows passes arguments through an argument file (its command line is
    // not UTF-8): a new file in a folder only this user can enter, created
    // exclusively, so nobody can plant or read it.
    fs::path folder, argfile;
    struct ArgFileGuard {
        fs::path folder;
        ~ArgFileGuard() {
            std::error_code ec;
            if (!folder.empty()) fs::remove_all(folder, ec);
        }
    } guard;
    if (platform == Platform::Windows) {
        std::error_code ec;
        // Named as a workspace, so a killed run's folder is swept by the next.
        folder = os::make_private_temp_folder("skarvelin-" + std::to_string(os::process_id()) + "-", ec);
        if (ec) throw ExifToolError("Não foi possível preparar os argumentos do ExifTool: " + ec.message());
        guard.folder = folder;
        argfile = folder / "args.txt";
    }
    ExifToolCommand cmd = build_exiftool_command(platform, location_, arguments, path, argfile);
    if (cmd.argument_file_content) {
        std::error_code ec;
        os::File f = os::open_for_writing(argfile, os::Creation::NewOnly, ec);
        if (!ec) f.write_all(*cmd.argument_file_content, ec);
        if (!ec) f.close(ec);
        if (ec) throw ExifToolError("Não foi possível preparar os argumentos do ExifTool: " + ec.message());
    }
    return as_exiftool_errors([&] { return run_child(cmd.argv, location_.env, timeout_); });
}

void ExifToolAdapter::check_path(const Path& path) const {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw FileAccessError("Arquivo não encontrado ou não é um arquivo regular: " + name_of(path));
    if (!os::can_access(path, os::Access::Read)) throw FileAccessError("Sem permissão de leitura: " + name_of(path));
}

namespace {

// An MPEG audio frame's sync word: eleven bits set.
bool starts_with_frame_sync(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[2] = {};
    return in.read(reinterpret_cast<char*>(head), 2) && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

// The size of a QuickTime or ISO media file (a film, a sound of the
// family, HEIF) whose last box is written with size 0, "to the end of the
// file": ExifTool reads nothing of such a box. Absent for any other file.
std::optional<std::uint64_t> open_ended_film(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    if (!in.read(head, 8)) return std::nullopt;
    std::string_view type(head + 4, 4);
    if (type != "ftyp" && type != "moov" && type != "mdat" && type != "wide" && type != "free") return std::nullopt;
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec || !movie::open_ended_box(in, size)) return std::nullopt;
    return size;
}

}  // namespace

RawTags ExifToolAdapter::read(const Path& path) const {
    check_path(path);
    // The movie box and its names are read from a stand-in that gives the
    // open-ended box its size, in place of a read that would find nothing.
    if (auto size = open_ended_film(path))
        return read_stand_in(
            path, [&](std::ifstream& from, std::ofstream& out) { movie::write_reading_copy(from, *size, out); });
    ChildResult r = run({"-j", "-G1", "-s", "-q"}, path);
    if (r.status != 0 && text::is_blank(r.out)) {
        check_path(path);
        std::string err = trimmed(r.err);
        throw ExifToolError(err.empty() ? "ExifTool falhou (código " + std::to_string(r.status) + ")." : err);
    }
    // ExifTool 12.57 gives up on an MP3 that starts straight with a frame
    // when the first kilobytes of sound happen to hold the start code of an
    // MPEG video packet; behind a tag header it reads the same frames.
    if (r.out.find("File format error") != std::string::npos && starts_with_frame_sync(path)) {
        RawTags tags = read_stand_in(path, [&](std::ifstream& in, std::ofstream& out) {
            out.write("ID3\x04\0\0\0\0\0\0", 10);
            out << in.rdbuf();
        });
        // The header added is no tag of the file's.
        std::erase_if(tags, [](const auto& t) { return t.first == "ID3:ID3Size"; });
        return tags;
    }
    return tags_from_read_output(r.out);
}

// The file is read from a private copy written by `write` in its place.
RawTags ExifToolAdapter::read_stand_in(const Path& path,
                                       const std::function<void(std::ifstream&, std::ofstream&)>& write) const {
    std::error_code ec;
    fs::path folder = os::make_private_temp_folder("skarvelin-" + std::to_string(os::process_id()) + "-", ec);
    if (ec) throw FileAccessError("Não foi possível preparar uma pasta de trabalho: " + ec.message());
    struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{folder};
    fs::path copy = folder / ("copia" + path.extension().string());
    {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        write(in, out);
        if (!out.good()) throw FileAccessError("Falha ao ler " + name_of(path));
    }
    return tags_from_read_output(run({"-j", "-G1", "-s", "-q"}, copy).out);
}

std::optional<std::string> ExifToolAdapter::file_type(const Path& path) const {
    check_path(path);
    ChildResult r = run({"-j", "-s", "-q", "-FileType"}, path);
    // ExifTool always answers for a readable file; no answer and a failure
    // status means the engine itself could not run (a missing Perl module),
    // which is not the file's fault.
    if (r.status != 0 && text::is_blank(r.out)) {
        check_path(path);  // a file that vanished meanwhile is an access failure
        std::string err = trimmed(r.err);
        throw ExifToolError(err.empty() ? "ExifTool falhou (código " + std::to_string(r.status) + ")." : err);
    }
    try {
        ordered_json parsed = text::is_blank(r.out) ? ordered_json::array() : parse_json(r.out);
        if (!parsed.is_array() || parsed.empty() || !parsed.front().is_object()) return std::nullopt;
        const auto& first = parsed.front();
        if (!first.contains("FileType")) return std::nullopt;
        const auto& v = first["FileType"];
        std::string type = v.is_string() ? v.get<std::string>() : v.dump();
        if (type.empty()) return std::nullopt;
        return type;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ExifToolAdapter::write(std::vector<std::string> arguments, const Path& path) const {
    check_path(path);
    if (!os::can_access(path, os::Access::Write)) throw FileAccessError("Sem permissão de escrita: " + name_of(path));
    arguments.push_back("-overwrite_original");
    ChildResult r = run(arguments, path);
    auto confirmed = [](const ChildResult& result) {
        return result.status == 0 && (result.out.find("1 image files updated") != std::string::npos ||
                                      result.out.find("1 image files unchanged") != std::string::npos);
    };
    // A file refused only for a minor fault (a bad CRC in an ancillary PNG
    // chunk) is written once more allowing it; the copy is verified as usual.
    if (!confirmed(r) && r.err.find("Error: [minor]") != std::string::npos) {
        arguments.insert(arguments.begin(), "-m");
        r = run(arguments, path);
    }
    if (confirmed(r)) return;
    std::string message = trimmed(r.err);
    if (message.empty()) message = trimmed(r.out);
    if (message.empty()) message = "ExifTool não atualizou o arquivo.";
    if (message.find("JPEG EOI marker not found") != std::string::npos)
        throw TruncatedImageError("JPEG truncado: " + message);
    if (message.find("Format error in file") != std::string::npos)
        throw ProtectedOrCorruptError("Imagem danificada: " + message);
    throw ExifToolError(message);
}

void ExifToolAdapter::validate_value(const std::string& tag, const std::optional<std::string>& value) {
    if (text::sanitize_utf8(tag) != tag || !tag_name_re().search(tag))
        throw InvalidValueError("Nome de tag inválido: " + quoted_literal(text::sanitize_utf8(tag)));
    // Bytes that are not UTF-8 are refused like control characters: they
    // would reach the file as they are.
    if (value && (text::sanitize_utf8(*value) != *value || control_re().search(*value)))
        throw InvalidValueError("Valor contém caracteres de controle ou quebras de linha.");
}

void ExifToolAdapter::write_tags(const Path& path, const FieldWrites& tags) const {
    std::vector<std::string> args;
    for (const auto& [tag, value] : tags) {
        validate_value(tag, value);
        args.push_back("-" + tag + "=" + value.value_or(""));
    }
    if (args.empty()) return;
    write(std::move(args), path);
}

}  // namespace skarvelin
