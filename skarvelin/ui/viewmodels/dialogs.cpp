#include "ui/viewmodels/dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/models.hpp"

namespace skarvelin::ui {

namespace {

std::optional<QString> answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

QString clean_file_filter(const QString& extension) {
    QString ext = extension;
    while (ext.startsWith('.')) ext.remove(0, 1);
    return ext.toUpper() + " (*." + ext + ")";
}

std::optional<QString> NativeDialogs::open_file(const QString& title) {
    QStringList patterns;
    for (const auto& row : FORMAT_ROWS())
        for (auto extension : row.extensions)
            patterns << "*." + QString::fromLatin1(extension.data(), extension.size());
    QString filter = "Documentos, imagens, livros, vídeos e sons (" + patterns.join(' ') + ")";
    return answer(QFileDialog::getOpenFileName(nullptr, title, QString(), filter));
}

std::optional<QString> NativeDialogs::open_folder(const QString& title) {
    return answer(QFileDialog::getExistingDirectory(nullptr, title, QString()));
}

std::optional<QString> NativeDialogs::save_file(const QString& title, const QString& suggested_name) {
    return answer(QFileDialog::getSaveFileName(nullptr, title, suggested_name, QStringLiteral("Texto (*.txt)")));
}

std::optional<QString> NativeDialogs::save_clean_file(const QString& title, const QString& suggested_path,
                                                      const QString& extension) {
    return answer(QFileDialog::getSaveFileName(nullptr, title, suggested_path, clean_file_filter(extension)));
}

bool NativeDialogs::confirm(const QString& title, const QString& text, const QString& accept) {
    QMessageBox box(QMessageBox::Question, title, text);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Enter must never start work by itself: the safe answer is the default.
    box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().last()));
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace skarvelin::ui
