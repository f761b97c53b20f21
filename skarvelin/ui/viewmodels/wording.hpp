#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace skarvelin::ui {

// "{n} B", or one decimal with a decimal comma in KB, MB or GB.
QString fmt_size(std::uint64_t bytes);
// "1 analisado", "2 analisados": a count with the word that agrees with it.
QString counted(int n, const char* singular, const char* plural);
// "a", "a e b", "a, b e c"
QString join_pt(const QStringList& parts);
// The supported formats by their usual extension: "PDF", "DOCX", …, "JPG", "PNG".
QStringList supported_format_names();

}  // namespace skarvelin::ui
