#pragma once
// A data grid over a Qt model whose column titles sort it when clicked, with a marker on the sort column, and
// that lets its owner style each cell before it is drawn. Sorting happens in the grid's own proxy model: the sort
// text never reaches SQL, and only a field name of one of the grid's columns is taken.
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <functional>

class TOvDBGrid;

// Cell of a data row: rows count from 1, because row 0 is the title row.
using TOvDBGridBeforeDrawCellEvent =
    std::function<void(TOvDBGrid &grid, int col, int row, const QModelIndex &index, QStyleOptionViewItem &option)>;
// Column (-1: none) and row (0: the title row, -1: outside the cells).
using TOvDBGridCellEvent = std::function<void(TOvDBGrid &grid, int col, int row)>;
// Columns of the new and of the previous sort field (-1: none).
using TOvDBGridSortStyleEvent = std::function<void(TOvDBGrid &grid, int column, int lastColumn)>;

class TOvDBGrid : public QTableView
{
    Q_OBJECT
public:
    // Header data of the source model: the field name of a column (its title text when absent) and its kind.
    static constexpr int FieldNameRole = Qt::UserRole + 1000;
    static constexpr int FieldKindRole = Qt::UserRole + 1001;
    enum TFieldKind { fkData = 0, fkCalculated = 1, fkLookup = 2 };

    explicit TOvDBGrid(QWidget *parent = nullptr);
    ~TOvDBGrid() override;

    // The model the grid shows; it is viewed through the grid's sort model.
    void SetDataModel(QAbstractItemModel *model);
    QAbstractItemModel *DataModel() const;
    QSortFilterProxyModel *SortModel() const { return fSortModel; }

    bool SortEnabled() const { return fSortEnabled; }
    void SetSortEnabled(bool value);
    const QString &SortFieldName() const { return fSortFieldName; }
    void SetSortFieldName(const QString &name);
    bool SortDescending() const { return fSortDescending; }
    void SetSortDescending(bool value);
    // The field name followed by " ASC" or " DESC".
    QString SortState() const;
    // "name DESC", "name ASC" or a bare "name" (ascending). A name that is none of the grid's columns is
    // refused once the grid has a model.
    void SetSortState(const QString &state);
    bool SortDefaultStyle() const { return fSortDefaultStyle; }
    void SetSortDefaultStyle(bool value) { fSortDefaultStyle = value; }
    bool ThumbTracking() const;
    void SetThumbTracking(bool value);
    // Marks the sort column again and sorts; the views call it after their data was reloaded.
    void InitSort();
    // Sorts the data by SortFieldName, keeping the current record current.
    virtual void ApplySort();

    QString ColumnFieldName(int column) const;
    // The first column showing the field (exact comparison), or -1.
    int ColumnOfField(const QString &fieldName) const;
    bool IsTitleBold(int column) const;
    QModelIndex SourceIndex(const QModelIndex &viewIndex) const;

    TOvDBGridBeforeDrawCellEvent BeforeDrawCell;
    TOvDBGridCellEvent OnDoubleClick;
    TOvDBGridSortStyleEvent OnSetSortStyle;
    // After the grid's own handling of a title click, whatever it did.
    std::function<void(TOvDBGrid &grid, int column)> OnTitleClick;

protected:
    void SetSortColumn(const QString &fieldName);
    void TitleClick(int column);
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class TOvDBGridHeader;
    friend class TOvDBGridSortModel;
    QSortFilterProxyModel *fSortModel = nullptr;
    bool fSortDefaultStyle = true;
    bool fSortDescending = false;
    bool fSortEnabled = false;
    QString fSortFieldName;
    QSet<int> fBoldColumns;
};
