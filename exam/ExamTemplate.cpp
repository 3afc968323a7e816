/*
 * Runs a dialog of up to three pages (options, filters, grid) that collects the criteria for
 * picking questions and hands them to fLogic, which makes the selection. btnOKClick and
 * btnBackClick move between the pages and save on the way; which pages are visited depends on
 * UseTemplate, UseGrouping and fOverview. The filter page travels between its widgets and the
 * store as a TTemplateSettings, through ReadSettings and WriteSettings. Work on the store goes
 * through Run, which turns an exception into a message and a false result. LoadTemplate records
 * the section and version it read, and SaveTemplate and DeletePreset depend on that record to
 * notice a change made elsewhere.
 */
#include "exam/ExamTemplate.h"

#include "bankui/BankOverviewOptions.h"
#include "bankui/Columns.h"
#include "data/Defaults.h"
#include "data/RowVersion.h"
#include "document/PrintSetup.h"
#include "exam/ExamTemplateOptions.h"
#include "model/Bank.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "shell/ChangedByOther.h"
#include "shell/DigitsDelegate.h"
#include "shell/FormBuilder.h"
#include "shell/MainFormIntf.h"
#include "util/DateTime.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

const QString kNext = QStringLiteral("&Next  ->");
const QString kFinish = QStringLiteral("&Finish");
const QString kSelect = QStringLiteral("&Select");

