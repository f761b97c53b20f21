#include "ui/viewmodels/list_models.hpp"

#include <set>
#include <tuple>

#include "app/qt_text.hpp"
#include "core/display.hpp"
#include "core/presentation.hpp"

namespace skarvelin::ui {

using app::from_path;
using app::q;

namespace {

constexpr std::string_view GPS_KEY = "gps_position";

// The window folds the technical fields into one closed group under this name.
QString section_label(Category category) {
    if (category == Category::TECHNICAL) return QString::fromUtf8(TECHNICAL_SECTION);
    return q(category_label(category));
}

// The coordinates as the one tag holding both reads, written as the other
// pages write values ("22°54′29,88″ S, 43°11′47,04″ O").
QString shown_value(const AnalysisResult& r, const MetadataField& f) {
    if (f.key == GPS_KEY)
        for (const auto& pair : r.fields)
            if (pair.key == GPS_KEY && format_gps(pair.display_value)) return q(presented_value(pair, r.file));
    return q(presented_value(f, r.file));
}

constexpr std::pair<BatchItemStatus, const char*> STATUS_LABELS[] = {
    {BatchItemStatus::PENDING, "aguardando"}, {BatchItemStatus::PROCESSING, "processando"},
    {BatchItemStatus::CLEANED, "concluído"},  {BatchItemStatus::ALREADY_CLEAN, "já estava limpo"},
    {BatchItemStatus::ATTENTION, "atenção"},  {BatchItemStatus::FAILED, "erro"},
    {BatchItemStatus::IGNORED, "ignorado"},
};

// The item's path below the root, compared component by component as text.
QString relative_path(const Path& path, const std::optional<Path>& root) {
    QString name = from_path(path.filename());
    if (!root) return name;
    auto p = path.begin();
    for (auto r = root->begin(); r != root->end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return name;
    }
    Path rest;
    for (; p != path.end(); ++p) rest /= *p;
    return rest.empty() ? name : from_path(rest.make_preferred());
}

}  // namespace

RoleModel::RoleModel(QStringList role_names, QObject* parent)
    : QAbstractListModel(parent), role_names_(std::move(role_names)) {}

QHash<int, QByteArray> RoleModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < role_names_.size(); ++i) names.insert(Qt::UserRole + i, role_names_[i].toUtf8());
    return names;
}

int RoleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant RoleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    int column = role - Qt::UserRole;
    if (column < 0 || column >= role_names_.size()) return {};
    return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(column)];
}

