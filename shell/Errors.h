#pragma once
// The list of what a reader could not take from a file (the XML parser's error lines, the items an import left
// out), one line each in a read-only memo, shown modally.
#include "shell/BaseDialogForm.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TfrmErrors : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    explicit TfrmErrors(QWidget *owner = nullptr);

    void SetErrors(const QStringList &lines);
    QStringList Errors() const;

    QPlainTextEdit *memErrors = nullptr;
    QPushButton *btnOK = nullptr;
};

// Shows the lines modally over the active window; nothing happens for an empty list.
void ShowErrors(const QStringList &lines, const QString &caption);
