#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <string_view>

namespace skarvelin::app {

// The domain's text is UTF-8.
inline QString q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Paths cross between Qt and the domain in the system's own form, never
// through a narrow std::string: UTF-16 on Windows, where both sides hold it
// natively (a narrow string would go through the ANSI code page); elsewhere
// the name's bytes through Qt's file-name codec, which also takes names that
// are not valid UTF-8 (converting those to UTF-16 in the standard library throws).
inline std::filesystem::path to_path(const QString& path) {
#if defined(_WIN32)
    return std::filesystem::path(path.toStdU16String());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

inline QString from_path(const std::filesystem::path& path) {
#if defined(_WIN32)
    return QString::fromStdU16String(path.u16string());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

}  // namespace skarvelin::app
