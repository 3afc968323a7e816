// The question editor's handlers of a station: the person sheets and responses its boxes change at once, the
// column headings of the examiner's and role player's sheets, and the settings, borders, scores and responses
// dialogs.
#include "bankui/HigherWindows.h"
#include "bankui/editor/ColumnHeadings.h"
#include "bankui/editor/Items.h"
#include "bankui/editor/QuestionEdit.h"
#include "bankui/editor/Sheet.h"
#include "bankui/editor/Station.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "shell/DialogService.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>

// Reached from actScoresExecute when the header page is active. The candidate's sheet has no
// tick-box columns, so nothing opens there.
void TfrmQuestionEdit::EditColumnHeadings()
{
    if (!TQuestionEditStation::HasColumnHeadings(fLanguage))
        return;
    // Pending edits are stored before the headings are read, so the dialog starts from what is on
    // screen.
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
    // Read-only is tested again here, so an OK in a view-only dialog stores nothing.
    if (DialogService().ExecDialog(dialog) == mrOK && !fReadOnly) {
        // One heading a line; the line break after the last heading starts no empty column.
        QString text = dialog.memHeadings->toPlainText();
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // "A", an empty line and "B" give three columns, the middle one blank. Empty text is
        // handled apart because split would return one empty heading for it.
        headings.Headings = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        headings.TickBox = dialog.chkTickBox->isChecked();
        station.StoreColumnHeadings(fLanguage, headings);
    }
    SetCaptions();
}

// The active tag is 0 for the header page and the 1-based item number otherwise, so only item
// pages pass the test.
void TfrmQuestionEdit::speResponsesChange(int value)
{
    const int n = ActiveTag();
    if (!fLoaded || fReadOnly || !QuestionStyleTraits(CurrentStyle()).Station || n <= 0)
        return;
    TQuestionEditStation station(*fQuestion, fCurrentBank);
    // Showing an item's page puts its own count into the box, which changes nothing.
    if (station.ResponseCount(fLanguage, n) == value)
        return;
    auto *all = findChild<QRadioButton *>(QStringLiteral("rbAll"));
    const int count = station.SetResponseCount(fLanguage, n, value, all && all->isChecked());
    // A count of -1 means the item was not there and must not reach the box. The blocker keeps
    // setValue from calling this handler again.
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses")); spin && count >= 0 && count != value) {
        const QSignalBlocker block(spin);
        spin->setValue(count);
    }
    SetCaptions();
}

void TfrmQuestionEdit::cbxOSCEStationStyleChange(int index)
{
    if (!fLoaded || !QuestionStyleTraits(CurrentStyle()).Station)
        return;
    // Must come before the style is applied, since that can delete the sheet whose edits are still
    // pending.
    MainPageControlChanging();
    const int sheets = TQuestionEditStation(*fQuestion, fCurrentBank).ApplyStationStyle(index);
    QStringList captions;
    // The sheet index doubles as the person type, so 3 sheets get the captions of types 0, 1 and
    // 2.
    for (int k = 0; k < sheets; ++k)
        captions << PersonTypeCaptions[TPersonType(k)];
    fSheetPanel->ShowSheetTabs(captions, true);
    // ShowSheetTabs blocks the tab signal, so OnLanguageTab does not run and these fields are set
    // by hand. They must be right before ShowItemPages runs.
    fLanguages = tabLanguage->count();
    fLanguageTab = 0;
    fLanguage = 0;
    ShowItemPages();
    SetCaptions();
}

void TfrmQuestionEdit::actEditResponsesExecute()
{
    const int n = ActiveTag();
    // For a station 0 is allowed and means the whole station; styles with options need a real
    // item.
    if (fLoaded && QuestionStyleTraits(CurrentStyle()).Station && n >= 0)
        return EditStationResponses(n);
    if (fLoaded && QuestionStyleTraits(CurrentStyle()).HasOptions && n > 0)
        fItemPanel->EditResponses(n);
}