// The pattern accepts an empty box, so a number can be deleted again, and refuses a minus sign, so
// a typed count can't be negative. The edit passed as parent owns the validator.
QValidator *DigitsOnly(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// NaN stands for a bound that is not set and shows as an empty box. Other values get two decimals
// in the local format; the width of 6 pads short ones, hence the trim: 0.3 becomes "  0.30" and
// then "0.30" where the separator is a point. A value with more decimals is shown rounded, so
// 0.256 appears as 0.26 and it is that text which ReadSettings reads back.
QString BoundBoxText(float value)
{
    return std::isnan(value) ? QString()
                             : Format(QStringLiteral("%6.2f"), {double(value)}, LocalFormatSettings()).trimmed();
}

float BoundFromBox(const QLineEdit *box)
{
    return TExamTemplateStore::BoundValue(box->text());
}

// Selects the entry equal to the text in full, case included. Text that the list doesn't hold
// gives index -1, no choice, and ChosenText then reads it back as empty, so a stored value that is
// no longer offered is dropped by the next save. Empty text picks the first entry if that one is
// blank, otherwise no entry.
void ChooseText(QComboBox *list, const QString &text)
{
    list->setCurrentIndex(text.isEmpty() ? (list->count() > 0 && list->itemText(0).isEmpty() ? 0 : -1)
                                         : list->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

QString ChosenText(const QComboBox *list)
{
    return list->currentIndex() < 0 ? QString() : list->currentText();
}

} // namespace

// --- the window -----------------------------------------------------------------------------------------------

TfrmExamTemplate::TfrmExamTemplate(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmExamTemplate"));
    setWindowTitle(QStringLiteral("Template"));
    fLogic.Prompts = &fPrompts;
    resize(720, 600);
    auto *layout = new QVBoxLayout(this);
    pcTemplate = TFormBuilder(this).Make<QStackedWidget>("pcTemplate");
    tsOptions = TFormBuilder(pcTemplate).Make<QWidget>("tsOptions");
    tsTemplate = TFormBuilder(pcTemplate).Make<QWidget>("tsTemplate");
    tsTemplateGrid = TFormBuilder(pcTemplate).Make<QWidget>("tsTemplateGrid");
    // The page gets a bare layout here because SetOverview later adds one of two option forms to
    // it through tsOptions->layout(), which must exist by then.
    new QVBoxLayout(tsOptions);
    tsOptions->layout()->setContentsMargins(0, 0, 0, 0);
    pcTemplate->addWidget(tsOptions);
    pcTemplate->addWidget(tsTemplate);
    pcTemplate->addWidget(tsTemplateGrid);
    layout->addWidget(pcTemplate, 1);
    BuildFilterPage();
    BuildGridPage();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnBack = build.Button("btnBack", QStringLiteral("<-  &Back"), TFormBuilder::adOnFocus);
    btnOK = build.Button("btnOK", kNext, TFormBuilder::adOnFocus);
    btnCancel = build.Button("btnCancel", QStringLiteral("&Cancel"), TFormBuilder::adOnFocus);
    btnHelp = build.Button("btnHelp", QStringLiteral("&Help"), TFormBuilder::adOnFocus);
    btnOK->setDefault(true);
    for (QPushButton *b : {btnBack, btnOK, btnCancel, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });

    rpsTemplate.Title = QStringLiteral("Examination Template");
    rpsTemplate.SetupTitle = QStringLiteral("Report Setup");
    rpsTemplate.StatusTitle = QStringLiteral("Report Status");
    rpsTemplate.PreviewTitle = QStringLiteral("Report Preview");
    rpsTemplate.StatusText = QStringLiteral("Generating page %p");
    rpsTemplate.PrintStatusText = QStringLiteral("Printing Page %p");
    rpsTemplate.PreviewZoom = 100;
    rpsTemplate.PreviewMaximized = true;
    rpsTemplate.OnBeforePrint = [](TReportCanvas &c) { SetUpTemplateReport(c); };
    // The bank and the rows are looked up when the callbacks run, not here: the bank is set after
    // construction, and the filters and rows can change between two prints.
    rpsTemplate.OnPrintHeader = [this](TReportCanvas &c) {
        PrintTemplateHeader(c, fBank ? fBank->FileName() : QString());
    };
    rpsTemplate.OnPrintFooter = [](TReportCanvas &c) { PrintTemplateFooter(c); };
    rpsTemplate.OnPrint = [this](TReportCanvas &c) { PrintTemplateBody(c, Report()); };

    // Embeds the template options from the start, so that UseTemplate, UseGrouping and the other
    // getters have a form to ask. A caller wanting the overview switches afterwards.
    SetOverview(false);
    pcTemplate->setCurrentWidget(tsOptions);
}

// Defined here, where the headers of both option forms are included, because unique_ptr needs the
// complete types to delete them. The members go before the QWidget base deletes its children, and
// a form deleted this way leaves its parent's list of children, so it is not deleted twice.
TfrmExamTemplate::~TfrmExamTemplate() = default;

void TfrmExamTemplate::BuildFilterPage()
{
    auto *page = new QVBoxLayout(tsTemplate);
    auto *presets = new QHBoxLayout;
    auto *presetLabel = TFormBuilder(tsTemplate).Label("lblPresets", QStringLiteral("Presets"));
    cbxPresets = TFormBuilder(tsTemplate).Combo("cbxPresets");
    cbxPresets->setEditable(true);
    cbxPresets->setInsertPolicy(QComboBox::NoInsert);
    presetLabel->setBuddy(cbxPresets);
    btnSavePreset = TFormBuilder(tsTemplate).Button("btnSavePreset", QStringLiteral("Save"), TFormBuilder::adOnFocus);
    btnDeletePreset =
        TFormBuilder(tsTemplate).Button("btnDeletePreset", QStringLiteral("Delete"), TFormBuilder::adOnFocus);
    presets->addWidget(presetLabel);
    presets->addWidget(cbxPresets, 1);
    presets->addWidget(btnSavePreset);
    presets->addWidget(btnDeletePreset);
    page->addLayout(presets);

    // Titles and captions left empty on this page contain configurable words from Defaults, and
    // FormShow fills them in.
    gbSelection = TFormBuilder(tsTemplate).Group("gbSelection", QString());
    auto *selection = new QGridLayout(gbSelection);
    // The box and edit are taken as references to the member pointers, so the call both creates
    // the widgets and assigns the members that the rest of the form uses.
    auto numberRow = [&](QCheckBox *&box, QLineEdit *&edit, const char *boxName, const char *editName, int row,
                         const QString &suffix) {
        box = TFormBuilder(gbSelection).Check(boxName, QString());
        edit = TFormBuilder(gbSelection).Edit(editName);
        edit->setValidator(DigitsOnly(edit));
        edit->setMaximumWidth(60);
        selection->addWidget(box, row, 0);
        selection->addWidget(edit, row, 1);
        if (!suffix.isEmpty())
            selection->addWidget(TFormBuilder(gbSelection).Label(QString(), suffix), row, 2);
    };
    numberRow(cbNewQuestions, edtNewQuestions, "cbNewQuestions", "edtNewQuestions", 0, QString());
    numberRow(cbTestQuestions, edtTestQuestions, "cbTestQuestions", "edtTestQuestions", 1, QString());
    numberRow(cbMonths, edtMonths, "cbMonths", "edtMonths", 2, QStringLiteral("months"));
    cbOmit = TFormBuilder(gbSelection).Check("cbOmit", QString());
    selection->addWidget(cbOmit, 3, 0, 1, 3);
    selection->setColumnStretch(3, 1);
    page->addWidget(gbSelection);

    gbStatistics = TFormBuilder(tsTemplate).Group("gbStatistics", QString());
    auto *stats = new QGridLayout(gbStatistics);
    auto boundRow = [&](QCheckBox *&box, QLineEdit *&low, QLineEdit *&high, const QString &caption, const char *boxName,
                        const char *lowName, const char *highName, int row) {
        box = TFormBuilder(gbStatistics).Check(boxName, caption);
        low = TFormBuilder(gbStatistics).Edit(lowName);
        high = TFormBuilder(gbStatistics).Edit(highName);
        low->setMaximumWidth(70);
        high->setMaximumWidth(70);
        stats->addWidget(box, row, 0);
        stats->addWidget(low, row, 1);
        stats->addWidget(TFormBuilder(gbStatistics).Label(QString(), QStringLiteral("and")), row, 2);
        stats->addWidget(high, row, 3);
        // Low bounds take digits, the sign and the locale's separator; high bounds take what is typed.
        const QString separator = QRegularExpression::escape(QString(LocalFormatSettings().DecimalSeparator));
        // The separator is escaped so that it stands for itself inside the pattern: a point gives
        // [-0-9\.]*. The hyphen comes first in the brackets so that it is a plain character and
        // not a range.
        low->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9%1]*").arg(separator)), low));
    };
    boundRow(cbFacility, edtFacilityLow, edtFacilityHigh, QStringLiteral("Facility between"), "cbFacility",
             "edtFacilityLow", "edtFacilityHigh", 0);
    boundRow(cbPointBiserial, edtPointBiserialLow, edtPointBiserialHigh, QStringLiteral("Point Biserial between"),
             "cbPointBiserial", "edtPointBiserialLow", "edtPointBiserialHigh", 1);
    boundRow(cbDiscrimination, edtDiscriminationLow, edtDiscriminationHigh, QStringLiteral("Discrimination between"),
             "cbDiscrimination", "edtDiscriminationLow", "edtDiscriminationHigh", 2);
    cbMostRecent = TFormBuilder(gbStatistics).Check("cbMostRecent", QStringLiteral("Use most recent statistics only"));
    stats->addWidget(cbMostRecent, 3, 0, 1, 4);
    rbCheckQuestion = TFormBuilder(gbStatistics).Radio("rbCheckQuestion", QString());
    rbCheckItems = TFormBuilder(gbStatistics).Radio("rbCheckItems", QString());
    stats->addWidget(rbCheckQuestion, 4, 0, 1, 2);
    stats->addWidget(rbCheckItems, 4, 2, 1, 3);
    lblStatsSubject = TFormBuilder(gbStatistics).Label("lblStatsSubject");
    cbxStatsSubject = TFormBuilder(gbStatistics).Combo("cbxStatsSubject");
    lblStatsFilter = TFormBuilder(gbStatistics).Label("lblStatsFilter");
    cbxStatsFilter = TFormBuilder(gbStatistics).Combo("cbxStatsFilter");
    stats->addWidget(lblStatsSubject, 5, 0);
    stats->addWidget(cbxStatsSubject, 5, 1, 1, 3);
    stats->addWidget(lblStatsFilter, 6, 0);
    stats->addWidget(cbxStatsFilter, 6, 1, 1, 3);
    // Hidden until FormShow finds that Defaults asks for these fields. The labels and lists are
    // hidden in pairs, so a label does not stay behind without its list.
    for (QWidget *w : {static_cast<QWidget *>(lblStatsSubject), static_cast<QWidget *>(cbxStatsSubject),
                       static_cast<QWidget *>(lblStatsFilter), static_cast<QWidget *>(cbxStatsFilter)})
        w->setVisible(false);
    stats->setColumnStretch(4, 1);
    page->addWidget(gbStatistics);

    gbFiltering = TFormBuilder(tsTemplate).Group("gbFiltering", QString());
    auto *filtering = new QGridLayout(gbFiltering);
    cbStatus = TFormBuilder(gbFiltering).Check("cbStatus", QString());
    btnStatusAll = TFormBuilder(gbFiltering).Button("btnStatusAll", QStringLiteral("All"), TFormBuilder::adOnFocus);
    btnStatusNone = TFormBuilder(gbFiltering).Button("btnStatusNone", QStringLiteral("None"), TFormBuilder::adOnFocus);
    lbStatus = TFormBuilder(gbFiltering).Make<QListWidget>("lbStatus");
    lbStatus->setMaximumHeight(90);
    auto *statusButtons = new QHBoxLayout;
    statusButtons->addWidget(cbStatus);
    statusButtons->addStretch(1);
    statusButtons->addWidget(btnStatusAll);
    statusButtons->addWidget(btnStatusNone);
    filtering->addLayout(statusButtons, 0, 0, 1, 2);
    filtering->addWidget(lbStatus, 1, 0, 1, 2);
    auto listRow = [&](QLabel *&label, QComboBox *&list, const char *labelName, const char *listName, int row) {
        label = TFormBuilder(gbFiltering).Label(labelName);
        list = TFormBuilder(gbFiltering).Combo(listName);
        label->setBuddy(list);
        filtering->addWidget(label, row, 0);
        filtering->addWidget(list, row, 1);
    };
    listRow(lblKeyword, cbxKeyword, "lblKeyword", "cbxKeyword", 2);
    lblKeyword->setText(QStringLiteral("Keyword"));
    listRow(lblStyle, cbxStyle, "lblStyle", "cbxStyle", 3);
    listRow(lblWriterCode, cbxWriterCode, "lblWriterCode", "cbxWriterCode", 4);
    listRow(lblStage2Ref, cbxStage2Ref, "lblStage2Ref", "cbxStage2Ref", 5);
    for (QWidget *w : {static_cast<QWidget *>(lblWriterCode), static_cast<QWidget *>(cbxWriterCode),
                       static_cast<QWidget *>(lblStage2Ref), static_cast<QWidget *>(cbxStage2Ref)})
        w->setVisible(false);
    filtering->setColumnStretch(1, 1);
    page->addWidget(gbFiltering);
    page->addStretch(1);

    // The clicked signal comes from the user and not from setChecked, so WriteSettings can tick
    // the boxes without calling UpdateControls for each one; LoadTemplate calls it once
    // afterwards. The box is passed along because UpdateControls clears the bounds of the one just
    // unticked.
    for (QCheckBox *box : {cbNewQuestions, cbTestQuestions, cbMonths, cbOmit, cbFacility, cbPointBiserial,
                           cbDiscrimination, cbMostRecent, cbStatus})
        connect(box, &QCheckBox::clicked, this, [this, box] { UpdateControls(box); });
    connect(btnStatusAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lbStatus->count(); ++i)
            lbStatus->item(i)->setCheckState(Qt::Checked);
    });
    connect(btnStatusNone, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lbStatus->count(); ++i)
            lbStatus->item(i)->setCheckState(Qt::Unchecked);
    });
    // The activated signal is sent when the user picks an entry, not when code changes the index
    // or the text, so refilling the list does not load a preset over the fields being edited.
    connect(cbxPresets, &QComboBox::activated, this, [this] { ChoosePreset(); });
    // Both steps share one Run: if the save throws, the list is not read again, and if it succeeds
    // a newly typed name appears among the presets at once.
    connect(btnSavePreset, &QPushButton::clicked, this, [this] {
        Run([this] {
            SaveTemplate();
            LoadPresets();
        });
    });
    connect(btnDeletePreset, &QPushButton::clicked, this, [this] { Run([this] { DeletePreset(); }); });
}

