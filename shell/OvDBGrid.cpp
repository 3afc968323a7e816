/*
 * Shows a source model through a sorting proxy and keeps the sort as a field name plus a
 * direction. A title click goes through TitleClick to SetSortColumn, which records the field and
 * marks its title, and then to ApplySort, which reorders the proxy. The proxy's header data reads
 * fBoldColumns for the bold titles, and the header reads the sort fields to paint its triangle.
 * Indexes handed out by the view belong to the proxy, so SourceIndex is needed to reach the data.
 */
#include "shell/OvDBGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

// The grid's view of its data: sorted by the grid, titles of the sort column in bold.
class TOvDBGridSortModel : public QSortFilterProxyModel
{
public:
    TOvDBGridSortModel(TOvDBGrid *grid) : QSortFilterProxyModel(grid), fGrid(grid)
    {
        setSortCaseSensitivity(Qt::CaseInsensitive);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::FontRole && orientation == Qt::Horizontal && fGrid->fBoldColumns.contains(section)) {
            QFont font = QSortFilterProxyModel::headerData(section, orientation, role).value<QFont>();
            // A default font means the source supplied none, so the header's own font is made bold
            // instead.
            if (font == QFont())
                font = fGrid->horizontalHeader()->font();
            font.setBold(true);
            return font;
        }
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

private:
    TOvDBGrid *fGrid;
};

class TOvDBGridHeader : public QHeaderView
{
public:
    explicit TOvDBGridHeader(TOvDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), fGrid(grid)
    {
        setObjectName(QStringLiteral("hdrTitles"));
        // A header view created by hand is not clickable by default, and without this
        // sectionClicked would not reach TitleClick.
        setSectionsClickable(true);
        // Qt's own indicator stays off because paintSection draws the marker.
        setSortIndicatorShown(false);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The base painting may leave the painter's pen, brush or font changed, so its state is
        // put back before the marker is drawn.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (!fGrid->fSortEnabled || fGrid->fSortFieldName.isEmpty() ||
            fGrid->ColumnFieldName(logicalIndex) != fGrid->fSortFieldName)
            return;
        const int top = rect.top();
        // Computed from the height because QRect::bottom() lies one pixel higher.
        const int bottom = rect.top() + rect.height();
        const int right = rect.left() + rect.width();
        // A section 24 high gives h = 6: a triangle 12 wide and 12 high whose right corner ends 2
        // pixels before the section's edge. It points down for descending and up for ascending.
        const int h = (bottom - top) / 4;
        const int x = right - 2 * h - 2;
        QPolygon triangle;
        if (fGrid->fSortDescending)
            triangle << QPoint(x, top + h) << QPoint(x + 2 * h, top + h) << QPoint(x + h, bottom - h);
        else
            triangle << QPoint(x + h, top + h) << QPoint(x + 2 * h, bottom - h) << QPoint(x, bottom - h);
        painter->save();
        const QColor shadow = palette().color(QPalette::Dark);
        painter->setPen(shadow);
        painter->setBrush(shadow);
        painter->drawPolygon(triangle);
        painter->restore();
    }

private:
    TOvDBGrid *fGrid;
};

namespace
{

class TOvDBGridDelegate : public QStyledItemDelegate
{
public:
    explicit TOvDBGridDelegate(TOvDBGrid *grid) : QStyledItemDelegate(grid), fGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!fGrid->BeforeDrawCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        // The option is filled before the handler runs, so the handler can change the text, font
        // or colours. The style then draws it directly, since QStyledItemDelegate::paint would
        // fill it again from the model and lose those changes.
        initStyleOption(&opt, index);
        fGrid->BeforeDrawCell(*fGrid, index.column(), index.row() + 1, index, opt);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : fGrid->style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    TOvDBGrid *fGrid;
};

} // namespace

TOvDBGrid::TOvDBGrid(QWidget *parent) : QTableView(parent)
{
    fSortModel = new TOvDBGridSortModel(this);
    setHorizontalHeader(new TOvDBGridHeader(this));
    setItemDelegate(new TOvDBGridDelegate(this));
    // Keeps QTableView from sorting by itself on a title click, so clicks sort through TitleClick.
    setSortingEnabled(false);
    // Row numbers of the source model mean nothing to the user once the rows are sorted.
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalScrollBar()->setTracking(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TOvDBGrid::TitleClick);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        // Row 0 tells the handler that a title was double-clicked; cells are reported by
        // mouseDoubleClickEvent.
        if (OnDoubleClick)
            OnDoubleClick(*this, column, 0);
    });
}

TOvDBGrid::~TOvDBGrid() = default;

// The view stays on the proxy and later calls exchange just the source beneath it. The grid does
// not take ownership of the source. Sort marks are not renewed here; InitSort does that.
void TOvDBGrid::SetDataModel(QAbstractItemModel *source)
{
    fSortModel->setSourceModel(source);
    if (QTableView::model() != fSortModel)
        setModel(fSortModel);
}

QAbstractItemModel *TOvDBGrid::DataModel() const
{
    return fSortModel->sourceModel();
}

QModelIndex TOvDBGrid::SourceIndex(const QModelIndex &viewIndex) const
{
    return fSortModel->mapToSource(viewIndex);
}

// Governs title clicks and the triangle. ApplySort does not look at it, so sorting from code works
// while it is off.
void TOvDBGrid::SetSortEnabled(bool value)
{
    fSortEnabled = value;
    horizontalHeader()->viewport()->update();
}

void TOvDBGrid::SetSortFieldName(const QString &name)
{
    fSortFieldName = name;
    ApplySort();
}

void TOvDBGrid::SetSortDescending(bool value)
{
    fSortDescending = value;
    ApplySort();
}

