/*
 * Drives the options dialog through its own widgets and checks the effect in three places: the
 * boxes on screen, the settings object behind them, and the rows of the userconfig table. The
 * fixture loads a settings object from the test database and installs it as the global Defaults,
 * putting the previous one back when the test ends. A test opens the dialog, types and clicks,
 * presses OK or Cancel, and then looks at the settings object. Rows are compared after an explicit
 * SaveSettings, and a second object from NewDefaults stands for the next start of the program.
 * Whatever a test wants the dialog to show, such as labels, bank style or statuses, is set before
 * the dialog is opened.
 */
#include "shell/Options.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/SettingsRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace
{

// The options dialog over a settings object of the test's own, loaded from the test database with a bank open.
class OptionsDialogTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be asked for here; without the check NewDefaults would go on to load from a database
        // that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        fDefaults = NewDefaults();
        // Replace installs the new object and hands back the one it displaced. The global holds a
        // plain pointer, while fDefaults stays the owner.
        fPrevious = Defaults.Replace(fDefaults.get());
        fBank.FileName = "ANAT";
        fBank.Name = "Anatomy";
        fBank.DefaultStyle = qsSingleCA;
        fUser.SetUserLevel(ulAdministrator);
        fUser.Privileges().CanEditUser = true;
    }
    void TearDown() override
    {
        // The global is pointed back before the object is freed, or Defaults would be left holding
        // a dangling pointer. The settings object also goes before the base TearDown, because it
        // works over the base's connection.
        Defaults.Replace(fPrevious);
        fDefaults.reset();
        SchemaDbTest::TearDown();
    }

    // Builds a settings object and loads it from the test database in stages: general settings,
    // then the user's, the user's for this bank, and the bank's. It doesn't install the object, so
    // a test can also call it a second time to see what a new start would read.
    std::unique_ptr<TDefaults> NewDefaults()
    {
        auto d = std::make_unique<TDefaults>();
        d->SetConnectionName(Db().connectionName());
        d->SetTempFilesDir(fLogDir.path());
        d->Connected = true;
        d->LastUser = "admin";
        d->SetCurrentUser("admin", true);
        d->LastBank = "ANAT";
        d->LoadSettings(false);
        // User and bank are set again because LoadSettings may have read other values for them
        // from the table; the three loads below are meant to run for admin and ANAT.
        d->LastUser = "admin";
        d->LastBank = "ANAT";
        d->UserLevel = ulAdministrator;
        d->LoadUserSettings(true);
        d->LoadUserBankSettings(true);
        d->LoadBankSettings(true);
        return d;
    }

    // Shows the dialog without a modal loop, so the test goes on, can click in it, and reads
    // result() afterwards. User and bank are handed over before show(). The dialog gets the
    // addresses of fixture members, so it has to be gone before the fixture is.
    std::unique_ptr<TfrmOptions> OpenDialog()
    {
        auto dlg = std::make_unique<TfrmOptions>();
        dlg->SetCurrentUser(&fUser);
        dlg->SetCurrentBank(&fBank);
        dlg->show();
        return dlg;
    }
    template <typename W> W *Find(QWidget &dlg, const char *name)
    {
        W *w = dlg.findChild<W *>(QString::fromLatin1(name));
        // ASSERT_NE can't be used in a function that returns a value, so a missing widget is
        // recorded here under its object name and the null pointer is returned to the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Replaces the text by key presses instead of setText, so the input passes through the box's
    // own key handling and any validator on it, and textEdited is emitted as it is for a user.
    void Type(QWidget &dlg, const char *edit, const QString &text)
    {
        QLineEdit *e = Find<QLineEdit>(dlg, edit);
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Sends a real press and release to the button, so a disabled button does not react as it
    // would to a direct call of its slot. The lookup by QAbstractButton accepts push buttons and
    // check boxes alike.
    void Click(QWidget &dlg, const char *button)
    {
        QTest::mouseClick(Find<QAbstractButton>(dlg, button), Qt::LeftButton);
    }

    // Every stored setting, one text per row.
    QStringList StoredRows()
    {
        QStringList rows;
        // The fixed order lets two snapshots be compared as plain lists, whatever order the
        // database would return by itself. A row reads like "ANAT|Labels|Question=Problem".
        QSqlQuery q = ExecSql(Db(), "SELECT [configroot], [configsection], [configkey], [configvalue] "
                                    "FROM [dbo].[userconfig] ORDER BY [configroot], [configsection], [configkey]");
        while (q.next())
            rows << QStringLiteral("%1|%2|%3=%4")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString());
        return rows;
    }
    // Tells in which scope a setting was stored: the root is "TLHV" for the global scope, the
    // bank's file name, the user's name or the machine's name. It takes the first match without an
    // order, so it suits keys stored under a single root. No match gives an empty string, which
    // fails the comparison with any of these names.
    QString RootOf(const QString &section, const QString &key)
    {
        QSqlQuery q = ExecSqlValues(Db(),
                                    "SELECT [configroot] FROM [dbo].[userconfig] WHERE [configsection] = ? AND "
                                    "[configkey] = ?",
                                    {section, key});
        return q.next() ? q.value(0).toString() : QString();
    }
    // What the dialog may change in the settings object, as text.
    QStringList SettingsText(const TDefaults &d)
    {
        // Comparisons made with this list see just the fields named here. A new setting in the
        // dialog has to be added, or the tests for Cancel and for a refused OK would not notice
        // that it leaked through.
        QStringList t{d.BankLabel,
                      d.QuestLabel,
                      d.CategoryLabel,
                      d.SkillLabel,
                      d.Font.Name,
                      QString::number(d.Font.Size),
                      d.QuestionFont.Name,
                      QString::number(d.ShowSidebar),
                      QString::number(d.AskBeforeClose),
                      QString::number(d.StatusCount),
                      QString::number(d.SubTestLevel),
                      d.LockStatus};
        // The entries carry a prefix per list (f, d, s, flag), so a text that turned up in the
        // wrong list would still make a difference. A deleted band shows as a missing entry.
        for (int i = 0; i < d.FacilityDescCount(); ++i)
            t << QStringLiteral("f %1 %2 %3 %4")
                     .arg(d.FacilityDesc(i)->Description)
                     .arg(d.FacilityDesc(i)->Lower)
                     .arg(d.FacilityDesc(i)->Upper)
                     .arg(d.FacilityDesc(i)->Colour);
        for (int i = 0; i < d.DiscrimDescCount(); ++i)
            t << QStringLiteral("d %1 %2").arg(d.DiscrimDesc(i)->Description).arg(d.DiscrimDesc(i)->Upper);
        for (int i = 0; i < d.QuestionStatus.Count(); ++i)
            t << "s " + d.QuestionStatus[i];
        for (int i = 0; i < d.Flags.Count(); ++i)
            t << "flag " + d.Flags[i];
        return t;
    }

    // Declared before fDefaults because members are destroyed in reverse order: the directory,
    // which removes itself, then outlasts the settings object that was given its path.
    QTemporaryDir fLogDir;
    std::unique_ptr<TDefaults> fDefaults;
    // What Defaults pointed to before the test. It is also put back for a moment when a test
    // exchanges its settings object midway.
    TDefaults *fPrevious = nullptr;
    TOptionsBank fBank;
    TUser fUser;
};

