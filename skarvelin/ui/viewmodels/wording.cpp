#include "ui/viewmodels/wording.hpp"

#include "core/text.hpp"

namespace skarvelin::ui {

QString counted(int n, const char* singular, const char* plural) {
    return QString::number(n) + " " + QString::fromUtf8(n == 1 ? singular : plural);
}

QString fmt_size(std::uint64_t bytes) {
    if (bytes < 1024) return QString::number(bytes) + " B";
    static const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QString::fromStdString(text::fixed(value, 1)).replace('.', ',') + " " + units[unit];
}

}  // namespace skarvelin::ui
