/*
 * Turns analysis, cleaning and batch results into flat rows that Qt views read by named role.
 * RoleModel stores the rows and answers data() by column; each subclass names its roles in the
 * constructor and pushes values in that same order, so the names and the row built for them must
 * change together. Whole lists arrive through reset, while update_item swaps one batch row in
 * place. The batch list also remembers its root and finished flag, which every row it builds
 * depends on.
 */
#include "ui/viewmodels/list_models.hpp"

#include <set>
#include <tuple>

#include "app/qt_text.hpp"
#include "core/display.hpp"
#include "core/presentation.hpp"
#include "core/shown_fields.hpp"

namespace skarvelin::ui {

using app::from_path;
using app::q;

namespace {

// The window folds the technical fields into one closed group under this name.
QString section_label(Category category) {
    if (category == Category::TECHNICAL) return QString::fromUtf8(TECHNICAL_SECTION);
    return q(category_label(category));
}

constexpr std::pair<BatchItemStatus, const char*> STATUS_LABELS[] = {
    {BatchItemStatus::PENDING, "aguardando"}, {BatchItemStatus::PROCESSING, "processando"},
    {BatchItemStatus::CLEANED, "concluído"},  {BatchItemStatus::ALREADY_CLEAN, "já estava limpo"},
    {BatchItemStatus::ATTENTION, "atenção"},  {BatchItemStatus::FAILED, "erro"},
    {BatchItemStatus::IGNORED, "ignorado"},
};

// The item's path below the root, compared component by component as text.
QString relative_path(const Path& path, const std::optional<Path>& root) {
    // The bare file name is the answer without a root and for a path outside it: with root /a/b,
    // the item /a/c/x.pdf gives "x.pdf".
    QString name = from_path(path.filename());
    if (!root) return name;
    auto p = path.begin();
    for (auto r = root->begin(); r != root->end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return name;
    }
    Path rest;
    // What is left of the path is the relative part: root /a and item /a/b/x.pdf leave b and
    // x.pdf. A path equal to the root leaves nothing, so its own name is used.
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
    // A flat list has no children, so Qt gets zero for any valid parent.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant RoleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    int column = role - Qt::UserRole;
    // Qt's built-in roles, such as Qt::DisplayRole, lie below Qt::UserRole and get an invalid
    // value here.
    if (column < 0 || column >= role_names_.size()) return {};
    // The column was checked against the role names, not the row, so each row must hold a value
    // for every name.
    return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(column)];
}

void RoleModel::reset(std::vector<Row> rows) {
    // Qt needs the rows to change between these two calls, so that views drop their old indexes
    // before reading again.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// An unknown role has index -1, which the cast turns into a huge number, so at() throws
// std::out_of_range, as it does for a row past the end.
QVariant RoleModel::value(int i, const QString& role) const {
    return rows_.at(static_cast<std::size_t>(i)).at(static_cast<std::size_t>(role_index(role)));
}

void RoleModel::replace_row(int i, Row row) {
    rows_[static_cast<std::size_t>(i)] = std::move(row);
    // The new row is already stored, since a view may call data() as soon as the signal arrives.
    // No roles are listed, which tells views that all of them may have changed.
    QModelIndex at = index(i);
    Q_EMIT dataChanged(at, at);
}

MetadataListModel::MetadataListModel(QObject* parent)
    : RoleModel({"key", "rawTag", "label", "value", "category", "section", "sensitivityLabel", "privacyRelevant",
                 "description", "critical", "severityLabel", "known"},
                parent) {}

void MetadataListModel::set_result(const std::optional<AnalysisResult>& result) {
    std::vector<Row> rows;
    if (result)
        for (const auto& shown : shown_fields(*result)) {
            const MetadataField& f = shown.field;
            QStringList tags;
            // One shown field can come from several raw tags; they share a single column,
            // separated by commas.
            for (const auto& tag : shown.raw_tags) tags << q(tag);
            rows.push_back({q(f.key), tags.join(", "), q(f.label), q(shown.value), q(skarvelin::value(f.category)),
                            section_label(f.category),
                            f.category == Category::TECHNICAL ? QString() : q(sensitivity_label(f.sensitivity)),
                            f.is_privacy_relevant(), q(f.description), f.is_critical(), q(severity_label(f.severity)),
                            f.known});
        }
    reset(std::move(rows));
}

DiffListModel::DiffListModel(QObject* parent) : RoleModel({"key", "label", "before", "after", "changed"}, parent) {}

void DiffListModel::set_diff(const SanitizationResult& result) {
    // The fields the counts above the list count, each against what the copy
    // shows for the same tags.
    std::vector<Row> rows;
    // "changed" compares the displayed texts, so a field whose text reads the same before and
    // after counts as unchanged.
    for (const auto& change : count_cleaning(result).changes)
        rows.push_back({q(change.before.field.key), q(change.before.field.label), q(change.before.value),
                        q(change.after), change.after != change.before.value});
    reset(std::move(rows));
}

BatchListModel::BatchListModel(QObject* parent)
    : RoleModel({"name", "relpath", "status", "statusLabel", "error", "formatLabel", "output"}, parent) {}

// A status without an entry in STATUS_LABELS gets an empty label.
QString BatchListModel::status_label(BatchItemStatus status) {
    for (const auto& [s, l] : STATUS_LABELS)
        if (s == status) return QString::fromUtf8(l);
    return {};
}

RoleModel::Row BatchListModel::build(const BatchItem& item) const {
    // Once a run has ended, a document it never reached was not processed.
    QString shown_status = finished_ && item.status == BatchItemStatus::PENDING ? QStringLiteral("não processado")
                                                                                : status_label(item.status);
    // Only the label changes; the status role still carries the plain CLEANED value.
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
    // Both members are set before the loop because build reads them, and later update_item calls
    // reuse them.
    root_ = root;
    finished_ = finished;
    std::vector<Row> rows;
    for (const auto& item : items) rows.push_back(build(item));
    reset(std::move(rows));
}

int BatchListModel::update_item(const BatchItem& item) {
    // Built first because the match uses the finished name and relpath columns, which depend on
    // the root given to the last set_items. The first row that agrees in both is replaced.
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
