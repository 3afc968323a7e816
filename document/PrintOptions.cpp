/*
 * Runs the dialog that chooses what a question or examination print contains and where it goes.
 * One record, fReportOptions, holds the choices: the options store fills it, ShowOptions copies it
 * to the check boxes, and StoreOptions copies the boxes back before a save. On showing, FormShow
 * loads the record, sets captions and group visibility, then the boxes, and last the enabled
 * states, which depend on the steps before them. Changing the output goes through OutputChanged,
 * which swaps option sets for preview and for the exam export. The SetForce methods preset the
 * record for callers that need a fixed output.
 */
#include "document/PrintOptions.h"

#include "data/Defaults.h"
#include "document/Formatting.h"
#include "document/PrintOptionsStore.h"
#include "model/QuestionStyleFactory.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/StringUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace
{

// The record fields that one check box shows. The fields shown by two boxes, the statistics choice and the
// examination question number are handled on their own.
struct TOptionBox {
    // A pointer to member, so that one loop can copy in both directions: ShowOptions reads
    // o.*Field into the box and StoreOptions writes the box back to it.
    bool TReportOptions::*Field;
    const char *Box;
};

// Each name here must be one that BuildForm passes to AddCheck, because ShowOptions and
// StoreOptions look the box up by it. A new plain option needs a field, a box and one row here; an
// option whose value depends on two boxes, or on whether this is an exam print, belongs in the
// hand-written lines of those two methods instead.
constexpr TOptionBox OptionBoxes[] = {
    {&TReportOptions::HeaderLine, "chkHeader"},
    {&TReportOptions::ShortNames, "chkShortNames"},
    {&TReportOptions::OneLine, "chkOneLine"},
    {&TReportOptions::AllLanguages, "chkAllLanguages"},
    {&TReportOptions::LinkedQns, "chkIncludeLinked"},
    {&TReportOptions::ExamNo, "chkExamNo"},
    {&TReportOptions::ExamName, "chkExamName"},
    {&TReportOptions::ExamDate, "chkExamDate"},
    {&TReportOptions::ExamInstructions, "chkExamInstructions"},
    {&TReportOptions::ExamDescription, "chkExamDescription"},
    {&TReportOptions::ExamVariableItems, "chkExamVariableItems"},
    {&TReportOptions::Title, "chkQnTitle"},
    {&TReportOptions::Synopsis, "chkQnSynopsis"},
    {&TReportOptions::Course, "chkQnCourse"},
    {&TReportOptions::Skill, "chkQnSkill"},
    {&TReportOptions::Subject, "chkQnSubject"},
    {&TReportOptions::Objective, "chkQnObjective"},
    {&TReportOptions::Personnel, "chkPersonnel"},
    {&TReportOptions::Equipment, "chkEquipment"},
    {&TReportOptions::Status, "chkQnStatus"},
    {&TReportOptions::Style, "chkQnStyle"},
    {&TReportOptions::Time, "chkQnTime"},
    {&TReportOptions::Comment, "chkQnComments"},
    {&TReportOptions::Documents, "chkQnDocuments"},
    {&TReportOptions::CrossRef, "chkQnCrossRef"},
    {&TReportOptions::Category, "chkQnCategory"},
    {&TReportOptions::Keywords, "chkQnKeywords"},
    {&TReportOptions::Linked, "chkQnLinked"},
    {&TReportOptions::Related, "chkQnRelated"},
    {&TReportOptions::History, "chkQnHistory"},
    {&TReportOptions::BankQnNo, "chkBankName"},
    {&TReportOptions::Review, "chkReview"},
    {&TReportOptions::Flags, "chkFlags"},
    {&TReportOptions::ShowCorrectStar, "chkShowCorrectStar"},
    {&TReportOptions::ShowScores, "chkScores"},
    {&TReportOptions::ShowFeedback, "chkFeedback"},
    {&TReportOptions::EssayModel, "chkEssayModel"},
    {&TReportOptions::EssayMarks, "chkEssayMarks"},
    {&TReportOptions::AllStats, "chkAllStats"},
    {&TReportOptions::StatsName, "chkStatsExam"},
    {&TReportOptions::StatsDate, "chkStatsDate"},
    {&TReportOptions::StatsCands, "chkStatsCands"},
    {&TReportOptions::StatsMean, "chkStatsMean"},
    {&TReportOptions::StatsStdDev, "chkStatsStdDev"},
    {&TReportOptions::StatsFacility, "chkStatsFacility"},
    {&TReportOptions::StatsDiscrim, "chkStatsDiscrimination"},
    {&TReportOptions::StatsSubject, "chkStatsSubject"},
    {&TReportOptions::StatsFilter, "chkStatsFilter"},
    {&TReportOptions::StatsTimesUsed, "chkStatsTimesUsed"},
    {&TReportOptions::StatsLastUsed, "chkStatsLastUsed"},
    {&TReportOptions::StatsTotalCands, "chkStatsTotalCands"},
    {&TReportOptions::StatsMeanFacility, "chkStatsMeanFacility"},
    {&TReportOptions::StatsCorrect, "chkStatsCorrect"},
    {&TReportOptions::StatsPointBiser, "chkStatsPointBiser"},
    {&TReportOptions::StatsThirds, "chkStatsThirds"},
    {&TReportOptions::StatsRespFreq, "chkStatsRespFreq"},
    {&TReportOptions::StatsPercent, "chkStatsPercent"},
    {&TReportOptions::StatsMeanResp, "chkStatsMeanResp"},
    {&TReportOptions::StatsPentiles, "chkStatsPentiles"},
    {&TReportOptions::StatsFreqPie, "chkStatsPie"},
    {&TReportOptions::StatsItemDisc, "chkItemDiscrimination"},
    {&TReportOptions::StatsNoPassed, "chkNoPassed"},
    {&TReportOptions::StatsItems, "chkItemStats"},
    {&TReportOptions::StatsResponses, "chkRespStats"},
};

// The name with the extension of the file type in place of its own.
QString WithExtension(const QString &fileName, const QString &extension)
{
    // The last slash is compared with the last dot so that a dot in a folder name is not taken for
    // an extension. For "/out.v2/report" the dot is at 4 and the slash at 7, so the extension is
    // appended; for "/out/exam.rtf" the dot at 9 is after the slash at 4, and ".csv" gives
    // "/out/exam.csv". With neither character both are -1 and the extension is also appended. Text
    // after a last dot counts as an extension whatever it is, so "results.v2" becomes
    // "results.rtf".
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? fileName.left(dot) : fileName) + extension;
}

} // namespace

TfrmPrintOptions::TfrmPrintOptions(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmPrintOptions"));
    setWindowTitle(QStringLiteral("Print Options"));
    // The form is built before RefreshFormatStyles, since the widgets it works with do not exist
    // until then. Defaults must already be set up when a dialog is constructed.
    BuildForm();
    fReportOptions.Language = Defaults->Language;
    RefreshFormatStyles();
}

TfrmPrintOptions::~TfrmPrintOptions() = default;

