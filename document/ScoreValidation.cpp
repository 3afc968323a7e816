/*
 * Vets score entry on demand: text that IsValidScoreText refuses brings up one error message,
 * returns focus to the control and yields false, so the caller can stop.
 */
#include "document/ScoreValidation.h"

#include "richtext/THOSCETools.h"
#include "shell/BaseForm.h"
#include "shell/OvStringGrid.h"

#include <QLineEdit>

bool ValidateScoreEdit(QLineEdit *sender)
{
    if (!sender || IsValidScoreText(sender->text()))
        return true;
    TfrmBase::MessageDlg(QStringLiteral("Invalid score in score box"), mtError, QString(), nullptr, mbOK);
    sender->setFocus();
    return false;
}

bool ValidateScoreGrid(TOvStringGrid *sender)
{
    if (!sender || sender->columnCount() <= 1)
        return true;
    for (int row = 1; row < sender->rowCount(); ++row) {
        const QString cell = sender->Cells(1, row);
        // A cell of spaces counts as empty here, whereas the edit's text reaches IsValidScoreText
        // untrimmed.
        if (cell.trimmed().isEmpty() || IsValidScoreText(cell))
            continue;
        TfrmBase::MessageDlg(QStringLiteral("Invalid score in score grid"), mtError, QString(), nullptr, mbOK);
        sender->setFocus();
        sender->setCurrentCell(row, 1);
        return false;
    }
    return true;
}