TEST_P(OptionsDialogTest, ChangedOptionsAreStoredInTheirScopes)
{
    auto dlg = OpenDialog();
    Type(*dlg, "edtBank", "Pool");                                                // global scope
    Type(*dlg, "edtQuestion", "Problem");                                         // bank scope
    // The opposite of the loaded value is chosen, so this is a change whatever the machine's
    // default is.
    Find<QCheckBox>(*dlg, "chkShowSidebar")->setChecked(!fDefaults->ShowSidebar); // machine scope
    Find<QCheckBox>(*dlg, "cbAskBeforeClose")->setChecked(true);                  // user scope
    // Taken before OK is pressed, since OK changes ShowSidebar itself and the same expression
    // would then give the old value.
    const bool sidebar = !fDefaults->ShowSidebar;
    Click(*dlg, "btnOK");
    EXPECT_EQ(dlg->result(), mrOK);
    EXPECT_EQ(fDefaults->BankLabel, "Pool");
    EXPECT_EQ(fDefaults->QuestLabel, "Problem");
    fDefaults->SaveSettings();

    // One change was made per scope, so the four roots should all differ: the global one, the
    // bank's file name, the current user and the machine.
    EXPECT_EQ(RootOf("Labels", "Bank"), "TLHV");
    EXPECT_EQ(RootOf("Labels", "Question"), "ANAT");
    EXPECT_EQ(RootOf("Display", "AskBeforeClose"), "admin");
    EXPECT_EQ(RootOf("Form", "Sidebar"), fDefaults->WindowsName);
    // Another start reads them back.
    auto again = NewDefaults();
    // This second object was filled from the table and shares nothing with fDefaults, so the
    // changed values can have reached it through the stored rows alone.
    EXPECT_EQ(again->BankLabel, "Pool");
    EXPECT_EQ(again->QuestLabel, "Problem");
    EXPECT_EQ(again->ShowSidebar, sidebar);
    EXPECT_TRUE(again->AskBeforeClose);
}

