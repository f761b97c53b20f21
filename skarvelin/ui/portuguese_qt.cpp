/*
 * Makes Qt's own texts, sizes and dates Brazilian. speak_portuguese installs Qt's catalogues and
 * then a small table for texts they lack, and portuguese_file_list puts a proxy model over a file
 * dialog's list to reformat two of its columns.
 */
#include "ui/portuguese_qt.hpp"

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

#include "core/presentation.hpp"

namespace skarvelin::ui {

namespace {

// clang-format off
// Texts of Qt 6.4 missing from its pt_BR catalogue (the file type column).
// context | source | Portuguese
constexpr const char* MISSING[][3] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "File", "Arquivo"},
    {"QAbstractFileIconProvider", "%1 File", "Arquivo %1"},
};
// clang-format on

class MissingTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class counts a translator without a loaded catalogue as empty; the texts here come
    // from the table instead.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source) return {};
        for (const auto& row : MISSING)
            if (std::strcmp(row[0], context) == 0 && std::strcmp(row[1], source) == 0) return QString::fromUtf8(row[2]);
        // A null string tells Qt to go on to the other translators.
        return {};
    }
};

// The size and date columns of the file list, in the program's forms.
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // Null while there is no source model or it is of another kind; the data then passes
        // through unchanged.
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            // isDir, size and lastModified need an index of the file system model itself, not of
            // this proxy.
            QModelIndex source = mapToSource(index);
            // Column 1 is the size and column 3 the modification date. A folder has no size to
            // format, so it falls through to the source's text.
            if (index.column() == 1 && !files->isDir(source))
                return QString::fromStdString(size_text(static_cast<std::uint64_t>(files->size(source))));
            if (index.column() == 3) return files->lastModified(source).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

int speak_portuguese(QCoreApplication& app) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int loaded = 0;
    for (const char* catalogue : {"qtbase", "qtdeclarative"}) {
        // Installing does not transfer ownership: the application is the parent and deletes the
        // translator, while one that fails to load is deleted at once.
        auto* translator = new QTranslator(&app);
        // Looks for names such as qtbase_pt_BR, then shorter ones such as qtbase_pt.
        if (translator->load(brazil, catalogue, "_", folder)) {
            QCoreApplication::installTranslator(translator);
            ++loaded;
        } else {
            delete translator;
        }
    }
    // Qt asks the translator installed last first, so the table's entries come before the
    // catalogues'. It is not part of the returned count.
    QCoreApplication::installTranslator(new MissingTexts(&app));
    return loaded;
}

// The dialog is the proxy's parent and deletes it.
void portuguese_file_list(QFileDialog& dialog) { dialog.setProxyModel(new FileListTexts(&dialog)); }

}  // namespace skarvelin::ui