void TfrmQuestionEdit::EditStationResponses(int n)
{
    if (!HigherWindows().Available(hwStationItem))
        return;
    MainPageControlChanging();
    StoreForm();
    TStationResponsesRequest request;
    request.ReadOnly = fReadOnly;
    request.ReadOnlyReason = fReadOnlyReason;
    request.Owner = this;
    // The callback keeps window code out of the station class: it fills the request, then calls
    // back to open the dialog. Defaults->Language names the sheet whose response border an item
    // inherits.
    const TStationDialogResult result = TQuestionEditStation(*fQuestion, fCurrentBank)
                                            .EditResponses(fLanguage, n, Defaults->Language, request, [](auto &r) {
                                                return HigherWindows().EditStationResponses(r);
                                            });
    if (!result.Found)
        return;
    if (result.Accepted && n > 0)
        if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses"))) {
            // The dialog has already changed the responses, so the box is updated without
            // triggering speResponsesChange.
            const QSignalBlocker block(spin);
            spin->setValue(result.Responses);
        }
    SetCaptions();
}

void TfrmQuestionEdit::actBordersExecute()
{
    const int n = ActiveTag();
    if (!fLoaded || !QuestionStyleTraits(CurrentStyle()).Station || n < 0 || !HigherWindows().Available(hwStationItem))
        return;
    MainPageControlChanging();
    StoreForm();
    TStationBordersRequest request;
    request.Caption = PageCaption() + QStringLiteral(" Borders");
    request.ReadOnly = fReadOnly;
    request.Owner = this;
    // Captions are refreshed even after a cancel, as StoreForm has already run by then.
    if (TQuestionEditStation(*fQuestion, fCurrentBank)
            .EditBorders(fLanguage, n, request, [](auto &r) { return HigherWindows().EditStationBorders(r); })
            .Found)
        SetCaptions();
}

void TfrmQuestionEdit::btnBordersClick()
{
    // The bank is dereferenced below, so both it and the question must be set.
    if (!fCurrentBank || !fQuestion)
        return;
    // The page's edits go into the station first, so the settings work on what the user sees.
    MainPageControlChanging();
    HigherWindows().StationSettings(*fCurrentBank, fQuestion, fReadOnly, fReadOnlyReason);
}

void TfrmQuestionEdit::actScoresExecute()
{
    const int n = ActiveTag();
    // The header page has no scores of its own, so the same action opens the column headings
    // there.
    if (fLoaded && QuestionStyleTraits(CurrentStyle()).Station && n == 0)
        return EditColumnHeadings();
    if (!fLoaded || !QuestionStyleTraits(CurrentStyle()).Station || n <= 0 || !HigherWindows().Available(hwStationItem))
        return;
    MainPageControlChanging();
    StoreForm();
    // The objectives are built only if the bank has none yet and the item exists; a ResponseCount
    // of 0 or more serves as that test. It happens before the dialog, which offers the item's
    // learning objective.
    if (fCurrentBank && fCurrentBank->ObjectiveList().IsEmpty() &&
        TQuestionEditStation(*fQuestion, fCurrentBank).ResponseCount(fLanguage, n) >= 0)
        fCurrentBank->BuildObjectiveList(true);
    TStationScoresRequest request;
    request.Caption = PageCaption() + QStringLiteral(" Scores");
    request.QuestionLabel = Defaults->QuestionLabel;
    request.TopicLabel = QStringLiteral("Learning Objective");
    request.ReadOnly = fReadOnly;
    request.Owner = this;
    // The bank is passed twice: the constructor keeps it as const, while EditScores needs a
    // changeable one for the default scores.
    if (TQuestionEditStation(*fQuestion, fCurrentBank)
            .EditScores(fLanguage, n, fCurrentBank, request,
                        [](auto &r) { return HigherWindows().EditStationScores(r); })
            .Found)
        SetCaptions();
}