void TfrmExamTemplate::BuildGridPage()
{
    auto *page = new QVBoxLayout(tsTemplateGrid);
    tbTemplate = TFormBuilder(tsTemplateGrid).Make<QToolBar>("tbTemplate");
    // Takes the action by reference to the member pointer and assigns it. The hint serves as both
    // tooltip and status bar text.
    auto action = [&](QAction *&a, const QString &caption, const QString &hint, const char *name) {
        a = tbTemplate->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
    };
    action(actUp, QStringLiteral("Up"), QStringLiteral("Move Up"), "actUp");
    action(actDown, QStringLiteral("Down"), QStringLiteral("Move Down"), "actDown");
    action(actRemove, QStringLiteral("Remove"), QStringLiteral("Remove Row"), "actRemove");
    action(actReset, QStringLiteral("Reset"), QStringLiteral("Reset Grid"), "actReset");
    action(actRefresh, QStringLiteral("Refresh"), QStringLiteral("Refresh Selection"), "actRefresh");
    action(actPrint, QStringLiteral("Print"), QStringLiteral("Print Template"), "actPrint");
    page->addWidget(tbTemplate);
    sgTemplate = TFormBuilder(tsTemplateGrid).Make<QTableWidget>("sgTemplate");
    sgTemplate->verticalHeader()->hide();
    sgTemplate->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell opens on a click of the current cell, a double-click, F2 or typing; what may be edited is set per
    // cell by its flags.
    sgTemplate->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    sgTemplate->setItemDelegate(new TDigitsDelegate(sgTemplate));
    sgTemplate->installEventFilter(this);
    page->addWidget(sgTemplate, 1);
    lblPercentTotal = TFormBuilder(tsTemplateGrid).Make<QLabel>("lblPercentTotal");
    lblPercentTotal->setWordWrap(true);
    lblPercentTotal->hide();
    page->addWidget(lblPercentTotal);
    connect(actUp, &QAction::triggered, this, [this] { MoveGroupRow(-1); });
    connect(actDown, &QAction::triggered, this, [this] { MoveGroupRow(1); });
    connect(actRemove, &QAction::triggered, this, [this] { RemoveGroupRow(); });
    connect(actReset, &QAction::triggered, this, [this] { Run([this] { ResetGrid(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { RefreshGrid(); });
    connect(actPrint, &QAction::triggered, this, [this] { Print(); });
    // The signal cellChanged is also sent when code alters an item, not just after an edit by the
    // user, so code that fills the grid has to reckon with CellChanged being called.
    connect(sgTemplate, &QTableWidget::cellChanged, this, [this](int row, int column) { CellChanged(row, column); });
    connect(sgTemplate, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { CurrentCellChanged(row, column); });
}

bool TfrmExamTemplate::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid opens the current cell as F2 does; it never runs the selection behind the user's back.
    if (watched == sgTemplate && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // From an open cell the key comes on here after its editor took the value and closed.
            const bool fromEditor = sgTemplate->indexWidget(sgTemplate->currentIndex()) != nullptr;
            // An empty grid has no current item, and a cell without the editable flag must stay
            // closed, so both are tested before the editor is opened.
            if (QTableWidgetItem *item = sgTemplate->currentItem();
                !fromEditor && item && item->flags() & Qt::ItemIsEditable)
                sgTemplate->editItem(item);
            // The key is swallowed even when no cell was opened. Passed on, it would reach the
            // dialog and press its default button, btnOK.
            return true;
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

// Has to be called before the dialog is shown, because FormShow reads the presets, keywords and
// other lists through a store built from this bank's file name.
void TfrmExamTemplate::SetCurrentBank(TBank *bank)
{
    fBank = bank;
}

// Leaves exactly one of the two option forms alive, the one fOverview names; the getters below use
// that pointer without testing it, so the flag and the forms must change together. The other form
// is deleted first, which also takes it out of the page's layout. A repeated call with the same
// value keeps the existing form and what was entered in it. Changes in either form come back
// through OnOptionsChanged, so the button captions follow the options.
void TfrmExamTemplate::SetOverview(bool value)
{
    fOverview = value;
    if (value) {
        fTemplateOptions.reset();
        if (!fOverviewOptions) {
            fOverviewOptions = std::make_unique<TfrmBankOverviewOptions>(this);
            fOverviewOptions->Embed(tsOptions);
            tsOptions->layout()->addWidget(fOverviewOptions.get());
            fOverviewOptions->OnOptionsChanged = [this](QObject *sender) { UpdateControls(sender); };
            fOverviewOptions->show();
        }
    } else {
        fOverviewOptions.reset();
        if (!fTemplateOptions) {
            fTemplateOptions = std::make_unique<TfrmExamTemplateOptions>(this);
            fTemplateOptions->Embed(tsOptions);
            tsOptions->layout()->addWidget(fTemplateOptions.get());
            fTemplateOptions->OnOptionsChanged = [this](QObject *sender) { UpdateControls(sender); };
            fTemplateOptions->show();
        }
    }
}

bool TfrmExamTemplate::UseTemplate() const
{
    return fOverview ? fOverviewOptions->UseTemplate() : fTemplateOptions->UseTemplate();
}

bool TfrmExamTemplate::DisplaySelected() const
{
    return fOverview ? fOverviewOptions->DisplaySelected() : fTemplateOptions->DisplaySelected();
}

// False for an overview, which has no grouping options to ask. The overview branch of btnOKClick
// relies on this and goes from the filter page straight to the run, without the grid.
bool TfrmExamTemplate::UseGrouping() const
{
    return !fOverview && fTemplateOptions->UseGrouping();
}

bool TfrmExamTemplate::UseObjectives() const
{
    return !fOverview && fTemplateOptions->UseObjectives();
}

bool TfrmExamTemplate::RecursiveGroups() const
{
    return !fOverview && fTemplateOptions->RecursiveGroups();
}

int TfrmExamTemplate::RequiredQuestions() const
{
    return fOverview ? 0 : fTemplateOptions->RandomQuestions();
}

// A percentage needs a total to be taken of, so it applies from one required question up: 40 gives
// true, 0 gives false.
bool TfrmExamTemplate::UsePercentage() const
{
    return !fOverview && RequiredQuestions() >= 1;
}

// --- the filter page as values --------------------------------------------------------------------------------

TTemplateSettings TfrmExamTemplate::ReadSettings() const
{
    TTemplateSettings s;
    // Returns the off value when the box is unticked or its text is not a number. With the box for
    // new questions ticked, "12" gives 12 and an empty edit gives -1, which ValidateFilters then
    // refuses because it is below 1. The off value is -1 for new questions and months but 0 for
    // test questions, matching the thresholds in WriteSettings.
    auto number = [](const QCheckBox *box, const QLineEdit *edit, int off) {
        int value = 0;
        return box->isChecked() && TryStrToInt(edit->text().trimmed(), value) ? value : off;
    };
    s.NewQuestions = number(cbNewQuestions, edtNewQuestions, -1);
    s.TestQuestions = number(cbTestQuestions, edtTestQuestions, 0);
    s.UsedMonths = number(cbMonths, edtMonths, -1);
    // Used as a flag: 0 for ticked and -1 for unticked, which WriteSettings reads back with a test
    // for 0 or more.
    s.OmitQuestions = cbOmit->isChecked() ? 0 : -1;
    // Ticks in the list count only while cbStatus itself is ticked. If it is unticked no names are
    // stored, and the next LoadTemplate shows the list without ticks.
    if (cbStatus->isChecked())
        for (int i = 0; i < lbStatus->count(); ++i)
            if (lbStatus->item(i)->checkState() == Qt::Checked)
                s.UserStatus << lbStatus->item(i)->text();
    s.Facility = cbFacility->isChecked();
    s.FacilityLow = BoundFromBox(edtFacilityLow);
    s.FacilityHigh = BoundFromBox(edtFacilityHigh);
    s.PointBiserial = cbPointBiserial->isChecked();
    s.PointBiserialLow = BoundFromBox(edtPointBiserialLow);
    s.PointBiserialHigh = BoundFromBox(edtPointBiserialHigh);
    s.Discrimination = cbDiscrimination->isChecked();
    s.DiscriminationLow = BoundFromBox(edtDiscriminationLow);
    s.DiscriminationHigh = BoundFromBox(edtDiscriminationHigh);
    s.StatsSubject = ChosenText(cbxStatsSubject);
    s.StatsFilter = ChosenText(cbxStatsFilter);
    s.MostRecent = cbMostRecent->isChecked();
    s.CheckQuestion = rbCheckQuestion->isChecked();
    s.CheckItems = rbCheckItems->isChecked();
    s.Keyword = ChosenText(cbxKeyword);
    // The style is taken from the entry's data, where FormShow put the enum value, so it depends
    // neither on the caption nor on the position in the list.
    s.QuestionStyle = cbxStyle->currentIndex() < 0 ? qsNone : TQuestionStyle(cbxStyle->currentData().toInt());
    s.WriterCode = ChosenText(cbxWriterCode);
    s.Stage2Ref = ChosenText(cbxStage2Ref);
    return s;
}

void TfrmExamTemplate::WriteSettings(const TTemplateSettings &s)
{
    // The reverse of the helper in ReadSettings; the last argument is the smallest value that
    // counts as set. NewQuestions of 0 ticks its box and shows "0", while TestQuestions of 0
    // leaves the box unticked and the edit empty, because its threshold is 1.
    auto number = [](QCheckBox *box, QLineEdit *edit, int value, int on) {
        box->setChecked(value >= on);
        edit->setText(value >= on ? QString::number(value) : QString());
    };
    number(cbNewQuestions, edtNewQuestions, s.NewQuestions, 0);
    number(cbTestQuestions, edtTestQuestions, s.TestQuestions, 1);
    number(cbMonths, edtMonths, s.UsedMonths, 0);
    cbOmit->setChecked(s.OmitQuestions >= 0);
    SetUserStatusText(s.UserStatus);
    // One bound is enough to tick the box. A stored flag with both bounds NaN comes up unticked,
    // since there would be nothing to compare against.
    auto bounds = [](QCheckBox *box, QLineEdit *low, QLineEdit *high, bool on, float lowValue, float highValue) {
        box->setChecked(on && !(std::isnan(lowValue) && std::isnan(highValue)));
        low->setText(BoundBoxText(lowValue));
        high->setText(BoundBoxText(highValue));
    };
    bounds(cbFacility, edtFacilityLow, edtFacilityHigh, s.Facility, s.FacilityLow, s.FacilityHigh);
    bounds(cbPointBiserial, edtPointBiserialLow, edtPointBiserialHigh, s.PointBiserial, s.PointBiserialLow,
           s.PointBiserialHigh);
    bounds(cbDiscrimination, edtDiscriminationLow, edtDiscriminationHigh, s.Discrimination, s.DiscriminationLow,
           s.DiscriminationHigh);
    cbMostRecent->setChecked(s.MostRecent);
    rbCheckQuestion->setChecked(s.CheckQuestion);
    rbCheckItems->setChecked(s.CheckItems);
    ChooseText(cbxStatsSubject, s.StatsSubject);
    ChooseText(cbxStatsFilter, s.StatsFilter);
    ChooseText(cbxKeyword, s.Keyword);
    // findData gives -1 for a style that the list doesn't hold; max turns that into 0, so the
    // first entry is chosen instead of none.
    cbxStyle->setCurrentIndex(std::max(0, cbxStyle->findData(int(s.QuestionStyle))));
    ChooseText(cbxWriterCode, s.WriterCode);
    ChooseText(cbxStage2Ref, s.Stage2Ref);
}

// Ticks the statuses that the list still has and ignores other names. The main box follows from
// the matches, not from the names: with A and C in the list, the names A and B tick A and the box,
// while B alone leaves both unticked.
void TfrmExamTemplate::SetUserStatusText(const QStringList &names)
{
    bool any = false;
    for (int i = 0; i < lbStatus->count(); ++i) {
        const bool on = names.contains(lbStatus->item(i)->text());
        lbStatus->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        any = any || on;
    }
    cbStatus->setChecked(any);
}

// --- showing ---------------------------------------------------------------------------------------------------

void TfrmExamTemplate::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Neither those nor a second show may run FormShow again, as it would empty the
    // lists and return to the first page.
    if (fShown || event->spontaneous())
        return;
    // Set before the run, so a further show that arrives while FormShow has a message open cannot
    // start it a second time.
    fShown = true;
    Run([this] { FormShow(); });
}

void TfrmExamTemplate::changeEvent(QEvent *event)
{
    TfrmBaseDialog::changeEvent(event);
    // Coming back to the window reads the preset names again, so presets saved elsewhere meanwhile
    // appear. It waits for the first show and for a bank, and LoadPresets keeps the text in the
    // box, so a half-typed name survives.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && fShown && fBank)
        Run([this] { LoadPresets(); });
}

void TfrmExamTemplate::FormShow()
{
    // Puts in place what depends on Defaults and the bank. The lists must be filled before
    // LoadTemplate first runs, because ChooseText and SetUserStatusText can select only what the
    // lists already hold. The filter values themselves are not loaded here but when the options
    // page is left.
    const TDefaults &d = *Defaults;
    tbTemplate->setToolButtonStyle(d.ShowButtonText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    if (MainFormIntf)
        MainFormIntf->ConfigureToolbar(tbTemplate);
    // Toolbar buttons without pictures still show what they do.
    tbTemplate->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QString q = d.QuestionLabel;
    cbNewQuestions->setText(QStringLiteral("Include all new ") + q + QStringLiteral("s up to a maximum of"));
    cbTestQuestions->setText(QStringLiteral("Include all ") + d.TestQnLabel + QLatin1Char(' ') + q +
                             QStringLiteral("s up to a maximum of"));
    cbMonths->setText(QStringLiteral("Exclude all ") + q + QStringLiteral("s used in the past"));
    cbOmit->setText(QStringLiteral("Include ") + q + QStringLiteral("s marked '") + d.OmitLabel + QLatin1Char('\''));
    rbCheckQuestion->setText(QStringLiteral("Check against ") + q + QStringLiteral(" statistics"));
    rbCheckItems->setText(QStringLiteral("Check against ") + d.ItemLabel + QStringLiteral(" statistics"));
    cbStatus->setText(QStringLiteral("Only include ") + q + QStringLiteral("s with Status"));
    gbSelection->setTitle(q + QStringLiteral(" Selection"));
    gbFiltering->setTitle(q + QStringLiteral(" Filtering"));
    gbStatistics->setTitle(q + QStringLiteral(" Statistics Filtering"));
    lblStyle->setText(q + QStringLiteral(" Style"));
    lblWriterCode->setText(d.WriterCodeLabel);
    lblStage2Ref->setText(d.Stage2RefLabel);

    lbStatus->clear();
    for (int i = 0; i < d.QuestionStatus.Count(); ++i) {
        auto *item = new QListWidgetItem(d.QuestionStatus[i], lbStatus);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item draws its check box only once a check state has been set, so this is needed
        // even though the state is the empty one.
        item->setCheckState(Qt::Unchecked);
    }
    const TExamTemplateStore store = Store();
    if (d.ShowStatsSubject || d.ShowStatsFilter) {
        lblStatsSubject->setText(d.StatsSubjectLabel);
        lblStatsFilter->setText(d.StatsFilterLabel);
        cbxStatsSubject->clear();
        cbxStatsFilter->clear();
        if (d.ShowStatsSubject) {
            cbxStatsSubject->addItems(store.StatisticsValues(QStringLiteral("subject")));
            lblStatsSubject->setVisible(true);
            cbxStatsSubject->setVisible(true);
        }
        if (d.ShowStatsFilter) {
            cbxStatsFilter->addItems(store.StatisticsValues(QStringLiteral("filter")));
            lblStatsFilter->setVisible(true);
            cbxStatsFilter->setVisible(true);
        }
    }
    cbxKeyword->clear();
    cbxKeyword->addItems(store.Keywords());
    cbxStyle->clear();
    TStringList styles;
    FillQuestionStyles(styles, true);
    // The enum value goes in as the entry's data, which lets ReadSettings and WriteSettings work
    // without knowing the order or wording of the styles.
    for (int i = 0; i < styles.Count(); ++i)
        cbxStyle->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    cbxStyle->setCurrentIndex(0);
    if (d.ShowWriterCode) {
        cbxWriterCode->clear();
        cbxWriterCode->addItems(store.QuestionValues(QStringLiteral("writercode")));
        lblWriterCode->setVisible(true);
        cbxWriterCode->setVisible(true);
    }
    if (d.ShowStage2Ref) {
        cbxStage2Ref->clear();
        cbxStage2Ref->addItems(store.QuestionValues(QStringLiteral("stage2ref")));
        lblStage2Ref->setVisible(true);
        cbxStage2Ref->setVisible(true);
    }
    LoadPresets();
    pcTemplate->setCurrentWidget(tsOptions);
    UpdateControls();
    // Disabling the page holds for its children too, even when UpdateControls later enables one of
    // them by itself. The Next, Back and Cancel buttons lie outside the page, so a read-only user
    // can still move through the dialog.
    tsTemplate->setEnabled(!fReadOnly);
}

// --- presets and settings --------------------------------------------------------------------------------------

TExamTemplateStore TfrmExamTemplate::Store() const
{
    // Built anew for each use, so it takes the bank and user of that moment. With no bank set the
    // file name is empty.
    return TExamTemplateStore(fBank ? fBank->FileName() : QString(), Defaults->LastUser);
}

// Text that is not exactly the name of a listed preset leads to the default section. With a preset
// "Short", the text "Short" finds its section, while "Shor" or "short" loads the default template.
// SaveTemplate does not go through here, as it must be able to create a section for a new name.
QString TfrmExamTemplate::CurrentSection() const
{
    const QString text = cbxPresets->currentText();
    return !text.isEmpty() && cbxPresets->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0
               ? TExamTemplateStore::SettingsSection(text)
               : TExamTemplateStore::SettingsSection(QString());
}

void TfrmExamTemplate::LoadPresets()
{
    // Clearing an editable combo box also clears its text, so the text is kept here and put back
    // afterwards, including a name that has not been saved yet. While the flag is set,
    // ChoosePreset ignores whatever the refill sets off.
    const QString text = cbxPresets->currentText();
    fUpdatingPresets = true;
    cbxPresets->clear();
    cbxPresets->addItems(Store().PresetNames());
    cbxPresets->setEditText(text);
    fUpdatingPresets = false;
}

void TfrmExamTemplate::ChoosePreset()
{
    if (fUpdatingPresets)
        return;
    Run([this] { LoadTemplate(); });
}

void TfrmExamTemplate::LoadTemplate()
{
    const QString section = CurrentSection();
    // Cuts the nine characters of "Template_" off a preset's section, so "Template_Short" gives
    // "Short". The plain section "Template" has no preset name and is passed as an empty string
    // below.
    const QString preset = section.mid(QStringLiteral("Template_").size());
    qint64 version = -1;
    TTemplateSettings s = Store().LoadSettings(section == QLatin1String("Template") ? QString() : preset, &version);
    // Recorded only after the load has succeeded. If it throws, the earlier section and version
    // stay in place and still belong to the values left on the page.
    fLoadedSection = section;
    fLoadedVersion = version;
    // Test questions in the examination take precedence over the stored number: an examination
    // with 5 shows the box ticked with 5, whatever the template says. A later save then stores
    // that 5.
    if (fExam && fExam->NoOfTestQuestions() > 0)
        s.TestQuestions = fExam->NoOfTestQuestions();
    WriteSettings(s);
    UpdateControls();
    // The default template has no preset to delete, so the button works only after a named preset
    // has been loaded.
    btnDeletePreset->setEnabled(section != QLatin1String("Template"));
}

void TfrmExamTemplate::SaveTemplate()
{
    // The template shown is saved only over the version it was read as; one saved under a name typed here goes
    // over whatever that name holds, as the user asked.
    const QString section = TExamTemplateStore::SettingsSection(cbxPresets->currentText());
    // Left empty, it tells the store to save without comparing versions. It is filled only when
    // the name in the box leads to the section that was loaded, because fLoadedVersion says
    // nothing about any other section.
    std::optional<qint64> loaded;
    if (section.compare(fLoadedSection, Qt::CaseInsensitive) == 0)
        loaded = fLoadedVersion;
    // The version returned by the save replaces the loaded one. Without that, a second save from
    // this window would look like a change made by somebody else. A save that throws leaves the
    // version and the section as they were.
    fLoadedVersion = Store().SaveSettings(cbxPresets->currentText(), ReadSettings(), loaded);
    fLoadedSection = section;
}

void TfrmExamTemplate::DeletePreset()
{
    const QString text = cbxPresets->currentText();
    // An empty name means the default template, which is not deleted here.
    if (text.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to delete the selected preset?"), mtConfirmation, 0,
                   mbYes | mbNo) != mrYes)
        return;
    // As a save: only the preset as it was read here is deleted.
    std::optional<qint64> loaded;
    if (TExamTemplateStore::SettingsSection(text).compare(fLoadedSection, Qt::CaseInsensitive) == 0)
        loaded = fLoadedVersion;
    Store().DeletePreset(text, loaded);
    cbxPresets->setEditText(QString());
    cbxPresets->setCurrentIndex(0);
    LoadPresets();
}

// --- the grid --------------------------------------------------------------------------------------------------

bool TfrmExamTemplate::ValidateFilters()
{
    const TDefaults &d = *Defaults;
    const QString q = d.QuestionLabel;
    const TTemplateSettings s = ReadSettings();
    bool valid = true;
    // Reports one problem and lets the checks go on, so several problems bring several messages
    // and the focus ends on the last field reported.
    auto fail = [&](const QString &text, QWidget *focus) {
        MessageDlg(text, mtWarning, 0, mbOK);
        focus->setFocus();
        valid = false;
    };
    // One filled bound is enough, which allows an open range such as "at least 0.30". Blanks alone
    // count as empty.
    auto empty = [](const QLineEdit *low, const QLineEdit *high) {
        return low->text().trimmed().isEmpty() && high->text().trimmed().isEmpty();
    };
    if (cbPointBiserial->isChecked() && empty(edtPointBiserialLow, edtPointBiserialHigh))
        fail(q + QStringLiteral(" point biserial must be entered."), edtPointBiserialLow);
    if (cbFacility->isChecked() && empty(edtFacilityLow, edtFacilityHigh))
        fail(q + QStringLiteral(" facility must be entered."), edtFacilityLow);
    if (cbDiscrimination->isChecked() && empty(edtDiscriminationLow, edtDiscriminationHigh))
        fail(q + QStringLiteral(" Discrimination must be entered."), edtDiscriminationLow);
    if (cbStatus->isChecked() && s.UserStatus.isEmpty())
        fail(q + QStringLiteral(" status must be chosen."), lbStatus);
    // ReadSettings gives -1 for an empty box, and a typed 0 is refused as well, since the test
    // asks for at least one month. The two counts below work the same way.
    if (cbMonths->isChecked() && s.UsedMonths < 1)
        fail(QStringLiteral("Number of months must be entered."), edtMonths);
    if (cbNewQuestions->isChecked() && s.NewQuestions < 1)
        fail(QStringLiteral("Number of new ") + q + QStringLiteral("s must be entered."), edtNewQuestions);
    if (cbTestQuestions->isChecked() && s.TestQuestions < 1)
        fail(QStringLiteral("Number of ") + d.TestQnLabel + QLatin1Char(' ') + q + QStringLiteral("s must be entered."),
             edtTestQuestions);
    return valid;
}

bool TfrmExamTemplate::ValidateGrid()
{
    bool valid = true;
    for (int r = 0; r < int(fLogic.Rows.size()); ++r) {
        const TTemplateGroup &g = *fLogic.Rows[std::size_t(r)];
        // A Max of 0 means no upper limit and passes with any Min. With Min 5, a Max of 3 is
        // refused, while 5 and 0 are accepted.
        if (g.Max != 0 && g.Max < g.Min) {
            MessageDlg(QStringLiteral("Max must be grater or equal to Min."), mtWarning, 0, mbOK);
            // Grid rows and fLogic.Rows share their index, so r addresses both. The loop goes on
            // after a bad row, and the current cell ends on the last one found.
            sgTemplate->setCurrentCell(r, 2);
            sgTemplate->setFocus();
            valid = false;
        }
    }
    return valid;
}

// --- the run ----------------------------------------------------------------------------------------------------

bool TfrmExamTemplate::SelectQuestions()
{
    // Next and Back are blocked during the run so that it cannot be started twice or its page
    // changed underneath it. Cancel stays available.
    btnOK->setEnabled(false);
    btnBack->setEnabled(false);
    btnCancel->setEnabled(true);
    TDisplayQuestionOptions preview;
    if (frmColumns) {
        frmColumns->SetCalledFrom(cfPreview);
        frmColumns->PopulateListBoxes();
        preview = frmColumns->DisplayOptions();
    }
    // The options and filter values are copied into fLogic before the run. ReadSettings takes them
    // from the filter page even if that page was skipped, which is why btnOKClick loads the
    // template in that case too.
    fLogic.Settings = ReadSettings();
    fLogic.UseTemplate = UseTemplate();
    fLogic.UseGrouping = UseGrouping();
    fLogic.UseObjectives = UseObjectives();
    fLogic.RecursiveGroups = RecursiveGroups();
    fLogic.Overview = fOverview;
    fLogic.SubjectInUse = cbxStatsSubject->isVisible() && cbxStatsSubject->isEnabled();
    fLogic.FilterInUse = cbxStatsFilter->isVisible() && cbxStatsFilter->isEnabled();
    fLogic.ExamStyle = fExam ? fExam->Style() : qsNone;
    fLogic.BankName = fBank ? fBank->FileName() : QString();
    fLogic.HelpContext = GetHelpContext(this);
    // An empty result has been reported by the run; the window closes on it as on any other.
    const bool ran = Run([&] {
        // Choosing for the examination, the run draws none of the questions the examination holds already.
        fLogic.Placed.clear();
        // The numbers are read afresh for each run, after the old ones were cleared, so a question
        // removed from the examination can be drawn again. An overview, or work on a template
        // without selecting, leaves the set empty and excludes nothing on this ground.
        if (fExam && fBank && fSelecting && !fOverview)
            for (int number : TExamStore().PlacedBankQuestions(fExam->ExamNo(), fBank->FileName()))
                fLogic.Placed.insert(number);
        fLogic.SelectQuestions(preview);
    });
    // Done after a failed run as well, so that the grid shows what fLogic holds now.
    if (UseGrouping())
        for (int r = 0; r < int(fLogic.Rows.size()); ++r)
            ShowGroupRow(r);
    btnOK->setEnabled(true);
    btnBack->setEnabled(true);
    // True means that the run ended without an exception, not that it found questions.
    return ran;
}

bool TfrmExamTemplate::Run(const std::function<void()> &command)
{
    // Override cursors are stacked, so each path below has to restore exactly once. Both handlers
    // do it before opening a message, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        command();
    } catch (const EChangedByOther &conflict) {
        QApplication::restoreOverrideCursor();
        // Only a save or a preset's delete is refused so, and the page shown is the one whose save it was.
        const bool grid = pcTemplate->currentWidget() == tsTemplateGrid;
        const QString preset = cbxPresets->currentText();
        const QString what = grid               ? QStringLiteral("The template grid")
                             : preset.isEmpty() ? QStringLiteral("The template")
                                                : QStringLiteral("The template '%1'").arg(preset);
        // Reload shows what is stored; otherwise the user's work stays on the page, unsaved.
        if (AskChangedByOther(conflict, what, QString(), this) == TChangedByOtherChoice::Reload) {
            // The reload is a command of its own and can fail in its turn, so it goes through Run
            // again. By now the outer cursor has been restored, which keeps the pairs matched.
            if (grid)
                Run([this] { LoadTemplateGrid(false); });
            else
                Run([this] { LoadTemplate(); });
        }
        // False even after a successful reload: the save itself did not take place, so callers
        // must not move on or close as if it had.
        return false;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        MessageDlg(QString::fromUtf8(e.what()), mtError, 0, mbOK);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// --- the buttons ------------------------------------------------------------------------------------------------

void TfrmExamTemplate::btnOKClick()
{
    // Taken once at the start, because the branches below switch the page and the later tests must
    // still refer to the one where the button was pressed.
    QWidget *page = pcTemplate->currentWidget();
    bool close = false;
    if (fOverview) {
        if (page == tsOptions)
            fOverviewOptions->StoreSettings();
        // The first press on an overview with a template only moves on to the filter page.
        // Otherwise this press starts the run, straight from the options if no template is used,
        // or from the filter page once its entries are valid.
        if (page == tsOptions && UseTemplate()) {
            Run([this] { LoadTemplate(); });
            pcTemplate->setCurrentWidget(tsTemplate);
        } else if (page != tsTemplate || ValidateFilters()) {
            close = Run([this] {
                if (UseTemplate())
                    SaveTemplate();
            });
            // The order matters: if the save failed, SelectQuestions is not called and the dialog
            // stays open with the entries on the page.
            close = close && SelectQuestions();
        }
    } else if (page == tsOptions) {
        if (fTemplateOptions->IsValid(true)) {
            fTemplateOptions->StoreSettings();
            // Loaded even when the filter page will be skipped, because SelectQuestions reads its
            // settings from the widgets of that page.
            Run([this] { LoadTemplate(); });
            if (UseTemplate())
                pcTemplate->setCurrentWidget(tsTemplate);
            else if (UseGrouping()) {
                Run([this] { LoadTemplateGrid(false); });
                // A freshly loaded grid has not been run yet, so the next press must select before
                // a further one may close.
                fSelected = false;
                pcTemplate->setCurrentWidget(tsTemplateGrid);
            } else
                close = SelectQuestions();
        }
    } else if (page == tsTemplate) {
        if (ValidateFilters() && Run([this] { SaveTemplate(); })) {
            if (UseGrouping()) {
                Run([this] { LoadTemplateGrid(false); });
                fSelected = false;
                pcTemplate->setCurrentWidget(tsTemplateGrid);
            } else
                close = SelectQuestions();
        }
    } else if (ValidateGrid() && Run([this] { SaveTemplateGrid(); })) {
        // While selecting, the grid takes two presses: the first, shown as Select, runs and stays
        // so that the outcome can be seen, and the second, shown as Finish, closes. When only the
        // template is being edited, one press saves and closes. Each press saves the grid first.
        if (!fSelecting || fSelected)
            close = true;
        else {
            SelectQuestions();
            fSelected = true;
        }
    }
    UpdateControls();
    if (close)
        done(mrOK);
}

void TfrmExamTemplate::btnBackClick()
{
    QWidget *page = pcTemplate->currentWidget();
    if (page == tsTemplateGrid) {
        // A grid whose save was refused stays on its page: the next page's way back would read the rows again.
        if (!Run([this] { SaveTemplateGrid(); })) {
            UpdateControls();
            return;
        }
        // Returns to the filter page only if the way forward led through it, which UseTemplate
        // tells.
        pcTemplate->setCurrentWidget(!fOverview && UseTemplate() ? tsTemplate : tsOptions);
    } else if (page == tsTemplate) {
        Run([this] { SaveTemplate(); });
        pcTemplate->setCurrentWidget(tsOptions);
    }
    // Filters or options may change after going back, so an earlier run no longer counts and the
    // grid will offer Select again.
    fSelected = false;
    UpdateControls();
}

// Works out the state of the controls from the current page and fields, so it can be called at any
// time after a change. The sender matters only for clearing bounds and may be null.
void TfrmExamTemplate::UpdateControls(QObject *sender)
{
    QWidget *page = pcTemplate->currentWidget();
    btnOK->setEnabled(true);
    btnBack->setEnabled(page != tsOptions);
    edtNewQuestions->setEnabled(cbNewQuestions->isChecked());
    edtTestQuestions->setEnabled(cbTestQuestions->isChecked());
    edtMonths->setEnabled(cbMonths->isChecked());
    btnStatusAll->setEnabled(cbStatus->isChecked());
    btnStatusNone->setEnabled(cbStatus->isChecked());
    lbStatus->setEnabled(cbStatus->isChecked());
    for (auto [box, low, high] : {std::tuple{cbFacility, edtFacilityLow, edtFacilityHigh},
                                  std::tuple{cbPointBiserial, edtPointBiserialLow, edtPointBiserialHigh},
                                  std::tuple{cbDiscrimination, edtDiscriminationLow, edtDiscriminationHigh}}) {
        low->setEnabled(box->isChecked());
        high->setEnabled(box->isChecked());
        // Bounds are cleared only when the user has just unticked this box. On a call without a
        // sender, such as the one in LoadTemplate, the bounds of an unticked box stay as
        // WriteSettings put them.
        if (sender == box && !box->isChecked()) {
            low->clear();
            high->clear();
        }
    }
    // These controls refine the three statistics filters, so they have no use until at least one
    // of those is ticked.
    const bool stats = cbFacility->isChecked() || cbPointBiserial->isChecked() || cbDiscrimination->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(cbMostRecent), static_cast<QWidget *>(cbxStatsSubject),
                       static_cast<QWidget *>(cbxStatsFilter), static_cast<QWidget *>(rbCheckQuestion),
                       static_cast<QWidget *>(rbCheckItems)})
        w->setEnabled(stats);
    const int rows = int(fLogic.Rows.size());
    const int row = sgTemplate->currentRow();
    actRefresh->setEnabled(fSelecting);
    // With three rows, row 0 can only move down and row 2 only up. A current row of -1, meaning no
    // cell is current, turns both off.
    actUp->setEnabled(rows > 0 && row > 0);
    actDown->setEnabled(rows > 1 && row >= 0 && row < rows - 1);
    actRemove->setEnabled(rows > 0 && !fReadOnly);
    QString caption = page == tsOptions
                          ? (fOverview ? QStringLiteral("Overview Options") : QStringLiteral("Template Options"))
                          : QStringLiteral("Template");
    if (fBank)
        caption += QStringLiteral(" (") + fBank->Name() + QLatin1Char(')');
    setWindowTitle(caption);
    // The caption tells what the next press will do, so these conditions must be kept in step with
    // the branches of btnOKClick. For an overview UseGrouping is false, and the choice rests on
    // UseTemplate alone.
    if (page == tsOptions)
        btnOK->setText(UseGrouping() || UseTemplate() ? kNext : kFinish);
    else if (page == tsTemplate)
        btnOK->setText(fOverview || !UseGrouping() ? kFinish : kNext);
    else
        btnOK->setText(fSelecting && !fSelected ? kSelect : kFinish);
}

// Builds the help key from the page's object name plus a suffix for the mode, such as
// "tsOptions_OVERVIEW" or "tsTemplateGrid_OBJECTIVES". Renaming a page object therefore changes
// the key that is looked up. Without pages or a current page the result is empty.
QString TfrmExamTemplate::GetHelpSubContext(QWidget *) const
{
    QWidget *page = pcTemplate ? pcTemplate->currentWidget() : nullptr;
    if (!page)
        return QString();
    QString name = page->objectName();
    if (page == tsTemplateGrid && UseObjectives())
        name += QStringLiteral("_OBJECTIVES");
    if (page == tsOptions)
        name += fOverview ? QStringLiteral("_OVERVIEW") : QStringLiteral("_TEMPLATE");
    return name;
}

// --- printing ---------------------------------------------------------------------------------------------------

TTemplateReport TfrmExamTemplate::Report() const
{
    // Collects what the report prints at the moment of the call: the filters come from the page as
    // it stands, saved or not. The rows are the pointers held by fLogic, not copies, so the report
    // must not be kept beyond a change of those rows.
    TTemplateReport r;
    r.BankFileName = fBank ? fBank->FileName() : QString();
    r.Settings = ReadSettings();
    r.Selecting = fSelecting;
    r.Percentage = UsePercentage();
    r.Objectives = UseObjectives();
    r.Required = RequiredQuestions();
    const QTableWidgetItem *heading = sgTemplate->horizontalHeaderItem(0);
    // The header item is null until the grid has been given headings, in which case the report
    // gets an empty one.
    r.FirstHeading = heading ? heading->text() : QString();
    for (const TTemplateGroup *g : fLogic.Rows)
        r.Rows.push_back(g);
    return r;
}

void TfrmExamTemplate::Print()
{
    Run([this] {
        // Opens the setup with a PDF in the export folder as the proposed file. The pages are
        // drawn by the callbacks that the constructor put into rpsTemplate.
        ShowPrintSetup(&rpsTemplate, Defaults->ExportFolder() + QStringLiteral("Examination Template.pdf"), ftPDF,
                       this);
    });
}

// --- the selector's searches ------------------------------------------------------------------------------------

bool RunTemplateSearch(QWidget *owner, TBank *bank, TExam *exam, TDisplayQuestionList &list, bool overview,
                       bool readOnly, bool &displaySelected)
{
    // The form lives only for this call, while the list belongs to the caller and keeps the result
    // after the form is gone. The setters come before the dialog is run, because FormShow already
    // uses the bank and the read-only flag.
    TfrmExamTemplate form(owner);
    form.SetCurrentBank(bank);
    form.SetCurrentExam(exam);
    form.SetQuestionList(&list);
    form.SetReadOnly(readOnly);
    form.SetSelecting(true);
    form.SetOverview(overview);
    // Must follow SetOverview(true), which creates the form that OverviewOptions returns.
    if (overview)
        form.OverviewOptions()->SetEnableObjectives(Defaults->ObjectivesTable);
    if (DialogService().ExecDialog(form) != mrOK) {
        // The grid page can run a selection and stay open, so a cancel may come after questions
        // were found. Clearing the list keeps a cancelled search from leaving any behind;
        // displaySelected is then left as the caller set it.
        list.Clear();
        return false;
    }
    displaySelected = form.DisplaySelected();
    return true;
}
