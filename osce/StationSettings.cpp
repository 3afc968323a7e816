/*
 * Builds and runs a modal dialog with one tab each for stations, questions and responses, and
 * edits the border and score details it is pointed at. EditStationSettings chooses those objects:
 * the bank's own, or those of a working copy of a station with the inherited values filled in.
 * exec calls Prepare to load the frames, and the OK button checks the scores, writes the frames
 * back and closes. For a station, the group moves are then applied, the inherit markers restored
 * and the copy assigned to the sheet.
 */
#include "osce/StationSettings.h"

#include "bankui/DialogButtons.h"
#include "bankui/HigherWindows.h"
#include "data/Defaults.h"
#include "document/ScoreValidation.h"
#include "model/Bank.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "osce/StationInheritance.h"
#include "osce/StationSettingsFrames.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/OvStringGrid.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

TfrmStationSettings::TfrmStationSettings(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmStationSettings"));
    auto *layout = new QVBoxLayout(this);
    pgcSettings = TFormBuilder(this).Make<QTabWidget>(QStringLiteral("pgcSettings"));
    // Adds a page without a caption and returns its layout; the captions depend on labels set
    // after construction, so Prepare supplies them.
    const auto page = [this](const char *name) {
        auto *w = TFormBuilder(pgcSettings).Make<QWidget>(QString::fromLatin1(name));
        pgcSettings->addTab(w, QString());
        return new QVBoxLayout(w);
    };
    QVBoxLayout *stations = page("tbsStations");
    // The index follows the order of the page() calls, and Prepare uses the same 0, 1 and 2 for
    // the tab captions.
    tbsStations = pgcSettings->widget(0);
    stations->addWidget(fraStationBorder = TFormBuilder::Named(new TfraBorderPicker(tbsStations), "fraStationBorder"));
    stations->addWidget(fraStationGrades = TFormBuilder::Named(new TfraScoreGrid(tbsStations), "fraStationGrades"), 1);
    QVBoxLayout *questions = page("tbsQuestions");
    tbsQuestions = pgcSettings->widget(1);
    questions->addWidget(fraQuestionBorder =
                             TFormBuilder::Named(new TfraBorderPicker(tbsQuestions), "fraQuestionBorder"));
    questions->addWidget(fraQuestionScores =
                             TFormBuilder::Named(new TfraQuestionScores(tbsQuestions), "fraQuestionScores"));
    questions->addWidget(fraQuestionGrades = TFormBuilder::Named(new TfraScoreGrid(tbsQuestions), "fraQuestionGrades"),
                         1);
    // The boxes are only hidden: Prepare still loads them and WriteBack still reads them.
    fraQuestionGrades->SetPrintOptionsVisible(false);
    QVBoxLayout *responses = page("tbsResponses");
    tbsResponses = pgcSettings->widget(2);
    responses->addWidget(fraResponseBox = TFormBuilder::Named(new TfraResponseBox(tbsResponses), "fraResponseBox"));
    responses->addWidget(fraResponseScore = TFormBuilder::Named(new TfraScoreGrid(tbsResponses), "fraResponseScore"),
                         1);
    responses->addWidget(
        fraResponseGroup = TFormBuilder::Named(new TfraResponseGroup(tbsResponses), "fraResponseGroup"), 1);
    layout->addWidget(pgcSettings, 1);
    lblReadOnly = TFormBuilder(this).Label(QStringLiteral("lblReadOnly"));
    lblReadOnly->hide();
    layout->addWidget(lblReadOnly);
    AddDialogButtons(layout, this, btnOK, btnCancel, &btnHelp);
    // Drops the connections already made from this button to the dialog, so that a click cannot
    // close it before the scores are checked.
    disconnect(btnOK, nullptr, this, nullptr);
    // A bad score leaves the dialog open. The write-back comes before done(), so the caller finds
    // the new values as soon as the modal run returns.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!ScoresValid())
            return;
        WriteBack();
        done(mrOK);
    });
    resize(560, 600);
}

