/*
 * Checks the application's view model without its services: how a destination name gets its
 * extension, how the theme is chosen, announced and stored, and the fixed texts the window shows.
 * The theme tests use a settings file in a temporary folder, so the user's own settings are not
 * touched.
 */
#include "ui/viewmodels/app_view_model.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace skarvelin::ui {
namespace {

using testing::TempDir;

class ThemeSettings : public ::testing::Test {
protected:
    // Declared before the settings, whose path is built from it; members are destroyed in reverse,
    // so the settings close while the folder exists.
    TempDir dir;
    QSettings settings{QString::fromStdString((dir / "s.ini").string()), QSettings::IniFormat};
};

TEST(Helpers, Destinations) {
    // The source's extension is added unless the name already ends in it, in either case.
    // ".pdf_clean" is not that ending, and a source without an extension adds none.
    EXPECT_EQ(normalize_destination("/d/documento", "/x/a.pdf"), "/d/documento.pdf");
    EXPECT_EQ(normalize_destination("/d/documento.PDF", "/x/a.pdf"), "/d/documento.PDF");
    EXPECT_EQ(normalize_destination("/d/documento.pdf_clean", "/x/a.pdf"), "/d/documento.pdf_clean.pdf");
    EXPECT_EQ(normalize_destination("/d/x", "/x/semext"), "/d/x");
    EXPECT_EQ(normalize_destination("/d/.pdf", "/x/a.pdf"), "/d/.pdf");
    EXPECT_EQ(clean_file_filter(".pdf"), "PDF (*.pdf)");
}

TEST_F(ThemeSettings, ModesAreStoredAndValidated) {
    Services none;
    AppViewModel vm(none, nullptr, nullptr, nullptr, &settings);
    EXPECT_EQ(vm.themeMode(), "system");
    EXPECT_TRUE(vm.isDark());  // Qt 6.4 cannot be asked for the scheme
    QSignalSpy spy(&vm, &AppViewModel::themeChanged);
    // An unknown mode is ignored and "system" is already set, so neither may emit the signal.
    vm.setThemeMode("rosa");
    vm.setThemeMode("system");
    EXPECT_EQ(spy.count(), 0);
    vm.toggleTheme();
    EXPECT_EQ(vm.themeMode(), "light");
    EXPECT_FALSE(vm.isDark());
    EXPECT_EQ(spy.count(), 1);
    QSettings reread(QString::fromStdString((dir / "s.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(reread.value("ui/theme").toString(), "light");
    vm.setThemeMode("dark");
    EXPECT_TRUE(vm.isDark());

    // An unknown stored mode reads as "system", yet the stored value is left as it was.
    settings.setValue("ui/theme", "roxo");
    AppViewModel other(none, nullptr, nullptr, nullptr, &settings);
    EXPECT_EQ(other.themeMode(), "system");
    EXPECT_EQ(settings.value("ui/theme").toString(), "roxo");
}

TEST_F(ThemeSettings, SurfaceConstants) {
    Services none;
    AppViewModel vm(none, nullptr, nullptr, nullptr, &settings);
    EXPECT_EQ(vm.page(), "home");
    EXPECT_EQ(
        vm.supportedFormatsText().replace(QChar(0xA0), ' '),
        "PDF · DOCX · XLSX · PPTX · JPG · PNG · WEBP · GIF · TIFF · HEIC · AVIF · SVG · ODT · ODS · ODP · ODG · EPUB · "
        "MP4 · MOV · M4A · 3GP · MP3 · FLAC · OGG · OPUS · WAV · AIFF");
    // The space before each dot is a non-breaking one, which the comparison above replaced with a
    // plain space.
    EXPECT_FALSE(vm.supportedFormatsText().contains(" ·")) << "a wrapped line would begin with a dot";
    EXPECT_EQ(
        vm.supportedFormatsSentence(),
        "PDF, DOCX, XLSX, PPTX, JPG, PNG, WEBP, GIF, TIFF, HEIC, AVIF, SVG, ODT, ODS, ODP, ODG, EPUB, MP4, MOV, M4A, "
        "3GP, MP3, FLAC, OGG, OPUS, WAV e AIFF");
    EXPECT_EQ(vm.version(), "3.0.1");
    EXPECT_EQ(vm.revealLabel(), "Mostrar na pasta");
    EXPECT_EQ(vm.batchOutputDirName(), "Skarvelin_Clean");
    EXPECT_EQ(vm.fileMeta(), "");
    EXPECT_FALSE(vm.busy());
}

}  // namespace
}  // namespace skarvelin::ui