void RoleModel::reset(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QVariant RoleModel::value(int i, const QString& role) const {
    return rows_.at(static_cast<std::size_t>(i)).at(static_cast<std::size_t>(role_index(role)));
}

void RoleModel::replace_row(int i, Row row) {
    rows_[static_cast<std::size_t>(i)] = std::move(row);
    QModelIndex at = index(i);
    Q_EMIT dataChanged(at, at);
}

MetadataListModel::MetadataListModel(QObject* parent)
    : RoleModel({"key", "rawTag", "label", "value", "category", "section", "sensitivityLabel", "privacyRelevant",
                 "description", "critical", "severityLabel", "known"},
                parent) {}

void MetadataListModel::set_result(const std::optional<AnalysisResult>& result) {
    std::vector<Row> rows;
    if (result) {
        std::set<std::pair<std::string, std::string>> seen;
        // The coordinates come as several tags (latitude, longitude, their
        // references, the composite pair): shown as one place, with every
        // tag it was read from.
        const MetadataField* gps = nullptr;
        QStringList gps_tags;
        for (const auto& f : result->fields) {
            if (f.key != GPS_KEY) continue;
            if (!gps || (f.is_critical() && !gps->is_critical())) gps = &f;
            if (!gps_tags.contains(q(f.raw_tag))) gps_tags << q(f.raw_tag);
        }
        bool gps_shown = false;
        for (const auto& f : result->fields) {
            if (f.key == GPS_KEY) {
                if (gps_shown) continue;
                gps_shown = true;
                const MetadataField& g = *gps;
                rows.push_back({q(g.key), gps_tags.join(", "), q(g.label), shown_value(*result, g),
                                q(skarvelin::value(g.category)), section_label(g.category),
                                q(sensitivity_label(g.sensitivity)), g.is_privacy_relevant(), q(g.description),
                                g.is_critical(), q(severity_label(g.severity)), g.known});
                continue;
            }
            std::string shown = presented_value(f, result->file);
            if (!seen.insert({f.label, shown}).second) continue;
            rows.push_back({q(f.key), q(f.raw_tag), q(f.label), q(shown), q(skarvelin::value(f.category)),
                            section_label(f.category),
                            f.category == Category::TECHNICAL ? QString() : q(sensitivity_label(f.sensitivity)),
                            f.is_privacy_relevant(), q(f.description), f.is_critical(), q(severity_label(f.severity)),
                            f.known});
        }
    }
    reset(std::move(rows));
}

DiffListModel::DiffListModel(QObject* parent) : RoleModel({"key", "label", "before", "after", "changed"}, parent) {}

void DiffListModel::set_diff(const AnalysisResult& before, const AnalysisResult& after) {
    // Every field of the original, each tag against the same tag in the copy:
    // two serial numbers or the two halves of a position are two rows. Only
    // rows that say the same thing twice are shown once.
    std::vector<Row> rows;
    std::set<std::tuple<std::string, QString, QString>> seen;
    for (const auto& f : before.fields) {
        if (f.category == Category::TECHNICAL) continue;
        const MetadataField* a = nullptr;
        for (const auto& candidate : after.fields)
            if (candidate.raw_tag == f.raw_tag) a = &candidate;
        QString after_value = a ? q(presented_value(*a, after.file)) : QString();
        QString before_value = q(presented_value(f, before.file));
        if (!seen.insert({f.label, before_value, after_value}).second) continue;
        rows.push_back({q(f.key), q(f.label), before_value, after_value, after_value != before_value});
    }
    reset(std::move(rows));
}

BatchListModel::BatchListModel(QObject* parent)
    : RoleModel({"name", "relpath", "status", "statusLabel", "error", "formatLabel", "output"}, parent) {}

QString BatchListModel::status_label(BatchItemStatus status) {
    for (const auto& [s, l] : STATUS_LABELS)
        if (s == status) return QString::fromUtf8(l);
    return {};
}

RoleModel::Row BatchListModel::build(const BatchItem& item) const {
    // Once a run has ended, a document it never reached was not processed.
    QString shown_status = finished_ && item.status == BatchItemStatus::PENDING ? QStringLiteral("não processado")
                                                                                : status_label(item.status);
    if (item.status == BatchItemStatus::CLEANED && item.content_kept)
        shown_status = QStringLiteral("concluído, com conteúdo mantido");
    return {from_path(item.path.filename()),
            relative_path(item.path, root_),
            q(skarvelin::value(item.status)),
            shown_status,
            q(item.error),
            item.format ? q(label(*item.format)) : QString(),
            item.output ? q(item.output->string()) : QString()};
}

void BatchListModel::set_items(const std::vector<BatchItem>& items, const std::optional<Path>& root, bool finished) {
    root_ = root;
    finished_ = finished;
    std::vector<Row> rows;
    for (const auto& item : items) rows.push_back(build(item));
    reset(std::move(rows));
}

int BatchListModel::update_item(const BatchItem& item) {
    Row row = build(item);
    for (int i = 0; i < count(); ++i) {
        if (rows()[static_cast<std::size_t>(i)][0] == row[0] && rows()[static_cast<std::size_t>(i)][1] == row[1]) {
            replace_row(i, std::move(row));
            return i;
        }
    }
    return -1;
}

}  // namespace skarvelin::ui
