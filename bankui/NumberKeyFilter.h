#pragma once
// Swallows the keys a number edit does not take: whole numbers keep the digits, "-" and backspace; decimal
// numbers also keep the locale's decimal separator. Editing keys without text (arrows, Delete) and the dialog keys
// (Enter, Escape, Tab) pass.
#include <QObject>

class QChar;
class QWidget;

// Score edits: digits, the minus sign, backspace, the point and the locale's decimal separator.
bool AcceptScoreKey(QChar key);

class TNumberKeyFilter : public QObject
{
    Q_OBJECT
public:
    enum TKind { nkInteger, nkFloat };
    // Filters the keys typed into edit; the filter belongs to the edit.
    static TNumberKeyFilter *Install(QWidget *edit, TKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TNumberKeyFilter(QObject *parent, TKind kind) : QObject(parent), fKind(kind) {}
    TKind fKind;
};
