#pragma once
// The examination-question list as a Qt table model: one row per examination question shown (the rows of one
// sub-test, or all), one column per chosen list column. A row's data is its TExamQn; cells are read when drawn,
// each by its column's getter over the examination question's own fields or its bank question.
// Rows can be dragged within the list; a drop is handed to the view, which moves by its own rule.
#include "model/ListColumnValues.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <vector>

class TDisplayQuestion;
class TExam;
class TExamQn;
class TExamQnList;

class TExamQnListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct TColumn {
        QString FieldName;
        QString Caption;
    };
    static constexpr const char *MimeType = "application/x-tollhaven-examqn-rows";

    explicit TExamQnListModel(QObject *parent = nullptr);

    // The rows to show, from the list read for the examination.
    void Reset(std::vector<TColumn> columns, std::vector<TExamQn *> rows, TExamQnList *list, const TExam *exam);
    void Clear();
    TExamQn *Row(int row) const;
    // The row showing the question; -1 when it is not shown.
    int RowOf(const TExamQn *qn) const;
    const std::vector<TColumn> &Columns() const { return fColumns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Dragging rows inside the list.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // Hands the row dropped on (-1 outside the rows) to OnDrop and changes nothing itself.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Whether a drag may end here at all (the view's rule); without it no drop is taken.
    std::function<bool()> CanDrop;
    std::function<void(int row)> OnDrop;

private:
    std::vector<TColumn> fColumns;
    // The getter of each column, found when the columns are set.
    std::vector<TColumnGetter> fGetters;
    std::vector<TExamQn *> fRows;
    TExamQnList *fList = nullptr;
    const TExam *fExam = nullptr;
};