// With no sort field this gives " ASC" or " DESC" alone, which SetSortState reads back as an empty
// name.
QString TOvDBGrid::SortState() const
{
    return fSortFieldName + (fSortDescending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

void TOvDBGrid::SetSortState(const QString &state)
{
    QString name;
    bool descending = false;
    // " DESC" is looked for first and the text is cut there: "Name DESC" gives "Name" and
    // descending. The search is case-sensitive.
    if (const int at = int(state.indexOf(QLatin1String(" DESC"))); at >= 0) {
        descending = true;
        name = state.left(at);
    } else if (const int asc = int(state.indexOf(QLatin1String(" ASC"))); asc >= 0) {
        name = state.left(asc);
    } else {
        name = state;
    }
    // The text comes from a setting; only the grid's own fields are taken from it.
    if (DataModel() && !name.isEmpty() && ColumnOfField(name) < 0)
        return;
    // Stored after the name check, so a refused text leaves both the field and the direction as
    // they were. Before a model is set, the name is kept unchecked, and InitSort can apply it
    // later.
    fSortDescending = descending;
    SetSortColumn(name);
    ApplySort();
}

bool TOvDBGrid::ThumbTracking() const
{
    return verticalScrollBar()->hasTracking();
}

void TOvDBGrid::SetThumbTracking(bool value)
{
    verticalScrollBar()->setTracking(value);
}

void TOvDBGrid::InitSort()
{
    SetSortColumn(fSortFieldName);
    ApplySort();
}

QString TOvDBGrid::ColumnFieldName(int column) const
{
    const QAbstractItemModel *source = DataModel();
    if (!source || column < 0 || column >= source->columnCount())
        return QString();
    const QVariant field = source->headerData(column, Qt::Horizontal, FieldNameRole);
    // A valid but empty field name is returned as it is, without falling back to the title;
    // TitleClick then does not sort that column.
    if (field.isValid())
        return field.toString();
    return source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TOvDBGrid::ColumnOfField(const QString &fieldName) const
{
    const QAbstractItemModel *source = DataModel();
    // An empty name is refused here because it would otherwise match a column whose field name is
    // empty.
    if (!source || fieldName.isEmpty())
        return -1;
    for (int column = 0; column < source->columnCount(); ++column)
        if (ColumnFieldName(column) == fieldName)
            return column;
    return -1;
}

bool TOvDBGrid::IsTitleBold(int column) const
{
    return fBoldColumns.contains(column);
}

void TOvDBGrid::SetSortColumn(const QString &fieldName)
{
    // Copied before the assignment, because the previous column is looked up by it below and
    // InitSort passes fSortFieldName itself as the argument.
    const QString old = fSortFieldName;
    fSortFieldName = fieldName;
    // Past this point either the default style applies or a handler is set, so the call in the
    // else branch cannot meet an empty function.
    if (!fSortDefaultStyle && !OnSetSortStyle)
        return;
    int newColumn = -1;
    int oldColumn = -1;
    const QAbstractItemModel *source = DataModel();
    const int columns = source ? source->columnCount() : 0;
    for (int column = 0; column < columns && (newColumn < 0 || oldColumn < 0); ++column) {
        const QString name = ColumnFieldName(column);
        if (newColumn < 0 && name == fieldName)
            newColumn = column;
        if (oldColumn < 0 && name == old)
            oldColumn = column;
    }
    // When no column shows the new field, the mark stays on the old column.
    if (newColumn < 0 && oldColumn >= 0)
        newColumn = oldColumn;
    // The default style takes precedence over a handler. With columns Id, Name and Date, going
    // from Name to Date changes the bold set from {1} to {2}.
    if (fSortDefaultStyle) {
        if (oldColumn >= 0 && oldColumn != newColumn)
            fBoldColumns.remove(oldColumn);
        if (newColumn >= 0)
            fBoldColumns.insert(newColumn);
        horizontalHeader()->viewport()->update();
    } else {
        OnSetSortStyle(*this, newColumn, oldColumn);
    }
}

void TOvDBGrid::ApplySort()
{
    const int column = ColumnOfField(fSortFieldName);
    if (column < 0)
        return;
    // Held as a source index because sorting changes the proxy's row numbers but leaves the source
    // rows in place. Mapping it back finds the same record at its new row.
    const QModelIndex current = fSortModel->mapToSource(currentIndex());
    fSortModel->sort(column, fSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (current.isValid()) {
        const QModelIndex back = fSortModel->mapFromSource(current);
        setCurrentIndex(back);
        scrollTo(back);
    }
    horizontalHeader()->viewport()->update();
}

void TOvDBGrid::TitleClick(int column)
{
    const QAbstractItemModel *source = DataModel();
    if (fSortEnabled && source && column >= 0 && column < source->columnCount()) {
        const QVariant kind = source->headerData(column, Qt::Horizontal, FieldKindRole);
        const QString field = ColumnFieldName(column);
        // Calculated and lookup columns do not sort; a column that states no kind is treated as
        // data.
        if ((!kind.isValid() || kind.toInt() == fkData) && !field.isEmpty()) {
            // Compared before SetSortColumn overwrites the field. A second click on the same title
            // reverses the order, while a click on another title keeps the current direction.
            if (field == fSortFieldName)
                fSortDescending = !fSortDescending;
            SetSortColumn(field);
            ApplySort();
        }
    }
    if (OnTitleClick)
        OnTitleClick(*this, column);
}

void TOvDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A double click below or beside the cells reports -1 for both column and row. The handler
        // runs before the base class reacts.
        OnDoubleClick(*this, index.isValid() ? index.column() : -1, index.isValid() ? index.row() + 1 : -1);
    }
    QTableView::mouseDoubleClickEvent(event);
}
