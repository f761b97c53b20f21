#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/format_handlers.hpp"
#include "core/models.hpp"
#include "infra/exiftool/child_process.hpp"
#include "infra/exiftool_locator/exiftool_locator.hpp"

namespace skarvelin::testing {

namespace fs = std::filesystem;

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// While alive, files this process writes cannot grow past `bytes`: writes
// beyond fail with EFBIG, as on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long previous_;
    void (*previous_handler_)(int);
};

// Names in the folder that a Skarvelin working file would have.
std::vector<std::string> working_files(const fs::path& folder);

void write_file(const fs::path& path, const std::string& bytes);
std::string read_file(const fs::path& path);

// Tiny images made at test time.
std::string tiny_jpeg(int width = 8, int height = 8, const std::string& icc_profile = "");
std::string tiny_png(int width = 4, int height = 4, const std::vector<std::pair<std::string, std::string>>& text = {});
std::string tiny_icc_profile(const std::string& description);
// A 1×1 GIF89a with two colours, `blocks` (extensions, written as they
// stand) between the colour table and the image.
std::string tiny_gif(const std::string& blocks = "");
// A GIF extension block: introducer, label, the data in sub-blocks, terminator.
std::string gif_extension(unsigned label, const std::string& data);
// One PNG chunk: length, type, data and CRC.
std::string png_chunk(const std::string& type, const std::string& data);
// Decoded pixels of a JPEG, and the concatenated IDAT data of a PNG.
std::string jpeg_pixels(const std::string& jpeg);
std::string png_image_data(const std::string& png);
// The chunk types of a PNG, in order.
std::vector<std::string> chunk_types(const std::string& png);
// A PNG with rendering chunks, a private chunk and a text chunk; `bad_crc`
// spoils the sRGB chunk's checksum, a fault ExifTool calls minor.
std::string png_with_extra_chunks(bool bad_crc = false);

// A PDF built from object bodies (object 1 is the catalog); `trailer_extra`
// goes into the trailer dictionary, for example "/Info 5 0 R".
std::string make_pdf(const std::vector<std::string>& objects, const std::string& trailer_extra = "");

// A ZIP archive of the entries, in order, deflated (libzip).
// Entries named in `encrypted` are stored with AES-256 under a password.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::vector<std::string>& encrypted = {});

// A minimal Office package of the kind given ("docx", "xlsx", "pptx"), with
// the core and app parts given (empty: left out) and extra entries.
std::string make_office(const std::string& kind, const std::string& core_xml, const std::string& app_xml,
                        const std::vector<std::pair<std::string, std::string>>& extra = {});
std::string core_xml(const std::string& inner);
std::string app_xml(const std::string& inner);

// A stand-in ExifTool in Perl: `body` handles one operation, its arguments
// in @ARGV, as a per-call run would. Started with "-stay_open True -@ -" it
// reads operations from standard input as ExifTool does and answers each with
// its "{readyN}" markers; an `exit` in the body then ends the whole session.
// The body can tell the modes apart by `$SESSION`.
std::string stand_in_exiftool(const std::string& body);

// A tiny JPEG at `path` with an author and a GPS latitude, written by ExifTool.
void identifying_jpeg(const fs::path& path);
// A raw tag's value, null when the tag is absent.
const RawValue* find_tag(const RawTags& tags, const std::string& key);
// A raw tag's value as text: a string as itself, an integer in decimal, a
// one-item list as its item; "<list>" for a longer list, "<other>" for another
// kind of value and "<absent>" when the tag is missing.
std::string tag_text(const RawTags& tags, const std::string& key);

// The development copy of ExifTool that the set-up links.
ExifToolLocation dev_exiftool();
// Runs ExifTool with the arguments and returns its result.
ChildResult exiftool(const std::vector<std::string>& args);

// The built program, run with arguments; standard input is /dev/null.
struct ProgramRun {
    int status = 0;
    std::string out;
    std::string err;
};
ProgramRun run_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});
// The registry keys of the fields in `analyze --json` output.
std::set<std::string> keys_in(const std::string& json);
// A file analysed, cleaned into the folder "limpas" beside it and its copy
// analysed again, through the built program; an analysis that fails is a
// test failure. `copy` is where the clean copy is (checked by the caller).
struct CleanedThroughProgram {
    std::set<std::string> found;  // the keys of the original's analysis
    ProgramRun cleaned;
    fs::path copy;
    std::set<std::string> left;  // the keys of the copy's analysis
};
CleanedThroughProgram clean_through_program(const fs::path& original);
// The same without the powers of root (as "nobody" when run as root), so that
// permissions apply; the files it needs must be open to others.
ProgramRun run_program_unprivileged(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env = {});

// The built program started in the background with output discarded; the
// caller signals it and collects its exit status with wait_program.
pid_t start_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});
// Exit status, or 128 + the signal that ended it.
int wait_program(pid_t pid);
// True once the process is gone or a zombie (waiting for a parent that may
// never reap it), polling for up to two seconds.
bool process_ended(pid_t pid);

// The handlers of the document and picture families, wired as the program wires them.
inline FormatHandlers handlers_of(const FormatHandler& images, const FormatHandler& office, const FormatHandler& pdf,
                                  const FormatHandler& packages) {
    FormatHandlers handlers;
    handlers.add(Writer::Image, images);
    handlers.add(Writer::Ooxml, office);
    handlers.add(Writer::Pdf, pdf);
    handlers.add(Writer::Ocf, packages);
    return handlers;
}

// And the families of films and sound.
inline FormatHandlers handlers_of(const FormatHandler& images, const FormatHandler& office, const FormatHandler& pdf,
                                  const FormatHandler& packages, const FormatHandler& movies,
                                  const FormatHandler& sounds) {
    FormatHandlers handlers = handlers_of(images, office, pdf, packages);
    handlers.add(Writer::Movie, movies);
    handlers.add(Writer::Sound, sounds);
    return handlers;
}

}  // namespace skarvelin::testing