// With every status name cleared and OK pressed, on every later opening (this run's and another start's) each
// status list offers the letter statuses.
TEST_P(OptionsDialogTest, WithoutStoredStatusesEveryStatusListOffersTheLetters)
{
    fDefaults->QuestionStatus.Clear();
    // The count is kept beside the list, so both are emptied before the two known names are added.
    // The first round then has stored statuses to clear.
    fDefaults->StatusCount = 0;
    fDefaults->AddQuestionStatus("Draft");
    fDefaults->AddQuestionStatus("Live");
    fDefaults->SaveSettings();
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QLatin1Char(c));
    // Reads a combo box's entries in order, so the comparison covers their number and sequence as
    // well as their text.
    const auto items = [](QComboBox *combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    // Round 0 clears Draft and Live, rounds 1 and 2 reopen the dialog over the same settings
    // object, and round 3 works on one freshly loaded from the table. The dialog is local to the
    // round, so it is gone before the settings object is exchanged.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round == 3) { // another start
            // The assignment below frees the old settings object, so the global must stop pointing
            // at it first.
            Defaults.Replace(fPrevious);
            fDefaults = NewDefaults();
            Defaults.Replace(fDefaults.get());
        }
        auto dlg = OpenDialog();
        // In round 0 the dialog still opens with the two stored names; the letters are expected
        // once those have been cleared and OK pressed.
        if (round > 0) {
            for (const char *name : {"cbxLock", "cbxUnlock", "cbxTestQns", "cbxLiveStatus", "cbxReviewStatus"})
                EXPECT_EQ(items(Find<QComboBox>(*dlg, name)), letters) << name;
            // This list has a blank entry ahead of the letters, which makes 27 entries against 26
            // in the others.
            EXPECT_EQ(items(Find<QComboBox>(*dlg, "cmbNewStatus")), QStringList{QString()} + letters);
            // With the variable set to a directory, the last round leaves a picture of the status
            // page there; without it nothing is written.
            const QString dir = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
            if (!dir.isEmpty() && round == 3) {
                QWidget *page = dlg->cbxLock;
                // setCurrentWidget needs the page itself, so the loop climbs from the combo box
                // until the parent is the stacked widget.
                while (page->parentWidget() && !qobject_cast<QStackedWidget *>(page->parentWidget()))
                    page = page->parentWidget();
                if (auto *pages = qobject_cast<QStackedWidget *>(page->parentWidget()))
                    pages->setCurrentWidget(page);
                dlg->grab().save(dir + QStringLiteral("/options-status-letters.png"));
            }
        }
        for (int r = 0; r < dlg->sgdStatus->rowCount(); ++r)
            if (QTableWidgetItem *item = dlg->sgdStatus->item(r, 0))
                item->setText(QString());
        Click(*dlg, "btnOK");
        EXPECT_EQ(dlg->result(), mrOK);
        fDefaults->SaveSettings();
        EXPECT_EQ(fDefaults->StatusCount, 0);
    }
}

