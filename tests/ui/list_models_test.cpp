/*
 * Checks the three list models behind the interface: metadata found, before and after cleaning,
 * and batch progress. Fields or items go in through a set call, the model folds repeats and
 * formats values, and the tests read rows back by role name. Expected texts are in Brazilian
 * style, with decimal commas, day-first dates and O for west. Row numbers follow the order of the
 * input, so reordering a test's fields moves its expectations.
 */
#include "ui/viewmodels/list_models.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace skarvelin::ui {
namespace {

// Key, tag and label all derive from the first argument, so repeated keys also share a tag until a
// test sets another. Everything but TECHNICAL is marked IDENTIFYING, even dates and descriptive
// fields.
MetadataField field(const std::string& key, const std::string& value, Category c, Severity s = Severity::NORMAL) {
    MetadataField f;
    f.key = key;
    f.raw_tag = "G:" + key;
    f.display_value = value;
    f.label = key;
    f.category = c;
    f.sensitivity = c == Category::TECHNICAL ? Sensitivity::TECHNICAL_ONLY : Sensitivity::IDENTIFYING;
    f.severity = s;
    f.known = true;
    return f;
}

// A row stands for one pair of key and value. The second author/Ana disappears, while author/Bia
// and title/Ana remain, which leaves five rows from six fields.
TEST(ListModels, MetadataRowsPerKeyAndValue) {
    MetadataListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    AnalysisResult r;
    r.fields = {field("author", "Ana", Category::IDENTIFYING),
                field("author", "Ana", Category::IDENTIFYING),
                field("author", "Bia", Category::IDENTIFYING),
                field("title", "Ana", Category::DESCRIPTIVE),
                field("mime_type", "x", Category::TECHNICAL, Severity::NORMAL),
                field("unknown:x", "/home/a", Category::IDENTIFYING, Severity::CRITICAL)};
    model.set_result(r);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.roleNames().value(Qt::UserRole), "key");
    // QML binds to the names, not the numbers; this pins the order in which they are laid out.
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 11), "known");
    EXPECT_EQ(model.value(0, "key").toString(), "author");
    EXPECT_EQ(model.value(0, "section").toString(), "Potencialmente identificáveis");
    EXPECT_EQ(model.value(0, "sensitivityLabel").toString(), "Potencialmente identificável");
    EXPECT_EQ(model.value(3, "sensitivityLabel").toString(), "");
    EXPECT_EQ(model.value(4, "severityLabel").toString(), "Crítico");
    EXPECT_TRUE(model.value(4, "critical").toBool());
    // Data is reachable through the named roles alone, so Qt's standard display role has to come
    // back invalid.
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(5), Qt::UserRole).isValid());
    model.set_result(std::nullopt);
    EXPECT_EQ(model.rowCount(), 0);
}

// The latitude, its reference and the full pair share one key and become one row where the first
// of them stood. The pair supplies the value even though it comes last, and the joined tags still
// name all three sources.
TEST(ListModels, GpsCoordinatesAreOneRowWrittenAsPeopleWriteThem) {
    MetadataListModel model;
    AnalysisResult r;
    MetadataField lat = field("gps_position", "22 deg 54' 29.88\" S", Category::LOCATION);
    lat.raw_tag = "GPS:GPSLatitude";
    MetadataField ref = field("gps_position", "South", Category::LOCATION);
    ref.raw_tag = "GPS:GPSLatitudeRef";
    MetadataField pair = field("gps_position", "22 deg 54' 29.88\" S, 43 deg 11' 47.04\" W", Category::LOCATION);
    pair.raw_tag = "Composite:GPSPosition";
    r.fields = {field("author", "Ana", Category::IDENTIFYING), lat, ref, pair,
                field("gps_altitude", "10 m", Category::LOCATION)};
    model.set_result(r);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.value(1, "key").toString(), "gps_position");
    EXPECT_EQ(model.value(1, "value").toString(), "22°54′29,88″ S, 43°11′47,04″ O");
    EXPECT_EQ(model.value(1, "rawTag").toString(), "GPS:GPSLatitude, GPS:GPSLatitudeRef, Composite:GPSPosition");
    EXPECT_EQ(model.value(2, "key").toString(), "gps_altitude");

    // The before-and-after list counts the place once too, written alike.
    DiffListModel diff;
    SanitizationResult cleaning;
    // The `after` side stays empty, so the place shows up as removed.
    cleaning.before = r;
    diff.set_diff(cleaning);
    ASSERT_EQ(diff.rowCount(), 3);
    EXPECT_EQ(diff.value(1, "before").toString(), "22°54′29,88″ S, 43°11′47,04″ O");
    EXPECT_EQ(diff.value(1, "after").toString(), "");

    // Without a pair to convert, the first value stands as read.
    r.fields = {lat, ref};
    // The single latitude is still restyled with degree signs and a decimal comma; "South" adds no
    // row and no text.
    model.set_result(r);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, "value").toString(), "22°54′29,88″ S");
}

