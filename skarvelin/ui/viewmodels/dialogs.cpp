/*
 * Implements the dialogs the flows ask for with Qt's widgets. The file and folder questions differ
 * only in filter and mode and all pass through ask(), which blocks until the user answers.
 * Cancelling and an empty selection both come back as nullopt, so callers have one case to check.
 */
#include "ui/viewmodels/dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/models.hpp"
#include "ui/portuguese_qt.hpp"

namespace skarvelin::ui {

namespace {

// As QFileDialog's static functions do (the platform's dialog where there is
// one), with Qt's own dialog speaking Portuguese where there is not.
std::optional<QString> ask(const QString& title, const QString& start, const QString& filter,
                           QFileDialog::FileMode mode, QFileDialog::AcceptMode accept) {
    QFileDialog dialog(nullptr, title, start, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // Leaves files out of the list when a folder is wanted.
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
    portuguese_file_list(dialog);
    // An accepted dialog may still carry no selection, so the list is checked before first(),
    // which must not be called on an empty one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString path = dialog.selectedFiles().first();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

// Accepts the extension with or without leading dots: both ".pdf" and "pdf" give "PDF (*.pdf)".
QString clean_file_filter(const QString& extension) {
    QString ext = extension;
    while (ext.startsWith('.')) ext.remove(0, 1);
    return ext.toUpper() + " (*." + ext + ")";
}

std::optional<QString> NativeDialogs::open_file(const QString& title) {
    // All extensions go into one filter, so every supported file shows at once. The length is
    // passed along because the text need not end in a null.
    QStringList patterns;
    for (const auto& row : FORMAT_ROWS())
        for (auto extension : row.extensions)
            patterns << "*." + QString::fromLatin1(extension.data(), extension.size());
    QString filter = "Documentos, imagens, livros, vídeos e sons (" + patterns.join(' ') + ")";
    return ask(title, QString(), filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

std::optional<QString> NativeDialogs::open_folder(const QString& title) {
    return ask(title, QString(), QString(), QFileDialog::Directory, QFileDialog::AcceptOpen);
}

std::optional<QString> NativeDialogs::save_file(const QString& title, const QString& suggested_name) {
    return ask(title, suggested_name, QStringLiteral("Texto (*.txt)"), QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

std::optional<QString> NativeDialogs::save_clean_file(const QString& title, const QString& suggested_path,
                                                      const QString& extension) {
    return ask(title, suggested_path, clean_file_filter(extension), QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

bool NativeDialogs::confirm(const QString& title, const QString& text, const QString& accept) {
    QMessageBox box(QMessageBox::Question, title, text);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Enter must never start work by itself: the safe answer is the default.
    box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().last()));
    box.exec();
    // True only for the accept button; closing the box or pressing Esc counts as a refusal.
    return box.clickedButton() == yes;
}

}  // namespace skarvelin::ui
