#pragma once
// A combo box whose drop-down list widens itself to its longest item, and a tree view that keeps Tab, Enter and
// Escape for itself instead of letting the dialog take them.
#include <QComboBox>
#include <QTreeView>

class TOvComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TOvComboBox(QWidget *parent = nullptr);

    bool AutoDropDownWidth() const { return fAutoDropDownWidth; }
    void SetAutoDropDownWidth(bool value) { fAutoDropDownWidth = value; }
    // Above 0: the pixels added to each item's width. Otherwise a scroll bar's width is added, and a negative
    // value also scales the item widths by its absolute value in percent (-120 gives 1.2).
    int AutoDropDownMargin() const { return fAutoDropDownMargin; }
    void SetAutoDropDownMargin(int value) { fAutoDropDownMargin = value; }
    int DropDownWidth() const { return fDropDownWidth; }
    // A positive width applies to the list at once.
    void SetDropDownWidth(int value);

    void showPopup() override;

private:
    bool fAutoDropDownWidth = false;
    int fDropDownWidth = 0;
    int fAutoDropDownMargin = 0;
};

class TOvTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TOvTreeView(QWidget *parent = nullptr);

    bool WantAllKeys() const { return fWantAllKeys; }
    void SetWantAllKeys(bool value) { fWantAllKeys = value; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool fWantAllKeys = true;
};