// Makes a check box in the group and registers it, so that the rest of the class can reach it by
// name rather than through a member of its own. The names must be unique across the whole dialog,
// not just within a group: a second box with the same name would take the first one's place in
// fChecks.
QCheckBox *TfrmPrintOptions::AddCheck(QWidget *group, const char *name, const char *caption)
{
    QCheckBox *box = TFormBuilder(group).Check(QString::fromLatin1(name), QString::fromLatin1(caption));
    fChecks.insert(box->objectName(), box);
    // A group whose layout is not a box layout gets the check box as a child but not placed. The
    // groups passed here come from VGroup, so the boxes stack in the order of the calls.
    if (auto *layout = qobject_cast<QBoxLayout *>(group->layout()))
        layout->addWidget(box);
    return box;
}

// Builds the left column from top to bottom, then the two side panels that the More buttons open,
// and connects the signals last. Initial checks and texts set on the way therefore trigger none of
// the handlers. The English captions are starting values; UpdateCaptions replaces many of them
// with the configured labels when the dialog is shown.
void TfrmPrintOptions::BuildForm()
{
    const TFormBuilder build(this);
    auto *main = new QHBoxLayout(this);
    // A fixed size makes the window follow the size hint of its layout, so it grows and shrinks as
    // groups appear and disappear, and the user cannot resize it. FitExamOptions has to move
    // groups sideways for the same reason.
    main->setSizeConstraint(QLayout::SetFixedSize);
    pnlLeft = build.Make<QWidget>(QStringLiteral("pnlLeft"));
    pnlLeft->setMinimumWidth(330);
    auto *left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    main->addWidget(pnlLeft, 0, Qt::AlignTop);

    // Formatting
    const TFormBuilder onLeft(pnlLeft);
    gbFormatting = onLeft.Group(QStringLiteral("gbFormatting"), QStringLiteral("Formatting"));
    auto *formatting = new QGridLayout(gbFormatting);
    const TFormBuilder inFormatting = onLeft.In(gbFormatting);
    chkUseFormatting = inFormatting.Check(QStringLiteral("chkUseFormatting"), QStringLiteral("Use Formatting Style:"));
    cmbFormattingStyle = inFormatting.Combo(QStringLiteral("cmbFormattingStyle"));
    btnFormattingDetails = inFormatting.Button(QStringLiteral("btnFormattingDetails"), QStringLiteral("Details"));
    // Stays off until UpdateControls finds that a style is in use and that the user may edit
    // styles.
    btnFormattingDetails->setEnabled(false);
    formatting->addWidget(chkUseFormatting, 0, 0, 1, 2);
    formatting->addWidget(cmbFormattingStyle, 1, 0);
    formatting->addWidget(btnFormattingDetails, 1, 1);
    formatting->setColumnStretch(0, 1);
    left->addWidget(gbFormatting);

    // Output
    gbOutput = onLeft.Group(QStringLiteral("gbOutput"), QStringLiteral("Print To"));
    auto *output = new QGridLayout(gbOutput);
    const TFormBuilder inOutput = onLeft.In(gbOutput);
    rbPreview = inOutput.Radio(QStringLiteral("rbPreview"), QStringLiteral("Preview"));
    rbPrinter = inOutput.Radio(QStringLiteral("rbPrinter"), QStringLiteral("Printer"));
    rbFile = inOutput.Radio(QStringLiteral("rbFile"), QStringLiteral("File"));
    rbPrinter->setChecked(true);
    auto *devices = new QHBoxLayout;
    devices->addWidget(rbPreview);
    devices->addWidget(rbPrinter);
    devices->addWidget(rbFile);
    devices->addStretch(1);
    output->addLayout(devices, 0, 0, 1, 2);
    edtFileName = inOutput.Edit(QStringLiteral("edtFileName"));
    btnFile = inOutput.Button(QStringLiteral("btnFile"), QStringLiteral("Browse"));
    output->addWidget(edtFileName, 1, 0);
    output->addWidget(btnFile, 1, 1);
    // The file types sit in a panel of their own so that UpdateControls can switch them off
    // together while the output is not a file.
    pnlFileType = inOutput.Make<QWidget>(QStringLiteral("pnlFileType"));
    auto *types = new QHBoxLayout(pnlFileType);
    types->setContentsMargins(0, 0, 0, 0);
    const TFormBuilder inTypes = onLeft.In(pnlFileType);
    rbFileRTF = inTypes.Radio(QStringLiteral("rbFileRTF"), QStringLiteral("Rich Text"));
    rbFileHTML = inTypes.Radio(QStringLiteral("rbFileHTML"), QStringLiteral("HTML"));
    rbFileCSV = inTypes.Radio(QStringLiteral("rbFileCSV"), QStringLiteral("CSV"));
    rbFileRTF->setChecked(true);
    // Groups of their own: radio buttons left to themselves would treat the file types inside the output group
    // as members of the output choice.
    auto *outputGroup = new QButtonGroup(this);
    for (QRadioButton *button : {rbPreview, rbPrinter, rbFile})
        outputGroup->addButton(button);
    auto *typeGroup = new QButtonGroup(this);
    for (QRadioButton *button : {rbFileRTF, rbFileHTML, rbFileCSV})
        typeGroup->addButton(button);
    types->addWidget(rbFileRTF);
    types->addWidget(rbFileHTML);
    types->addWidget(rbFileCSV);
    types->addStretch(1);
    output->addWidget(pnlFileType, 2, 0, 1, 2);
    left->addWidget(gbOutput);

    // The cast holds only for groups made by VGroup, whose layout is a vertical box. The button
    // row is placed where the call stands among the AddCheck calls, which is why it comes in the
    // middle of the statistics group and at the end of the question groups.
    const auto moreButton = [](QGroupBox *group, const char *name) {
        QPushButton *more = TFormBuilder(group).Button(QString::fromLatin1(name), QStringLiteral("More >"));
        TFormBuilder::AddButtonRow(static_cast<QVBoxLayout *>(group->layout()), {more});
        return more;
    };

    pnlQnQuestion = onLeft.VGroup(QStringLiteral("pnlQnQuestion"), QStringLiteral("Question"));
    AddCheck(pnlQnQuestion, "chkQnQnText", "Question and Item Text");
    AddCheck(pnlQnQuestion, "chkQnCorrectAnswer", "Correct Answer");
    btnQnQuestion = moreButton(pnlQnQuestion, "btnQnQuestion");
    left->addWidget(pnlQnQuestion);

    pnlExamQuestion = onLeft.VGroup(QStringLiteral("pnlExamQuestion"), QStringLiteral("Question"));
    AddCheck(pnlExamQuestion, "chkExamQnText", "Question and Item Text");
    AddCheck(pnlExamQuestion, "chkExamQnNo", "Use Examination Question Number");
    btnExamQuestion = moreButton(pnlExamQuestion, "btnExamQuestion");
    left->addWidget(pnlExamQuestion);

    pnlQnStats = onLeft.VGroup(QStringLiteral("pnlQnStats"), QStringLiteral("Statistics"));
    AddCheck(pnlQnStats, "chkMostRecentStats", "Most Recent Statistics");
    AddCheck(pnlQnStats, "chkAllStats", "All Statistics");
    btnQnStats = moreButton(pnlQnStats, "btnQnStats");
    AddCheck(pnlQnStats, "chkStatsTimesUsed", "Times Used");
    AddCheck(pnlQnStats, "chkStatsLastUsed", "Date Last Used");
    AddCheck(pnlQnStats, "chkStatsTotalCands", "Total Candidates");
    AddCheck(pnlQnStats, "chkStatsMeanFacility", "Overall Mean Score");
    left->addWidget(pnlQnStats);

    gbQnOptions = onLeft.VGroup(QStringLiteral("gbQnOptions"), QStringLiteral("Question Options"));
    AddCheck(gbQnOptions, "chkIncludeLinked", "Include Linked Questions");
    AddCheck(gbQnOptions, "chkOneLine", "One Row per Question");
    AddCheck(gbQnOptions, "chkShortNames", "Use Short Names in Headers");
    AddCheck(gbQnOptions, "chkHeader", "Include Column Headers");
    AddCheck(gbQnOptions, "chkAllLanguages", "All Sheet Types");
    AddCheck(gbQnOptions, "chkQnNewPage", "Question on New Page");
    left->addWidget(gbQnOptions);

    pnlExamOptions = onLeft.VGroup(QStringLiteral("pnlExamOptions"), QStringLiteral("Examination Options"));
    AddCheck(pnlExamOptions, "chkExamNo", "Examination Number");
    AddCheck(pnlExamOptions, "chkExamName", "Examination Name");
    AddCheck(pnlExamOptions, "chkExamDate", "Examination Date");
    AddCheck(pnlExamOptions, "chkExamInstructions", "Instructions");
    AddCheck(pnlExamOptions, "chkExamDescription", "Description");
    AddCheck(pnlExamOptions, "chkExamQnNewPage", "Question on New Page");
    AddCheck(pnlExamOptions, "chkExamVariableItems", "Variable Items as Questions");
    left->addWidget(pnlExamOptions);

    auto *buttons = new QGridLayout;
    btnAll = onLeft.Button(QStringLiteral("btnAll"), QStringLiteral("&All"));
    btnNone = onLeft.Button(QStringLiteral("btnNone"), QStringLiteral("&None"));
    btnReset = onLeft.Button(QStringLiteral("btnReset"), QStringLiteral("&Reset"));
    btnOK = onLeft.Button(QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = onLeft.Button(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"));
    btnCancel->setProperty("cancelButton", true);
    btnHelp = onLeft.Button(QStringLiteral("btnHelp"), QStringLiteral("&Help"));
    buttons->addWidget(btnAll, 0, 0);
    buttons->addWidget(btnNone, 0, 1);
    buttons->addWidget(btnReset, 0, 2);
    buttons->addWidget(btnOK, 1, 0);
    buttons->addWidget(btnCancel, 1, 1);
    buttons->addWidget(btnHelp, 1, 2);
    left->addLayout(buttons);

    gbQuestion = build.VGroup(QStringLiteral("gbQuestion"), QStringLiteral("More Question Options"));
    for (const auto &[name, caption] : std::initializer_list<std::pair<const char *, const char *>>{
             {"chkQnTitle", "Title"},
             {"chkQnSynopsis", "Synopsis"},
             {"chkQnSkill", "Skill"},
             {"chkQnSubject", "Subject"},
             {"chkQnStatus", "Status"},
             {"chkQnStyle", "Question Style"},
             {"chkQnCourse", "Course"},
             {"chkQnObjective", "Objective"},
             {"chkQnTime", "Time Taken"},
             {"chkQnComments", "Comments"},
             {"chkQnDocuments", "Documents"},
             {"chkQnCategory", "Category List"},
             {"chkQnKeywords", "Keywords"},
             {"chkQnLinked", "Linked Questions"},
             {"chkQnRelated", "Related Questions"},
             {"chkQnHistory", "Change History"},
             {"chkBankName", "Bank Name and Number"},
             {"chkQnCrossRef", "Cross Reference"},
             {"chkReview", "Review Details"},
             {"chkFlags", "Flags"},
             {"chkEssayModel", "Model Answers"},
             {"chkEssayMarks", "Available Marks"},
             {"chkAnswers", "Correct Answer(s)"},
             {"chkScores", "Score(s)"},
             {"chkFeedback", "Feedback Text"},
             {"chkEquipment", "Equipment"},
             {"chkPersonnel", "Personnel"},
             {"chkShowCorrectStar", "Mark Correct Answer(s) with *"}})
        AddCheck(gbQuestion, name, caption);
    static_cast<QVBoxLayout *>(gbQuestion->layout())->addStretch(1);
    gbQuestion->setMinimumHeight(526);
    // Closed at first. ShowOptions opens the panel if the loaded record has ShowMoreQuestion set.
    gbQuestion->hide();
    main->addWidget(gbQuestion, 0, Qt::AlignTop);
    // These depend on the question style, which is applied later: UpdateOptionGroups switches on
    // those that the style can print.
    for (const char *name : {"chkEssayModel", "chkEssayMarks", "chkAnswers", "chkScores", "chkFeedback", "chkEquipment",
                             "chkPersonnel", "chkShowCorrectStar"})
        Check(QString::fromLatin1(name))->setEnabled(false);

    gbStatistics = build.VGroup(QStringLiteral("gbStatistics"), QStringLiteral("Statistics Options"));
    for (const auto &[name, caption] :
         std::initializer_list<std::pair<const char *, const char *>>{{"chkStatsExam", "Examination Name and Number"},
                                                                      {"chkStatsDate", "Examination Date"},
                                                                      {"chkStatsCands", "Number of Candidates"},
                                                                      {"chkStatsMean", "Mean Score"},
                                                                      {"chkStatsStdDev", "Standard Deviation"},
                                                                      {"chkStatsFacility", "Facility"},
                                                                      {"chkStatsDiscrimination", "Discrimination"},
                                                                      {"chkStatsSubject", "Subject"},
                                                                      {"chkStatsFilter", "Filter"},
                                                                      {"chkStatsCorrect", "Correct Response(s)"},
                                                                      {"chkStatsPointBiser", "Point Biserial"},
                                                                      {"chkStatsThirds", "Thirds Analysis"},
                                                                      {"chkStatsRespFreq", "Response Frequencie(s)"},
                                                                      {"chkStatsPercent", "Response Percentage"},
                                                                      {"chkStatsMeanResp", "Mean Score(s) by Response"},
                                                                      {"chkStatsPie", "Response Frequency Chart(s)"},
                                                                      {"chkStatsPentiles", "Pentile Histogram(s)"},
                                                                      {"chkItemDiscrimination", "Item Discrimination"},
                                                                      {"chkRespStats", "Response Statistics"},
                                                                      {"chkItemStats", "Item Statistics"},
                                                                      {"chkNoPassed", "Number who Passed"}})
        AddCheck(gbStatistics, name, caption);
    static_cast<QVBoxLayout *>(gbStatistics->layout())->addStretch(1);
    gbStatistics->setMinimumHeight(526);
    gbStatistics->hide();
    main->addWidget(gbStatistics, 0, Qt::AlignTop);
    // As in the question panel, these wait for UpdateOptionGroups to enable what the style
    // supports.
    for (const char *name : {"chkStatsCorrect", "chkStatsPointBiser", "chkStatsThirds", "chkStatsRespFreq",
                             "chkStatsPercent", "chkStatsMeanResp", "chkStatsPie", "chkStatsPentiles",
                             "chkItemDiscrimination", "chkRespStats", "chkItemStats", "chkNoPassed"})
        Check(QString::fromLatin1(name))->setEnabled(false);

    // Taken after the last AddCheck, so the list is complete. chkUseFormatting is made directly by
    // the builder and is not in it, which keeps CheckAllOptions from touching the choice of a
    // formatting style.
    for (QCheckBox *box : fChecks)
        fOptionChecks << box;

    // A change of radio button emits toggled twice, once for the button going off and once for the
    // one coming on; testing checked lets a single change through. Unlike clicked, toggled also
    // fires when code calls setChecked, so FormShow raises fOutputLock while it restores the saved
    // buttons.
    for (QRadioButton *button : {rbPreview, rbPrinter, rbFile, rbFileRTF, rbFileHTML, rbFileCSV})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked && fOutputLock == 0)
                OutputChanged();
        });
    // The check boxes use clicked, which setChecked does not emit. ShowOptions and CheckAllOptions
    // can therefore set many boxes without running these handlers, but whoever calls them must
    // bring the enabled states up to date afterwards.
    connect(chkUseFormatting, &QCheckBox::clicked, this, &TfrmPrintOptions::UpdateControls);
    connect(Check("chkExamQnNo"), &QCheckBox::clicked, this, &TfrmPrintOptions::UpdateCheckboxes);
    connect(btnFile, &QPushButton::clicked, this, &TfrmPrintOptions::btnFileClick);
    connect(btnFormattingDetails, &QPushButton::clicked, this, &TfrmPrintOptions::btnFormattingDetailsClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmPrintOptions::btnHelpClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPrintOptions::btnOKClick);
    // Closes without StoreOptions, so the boxes changed since the last store do not reach the
    // record.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnAll, &QPushButton::clicked, this, &TfrmPrintOptions::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TfrmPrintOptions::btnNoneClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmPrintOptions::btnResetClick);
    // Both More buttons share one handler because they open the same panel, gbQuestion;
    // UpdateControls likewise gives them one caption.
    connect(btnQnQuestion, &QPushButton::clicked, this, &TfrmPrintOptions::btnExamQuestionClick);
    connect(btnExamQuestion, &QPushButton::clicked, this, &TfrmPrintOptions::btnExamQuestionClick);
    connect(btnQnStats, &QPushButton::clicked, this, &TfrmPrintOptions::btnQnStatsClick);
    connect(Check("chkQnCorrectAnswer"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkQnCorrectAnswerClick);
    connect(Check("chkAnswers"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkAnswersClick);
    connect(Check("chkShowCorrectStar"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkAnswersClick);
    connect(Check("chkExamQnNewPage"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkExamQnNewPageClick);
    connect(Check("chkQnNewPage"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkExamQnNewPageClick);
    connect(Check("chkHeader"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkHeaderClick);
    connect(Check("chkAllStats"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkAllStatsClick);
    connect(Check("chkMostRecentStats"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkMostRecentStatsClick);
    connect(Check("chkIncludeLinked"), &QCheckBox::clicked, this, &TfrmPrintOptions::chkIncludeLinkedClick);
}

// --- properties -----------------------------------------------------------------------------------------------

void TfrmPrintOptions::SetExportFile(const QString &value)
{
    // The name is kept twice: as given, for FormShow to put into the edit field, and cleaned in
    // the record, for a print that runs without the dialog being shown.
    fExportFile = value;
    fReportOptions.FileName = CleanFileName(value, 1, false);
}

void TfrmPrintOptions::SetForceRTF(bool value)
{
    // Passing false only drops the flag. The output device already set in the record stays as it
    // is, and the same goes for the other SetForce methods.
    fForceRTF = value;
    if (value)
        fReportOptions.OutputDevice = sodFile;
}

void TfrmPrintOptions::SetForceExport(bool value)
{
    fForceExport = value;
    if (value) {
        fReportOptions.OutputDevice = sodExcel;
        fReportOptions.OneLine = false;
    }
}

// The boxes and the record alike, for callers that use the record without showing the dialog.
void TfrmPrintOptions::ClearAllOptions()
{
    // The boxes and the record are cleared separately because CheckAllOptions leaves a few layout
    // boxes alone, whereas the loop below clears each flag that has an entry in ReportOptionKeys.
    // Entries without a Flag pointer have no boolean to clear and are skipped.
    CheckAllOptions(false);
    for (const TReportOptionKey &k : ReportOptionKeys)
        if (k.Flag)
            fReportOptions.*k.Flag = false;
    // A number rather than a flag, so the loop above cannot clear it.
    fReportOptions.MostRecentStats = 0;
}

void TfrmPrintOptions::SetForceVarel(bool value)
{
    fForceVarel = value;
    if (!value)
        return;
    // Must come before the assignments below, since it would wipe the preset options again.
    // Calling this method therefore discards whatever options the record held.
    ClearAllOptions();
    fReportOptions.OutputDevice = sodFile;
    fReportOptions.ExamPrint = fReportOptions.ExamQnNo = fReportOptions.ExamQnNewPage = true;
    fReportOptions.QuestionText = fReportOptions.Title = true;
}

void TfrmPrintOptions::SetForceVUE(bool value)
{
    fForceVUE = value;
    if (!value)
        return;
    // Clears first for the same reason as in SetForceVarel. Of the flags set afterwards,
    // ItemsSelected lasts only until StoreOptions runs, which turns it off.
    ClearAllOptions();
    fReportOptions.OutputDevice = sodExcel;
    fReportOptions.HeaderLine = fReportOptions.ItemsSelected = fReportOptions.ExamPrint = true;
    fReportOptions.PVUE = true;
}

// --- settings -------------------------------------------------------------------------------------------------

TPrintOptionsStore TfrmPrintOptions::Store() const
{
    // Built anew for each call, so it reflects the current user, the exam setting and the force
    // flags at that moment. A change of fExamPrint or of a force flag between a load and a save
    // would make the two work with differently set up stores.
    TPrintOptionsStore store;
    store.UserName = Defaults->CurrentUserName();
    store.ExamPrint = fExamPrint;
    // Set for the forced export and forced rich text only; the other forced outputs leave it
    // false.
    store.ExportSection = fForceExport || fForceRTF;
    return store;
}

QString TfrmPrintOptions::GetOptionsSection(TOvOutputDevice device) const
{
    return Store().Section(device);
}

void TfrmPrintOptions::LoadOptions(TOvOutputDevice outputDevice)
{
    Store().Load(outputDevice, fReportOptions);
    // Taken from the record and not from the argument: FormShow passes sodNone and learns from the
    // loaded record which output was used.
    fLastOutputDevice = fReportOptions.OutputDevice;
}

void TfrmPrintOptions::SaveOptions()
{
    // The options chosen serve this print whether or not they can be kept for the next one (a full disk, a
    // database gone read-only); a failure thrown out of a click would go through Qt's event loop.
    try {
        Store().Save(fReportOptions);
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("The print options could not be kept for next time:\n") + QString::fromUtf8(e.what()),
                   mtWarning, 0, mbOK);
    }
}

// --- showing --------------------------------------------------------------------------------------------------

void TfrmPrintOptions::showEvent(QShowEvent *event)
{
    // The order matters. FormShow decides which groups are visible, FormActivate sizes the window
    // to them, and FitExamOptions then measures the result against the screen. This runs at each
    // show event, so a dialog that is hidden and shown again loads its options afresh.
    TfrmBaseDialog::showEvent(event);
    FormShow();
    FormActivate();
    FitExamOptions();
}

void TfrmPrintOptions::FitExamOptions()
{
    // One column of groups taller than the screen would put the window's title bar or its buttons off the screen,
    // and the fixed size cannot shrink: the lowest option groups then take a column of their own beside it, in their
    // order, until the window fits.
    QScreen *screen = this->screen();
    auto *main = qobject_cast<QBoxLayout *>(layout());
    if (!screen || !main)
        return;
    // The available height leaves out areas such as a task bar, so it can be smaller than the
    // screen itself.
    const int available = screen->availableGeometry().height();
    const auto tooTall = [&] {
        // The size hint would be out of date after a group has moved unless the layout is
        // activated before it is read.
        main->activate();
        // For a framed window of 632 outside and 600 inside this gives 32. Before the desktop has
        // framed the window both heights are equal and the result is 0, so the title bar height of
        // the style is used instead.
        const int frame = std::max(0, frameGeometry().height() - geometry().height());
        // The desktop adds a title bar to a window it has not framed yet.
        const int title = frame > 0 ? frame : style()->pixelMetric(QStyle::PM_TitleBarHeight);
        return sizeHint().height() + title > available;
    };
    if (!tooTall())
        return;
    // A column made at an earlier showing is found by its object name and used again.
    auto *column = findChild<QWidget *>(QStringLiteral("pnlOptionsColumn"));
    if (!column) {
        column = TFormBuilder(this).Make<QWidget>(QStringLiteral("pnlOptionsColumn"));
        auto *box = new QVBoxLayout(column);
        box->setContentsMargins(0, 0, 0, 0);
        // The stretch stays last because groups are inserted at index 0, above it, and so are
        // pushed to the top.
        box->addStretch(1);
        // Placed directly to the right of the left column, ahead of the question and statistics
        // panels.
        main->insertWidget(main->indexOf(pnlLeft) + 1, column, 0, Qt::AlignTop);
    }
    auto *moved = static_cast<QVBoxLayout *>(column->layout());
    // Taken from the bottom of the left column upwards. As each goes in at the top of the new
    // column, a group moved later lands above one moved earlier, which keeps the order they had on
    // the left.
    for (QWidget *group : {static_cast<QWidget *>(pnlExamOptions), static_cast<QWidget *>(gbQnOptions)}) {
        // Hidden groups take no height, so moving them would gain nothing. The parent test skips a
        // group that moved at an earlier showing.
        if (group->isHidden() || group->parentWidget() != pnlLeft)
            continue;
        pnlLeft->layout()->removeWidget(group);
        group->setParent(column);
        moved->insertWidget(0, group);
        // Changing the parent hides a widget in Qt, so the group has to be shown again explicitly.
        group->show();
        column->show();
        if (!tooTall())
            break;
    }
    main->activate();
    adjustSize();
    FitToAvailableScreen(*this);
}

void TfrmPrintOptions::FormShow()
{
    // Settings come first, because the list of styles and the captions are both drawn from
    // Defaults.
    Defaults->LoadSettings(false);
    RefreshFormatStyles();
    LoadOptions(sodNone);

    // The saved output comes back with its file type, so that OK does not quietly turn a CSV or HTML output
    // into Rich Text.
    ++fOutputLock;
    // A saved type that is no longer allowed falls through to Rich Text. For a Station style a
    // saved sodExcel fails the first test, does not match the second and is caught by the third.
    // With a saved preview or printer output the file type is left as it is, since nothing was
    // saved about it.
    const TOvOutputDevice saved = fReportOptions.OutputDevice;
    if (saved == sodExcel && !QuestionStyleTraits(fStyle).Station)
        rbFileCSV->setChecked(true);
    else if (saved == sodExport && fAllowHTML)
        rbFileHTML->setChecked(true);
    else if (saved == sodFile || saved == sodExport || saved == sodExcel)
        rbFileRTF->setChecked(true);
    if (saved == sodPreview)
        rbPreview->setChecked(true);
    else if (saved == sodFile || saved == sodExport || saved == sodExcel)
        rbFile->setChecked(true);
    else
        rbPrinter->setChecked(true);
    --fOutputLock;
    // LoadOptions set this from the record, but the buttons may have fallen back to another type.
    // Reading it from the buttons keeps the next OutputChanged from seeing a change that the user
    // did not make.
    fLastOutputDevice = GetSelectedOutputDevice();

    const TDefaults &d = *Defaults;
    const QString examName = CleanFileName(fExamName, 0, false);
    // A forced CSV output writes the file the export named, as a forced rich-text one does: proposing another
    // name there would write the rows where the user did not ask for them.
    if ((fForceRTF || fForceExport || saved == sodExcel) && !fExportFile.isEmpty())
        edtFileName->setText(fExportFile);
    else if (!fForceVarel)
        edtFileName->setText(d.ExportFolder() + examName + QStringLiteral(".rtf"));
    // An exam print decides the name again. The extension is only provisional: UpdateControls ends
    // in FollowFileType, which changes "Final.zip" to "Final.rtf" when Rich Text is selected. A
    // forced rich-text output keeps the name set above.
    if (fExamPrint) {
        // The same button serves both formats. Without raw HTML it stands for QTI, and
        // FollowFileType then gives the name a .zip extension instead of .html.
        if (!fRawHTML)
            rbFileHTML->setText(QStringLiteral("QTI"));
        if ((fForceVarel || fForceExport || saved == sodExcel) && !fExportFile.isEmpty())
            edtFileName->setText(fExportFile);
        else if (!fForceRTF)
            edtFileName->setText(d.ExportFolder() + examName + QStringLiteral(".zip"));
    }

    // UpdateOptionGroups must run before UpdateControls, which reads whether gbFormatting,
    // gbQnOptions and pnlQnStats are enabled. ShowOptions must also run before the last two calls,
    // as they derive enabled states from the ticks.
    UpdateCaptions();
    UpdateOptionGroups();
    ShowOptions();
    UpdateControls();
    UpdateCheckboxes();

    // The forced outputs: the file type first, so that no other file output passes on the way.
    if (fForceRTF) {
        rbFileRTF->setChecked(true);
        rbFile->setChecked(true);
    } else if (fForceVarel) {
        if (rbFileHTML->isChecked())
            rbFileRTF->setChecked(true);
        rbFile->setChecked(true);
    } else if (fForceExport) {
        // With the lock lifted, these changes pass through OutputChanged like a click by the user.
        // Checking the type while the printer is still selected leaves the selected device
        // unchanged, so a single switch to CSV follows when rbFile is checked.
        rbFileCSV->setChecked(true);
        rbFile->setChecked(true);
    }
}

void TfrmPrintOptions::FormActivate()
{
    FitToGroups();
}

// Rewrites the captions with the configured names. If ExamLabel is "Test" and QuestionLabel is
// "Item", chkExamQnNo reads "Use Test Item Number". It needs fStyle to be set already, since
// several captions depend on the question style.
void TfrmPrintOptions::UpdateCaptions()
{
    const TDefaults &d = *Defaults;
    // References into Defaults, not copies, so Defaults must not be reloaded while this method is
    // running.
    const QString &exam = d.ExamLabel, &question = d.QuestionLabel, &item = d.ItemLabel, &correct = d.CorrectLabel;
    const auto set = [this](const char *name, const QString &caption) {
        Check(QString::fromLatin1(name))->setText(caption);
    };
    set("chkMostRecentStats", QStringLiteral("Most Recent ") + exam);
    set("chkAllStats", QStringLiteral("All ") + exam + QStringLiteral("s"));
    pnlExamOptions->setTitle(exam + QStringLiteral(" Options"));
    pnlExamQuestion->setTitle(question);
    pnlQnQuestion->setTitle(question);
    // For qsSingleTF the caption of chkQnQnText leaves out the item part; the exam box keeps it,
    // whatever the style.
    const QString text = question + QStringLiteral(" and ") + item + QStringLiteral(" Text");
    set("chkExamQnText", text);
    set("chkQnQnText", fStyle == qsSingleTF ? question + QStringLiteral(" Text") : text);
    set("chkExamQnNo", QStringLiteral("Use ") + exam + QLatin1Char(' ') + question + QStringLiteral(" Number"));
    set("chkExamNo", exam + QStringLiteral(" Number"));
    set("chkExamName", exam + QStringLiteral(" Name"));
    set("chkExamDate", exam + QStringLiteral(" Date"));
    const QString newPage = QStringLiteral("Each ") + question + QStringLiteral(" on a New Page");
    set("chkExamQnNewPage", newPage);
    set("chkQnNewPage", newPage);
    set("chkIncludeLinked", QStringLiteral("Include Linked ") + question + QStringLiteral("s"));
    set("chkExamVariableItems",
        QStringLiteral("Variable ") + Pluralise(item) + QStringLiteral(" as ") + Pluralise(question));
    gbQnOptions->setTitle(question + QStringLiteral(" Options"));
    set("chkOneLine", QStringLiteral("One Row per ") + question);
    set("chkQnSynopsis", d.SynopsisLabel);
    set("chkQnCourse", d.CourseLabel);
    set("chkQnSkill", d.SkillLabel);
    set("chkQnSubject", d.SubjectLabel);
    set("chkQnObjective", d.ObjectiveLabel);
    set("chkPersonnel", d.PersonnelLabel);
    set("chkEquipment", d.EquipmentLabel);
    set("chkQnStyle", question + QStringLiteral(" Style"));
    set("chkQnCategory", d.CategoryLabel + QStringLiteral(" List"));
    set("chkBankName", d.BankLabel + QStringLiteral(" Name and Number"));
    set("chkStatsExam", exam + QStringLiteral(" Name and Number"));
    set("chkStatsDate", exam + QStringLiteral(" Date"));
    set("chkStatsSubject", d.StatsSubjectLabel);
    set("chkStatsFilter", d.StatsFilterLabel);
    for (const char *name : {"chkAnswers", "chkQnCorrectAnswer", "chkStatsCorrect"})
        set(name, correct + QStringLiteral("(s)"));
    set("chkShowCorrectStar", QStringLiteral("Mark ") + correct + QStringLiteral(" with *"));
    const TQuestionStyleTraits &style = QuestionStyleTraits(fStyle);
    QString discrimination = QStringLiteral("Discrimination");
    // Multiple response is tested first, so a style with both traits gets the combined caption.
    if (style.MultipleResponse)
        discrimination = QStringLiteral("Discrimination and Correlation");
    else if (style.ExaminerMarked)
        discrimination = QStringLiteral("Correlation Coefficient");
    set("chkStatsDiscrimination", discrimination);
    set("chkItemStats", (style.Station ? d.QuestLabel : item) + QStringLiteral(" Statistics"));
    // For a Station style the two statistics boxes shift down a level: chkItemStats is named after
    // QuestLabel and chkRespStats after ItemLabel. Without this line both levels could not be told
    // apart by the configured names.
    if (style.Station)
        set("chkRespStats", item + QStringLiteral(" Statistics"));
}

bool TfrmPrintOptions::QtiMode() const
{
    // Reads the device in the record, not the radio buttons. OutputChanged therefore sets
    // fReportOptions.OutputDevice before it calls UpdateOptionGroups.
    return fExamPrint && fReportOptions.OutputDevice == sodExport;
}

// Decides which groups are visible and which boxes the question style and the settings allow. It
// works from broad to fine: whole groups are enabled first, then single boxes are restricted, and
// the QTI case switches the groups off at the end. Disabling a box does not untick it, and
// StoreOptions reads the tick whether the box is enabled or not.
void TfrmPrintOptions::UpdateOptionGroups()
{
    const bool qti = QtiMode();
    if (qti) {
        gbQuestion->hide();
        gbStatistics->hide();
    }
    gbFormatting->show();
    pnlQnStats->show();
    // The question groups and the exam groups exclude each other, so two boxes can stand for one
    // option, such as chkQnQnText and chkExamQnText, without being seen together.
    gbQnOptions->setVisible(!fExamPrint);
    pnlQnQuestion->setVisible(!fExamPrint);
    pnlExamOptions->setVisible(fExamPrint && !fForceExport);
    pnlExamQuestion->setVisible(fExamPrint);
    const QList<QWidget *> groups{gbFormatting,   gbQnOptions,     pnlQnQuestion,
                                  pnlExamOptions, pnlExamQuestion, pnlQnStats};
    // Has to come before the single boxes below, as it would otherwise enable again what they
    // switch off.
    for (QWidget *group : groups)
        EnableControls(group, true);
    // Linked questions can be added only to the print of a single question, not to an exam or to
    // several questions.
    Check("chkIncludeLinked")->setVisible(!fExamPrint && !fMultipleQuestions);
    const TQuestionStyleTraits &style = QuestionStyleTraits(fStyle);
    Check("chkAllLanguages")->setVisible(!fExamPrint && !fMultipleQuestions && style.PersonSheets);

    const TDefaults &d = *Defaults;
    const auto enable = [this](const char *name, bool on) { Check(QString::fromLatin1(name))->setEnabled(on); };
    enable("chkStatsSubject", d.ShowStatsSubject);
    enable("chkStatsFilter", d.ShowStatsFilter);
    // The box covers several review details and is offered as soon as one of them is shown in this
    // setup.
    enable("chkReview", d.ShowWriterCode || d.ShowAccessNo || d.ShowStage2Ref || d.ShowProofReadingQA ||
                            d.ShowSyllabusQA || d.ShowStructuralQA);
    enable("chkFlags", d.Flags.Count() > 0);
    enable("chkScores", true);

    // Questions of several styles (no style) offer every option that one of them has; extended matching keeps
    // its deviations per stem.
    const bool several = fStyle == qsNone;
    enable("chkStatsStdDev", (style.KeyedAnswer && !style.HasOptions) || style.ExaminerMarked);
    const bool answers = several || style.KeyedAnswer;
    for (const char *name : {"chkAnswers", "chkQnCorrectAnswer", "chkShowCorrectStar", "chkStatsCorrect",
                             "chkStatsPointBiser", "chkStatsThirds", "chkStatsRespFreq", "chkStatsPercent",
                             "chkStatsMeanResp", "chkStatsPentiles", "chkStatsPie", "chkItemDiscrimination"})
        enable(name, answers);
    enable("chkFeedback", several || style.PrintsFeedback);
    enable("chkItemStats", several || style.EssayParts || style.Station);
    enable("chkNoPassed", several || style.ExaminerMarked);
    for (const char *name : {"chkRespStats", "chkPersonnel", "chkEquipment"})
        enable(name, several || style.Station);
    for (const char *name : {"chkEssayModel", "chkEssayMarks"})
        enable(name, several || style.ModelAnswer);

    // When the output is forced, preview and printer are closed off and only the types that the
    // forced output may use stay open: CSV for the forced export, Rich Text and HTML for
    // fForceVarel. UpdateControls skips its own enabling of the types in that case, so that these
    // states last.
    const bool none = !Forced();
    rbPreview->setEnabled(none);
    rbPrinter->setEnabled(none);
    rbFileCSV->setEnabled(none || fForceExport);
    rbFileHTML->setEnabled(none || fForceVarel);
    rbFileRTF->setEnabled(none || fForceVarel);

    // Comes last so that it overrides all the enabling above. A QTI export uses none of these
    // options.
    if (qti)
        for (QWidget *group : groups)
            EnableControls(group, false);
}

void TfrmPrintOptions::ShowOptions()
{
    // Copies the record to the form, the reverse of StoreOptions. An option handled in one of the
    // two must be handled in the other, or it is lost on the next round through the dialog.
    const TReportOptions &o = fReportOptions;
    gbQuestion->setVisible(o.ShowMoreQuestion);
    gbStatistics->setVisible(o.ShowMoreStats);
    // An empty style name in the record means that no style is used; StoreOptions writes it that
    // way.
    chkUseFormatting->setChecked(!o.FormatStyle.isEmpty());
    SelectStyle(o.FormatStyle);
    for (const TOptionBox &box : OptionBoxes)
        Check(QString::fromLatin1(box.Box))->setChecked(o.*box.Field);
    Check("chkExamQnNo")->setChecked(o.ExamQnNo);
    Check("chkExamQnNewPage")->setChecked(o.ExamQnNewPage);
    // Both new-page boxes show the same field, as do the two text boxes and the two correct-answer
    // boxes. Only one of a pair would otherwise be right after a load.
    Check("chkQnNewPage")->setChecked(o.ExamQnNewPage);
    Check("chkQnQnText")->setChecked(o.QuestionText);
    Check("chkExamQnText")->setChecked(o.QuestionText);
    Check("chkAnswers")->setChecked(o.ShowCorrect);
    Check("chkQnCorrectAnswer")->setChecked(o.ShowCorrect);
    // Any number above 0 ticks the box, while StoreOptions writes back 1 or 0.
    Check("chkMostRecentStats")->setChecked(o.MostRecentStats > 0);
    // A first setting that looks only at the number of questions. UpdateControls runs after this
    // method in FormShow and in OutputChanged, and also takes the output into account.
    Check("chkQnNewPage")->setEnabled(fMultipleQuestions || o.LinkedQns);
    Check("chkShortNames")->setEnabled(Check("chkHeader")->isChecked());
    FitToGroups();
}

void TfrmPrintOptions::StoreOptions()
{
    TReportOptions &o = fReportOptions;
    o.ExamPrint = fExamPrint;
    o.ItemsSelected = false;
    // The cleaned name goes back into the field, so the user sees the name that will be written.
    edtFileName->setText(CleanFileName(edtFileName->text(), 1, false));
    // A name without a folder, or with a relative one, is taken in the export folder the dialog offers, not in
    // whatever folder the program was started from; the confirmation then names the whole path.
    if (const QString typed = edtFileName->text(); !typed.isEmpty() && QDir::isRelativePath(typed))
        edtFileName->setText(QDir::cleanPath(QDir(Defaults->ExportFolder()).absoluteFilePath(typed)));
    // With an export folder of /data/out, a typed "june/exam.rtf" arrives here as
    // "/data/out/june/exam.rtf", and "../exam.rtf" as "/data/exam.rtf". An empty field stays
    // empty.
    o.FileName = edtFileName->text();
    o.OutputDevice = GetSelectedOutputDevice();
    // isHidden asks about the panel's own state. isVisible would also be false while the dialog
    // itself is not on the screen, and an open panel would then be stored as closed.
    o.ShowMoreQuestion = !gbQuestion->isHidden();
    o.ShowMoreStats = !gbStatistics->isHidden();
    o.FormatStyle = chkUseFormatting->isChecked() ? cmbFormattingStyle->currentText() : QString();
    for (const TOptionBox &box : OptionBoxes)
        o.*box.Field = Check(QString::fromLatin1(box.Box))->isChecked();
    // One field for two boxes, so a tick in either counts. Both must be unticked to turn the
    // option off.
    o.ExamQnNewPage = Check("chkExamQnNewPage")->isChecked() || Check("chkQnNewPage")->isChecked();
    o.ExamQnNo = fExamPrint && Check("chkExamQnNo")->isChecked();
    // Unlike the new-page option, only the box belonging to this kind of print is read; the one in
    // the hidden group has no say.
    o.QuestionText = (fExamPrint ? Check("chkExamQnText") : Check("chkQnQnText"))->isChecked();
    o.ShowCorrect = Check("chkAnswers")->isChecked() || Check("chkQnCorrectAnswer")->isChecked();
    o.MostRecentStats = Check("chkMostRecentStats")->isChecked() ? 1 : 0;
    // Runs after FormatStyle has been set above, so the record goes to ApplyFormatStyle with the
    // chosen name in it. Without a style the reset drops the format left by an earlier choice,
    // which would otherwise still be applied.
    if (chkUseFormatting->isChecked())
        TPrintOptionsStore::ApplyFormatStyle(o, Defaults->FormatStyles);
    else
        o.Format.reset();
}

// Maps the two button groups to one device: CSV is sodExcel, HTML or QTI is sodExport, and Rich
// Text is sodFile. The file type counts only while File is selected, so changing it under Printer
// or Preview gives the same device as before.
TOvOutputDevice TfrmPrintOptions::GetSelectedOutputDevice() const
{
    if (rbPrinter->isChecked())
        return sodPrinter;
    if (rbPreview->isChecked())
        return sodPreview;
    if (rbFile->isChecked()) {
        if (rbFileCSV->isChecked())
            return sodExcel;
        if (rbFileHTML->isChecked())
            return sodExport;
        if (rbFileRTF->isChecked())
            return sodFile;
    }
    return sodNone;
}

// Reacts to a new output. Preview keeps a set of options apart from the other outputs, and an
// exam's QTI export has none, so entering or leaving either one saves or reloads the options.
// Other changes, such as printer to Rich Text, keep the ticks as they are.
void TfrmPrintOptions::OutputChanged()
{
    const TOvOutputDevice next = GetSelectedOutputDevice();
    const TOvOutputDevice last = fLastOutputDevice;
    if (next != last) {
        if (next == sodPreview || last == sodPreview) {
            // StoreOptions puts the newly selected device into the record, so the old one is set
            // back before saving. Going from printer to preview, the record briefly says
            // sodPreview, is returned to sodPrinter and saved, and then the preview options are
            // loaded. Without that line the printer's ticks would be saved as those of the
            // preview.
            StoreOptions();
            fReportOptions.OutputDevice = last;
            SaveOptions();
            LoadOptions(next);
            ShowOptions();
        } else if (fExamPrint && next == sodExport) {
            // The ticks must be saved before CheckAllOptions clears them, because they are
            // reloaded from there when the user leaves QTI.
            StoreOptions();
            fReportOptions.OutputDevice = last;
            SaveOptions();
            // Set before UpdateOptionGroups, which asks QtiMode and so depends on the device in
            // the record.
            fReportOptions.OutputDevice = sodExport;
            CheckAllOptions(false);
            UpdateOptionGroups();
            FitToGroups();
        } else if (fExamPrint && last == sodExport) {
            // Nothing is stored here: the boxes were cleared on entering QTI, and storing them
            // would overwrite the saved choices with blanks.
            LoadOptions(next);
            // The loaded record may name another device, so the selected one is set. This also
            // ends QtiMode, which lets UpdateOptionGroups enable the groups again.
            fReportOptions.OutputDevice = next;
            UpdateOptionGroups();
            ShowOptions();
        }
        // LoadOptions may have set this from the loaded record; what counts for the next change is
        // the button now selected.
        fLastOutputDevice = next;
    }
    // Runs even if the device is the same, since a new file type picked under Printer still
    // changes the extension of the name.
    UpdateControls();
}

// Derives enabled states and button captions from the current buttons and ticks. It can be called
// at any time after UpdateOptionGroups, whose group states it reads, and calling it twice in a row
// gives the same result.
void TfrmPrintOptions::UpdateControls()
{
    const bool file = rbFile->isChecked();
    const bool csv = file && rbFileCSV->isChecked();
    edtFileName->setEnabled(file);
    btnFile->setEnabled(file);
    if (!Forced()) {
        pnlFileType->setEnabled(file);
        for (QRadioButton *type : {rbFileRTF, rbFileHTML, rbFileCSV})
            type->setEnabled(file);
    }
    // These two limits follow the loop because it would switch the types on again.
    if (!fAllowHTML)
        rbFileHTML->setEnabled(false);
    if (QuestionStyleTraits(fStyle).Station)
        rbFileCSV->setEnabled(false);

    // A CSV output takes no formatting style. The tick is removed and not just greyed out, so that
    // StoreOptions stores an empty style name and resets the format.
    if (csv)
        chkUseFormatting->setChecked(false);
    chkUseFormatting->setEnabled(gbFormatting->isEnabled() && !csv);
    // A box inside a disabled group reports itself as disabled, so this is also false when the
    // whole formatting group is off.
    const bool useStyle = chkUseFormatting->isEnabled() && chkUseFormatting->isChecked();
    btnFormattingDetails->setEnabled(useStyle &&
                                     TfrmFormatting::MayEditStyles(Defaults->ForceLogon, Defaults->UserLevel));
    cmbFormattingStyle->setEnabled(useStyle);

    const bool options = gbQnOptions->isEnabled();
    // New pages need an output that has pages and a print that can hold more than one question.
    // With File and CSV selected, file is true and Rich Text is not checked, so the box goes off
    // even if linked questions are included.
    Check("chkQnNewPage")
        ->setEnabled(options && (!file || rbFileRTF->isChecked()) &&
                     (fMultipleQuestions || Check("chkIncludeLinked")->isChecked()));
    // Column headers and rows per question have a meaning only in CSV output, and short names only
    // as part of the headers.
    Check("chkHeader")->setEnabled(options && csv);
    Check("chkOneLine")->setEnabled(options && csv);
    Check("chkShortNames")->setEnabled(Check("chkHeader")->isEnabled());

    // With neither statistics choice ticked there is nothing to detail, so an open panel is closed
    // as well as its button disabled. Otherwise it would stay open with no way to close it.
    if (!Check("chkMostRecentStats")->isChecked() && !Check("chkAllStats")->isChecked()) {
        gbStatistics->hide();
        btnQnStats->setEnabled(false);
    } else {
        btnQnStats->setEnabled(pnlQnStats->isEnabled());
    }
    // The captions are read from the panels at the end, so they also fit when the lines above or
    // ShowOptions changed a panel.
    const QString more = gbQuestion->isHidden() ? QStringLiteral("More >") : QStringLiteral("< Less");
    btnQnQuestion->setText(more);
    btnExamQuestion->setText(more);
    btnQnStats->setText(gbStatistics->isHidden() ? QStringLiteral("More >") : QStringLiteral("< Less"));
    FollowFileType();
}

// Keeps the extension in step with the selected type. It looks only at the type buttons, so the
// name is adjusted even while the output is the printer. A name that already has the right
// extension comes out unchanged.
void TfrmPrintOptions::FollowFileType()
{
    const QString name = edtFileName->text();
    // An empty name stays empty; adding to it would leave a file called just ".rtf".
    if (name.isEmpty())
        return;
    QString extension;
    if (rbFileRTF->isChecked())
        extension = QStringLiteral(".rtf");
    else if (rbFileHTML->isChecked())
        extension = fRawHTML ? QStringLiteral(".html") : QStringLiteral(".zip");
    else if (rbFileCSV->isChecked())
        extension = QStringLiteral(".csv");
    if (!extension.isEmpty())
        edtFileName->setText(WithExtension(name, extension));
}

void TfrmPrintOptions::UpdateCheckboxes()
{
    // Printing variable items as questions can be chosen only while the exam's own question
    // numbers are used. The tick itself is kept when the box is disabled.
    Check("chkExamVariableItems")->setEnabled(Check("chkExamQnNo")->isChecked());
}

void TfrmPrintOptions::CheckAllOptions(bool checked)
{
    // These four are about the layout of the rows and sheets and not about which details are
    // printed, so ticking or clearing the rest leaves them alone.
    static const QStringList kept{"chkOneLine", "chkShortNames", "chkHeader", "chkAllLanguages"};
    // Hidden and disabled boxes are changed too, so a later change of style or output can bring up
    // boxes that were ticked here.
    for (QCheckBox *box : fOptionChecks)
        if (!kept.contains(box->objectName()))
            box->setChecked(checked);
    // The two statistics choices exclude each other; the later one wins.
    if (checked)
        Check("chkMostRecentStats")->setChecked(false);
    FitToGroups();
}

void TfrmPrintOptions::FitToGroups()
{
    // The layout sizes the form to its visible groups; the side panels keep their minimum height. A form that grew
    // while shown is kept within the screen.
    if (QLayout *l = layout())
        l->activate();
    // The layout is activated first so that adjustSize works from the groups that are visible now.
    // Any code that shows or hides a group has to call this method afterwards.
    adjustSize();
    if (isVisible())
        FitToAvailableScreen(*this);
}