TEST_P(OptionsDialogTest, CancelAfterChangesLeavesSettingsAndTableUnchanged)
{
    // Saving first puts the present settings into the table. Otherwise the save after Cancel could
    // add rows of its own, and the two snapshots would differ for a reason unrelated to the
    // dialog.
    fDefaults->SaveSettings();
    const QStringList rowsBefore = StoredRows();
    const QStringList settingsBefore = SettingsText(*fDefaults);
    TScriptedDialogService script;
    script.AnswerInput(true, "Reviewed");
    // The hook is static and would stay in force for later tests, so the old one is kept and put
    // back below.
    const auto previousHook = TfrmOptions::ChooseFontHook;
    // Stands in for the font chooser: it changes the font it is given and returns true, as if the
    // user had accepted. The edit box then reads "30pt Courier New", which proves that the change
    // reached the dialog before it was cancelled.
    TfrmOptions::ChooseFontHook = [](TFont &font, QWidget *) {
        font.Name = "Courier New";
        font.Size = 30;
        return true;
    };
    {
        auto dlg = OpenDialog();
        Type(*dlg, "edtBank", "Pool");
        Type(*dlg, "edtQuestion", "Problem");
        Type(*dlg, "edtCatLevel", "4");
        Click(*dlg, "btnFont");
        EXPECT_EQ(Find<QLineEdit>(*dlg, "edtFont")->text(), "30pt Courier New");
        Find<QCheckBox>(*dlg, "chkShowSidebar")->setChecked(!fDefaults->ShowSidebar);
        QTableWidget *facility = Find<QTableWidget>(*dlg, "sgdFacility");
        // A row is made current so that the delete button has one to act on.
        facility->setCurrentCell(0, 0);
        Click(*dlg, "btnDeleteFacility");
        Click(*dlg, "btnStatusAppend");
        Click(*dlg, "btnAddFlag");
        Click(*dlg, "btnCancel");
        EXPECT_EQ(dlg->result(), mrCancel);
    }
    TfrmOptions::ChooseFontHook = previousHook;
    EXPECT_EQ(SettingsText(*fDefaults), settingsBefore);
    // If anything had slipped into the settings object, this save would write it out, so equal
    // rows confirm the cancel down to the table.
    fDefaults->SaveSettings();
    EXPECT_EQ(StoredRows(), rowsBefore);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
}

TEST_P(OptionsDialogTest, EnterInAGridCellEndsTheEditAndEscapeCancels)
{
    auto dlg = OpenDialog();
    QTableWidget *statuses = Find<QTableWidget>(*dlg, "sgdStatus");
    ASSERT_GT(statuses->rowCount(), 0);
    statuses->setCurrentCell(0, 0);
    dlg->activateWindow();
    // Key handling depends on focus, which a window gets once it is active; the wait is bounded
    // and ends the test if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    statuses->editItem(statuses->item(0, 0));
    // The table opens its cell editor as a child of the viewport, and it exists just while the
    // cell is being edited, so it is looked up after editItem.
    auto *editor = statuses->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Checked");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegate commits a line edit on Return through a queued call, so the new text
    // reaches the cell once events have been processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible()) << "Enter in a cell must not press OK";
    // A result of 0 means the dialog has not been finished either way.
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(statuses->item(0, 0)->text(), "Checked");
    // The edit has ended, so this Escape goes to the table and from there closes the dialog as
    // Cancel would.
    QTest::keyClick(statuses, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), mrCancel);
}

TEST_P(OptionsDialogTest, ADescendingBandIsRefusedWithTheMessageAndChangesNothing)
{
    const QStringList settingsBefore = SettingsText(*fDefaults);
    TScriptedDialogService script;
    script.AnswerMessage(mrRetry);
    auto dlg = OpenDialog();
    Type(*dlg, "edtBank", "Pool"); // another page's change must not slip through either
    QTableWidget *facility = Find<QTableWidget>(*dlg, "sgdFacility");
    // Row 2 is edited below, so there must be at least three bands.
    ASSERT_GE(facility->rowCount(), 3);
    facility->item(2, 1)->setText("0.1"); // below the band before it
    Click(*dlg, "btnOK");

    // Fatal on purpose, because front() on an empty list would be undefined.
    ASSERT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    const TScriptedDialogService::TRecord box = script.RequestsOf(TScriptedDialogService::TKind::Message).front();
    EXPECT_EQ(box.Text, "Ranges must be in ascending order.");
    EXPECT_EQ(box.Type, mtError);
    EXPECT_EQ(box.Buttons, TMsgDlgButtons(mbRetry));
    EXPECT_TRUE(dlg->isVisible());
    // The refusal brings up the page with the fault and selects the row, although the last text
    // was typed on another page.
    EXPECT_EQ(dlg->ActivePage()->objectName(), "tbsStatistics");
    EXPECT_EQ(facility->currentRow(), 2);
    // The bank label "Pool" was valid but has not been taken over either: the check comes before
    // any setting is written.
    EXPECT_EQ(SettingsText(*fDefaults), settingsBefore);

    // Mended, the same OK goes through.
    facility->item(2, 1)->setText("0.95");
    // No second answer was queued because no message is expected now. "Pool" arriving shows that
    // the refused attempt kept the user's other input in the boxes.
    Click(*dlg, "btnOK");
    EXPECT_EQ(dlg->result(), mrOK);
    EXPECT_EQ(fDefaults->BankLabel, "Pool");
}

