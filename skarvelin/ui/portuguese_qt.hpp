#pragma once

#include <QCoreApplication>
#include <QFileDialog>

// Qt's own words in Brazilian Portuguese whatever the system's language: the
// program speaks only Portuguese, and a file dialog under an English or C
// locale would otherwise say "Folder", "KiB" and American dates.
namespace skarvelin::ui {

// Loads Qt's pt_BR catalogues, adds the few texts they lack, and makes
// Brazilian Portuguese the default locale (sizes, dates, the names of file
// types). Returns how many of Qt's catalogues were found.
int speak_portuguese(QCoreApplication& app);

// Qt's own file dialog (where the platform gives no native one) takes sizes
// and dates from the system's locale; this shows them as the rest of the
// program does ("29,3 KB", "17/12/2026 22:05").
void portuguese_file_list(QFileDialog& dialog);

}  // namespace skarvelin::ui
