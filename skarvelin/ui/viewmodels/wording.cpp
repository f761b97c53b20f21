/*
 * Produces the small Portuguese texts for counts, lists, format names and sizes.
 */
#include "ui/viewmodels/wording.hpp"

#include "app/qt_text.hpp"
#include "core/models.hpp"
#include "core/presentation.hpp"
#include "core/text.hpp"

namespace skarvelin::ui {

QString counted(int n, const char* singular, const char* plural) {
    // Zero takes the plural; only 1 takes the singular.
    return QString::number(n) + " " + QString::fromUtf8(n == 1 ? singular : plural);
}

QString join_pt(const QStringList& parts) {
    // Keeps last() below from being called on an empty list.
    if (parts.size() < 2) return parts.join("");
    return QStringList(parts.begin(), parts.end() - 1).join(", ") + " e " + parts.last();
}

QStringList supported_format_names() {
    QStringList names;
    // front() needs every format row to name an extension.
    for (const auto& row : FORMAT_ROWS()) names << app::q(row.extensions.front()).toUpper();
    return names;
}

QString fmt_size(std::uint64_t bytes) { return app::q(size_text(bytes)); }

}  // namespace skarvelin::ui