TEST_P(OptionsDialogTest, CategoryLevelBelowOneIsStoredAsOneAndNoNumberIsRefused)
{
    // Accepted values are at least 1, which leaves 0 free to mark a refusal. "0" and "-3" are
    // raised to 1 and "7" is kept, while "-" and the empty text are not numbers and keep the
    // dialog open.
    const struct {
        const char *typed;
        int stored; // 0: refused
    } cases[] = {{"0", 1}, {"-3", 1}, {"7", 7}, {"-", 0}, {"", 0}};
    for (const auto &c : cases) {
        // Five is none of the expected results, so a stored value can be told from an untouched
        // one.
        fDefaults->SubTestLevel = 5;
        TScriptedDialogService script;
        script.AnswerMessage(mrOK);
        auto dlg = OpenDialog();
        // setText bypasses a validator, so texts that could not be finished by typing still reach
        // the check behind OK.
        Find<QLineEdit>(*dlg, "edtCatLevel")->setText(QString::fromLatin1(c.typed));
        Click(*dlg, "btnOK");
        if (c.stored) {
            EXPECT_EQ(dlg->result(), mrOK) << c.typed;
            EXPECT_EQ(fDefaults->SubTestLevel, c.stored) << c.typed;
        } else {
            EXPECT_TRUE(dlg->isVisible()) << c.typed;
            EXPECT_EQ(fDefaults->SubTestLevel, 5) << c.typed;
            EXPECT_EQ(dlg->ActivePage()->objectName(), "tbsExport") << c.typed;
        }
    }
}

TEST_P(OptionsDialogTest, PagesFollowTheBankStyleAndTheLabels)
{
    // The empty label is what hides the check box for omitted items and its caption further down.
    fDefaults->OmitLabel.clear();
    fBank.DefaultStyle = qsOSCE;
    fDefaults->StationLabel = "Station";
    auto dlg = OpenDialog();
    EXPECT_EQ(Find<QLabel>(*dlg, "lblStation")->text(), "OSCE Station");
    EXPECT_EQ(Find<QLineEdit>(*dlg, "edtStation")->text(), "Station");
    // isHidden is used because a box on a page that isn't current is not visible, even when it has
    // not been hidden itself.
    EXPECT_FALSE(Find<QLineEdit>(*dlg, "edtEquipment")->isHidden());
    EXPECT_TRUE(Find<QCheckBox>(*dlg, "chkShowOmitted")->isHidden());
    EXPECT_TRUE(Find<QLabel>(*dlg, "lblShowOmitted")->isHidden());

    // Negative feedback enables the text style; a course field does not.
    QComboBox *feedback = Find<QComboBox>(*dlg, "cbxFeedback");
    feedback->setCurrentIndex(2);
    EXPECT_TRUE(Find<QWidget>(*dlg, "rgpFeedback")->isEnabled());
    feedback->setCurrentIndex(3);
    EXPECT_FALSE(Find<QWidget>(*dlg, "rgpFeedback")->isEnabled());
}

// The text a user reads for a box: a button's, group's or label's own, else the label beside it in its row.
QString ShownCaption(QWidget &dlg, QWidget *box)
{
    if (auto *button = qobject_cast<QAbstractButton *>(box))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(box))
        return group->title();
    if (auto *label = qobject_cast<QLabel *>(box))
        return label->text();
    // labelForField gives null when the box is not a field of that form, and the search goes on.
    // The cast relies on the row labels being QLabels.
    for (QFormLayout *form : dlg.findChildren<QFormLayout *>())
        if (QWidget *label = form->labelForField(box))
            return static_cast<QLabel *>(label)->text();
    for (QGridLayout *grid : dlg.findChildren<QGridLayout *>())
        if (const int at = grid->indexOf(box); at >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            if (QLayoutItem *beside = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
                if (auto *label = qobject_cast<QLabel *>(beside->widget()))
                    return label->text();
        }
    // A visible marker makes a failed comparison say that no caption was found.
    return QStringLiteral("<no caption>");
}

