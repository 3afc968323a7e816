// The question editor's handlers that change a station's person sheets and responses at once, and its column
// headings of the examiner's and role player's sheets.
#include "bankui/ColumnHeadings.h"
#include "bankui/QuestionEdit.h"
#include "bankui/QuestionEditStation.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "shell/DialogService.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>

// Lets the user edit the headings of the current sheet as plain text, one per line, and writes
// them back on OK. A read-only editor still opens the dialog for viewing but stores nothing.
void TfrmQuestionEdit::EditColumnHeadings()
{
    if (!TQuestionEditStation::HasColumnHeadings(fLanguage))
        return;
    // Both calls come before the station reads fQuestion. Keep that order so the dialog starts
    // from the form's current state.
    MainPageControlChanging();
    StoreForm();
    TQuestionEditStation station(*fQuestion, fCurrentBank);
    TColumnHeadings headings = station.ColumnHeadings(fLanguage);
    TfrmColumnHeadings dialog(this);
    dialog.setWindowTitle(headings.Caption);
    dialog.memHeadings->setPlainText(headings.Headings.join(QLatin1Char('\n')));
    dialog.chkTickBox->setChecked(headings.TickBox);
    if (fReadOnly)
        dialog.SetFormReadOnly(true);
    if (DialogService().ExecDialog(dialog) == mrOK && !fReadOnly) {
        // One heading a line; the line break after the last heading starts no empty column.
        QString text = dialog.memHeadings->toPlainText();
        // Just one break is cut: "A\nB\n" gives two headings, while "A\n\n" gives "A" and an empty
        // one.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // Splitting an empty text would give one empty heading, so that case is turned into an
        // empty list.
        headings.Headings = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        headings.TickBox = dialog.chkTickBox->isChecked();
        station.StoreColumnHeadings(fLanguage, headings);
    }
    SetCaptions();
}

void TfrmQuestionEdit::speResponsesChange(int value)
{
    const int n = ActiveTag();
    if (!fLoaded || fReadOnly || CurrentStyle() != qsOSCE || n <= 0)
        return;
    TQuestionEditStation station(*fQuestion, fCurrentBank);
    // Showing an item's page puts its own count into the box, which changes nothing.
    if (station.ResponseCount(fLanguage, n) == value)
        return;
    auto *all = findChild<QRadioButton *>(QStringLiteral("rbAll"));
    // The station may settle on another count than the one asked for. If 5 is asked and 3 comes
    // back, the box is set to 3 with its signals blocked, so this handler is not entered again. A
    // negative result leaves the box alone.
    const int count = station.SetResponseCount(fLanguage, n, value, all && all->isChecked());
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses")); spin && count >= 0 && count != value) {
        const QSignalBlocker block(spin);
        spin->setValue(count);
    }
    SetCaptions();
}

void TfrmQuestionEdit::cbxOSCEStationStyleChange(int index)
{
    if (!fLoaded || CurrentStyle() != qsOSCE)
        return;
    MainPageControlChanging();
    const int sheets = TQuestionEditStation(*fQuestion, fCurrentBank).ApplyStationStyle(index);
    {
        // Removing and adding tabs changes the current one each time. Without the blocker
        // OnLanguageTab would run on a half-built bar.
        const QSignalBlocker block(tabLanguage);
        while (tabLanguage->count() > 0)
            tabLanguage->removeTab(0);
        // The tab index is used as the TPersonType value, so tab order follows that enumeration.
        for (int k = 0; k < sheets; ++k)
            tabLanguage->addTab(PersonTypeCaptions[TPersonType(k)]);
        tabLanguage->setVisible(true);
        tabLanguage->setCurrentIndex(0);
        tabLanguage->updateGeometry();
    }
    // With the signals blocked no slot has updated these, so they are reset to the first sheet by
    // hand before ShowItemPages uses the new tabs.
    fLanguages = tabLanguage->count();
    fLanguageTab = 0;
    fLanguage = 0;
    ShowItemPages();
    SetCaptions();
}
