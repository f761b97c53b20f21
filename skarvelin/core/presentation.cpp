/*
 * Turns metadata values, as ExifTool prints them, into the text a Brazilian reader sees.
 * `presented_value` is the entry for a field and `presented_text` the one for a bare value: the
 * word table is tried first, then a fixed list of rules. Each rule recognises one shape of value
 * and returns an empty string for anything else, so empty means "not mine" and the next rule gets
 * its turn. A value that no rule claims comes back unchanged. Pixel and decimal forms need the
 * field's tag and category, so they are tried in `presented_value` alone.
 */
#include "core/presentation.hpp"

#include <cmath>
#include <utility>

#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

// ExifTool's English for the values people meet most; anything else stays
// as ExifTool prints it.
// ExifTool | shown
constexpr std::pair<std::string_view, std::string_view> WORDS[] = {
    {"None", "Nenhum"},
    {"Unknown", "Desconhecido"},
    {"Yes", "Sim"},
    {"No", "Não"},
    {"True", "Sim"},
    {"False", "Não"},
    {"On", "Ligado"},
    {"Off", "Desligado"},
    {"Auto", "Automático"},
    {"Manual", "Manual"},
    {"Normal", "Normal"},
    {"Not Defined", "Não definido"},
    {"Standard", "Padrão"},
    // Cardinal directions.
    {"North", "Norte"},
    {"South", "Sul"},
    {"East", "Leste"},
    {"West", "Oeste"},
    {"Above Sea Level", "Acima do nível do mar"},
    {"Below Sea Level", "Abaixo do nível do mar"},
    // Orientation.
    {"Horizontal (normal)", "Horizontal (normal)"},
    {"Mirror horizontal", "Espelhada na horizontal"},
    {"Rotate 180", "Girada 180°"},
    {"Mirror vertical", "Espelhada na vertical"},
    {"Mirror horizontal and rotate 270 CW", "Espelhada na horizontal e girada 270° no sentido horário"},
    {"Rotate 90 CW", "Girada 90° no sentido horário"},
    {"Mirror horizontal and rotate 90 CW", "Espelhada na horizontal e girada 90° no sentido horário"},
    {"Rotate 270 CW", "Girada 270° no sentido horário"},
    // Encoding and colour.
    {"Big-endian (Motorola, MM)", "Big-endian (Motorola, MM)"},
    {"Little-endian (Intel, II)", "Little-endian (Intel, II)"},
    {"Baseline DCT, Huffman coding", "DCT básica, codificação Huffman"},
    {"Extended sequential DCT, Huffman coding", "DCT sequencial estendida, codificação Huffman"},
    {"Progressive DCT, Huffman coding", "DCT progressiva, codificação Huffman"},
    {"Lossless, Huffman coding", "Sem perdas, codificação Huffman"},
    {"Centered", "Centralizado"},
    {"Co-sited", "Coincidente"},
    {"Uncalibrated", "Não calibrado"},
    {"inches", "polegadas"},
    {"cm", "cm"},
    {"Deflate/Inflate", "Deflate"},
    {"Adaptive", "Adaptativo"},
    {"Noninterlaced", "Não entrelaçado"},
    {"Adam7 Interlace", "Entrelaçado (Adam7)"},
    {"Grayscale", "Tons de cinza"},
    {"Grayscale with Alpha", "Tons de cinza com transparência"},
    {"RGB with Alpha", "RGB com transparência"},
    {"Palette", "Paleta"},
    {"Perceptual", "Perceptual"},
    {"Relative Colorimetric", "Colorimétrica relativa"},
    {"Saturation", "Saturação"},
    {"Absolute Colorimetric", "Colorimétrica absoluta"},
    // Flash.
    {"No Flash", "Sem flash"},
    {"Fired", "Disparado"},
    {"No flash function", "Sem função de flash"},
    {"Off, Did not fire", "Desligado, não disparou"},
    {"On, Fired", "Ligado, disparou"},
    {"On, Did not fire", "Ligado, não disparou"},
    {"Auto, Did not fire", "Automático, não disparou"},
    {"Auto, Fired", "Automático, disparou"},
    {"Auto, Fired, Red-eye reduction", "Automático, disparou, redução de olhos vermelhos"},
    // Metering, exposure and scene.
    {"Average", "Média"},
    {"Center-weighted average", "Média ponderada ao centro"},
    {"Spot", "Pontual"},
    {"Multi-spot", "Vários pontos"},
    {"Multi-segment", "Matricial"},
    {"Partial", "Parcial"},
    {"Program AE", "Programa automático"},
    {"Aperture-priority AE", "Prioridade de abertura"},
    {"Shutter speed priority AE", "Prioridade de velocidade"},
    {"Creative (Slow speed)", "Criativo (baixa velocidade)"},
    {"Action (High speed)", "Ação (alta velocidade)"},
    {"Portrait", "Retrato"},
    {"Landscape", "Paisagem"},
    {"Night", "Noturna"},
    {"Auto bracket", "Bracketing automático"},
    {"Directly photographed", "Fotografada diretamente"},
    {"Digital Camera", "Câmera digital"},
    {"One-chip color area", "Sensor de cor de um chip"},
};

