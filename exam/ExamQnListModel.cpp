/*
 * Supplies the question table with its cells and passes row drops back to the view. Reset loads
 * columns, rows, list and examination together; data then turns a cell into text through its
 * column's getter, looking up the bank question in the list. The model keeps plain pointers and
 * frees none, so Reset or Clear has to run before the questions behind the rows go. A drag carries
 * row numbers as text, but a drop reports just the target row and leaves the order alone.
 */
#include "exam/ExamQnListModel.h"

#include "model/DisplayQuestion.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"

#include <QMimeData>

TExamQnListModel::TExamQnListModel(QObject *parent) : QAbstractTableModel(parent) {}

void TExamQnListModel::Reset(std::vector<TColumn> columns, std::vector<TExamQn *> rows, TExamQnList *list,
                             const TExam *exam)
{
    beginResetModel();
    fColumns = std::move(columns);
    fGetters.clear();
    // fGetters runs parallel to fColumns, because data uses one column number for both.
    for (const TColumn &column : fColumns)
        fGetters.emplace_back(column.FieldName);
    fRows = std::move(rows);
    fList = list;
    fExam = exam;
    endResetModel();
}

void TExamQnListModel::Clear()
{
    beginResetModel();
    fRows.clear();
    endResetModel();
}

TExamQn *TExamQnListModel::Row(int row) const
{
    return row >= 0 && row < int(fRows.size()) ? fRows[size_t(row)] : nullptr;
}

int TExamQnListModel::RowOf(const TExamQn *qn) const
{
    // Compares pointers, so a question read again from the database is not found by its old
    // object.
    for (size_t i = 0; i < fRows.size(); ++i)
        if (fRows[i] == qn)
            return int(i);
    return -1;
}

int TExamQnListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fRows.size());
}

int TExamQnListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fColumns.size());
}

QVariant TExamQnListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !fExam || !fList)
        return {};
    const TExamQn *qn = Row(index.row());
    if (!qn || index.column() < 0 || index.column() >= int(fColumns.size()))
        return {};
    return fGetters[size_t(index.column())].Text(TExamQnCell{*qn, *fExam, fList->FindBankQuestion(qn)});
}

QVariant TExamQnListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(fColumns.size()))
        return fColumns[size_t(section)].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TExamQnListModel::flags(const QModelIndex &index) const
{
    // An invalid index is the space outside the rows; without this flag a drop there would not
    // reach dropMimeData.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TExamQnListModel::mimeTypes() const
{
    return {QString::fromLatin1(MimeType)};
}

QMimeData *TExamQnListModel::mimeData(const QModelIndexList &indexes) const
{
    auto *data = new QMimeData;
    QStringList rows;
    // Selected rows arrive as one index per cell; taking column 0 alone names rows 1 and 2 once
    // each, as "1,2".
    for (const QModelIndex &index : indexes)
        if (index.column() == 0)
            rows << QString::number(index.row());
    data->setData(QString::fromLatin1(MimeType), rows.join(QLatin1Char(',')).toLatin1());
    return data;
}

bool TExamQnListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data && data->hasFormat(QString::fromLatin1(MimeType)) && CanDrop && CanDrop();
}

bool TExamQnListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Dropped onto a row: parent is that row; between rows: row is the one below the gap.
    const int target = parent.isValid() ? parent.row() : row;
    // With five rows, the gap below the last one gives 5, which reaches OnDrop as -1.
    if (OnDrop)
        OnDrop(target >= 0 && target < int(fRows.size()) ? target : -1);
    // The view moves the rows itself; the list must not remove the dragged ones.
    return false;
}