// Captions are set first and need no data; without both detail objects the method stops there and
// the frames keep their initial state.
void TfrmStationSettings::Prepare()
{
    setWindowTitle(QStringLiteral("OSCE ") + StationLabel + QStringLiteral(" Settings"));
    pgcSettings->setTabText(0, StationLabel + QStringLiteral("s"));
    pgcSettings->setTabText(1, QuestionLabel + QStringLiteral("s"));
    pgcSettings->setTabText(2, ItemLabel + QStringLiteral("s"));
    fraStationBorder->setTitle(StationLabel + QStringLiteral(" Header Border Style"));
    fraStationGrades->setTitle(QStringLiteral("Default ") + StationLabel + QStringLiteral(" Grades"));
    fraQuestionBorder->setTitle(QuestionLabel + QStringLiteral(" Border Style"));
    fraQuestionScores->setTitle(QuestionLabel + QStringLiteral(" Scores"));
    fraQuestionGrades->setTitle(QStringLiteral("Default ") + QuestionLabel + QStringLiteral(" Grades"));
    fraResponseBox->setTitle(ItemLabel + QStringLiteral(" Box Border Style"));
    fraResponseScore->setTitle(QStringLiteral("Default ") + ItemLabel + QStringLiteral(" Scoring"));
    fraResponseGroup->setTitle(QStringLiteral("Default ") + ItemLabel + QStringLiteral(" Grouping"));
    fraResponseBox->SetLineStyleVisible(ShowResponseBorderStyle);
    if (!BorderDetail || !ScoreDetail)
        return;
    const TOSCEBorderDetail &b = *BorderDetail;
    // Not const, because the group frame is given a pointer to the change list and records moves
    // in it while the user edits.
    TOSCEScoreDetail &s = *ScoreDetail;
    fraStationBorder->SetBorder(b.HeaderBorder());
    fraStationGrades->SetText(s.StationText());
    fraStationGrades->SetScore(s.StationScore());
    fraStationGrades->SetPrintText(s.PrintStation());
    fraStationGrades->SetPrintScore(s.PrintStationScore());
    fraStationGrades->SetFirstOnly(s.StationFirstOnly());
    fraQuestionBorder->SetBorder(b.QuestionBorder());
    fraQuestionScores->SetMaxScore(s.QnMaxScore());
    fraQuestionScores->SetWeightedScore(s.QnWeightedScore());
    fraQuestionScores->SetPassMark(s.QnPassMark());
    fraQuestionGrades->SetText(s.GradeText());
    fraQuestionGrades->SetScore(s.GradeScore());
    fraQuestionGrades->SetPrintText(s.PrintGrade());
    fraQuestionGrades->SetPrintScore(s.PrintGradeScore());
    fraQuestionGrades->SetFirstOnly(s.GradeFirstOnly());
    fraResponseBox->SetBorder(b.ResponseBorder());
    fraResponseBox->SetBorderWidth(b.RespBorderWidth());
    fraResponseBox->SetBorderLine(b.RespBorderLine());
    fraResponseScore->SetText(s.ResponseText());
    fraResponseScore->SetScore(s.ResponseScore());
    fraResponseScore->SetPrintText(s.PrintResponse());
    fraResponseScore->SetPrintScore(s.PrintRespScore());
    fraResponseScore->SetFirstOnly(s.RespFirstOnly());
    // The list must be attached before SetText, which empties it; otherwise moves from an earlier
    // run could be applied again.
    fraResponseGroup->SetChanges(&s.ImportanceChanges());
    fraResponseGroup->SetText(s.ImportanceText());
    fraResponseGroup->SetScore(s.ImportanceScore());
    // Comes after the texts, because the choices of the default group are rebuilt from the grid's
    // rows.
    fraResponseGroup->SetDefault(s.ImportanceDefault());
    btnOK->setVisible(!FormReadOnly());
    // Greyed boxes alone do not say why nothing can be changed.
    lblReadOnly->setText(FormReadOnly() ? ReadOnlyNotice(ReadOnlyReason) : QString());
    lblReadOnly->setVisible(FormReadOnly());
}

int TfrmStationSettings::exec()
{
    // Loads the frames on each run, so the detail objects, labels and read-only state must be set
    // before exec is called.
    Prepare();
    pgcSettings->setCurrentWidget(tbsStations);
    return TfrmBaseDialog::exec();
}

QString TfrmStationSettings::GetHelpSubContext(QWidget *) const
{
    // Help follows the open tab: on the questions page the sub-context is "tbsQuestions".
    return pgcSettings->currentWidget()->objectName();
}

// Checks in tab order and stops at the first failure, because && skips the remaining calls. That
// leaves the failing page in front.
bool TfrmStationSettings::ScoresValid()
{
    // The page of a bad score is brought forward first, so that the focus can land on it.
    const auto grid = [this](TOvStringGrid *g, QWidget *tab) {
        pgcSettings->setCurrentWidget(tab);
        return ValidateScoreGrid(g);
    };
    const auto edit = [this](QLineEdit *e) {
        pgcSettings->setCurrentWidget(tbsQuestions);
        return ValidateScoreEdit(e);
    };
    // The checks switch pages as they go, so the user's page is remembered and brought back when
    // they pass.
    QWidget *current = pgcSettings->currentWidget();
    const bool valid = grid(fraStationGrades->Grid(), tbsStations) && edit(fraQuestionScores->edtMaxScore) &&
                       edit(fraQuestionScores->edtWeightedScore) && edit(fraQuestionScores->edtPassMark) &&
                       grid(fraQuestionGrades->Grid(), tbsQuestions) && grid(fraResponseScore->Grid(), tbsResponses) &&
                       grid(fraResponseGroup->Grid(), tbsResponses);
    if (valid)
        pgcSettings->setCurrentWidget(current);
    return valid;
}

