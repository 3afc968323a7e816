#pragma once
// The main window's side bar: one group "View" (its caption not shown) with large items that report a click by
// the item's Tag. The program selects items, enables and disables them one by one or all at once, and hides it.
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;
class QVBoxLayout;

class TSideBar : public QWidget
{
    Q_OBJECT
public:
    explicit TSideBar(QWidget *parent = nullptr);

    QString GroupCaption() const { return QStringLiteral("View"); }
    int ItemCount() const { return int(fItems.size()); }
    void AddItem(const QString &caption, int tag, const QIcon &icon);
    QToolButton *Item(int index) const { return fItems.value(index); }
    QString ItemCaption(int index) const;
    void SetItemCaption(int index, const QString &caption);
    void SetItemIcon(int index, const QIcon &icon);
    bool ItemHasIcon(int index) const;
    void SetItemEnabled(int index, bool enabled);
    bool ItemEnabled(int index) const;
    // -1 when none is selected.
    int SelectedIndex() const;
    void SelectItem(int index);
    void SetColour(const QColor &colour);
    QColor Colour() const { return fColour; }

signals:
    void ItemClicked(int tag);
    void ContextMenuAt(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *fLayout = nullptr;
    QButtonGroup *fGroup = nullptr;
    QList<QToolButton *> fItems;
    QColor fColour;
};

// The pictures of the side bar and the toolbars, drawn by the program (48 x 48 for the side bar).
QIcon SideBarIcon(int index);