// Scans WORDS for an exact, case-sensitive match and returns a view into the static table, so the
// result outlives the argument.
std::string_view word(std::string_view value) {
    for (const auto& [from, to] : WORDS)
        if (from == value) return to;
    // An empty view means "no entry", so no row of the table may translate to an empty string.
    return {};
}

// Spelled as UTF-8 bytes because U+2212 is three bytes long and does not fit in a char.
constexpr const char* MINUS = "\xE2\x88\x92";  // U+2212

// "2024:03:01 09:00:00-03:00" as "01/03/2024 09:00:00 (UTC−03:00)".
std::string date_text(std::string_view value) {
    // Groups 1 to 3 are year, month and day, 4 to 7 hour, minute, second and fraction, 8 the zone.
    // Time and zone are optional, but the anchors demand that the whole value be a date, so a
    // sentence that contains one is left alone.
    static const Regex date(
        R"(\A(\d{4}):(\d{2}):(\d{2})(?: (\d{2}):(\d{2})(?::(\d{2}))?(?:\.(\d+))?)?(Z|[+-]\d{2}:\d{2})?\z)");
    auto m = date.find(value);
    if (!m) return {};
    // Takes the group's number as the pattern counts it, from 1, while the vector starts at 0; a
    // group that took no part in the match reads as an empty string.
    auto g = [&](std::size_t i) { return m->groups[i - 1].value_or(""); };
    // A zeroed date such as "0000:00:00 00:00:00" is no real day; refusing it here leaves it as
    // ExifTool printed it.
    if (g(1) == "0000") return {};
    std::string out = g(3) + "/" + g(2) + "/" + g(1);
    // Without a time only the day is written: "2024:03:01" gives "01/03/2024".
    if (!g(4).empty()) {
        out += " " + g(4) + ":" + g(5);
        if (!g(6).empty()) out += ":" + g(6);
        // The fraction follows a decimal comma, so "09:00:00.25" reads "09:00:00,25".
        if (!g(7).empty()) out += "," + g(7);
    }
    // All three spellings of a zero offset read as plain UTC. For the others the sign is written
    // anew and `substr(1)` drops the old one, so a negative offset gets the true minus sign
    // instead of a hyphen.
    std::string zone = g(8);
    if (zone == "Z" || zone == "+00:00" || zone == "-00:00")
        out += " (UTC)";
    else if (!zone.empty())
        out += " (UTC" + (zone[0] == '-' ? std::string(MINUS) : std::string("+")) + zone.substr(1) + ")";
    return out;
}

// "2.1 hours" as "2 h 6 min", "12 minutes" as "12 min".
std::string duration_text(std::string_view value) {
    // The unit may be singular or plural, and one number with one unit must fill the whole value.
    static const Regex duration(R"(\A(\d+(?:\.\d+)?) (hours?|minutes?|seconds?|days?)\z)");
    auto m = duration.find(value);
    if (!m) return {};
    double amount = text::parse_decimal(*m->groups[0]);
    std::string unit = *m->groups[1];
    // Seconds are rounded and never turned into minutes: "90 seconds" gives "90 s".
    if (unit.starts_with("second")) return std::to_string(std::lround(amount)) + " s";
    // The pattern admits four units; seconds have returned by now, so whatever is neither minutes
    // nor hours is days, at 1440 minutes each.
    double minutes = unit.starts_with("minute") ? amount : unit.starts_with("hour") ? amount * 60 : amount * 1440;
    long total = std::lround(minutes);
    // Worked on whole minutes: "1.5 days" is 2160, which leaves 1 day, then 720 minutes or 12
    // hours, then 0, and reads "1 dia 12 h".
    long days = total / 1440, hours = total % 1440 / 60, rest = total % 60;
    std::string out;
    if (days) out += std::to_string(days) + (days == 1 ? " dia" : " dias");
    if (hours) out += (out.empty() ? "" : " ") + std::to_string(hours) + " h";
    // Zero parts are skipped, but a total of zero must still say something, hence "0 min" when
    // nothing was written before.
    if (rest || out.empty()) out += (out.empty() ? "" : " ") + std::to_string(rest) + " min";
    return out;
}

