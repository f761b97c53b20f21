/*
 * Checks how metadata values, read mostly in ExifTool's wording, become the text shown in
 * Brazilian Portuguese. presented_text works from the string alone, while presented_value also
 * receives the field and its file and can therefore use the tag, the key and the real size. Tables
 * of input and expected text drive both, and they include values that must come back unchanged.
 */
#include "core/presentation.hpp"

#include <gtest/gtest.h>

namespace skarvelin {
namespace {

// A value is converted only when the whole of it fits a known form: "South" becomes "Sul" but
// "South Park" stays. Numbers too large for 64 bits, in a byte count or a duration, also leave the
// text as read.
TEST(Presentation, ValuesInBrazilianForm) {
    // Durations are regrouped into larger units: 2.1 hours are 126 minutes, so 2 h 6 min, and 1.5
    // days are 1 day and 12 hours. Seconds appear only when nothing larger does, so PT1H2M3S loses
    // its 3 seconds.
    struct Case {
        const char* read;
        // The minus sign of a zone is U+2212, written as bytes. Its literal is split because a hex
        // escape takes in the digits that follow, and "\x92" would swallow the "03".
        const char* shown;
    } cases[] = {
        // Dates and times, with the zone when the value has one.
        {"2024:03:01 09:00:00", "01/03/2024 09:00:00"},
        {"2024:02:01 10:00:00Z", "01/02/2024 10:00:00 (UTC)"},
        {"2024:02:01 10:00:00+00:00", "01/02/2024 10:00:00 (UTC)"},
        {"2024:02:01 10:00:00-03:00",
         "01/02/2024 10:00:00 (UTC\xE2\x88\x92"
         "03:00)"},
        {"2024:02:01 10:00:00+05:30", "01/02/2024 10:00:00 (UTC+05:30)"},
        {"2024:02:01 10:00:00.25", "01/02/2024 10:00:00,25"},
        {"2024:02:01", "01/02/2024"},
        {"0000:00:00 00:00:00", "0000:00:00 00:00:00"},
        // Durations.
        {"2.1 hours", "2 h 6 min"},
        {"2 hours", "2 h"},
        {"12 minutes", "12 min"},
        {"90 minutes", "1 h 30 min"},
        {"1.5 days", "1 dia 12 h"},
        {"45 seconds", "45 s"},
        {"PT1H2M3S", "1 h 2 min"},
        {"P1DT11H31M20S", "1 dia 11 h 31 min"},
        {"PT45S", "45 s"},
        {"PT", "PT"},
        {"PT1X", "PT1X"},
        // What ExifTool does not print.
        {"(Binary data 3489 bytes, use -b option to extract)", "Dados binários (3,4 KB)"},
        {"(Binary data 99999999999999999999999 bytes, use -b option to extract)",
         "(Binary data 99999999999999999999999 bytes, use -b option to extract)"},
        {"PT99999999999999999999H", "PT99999999999999999999H"},
        // Coordinates, alone and as a pair.
        {"22 deg 54' 30.00\" S", "22°54′30″ S"},
        {"22 deg 54' 29.88\"", "22°54′29,88″"},
        {"22 deg 54' 30.00\" S, 43 deg 11' 47.00\" W", "22°54′30″ S, 43°11′47″ O"},
        {"10 deg 0' 0.50\" N, 1 deg 2' 3.00\" E", "10°0′0,5″ N, 1°2′3″ L"},
        {"South", "Sul"},
        {"West", "Oeste"},
        {"10 m Above Sea Level", "10 m acima do nível do mar"},
        // Enumerations a person meets.
        {"None", "Nenhum"},
        {"Unknown", "Desconhecido"},
        {"Centered", "Centralizado"},
        {"Horizontal (normal)", "Horizontal (normal)"},
        {"Rotate 90 CW", "Girada 90° no sentido horário"},
        {"Baseline DCT, Huffman coding", "DCT básica, codificação Huffman"},
        {"Uncalibrated", "Não calibrado"},
        {"Auto, Fired", "Automático, disparou"},
        {"Center-weighted average", "Média ponderada ao centro"},
        {"Aperture-priority AE", "Prioridade de abertura"},
        {"No", "Não"},
        // Anything else stays as read.
        {"Canon EOS 5D", "Canon EOS 5D"},
        {"South Park", "South Park"},
        {"2024:13", "2024:13"},
        {"1.5", "1.5"},
        {"", ""},
    };
    // In coordinates, trailing zeros of the seconds go (30.00 gives 30, 0.50 gives 0,5) and the
    // letters follow the Portuguese names: W becomes O and E becomes L.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(presented_text(c.read), c.shown);
    }
}

TEST(Presentation, TheFileSizeComesFromTheFileInOneForm) {
    MetadataField size;
    size.key = "file_size";
    // This text disagrees with the FileInfo below on purpose: 2970 / 1024 is 2.9, so the expected
    // "2,9 KB" can only come from the file.
    size.display_value = "3.0 kB";
    FileInfo file{"/x/foto.jpg", Format::JPEG, 2970, "image/jpeg"};
    EXPECT_EQ(presented_value(size, file), "2,9 KB");
    MetadataField other;
    other.key = "create_date";
    other.display_value = "2024:03:01 09:00:00";
    EXPECT_EQ(presented_value(other, file), "01/03/2024 09:00:00");
    EXPECT_EQ(size_text(512), "512 B");
    // 3 << 20 is 3 * 1024 * 1024 bytes. Units step by 1024, and plain bytes carry no decimals.
    EXPECT_EQ(size_text(3ULL << 20), "3,0 MB");
}

// Technical measures read with a decimal comma; versions and what people
// wrote stay as read.
TEST(Presentation, MeasuresOfAFieldTakeADecimalComma) {
    struct Case {
        // The tag decides where the text cannot: 0.025 and 1.01 look alike, yet Megapixels takes a
        // comma and JFIFVersion keeps its point. A size needs its x, so "320 240" is left alone.
        const char* tag;
        const char* read;
        const char* shown;
    } cases[] = {
        {"Composite:Megapixels", "0.025", "0,025"},
        {"QuickTime:Duration", "1.00 s", "1,00 s"},
        {"Track1:TrackVolume", "100.00%", "100,00%"},
        {"JFIF:JFIFVersion", "1.01", "1.01"},
        {"QuickTime:MinorVersion", "0.2.0", "0.2.0"},
        {"GPS:GPSVersionID", "2.3.0.0", "2.3.0.0"},
        {"XMP-x:Origin", "192.168.0.1", "192.168.0.1"},
        {"IFD0:XResolution", "72", "72"},
        {"File:ImageWidth", "320", "320 px"},
        {"ExifIFD:ExifImageHeight", "240", "240 px"},
        {"Composite:ImageSize", "320x240", "320 × 240 px"},
        {"Composite:ImageSize", "320 240", "320 240"},
    };
    FileInfo file{"/x/video.mp4", Format::MP4, 10, "video/mp4"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        MetadataField f;
        // The key is the same for all cases, which leaves the tag and the text as the only
        // differences.
        f.key = "media_format";
        f.raw_tag = c.tag;
        f.display_value = c.read;
        EXPECT_EQ(presented_value(f, file), c.shown);
    }
    MetadataField title;
    title.key = "title";
    // The descriptive category marks text that somebody wrote, so "3.5" keeps its point here
    // although a measure would not.
    title.category = Category::DESCRIPTIVE;
    title.raw_tag = "QuickTime:Title";
    title.display_value = "3.5";
    EXPECT_EQ(presented_value(title, file), "3.5");
}

}  // namespace
}  // namespace skarvelin
