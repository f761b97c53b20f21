#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

#include "core/models.hpp"

namespace skarvelin::ui {

// A flat list whose roles are named in order; role numbers start at
// Qt::UserRole (256). Every refill is one model reset.
class RoleModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Row = std::vector<QVariant>;  // one value per role, in role order

    RoleModel(QStringList role_names, QObject* parent);

    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void reset(std::vector<Row> rows);
    Row row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    int count() const { return static_cast<int>(rows_.size()); }
    // The value of a named role in a row; for tests and views' helpers.
    QVariant value(int i, const QString& role) const;

protected:
    void replace_row(int i, Row row);
    const std::vector<Row>& rows() const { return rows_; }
    int role_index(const QString& role) const { return static_cast<int>(role_names_.indexOf(role)); }

private:
    QStringList role_names_;
    std::vector<Row> rows_;
};

// The classified fields of one analysis as people count them: one row per
// field, the GPS position one row.
class MetadataListModel : public RoleModel {
    Q_OBJECT
public:
    explicit MetadataListModel(QObject* parent = nullptr);
    void set_result(const std::optional<AnalysisResult>& result);
};

// Before and after values of one cleaning, one row per field that is not
// technical.
class DiffListModel : public RoleModel {
    Q_OBJECT
public:
    explicit DiffListModel(QObject* parent = nullptr);
    void set_diff(const SanitizationResult& result);
};

// The section of the technical fields, closed until the user opens it.
inline constexpr const char* TECHNICAL_SECTION = "Detalhes técnicos";

// The documents of one scan or batch run.
class BatchListModel : public RoleModel {
    Q_OBJECT
public:
    explicit BatchListModel(QObject* parent = nullptr);
    // `finished`: the items of a run that has ended (those never reached read
    // "não processado", as the report says).
    void set_items(const std::vector<BatchItem>& items, const std::optional<Path>& root, bool finished = false);
    // The row of the item, -1 when it is not listed.
    int update_item(const BatchItem& item);

    static QString status_label(BatchItemStatus status);

private:
    Row build(const BatchItem& item) const;
    std::optional<Path> root_;
    bool finished_ = false;
};

}  // namespace skarvelin::ui