// OpenDocument's editing time as ISO 8601 writes it ("P1DT11H31M20S"),
// in the words of the durations above; numbers too long to be a real
// duration are left as written rather than overflow.
std::string iso_duration_text(std::string_view value) {
    static const Regex iso(R"(\AP(?:(\d{1,6})D)?(?:T(?:(\d{1,9})H)?(?:(\d{1,9})M)?(?:(\d{1,9}(?:\.\d+)?)S)?)?\z)");
    auto m = iso.find(value);
    // Since each part of the pattern is optional, a bare "P" or "PT" matches too; neither states a
    // duration, so both stay as written.
    if (!m || value == "P" || value == "PT") return {};
    // Counts the groups from 0, unlike the helper in `date_text`; a part that is absent adds
    // nothing.
    auto part = [&](std::size_t i) { return m->groups[i] ? text::parse_decimal(*m->groups[i]) : 0.0; };
    // "P1DT11H31M20S" is 86400 + 39600 + 1860 + 20 = 127880 seconds, rounded below to 2131
    // minutes, which `duration_text` writes as "1 dia 11 h 31 min".
    double seconds = part(0) * 86400 + part(1) * 3600 + part(2) * 60 + part(3);
    if (seconds < 60) return std::to_string(std::lround(seconds)) + " s";
    // Goes through the text form that `duration_text` accepts, so both kinds of duration share one
    // wording.
    return duration_text(std::to_string(std::lround(seconds / 60)) + " minutes");
}

// ExifTool's note for a value it does not print ("(Binary data 3489 bytes,
// use -b option to extract)"); a size too long to convert stays as written.
std::string binary_text(std::string_view value) {
    // Fifteen digits always fit in 64 bits, so the conversion below cannot overflow.
    static const Regex binary(R"(\A\(Binary data (\d{1,15}) bytes, use -b option to extract\)\z)");
    auto m = binary.find(value);
    if (!m) return {};
    // 3489 bytes are 3.41 KB, shown as "Dados binários (3,4 KB)".
    return "Dados binários (" + size_text(std::stoull(*m->groups[0])) + ")";
}

// "22 deg 54' 30.00\" S" as "22°54′30″ S", wherever it stands in the value.
std::string coordinates_text(std::string_view value) {
    // Not anchored, because one value may hold a latitude and a longitude. The \b keeps the N of a
    // word such as "North" from being taken for a direction.
    static const Regex part(R"((\d+) deg (\d+)' (\d+(?:\.\d+)?)\"(?: ([NSEW])\b)?)");
    auto matches = part.find_all(value);
    if (matches.empty()) return {};
    std::string out;
    // Byte offset of the end of the last match; the text between two matches, such as ", ", is
    // copied through from here.
    std::size_t at = 0;
    for (const auto& m : matches) {
        out.append(value.substr(at, m.begin - at));
        double seconds = text::parse_decimal(*m.groups[2]);
        // Two decimals are printed and then trimmed: "30.00" loses its zeros, then its point, and
        // becomes "30", while "7.50" becomes "7,5". The point stops the trimming of zeros, so the
        // 0 of "30" survives.
        std::string s = text::fixed(std::round(seconds * 100) / 100, 2);
        while (s.ends_with('0')) s.pop_back();
        if (s.ends_with('.')) s.pop_back();
        for (char& c : s)
            if (c == '.') c = ',';
        // The bytes are the degree sign, the prime and the double prime in UTF-8.
        out += *m.groups[0] + "\xC2\xB0" + *m.groups[1] + "\xE2\x80\xB2" + s + "\xE2\x80\xB3";
        if (m.groups[3]) {
            // East and west change letter in Portuguese: L for Leste, O for Oeste.
            static constexpr std::pair<char, const char*> DIRECTIONS[] = {
                {'N', "N"}, {'S', "S"}, {'E', "L"}, {'W', "O"}};
            for (const auto& [from, to] : DIRECTIONS)
                if ((*m.groups[3])[0] == from) out += std::string(" ") + to;
        }
        at = m.end;
    }
    // Whatever follows the last coordinate is kept.
    out.append(value.substr(at));
    return out;
}