// Each box's caption comes with its setting's binding, built from the vocabulary where it names a label: every
// kind of box, where its caption is shown.
TEST_P(OptionsDialogTest, EachBoxShowsTheCaptionOfItsSetting)
{
    // The labels get words unlike the usual ones, so a caption built from fixed text or from the
    // wrong label is noticed. "Query" must show up twice in "Copy First Line of Query Text to
    // Query Title", for instance.
    fDefaults->QuestLabel = fDefaults->QuestionLabel = "Query";
    fDefaults->ItemLabel = "Choice";
    fDefaults->ExamLabel = "Paper";
    fDefaults->CategoryLabel = "Topic";
    fDefaults->TestQnLabel = "Trial";
    fDefaults->SkillLabel = "Ability";
    fDefaults->SubjectLabel = "Area";
    // The station and equipment boxes are among those checked, and they go with this bank style.
    fBank.DefaultStyle = qsOSCE;
    auto dlg = OpenDialog();
    // The texts are compared exactly. The plural is the label plus "s", hence "Trial Querys", and
    // the caption ending in "Status to " keeps its trailing space and the fixed word "Question".
    const std::pair<const char *, const char *> captions[] = {
        {"chkShowSidebar", "Show Sidebar"},
        {"chkUseWord", "Use Microsoft Word as text editor"},
        {"chkShowSubTests", "Show sub-tests with Paper"},
        {"chkCategorySort", "Sort Topic List in Alphabetical Order (original order is lost)"},
        {"QuestionTitleFromQuestionTextCheckBox", "Copy First Line of Query Text to Query Title"},
        {"chkFeedback", "Show Query and Choice Feedback Text"},
        {"chkLists", "Ability and Area boxes are drop-down lists"},
        {"chkObjectives", "Use Course Objectives Table"},
        {"edtBank", "Bank"},
        {"edtStation", "OSCE Station"},
        {"edtTest", "Marker"},
        {"edtCorrect", "Correct Response"},
        {"edtEquipment", "Equipment"},
        {"edtObjObjective", "Objective"},
        {"chkStatsFilter", "Show"},
        {"chkSyllabusQA", "Syllabus/Objective Quality Assurance"},
        {"cbxSubTests", "Sub-tests are"},
        {"edtCatLevel", "Topic Level"},
        {"rgpTextStyle", "Text Format"},
        {"grpXMLOptions", "XML Options"},
        {"cbxLanguage", "Default Language"},
        {"chkCopyFeedback", "Copy Feedback from previous Choice if blank"},
        {"edtFacilityHigh", "and"},
        {"cbxReviewStatus", "Otherwise change Question Status to "},
        {"grpQTIImport", "QTI Options"},
        {"chkChangeStatus", "Change Query Status when Locking Paper"},
        {"cbxUnlock", "Default Unlock Status"},
        {"lblTestQnStatus", "Trial Querys have Status"},
        {"lblNewStatus", "Default New Query Status"},
    };
    for (const auto &[box, caption] : captions)
        EXPECT_EQ(ShownCaption(*dlg, Find<QWidget>(*dlg, box)), caption) << box;
}

