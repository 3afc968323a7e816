/*
 * Serves a question list to Qt views without copying it: cell texts, colours and keys are read
 * from the attached list when a view asks. The list decides the rows and the column settings
 * decide the columns, with one getter kept per column so that a column number indexes both.
 * Changes of list, columns or rows sit between Qt's begin and end calls, because views hold
 * indexes that must be told when rows move. Without a list the model has no rows.
 */
#include "bankui/QuestionListModel.h"
#include "bankui/QuestionClipboard.h"

#include <QMimeData>

#include <set>

TQuestionListModel::TQuestionListModel(QObject *parent) : QAbstractTableModel(parent) {}

void TQuestionListModel::SetList(TDisplayQuestionList *list)
{
    beginResetModel();
    fList = list;
    endResetModel();
}

void TQuestionListModel::SetColumns(const QVector<TColumn> &columns)
{
    beginResetModel();
    fColumns = columns;
    fGetters.clear();
    for (const TColumn &column : columns)
        fGetters.emplace_back(column.FieldName);
    endResetModel();
}

void TQuestionListModel::Append(TDisplayQuestionList &part)
{
    if (!fList || part.Count() == 0)
        return;
    // Only the last listed key and the first new one are compared, so both lists must already be
    // in key order. An equal key, ignoring case, also counts as out of place and leads to the
    // reset.
    const int first = fList->Count();
    const bool atEnd =
        first == 0 || QString::compare(fList->Strings(first - 1), part.Strings(0), Qt::CaseInsensitive) < 0;
    if (!atEnd) {
        beginResetModel();
        fList->TakeAll(part);
        endResetModel();
        return;
    }
    // The last row is inclusive: 3 entries added to 10 are announced as rows 10 to 12. The range
    // is worked out before TakeAll changes either count.
    beginInsertRows(QModelIndex(), first, first + part.Count() - 1);
    fList->TakeAll(part);
    endInsertRows();
}

void TQuestionListModel::ColoursChanged()
{
    // An empty model has no valid corner indexes to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

TDisplayQuestion *TQuestionListModel::Question(int row) const
{
    return fList && row >= 0 && row < fList->Count() ? fList->Items(row) : nullptr;
}

int TQuestionListModel::RowOfKey(const QString &key) const
{
    return fList ? fList->IndexOf(key) : -1;
}

int TQuestionListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() || !fList ? 0 : fList->Count();
}

int TQuestionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fColumns.size());
}

QVariant TQuestionListModel::data(const QModelIndex &index, int role) const
{
    // A question found here also proves that the list is set and the row is in range; the cases
    // below rely on that.
    TDisplayQuestion *q = index.isValid() ? Question(index.row()) : nullptr;
    if (!q)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() < int(fGetters.size()))
            return fGetters[std::size_t(index.column())].Text(*q);
        return {};
    case Qt::ForegroundRole: {
        // A question on the clipboard shows how it is held there, whatever its status.
        switch (ClipboardMarkOf(fList->Strings(index.row()))) {
        case TClipboardMark::Cut:
            return CutColour();
        case TClipboardMark::Copied:
            return CopiedColour();
        case TClipboardMark::None:
            break;
        }
        if (q->Status() == qstDeleted)
            return DeletedColour();
        return {};
    }
    case Qt::BackgroundRole:
        return IsFoundQuestion(fList->Strings(index.row())) ? FoundColour() : PlainBackground();
    case KeyRole:
        return fList->Strings(index.row());
    default:
        return {};
    }
}

QVariant TQuestionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fColumns.size())
        return fColumns[section].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TQuestionListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TQuestionListModel::mimeTypes() const
{
    return {MimeType()};
}

QMimeData *TQuestionListModel::mimeData(const QModelIndexList &indexes) const
{
    // A view passes one index per selected cell. The set keeps each row once and in ascending
    // order, so cells of rows 5, 2 and 5 give the keys of rows 2 and 5.
    std::set<int> rows;
    for (const QModelIndex &i : indexes)
        if (i.isValid())
            rows.insert(i.row());
    QStringList keys;
    for (int row : rows)
        if (Question(row))
            keys << fList->Strings(row);
    auto *mime = new QMimeData;
    mime->setData(MimeType(), keys.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

Qt::DropActions TQuestionListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