// "10 m Above Sea Level" as "10 m acima do nível do mar".
std::string altitude_text(std::string_view value) {
    // The size test requires something in front of the suffix. Without its leading space the
    // suffix is a key of WORDS, so the translation comes from there and those two rows must stay.
    for (std::string_view suffix : {std::string_view(" Above Sea Level"), std::string_view(" Below Sea Level")}) {
        if (!value.ends_with(suffix) || value.size() == suffix.size()) continue;
        return std::string(value.substr(0, value.size() - suffix.size())) + " " +
               text::to_lower(word(suffix.substr(1)));
    }
    return {};
}

// "0.025", "1.00 s", "100.00%" with a decimal comma; a number with more
// than one point (a version) is not a decimal.
std::string decimal_text(std::string_view value) {
    // Exactly one point between two runs of digits; "1.2.3" fails at its second point. The unit's
    // group includes its leading space, so it is put back as it was.
    static const Regex decimal(R"(\A(\d{1,15})\.(\d{1,15})( s|%| kbps| Mbps)?\z)");
    auto m = decimal.find(value);
    if (!m) return {};
    return *m->groups[0] + "," + *m->groups[1] + m->groups[2].value_or("");
}

// Sizes in pixels, by the tag's name without its group.
constexpr std::string_view PIXEL_TAGS[] = {"ImageWidth",       "ImageHeight",       "ExifImageWidth", "ExifImageHeight",
                                           "SourceImageWidth", "SourceImageHeight", "PictureWidth",   "PictureHeight"};

// "320" as "320 px" for a width or height, "320x240" as "320 × 240 px".
std::string pixels_text(std::string_view tag, std::string_view value) {
    // Compared without the group, so "File:ImageWidth" and "PNG:ImageWidth" are treated alike.
    const std::string name = bare(tag);
    static const Regex number(R"(\A\d{1,9}\z)");
    static const Regex size(R"(\A(\d{1,9})x(\d{1,9})\z)");
    // Only the composite tag holds both measures in one value; the x becomes a multiplication
    // sign.
    if (name == "ImageSize")
        if (auto m = size.find(value)) return *m->groups[0] + " \xC3\x97 " + *m->groups[1] + " px";
    for (std::string_view pixels : PIXEL_TAGS)
        if (name == pixels && number.search(value)) return std::string(value) + " px";
    return {};
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stops at GB, the last unit, so 2048 GB stays "2048,0 GB". 1048576 bytes divide to 1024 KB
    // and once more to "1,0 MB".
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    std::string number = text::fixed(value, 1);
    for (char& c : number)
        if (c == '.') c = ',';
    return number + " " + units[unit];
}

// The order matters only where two rules could claim one value; the word table is an exact match
// and goes first. A new rule must return an empty string for what it does not recognise, or it
// would hide the rules after it.
std::string presented_text(std::string_view value) {
    if (auto w = word(value); !w.empty()) return std::string(w);
    for (auto rule : {date_text, duration_text, iso_duration_text, binary_text, coordinates_text, altitude_text})
        if (std::string shown = rule(value); !shown.empty()) return shown;
    return std::string(value);
}

std::string presented_value(const MetadataField& field, const FileInfo& file) {
    // Uses the byte count of the file itself instead of parsing the displayed text; with a count
    // of 0 the displayed text goes through the ordinary rules.
    if (field.key == "file_size" && file.size > 0) return size_text(file.size);
    std::string shown = presented_text(field.display_value);
    // Technical measures read with a comma; versions ("1.01") keep their
    // point, and so does anything a person wrote (a title "3.5").
    if (field.category == Category::TECHNICAL && shown == field.display_value) {
        // Reached only when no general rule changed the value. Pixels come first, and then a
        // decimal such as "0.077" for Composite:Megapixels becomes "0,077".
        if (std::string pixels = pixels_text(field.raw_tag, shown); !pixels.empty()) return pixels;
        if (field.raw_tag.find("Version") == std::string::npos)
            if (std::string decimal = decimal_text(shown); !decimal.empty()) return decimal;
    }
    return shown;
}

}  // namespace skarvelin