// Bold tells the user which boxes hold the open bank's own settings: a check box is bold itself, an edit box
// by its label.
TEST_P(OptionsDialogTest, TheBoxesOfTheBanksOwnSettingsAreBold)
{
    auto dlg = OpenDialog();
    // For an edit box the lookup moves on to its form label, whose font carries the mark; a check
    // box is asked for its own font.
    const auto bold = [&](const char *name) {
        QWidget *box = Find<QWidget>(*dlg, name);
        if (qobject_cast<QLineEdit *>(box))
            for (QFormLayout *form : dlg->findChildren<QFormLayout *>())
                if (QWidget *label = form->labelForField(box))
                    box = label;
        return box->font().bold();
    };
    // Both outcomes occur among check boxes and among edit boxes, so making everything bold, or
    // nothing, would fail.
    const std::pair<const char *, bool> cases[] = {
        {"chkShowSubTests", true},  {"chkShowSidebar", false}, {"chkObjectives", true}, {"chkCategorySort", false},
        {"edtQuestion", true},      {"edtBank", false},        {"edtObjSkill", true},   {"chkWriterCode", true},
        {"chkCopyFeedback", false}, {"chkLock", false}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(bold(name), expected) << name;
}

TEST_P(OptionsDialogTest, EveryStoredSettingIsShownAndOkStoresItUnchanged)
{
    // The checked-in rows, with every setting away from its default, as this test's user and bank.
    const testsupport::TSettingsRoots roots = {{testsupport::MachineRootToken(), fDefaults->WindowsName},
                                               {"alice", "admin"},
                                               {"alicebank7.qbk", "adminANAT"},
                                               {"TLHV", "TLHV"},
                                               {"bank7.qbk", "ANAT"}};
    // Each pair maps a root in the checked-in rows to the one this test uses. The user's settings
    // for a bank have the two names joined as root, so "alicebank7.qbk" becomes "adminANAT".
    testsupport::InsertSettingsRows(Db(), testsupport::SettingsFixtureRows(), roots);
    // The object from SetUp was loaded before these rows existed, so it is exchanged for one that
    // reads them, with the global moved off the old object first.
    Defaults.Replace(fPrevious);
    fDefaults = NewDefaults();
    Defaults.Replace(fDefaults.get());
    fDefaults->SaveSettings(); // the machine scope takes this test's user and bank
    const std::vector<testsupport::TSettingsRow> before = testsupport::StoredSettingsRows(Db(), roots);

    auto dlg = OpenDialog();
    const struct {
        const char *box;
        bool checked;
    } checks[] = {{"chkShowSidebar", false}, {"chkUseWord", true},        {"chkQuestionText", false},
                  {"chkCategorySort", true}, {"cbAskBeforeClose", true},  {"chkStatsFilter", true},
                  {"chkWriterCode", true},   {"chkManifest", true},       {"chkLock", false},
                  {"chkCopyFeedback", true}, {"chkQuestionStatus", true}, {"chkShowSubTests", false}};
    for (const auto &c : checks)
        EXPECT_EQ(Find<QCheckBox>(*dlg, c.box)->isChecked(), c.checked) << c.box;
    const struct {
        const char *edit;
        const char *text;
    } texts[] = {{"edtBank", "Vault"},         {"edtQuestion", "Query"},     {"edtObjSkill", "Ability"},
                 {"edtWriterCode", "Author"},  {"edtNegFeedback", "Advice"}, {"edtCatLevel", "3"},
                 {"edtImportFolder", "/tmp/"}, {"edtFacilityLow", "0.25"}};
    for (const auto &t : texts)
        EXPECT_EQ(Find<QLineEdit>(*dlg, t.edit)->text(), t.text) << t.edit;

    // When pictures are wanted, each listed page is made current before the grab, which shows the
    // dialog as it stands.
    if (const QString dir = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT"); !dir.isEmpty())
        for (QWidget *page :
             {dlg->tbsAppearance, dlg->tbsBehaviour, dlg->tbsSecurity, dlg->tbsNames, dlg->tbsDescription,
              dlg->tbsFields, dlg->tbsObjective, dlg->tbsReview, dlg->tbsExport, dlg->tbsImport, dlg->tbsStatus}) {
            dlg->SetActivePage(page);
            dlg->grab().save(dir + QStringLiteral("/options-%1.png").arg(page->objectName()));
        }
    // Nothing was edited, so a value that changes on its way into a box and back, by rounding or a
    // lost entry for example, shows up as a changed row.
    Click(*dlg, "btnOK");
    EXPECT_EQ(dlg->result(), mrOK);
    fDefaults->SaveSettings();
    testsupport::ExpectSameSettingsRows(testsupport::StoredSettingsRows(Db(), roots), before);
    // The row count must also match the checked-in set, which reveals rows that the first save had
    // already added or dropped.
    EXPECT_EQ(before.size(), testsupport::SettingsFixtureRows().size());
}

TEST_P(OptionsDialogTest, ALockedPageCannotBeLeft)
{
    auto dlg = std::make_unique<TfrmOptions>();
    // The page is chosen before the lock is set, because the lock refuses later changes, as the
    // call with index 0 shows.
    dlg->SetActivePage(dlg->tbsExport);
    dlg->SetChangeTab(false);
    dlg->show();
    EXPECT_TRUE(dlg->tvOptions->isHidden());
    dlg->SetActivePageIndex(0);
    EXPECT_EQ(dlg->ActivePage(), dlg->tbsExport);
    // The help context is the object name of the page in view, here asked for without a particular
    // control.
    EXPECT_EQ(dlg->GetHelpSubContext(nullptr), "tbsExport");
}

// TEST_P bodies are mere patterns until they are instantiated, so without this line none of the
// tests above would run.
TH_INSTANTIATE_DB_TEST(OptionsDialogTest);

} // namespace
