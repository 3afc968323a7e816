#pragma once
// A read-only table model over an overview sheet, so that a grid shows the sheet cell by cell with its colours
// and fonts, however many questions it holds. SpanView applies the sheet's merged ranges and sizes to a view.
#include <QAbstractTableModel>

class QTableView;
class TOverviewSheet;

class TOverviewSheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TOverviewSheetModel(QObject *parent = nullptr);

    // The sheet is not owned; Reset tells the views that it changed.
    void SetSheet(const TOverviewSheet *sheet);
    const TOverviewSheet *Sheet() const { return fSheet; }
    void Reset();
    // Spans, column widths and row heights of the sheet on the view.
    void SpanView(QTableView &view) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const TOverviewSheet *fSheet = nullptr;
};
