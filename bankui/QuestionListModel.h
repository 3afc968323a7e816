#pragma once
// The Qt model of a question grid over a TDisplayQuestionList: row i is entry i of the list, each column one
// field of the column settings. Texts are computed when the view asks for them (only for the rows it paints),
// so a list of any length costs the same per screen; row colours come from the program-wide clipboard and
// found lists. Drags carry the rows' index keys.
#include "model/DisplayQuestion.h"
#include "model/ListColumnValues.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class TQuestionListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct TColumn {
        QString FieldName;
        QString Caption;
    };

    // The row colours of the questions view.
    static QColor DeletedColour() { return QColor(255, 0, 0); }
    static QColor CutColour() { return QColor(136, 68, 68); }
    static QColor CopiedColour() { return QColor(68, 68, 136); }
    static QColor FoundColour() { return QColor(201, 228, 255); }
    static QColor PlainBackground() { return QColor(255, 255, 255); }
    // The private type of dragged questions: one index key per line.
    static QString MimeType() { return QStringLiteral("application/x-tollhaven-question-keys"); }
    // The index key of each row, for the row's data role.
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit TQuestionListModel(QObject *parent = nullptr);

    // The list is not owned; call Reset after it was refilled.
    TDisplayQuestionList *List() const { return fList; }
    void SetList(TDisplayQuestionList *list);
    void SetColumns(const QVector<TColumn> &columns);
    const QVector<TColumn> &Columns() const { return fColumns; }
    // Moves the entries of `part` to the end of the list as new rows; selection and current row stay. Entries
    // that would not sort after the listed ones reset the model instead.
    void Append(TDisplayQuestionList &part);
    // Only the colours changed (clipboard or found lists): repaint every row.
    void ColoursChanged();

    TDisplayQuestion *Question(int row) const;
    // The row of the entry with that index key; -1 when it is not listed.
    int RowOfKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    TDisplayQuestionList *fList = nullptr;
    QVector<TColumn> fColumns;
    // The getter of each column, found when the columns are set.
    std::vector<TColumnGetter> fGetters;
};