// Nine fields make seven rows. The second "Ana" folds into the first although its tag differs, and
// mime_type is dropped as technical. The two serial numbers share a key but differ in value, so
// both stay visible.
TEST(ListModels, DiffShowsEveryFieldAndSkipsTechnicalAndRepeats) {
    DiffListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SanitizationResult cleaning;
    // References into `cleaning`, so filling them fills the object handed to the model.
    AnalysisResult& before = cleaning.before;
    AnalysisResult& after = cleaning.after;
    MetadataField lens_serial = field("serial_number", "0042", Category::IDENTIFYING);
    lens_serial.raw_tag = "ExifIFD:LensSerialNumber";
    MetadataField ana_again = field("author", "Ana", Category::IDENTIFYING);
    ana_again.raw_tag = "XMP-dc:Creator";
    before.fields = {field("author", "Ana", Category::IDENTIFYING),
                     ana_again,
                     field("author", "Bia", Category::IDENTIFYING),
                     field("serial_number", "SN-1", Category::IDENTIFYING),
                     lens_serial,
                     field("title", "", Category::DESCRIPTIVE),
                     field("mime_type", "x", Category::TECHNICAL),
                     field("keywords", "k", Category::DESCRIPTIVE),
                     field("create_date", "2024:03:01 09:00:00Z", Category::DATES)};
    after.fields = {field("keywords", "k", Category::DESCRIPTIVE)};
    model.set_diff(cleaning);
    // Two tags saying "Ana" are one row; Bia and both serial numbers have their own.
    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.value(0, "before").toString(), "Ana");
    EXPECT_EQ(model.value(1, "before").toString(), "Bia");
    EXPECT_EQ(model.value(2, "before").toString(), "SN-1");
    EXPECT_EQ(model.value(3, "before").toString(), "0042");
    // An author absent after cleaning gives an empty text and counts as changed.
    EXPECT_EQ(model.value(0, "after").toString(), "");
    EXPECT_TRUE(model.value(0, "changed").toBool());
    EXPECT_FALSE(model.value(4, "changed").toBool());  // empty before and after
    // Row 5 is keywords, equal on both sides: it is listed, but not marked as changed.
    EXPECT_FALSE(model.value(5, "changed").toBool());
    // The stored "2024:03:01 09:00:00Z" is shown day first, and its Z is spelled out as UTC.
    EXPECT_EQ(model.value(6, "before").toString(), "01/03/2024 09:00:00 (UTC)");
}

// Rows are matched by path in update_item(), so the edited copies of items[0] below all land on
// row 0.
TEST(ListModels, BatchRowsRelativePathsAndUpdates) {
    BatchListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<BatchItem> items = {{"/r/fotos/a.jpg", Format::JPEG},
                                    {"/outro/b.pdf", Format::PDF},
                                    {"/r/c.txt", std::nullopt, BatchItemStatus::IGNORED, std::nullopt, "x", ""}};
    model.set_items(items, Path("/r"));
    EXPECT_EQ(model.value(0, "relpath").toString(), "fotos/a.jpg");
    // This file lies outside the root "/r", so its name alone is shown.
    EXPECT_EQ(model.value(1, "relpath").toString(), "b.pdf");
    EXPECT_EQ(model.value(0, "statusLabel").toString(), "aguardando");
    EXPECT_EQ(model.value(2, "formatLabel").toString(), "");
    EXPECT_EQ(model.value(2, "output").toString(), "");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    BatchItem done = items[0];
    done.status = BatchItemStatus::CLEANED;
    done.output = Path("/r/Skarvelin_Clean/fotos/a.jpg");
    model.update_item(done);
    // One update must give exactly one signal, which keeps views from redrawing rows that did not
    // change.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model.value(0, "statusLabel").toString(), "concluído");
    // A copy that keeps the document's comments says so in its row.
    done.content_kept = true;
    done.error = "Limpo, com conteúdo mantido: 1 comentário";
    model.update_item(done);
    EXPECT_EQ(model.value(0, "statusLabel").toString(), "concluído, com conteúdo mantido");
    EXPECT_EQ(model.value(0, "error").toString(), "Limpo, com conteúdo mantido: 1 comentário");
    model.update_item({"/r/nao_listado.jpg", Format::JPEG});
    // Two counts the two updates of row 0; the unlisted path added neither a signal nor a row.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    // Setting a new list replaces the old one, and with no root the folder part is left out.
    model.set_items({{"/r/fotos/a.jpg", Format::JPEG}}, std::nullopt);
    EXPECT_EQ(model.value(0, "relpath").toString(), "a.jpg");
}

}  // namespace
}  // namespace skarvelin::ui