// Copies the frames into the detail objects. It relies on ScoresValid having passed, and does
// nothing in a read-only form or without both objects.
void TfrmStationSettings::WriteBack()
{
    if (!BorderDetail || !ScoreDetail || FormReadOnly())
        return;
    TOSCEBorderDetail &b = *BorderDetail;
    TOSCEScoreDetail &s = *ScoreDetail;
    b.SetHeaderBorder(fraStationBorder->Border());
    // The three flags of a print group make one print mode: text first, then score, then first only.
    fraStationGrades->Read(s.StationText(), s.StationScore());
    s.SetPrintStation(fraStationGrades->PrintText());
    s.SetPrintStationScore(fraStationGrades->PrintScore());
    s.SetStationFirstOnly(fraStationGrades->FirstOnly());
    b.SetQuestionBorder(fraQuestionBorder->Border());
    s.SetQnMaxScore(fraQuestionScores->MaxScore());
    s.SetQnWeightedScore(fraQuestionScores->WeightedScore());
    s.SetQnPassMark(fraQuestionScores->PassMark());
    // Read empties and refills the detail's own lists through these references, so rows removed in
    // the grid disappear from the lists too.
    fraQuestionGrades->Read(s.GradeText(), s.GradeScore());
    s.SetPrintGrade(fraQuestionGrades->PrintText());
    s.SetPrintGradeScore(fraQuestionGrades->PrintScore());
    s.SetGradeFirstOnly(fraQuestionGrades->FirstOnly());
    b.SetResponseBorder(fraResponseBox->Border());
    b.SetRespBorderWidth(fraResponseBox->BorderWidth());
    b.SetRespBorderLine(fraResponseBox->BorderLine());
    fraResponseScore->Read(s.ResponseText(), s.ResponseScore());
    s.SetPrintResponse(fraResponseScore->PrintText());
    s.SetPrintRespScore(fraResponseScore->PrintScore());
    s.SetRespFirstOnly(fraResponseScore->FirstOnly());
    fraResponseGroup->Read(s.ImportanceText(), s.ImportanceScore());
    s.SetImportanceDefault(fraResponseGroup->Default());
}

// With a null station the dialog works on the bank's detail objects directly, and WriteBack on OK
// is what changes their settings. With a station it works on a copy that is assigned back at the
// end.
int EditStationSettings(QWidget *owner, TBank &bank, TQuestion *station, bool readOnly, const QString &readOnlyReason)
{
    TfrmStationSettings dialog(owner);
    dialog.ReadOnlyReason = readOnlyReason;
    dialog.StationLabel = Defaults->StationLabel;
    dialog.QuestionLabel = Defaults->QuestLabel;
    dialog.ItemLabel = Defaults->ItemLabel;
    dialog.SetFormReadOnly(readOnly);
    if (!station) {
        // The bank's own defaults: nothing to resolve, and its boxes have no line style of their own.
        dialog.BorderDetail = bank.BorderDetail();
        dialog.ScoreDetail = bank.ScoreDetail();
        dialog.ShowResponseBorderStyle = false;
        return DialogService().ExecDialog(dialog);
    }
    TOSCEStation *sheet = StationSheet(*station, 0);
    // A question without a sheet has nothing to edit, so the call ends as if cancelled and no
    // dialog appears.
    if (!sheet)
        return mrCancel;
    // A copy is edited so that Cancel leaves the station exactly as it was.
    TOSCEStation working(station);
    working.Assign(sheet);
    // Keeps references to the bank's details, which serve both the resolving here and the
    // restoring after OK.
    const TStationInheritance inheritance(*bank.BorderDetail(), *bank.ScoreDetail());
    // Must come before the dialog loads: its controls have no state for an inherit marker and
    // would show some other choice instead.
    inheritance.Resolve(*working.BorderDetail(), *working.ScoreDetail());
    dialog.BorderDetail = working.BorderDetail();
    dialog.ScoreDetail = working.ScoreDetail();
    dialog.ShowResponseBorderStyle = true;
    const int result = DialogService().ExecDialog(dialog);
    // Leaves before the sheet is touched; the working copy and its resolved values are simply
    // dropped.
    if (result != mrOK || readOnly)
        return result;
    // The moves are applied to the copy, so that its responses and its new group list reach the
    // sheet together in the Assign below.
    working.ApplyImportanceChanges(working.ScoreDetail()->ImportanceChanges());
    // If the bank's pass mark is 50 and the dialog still says 50, the station stores the unset
    // marker again and goes on following the bank.
    inheritance.Restore(*working.BorderDetail(), *working.ScoreDetail());
    sheet->Assign(&working);
    return result;
}
