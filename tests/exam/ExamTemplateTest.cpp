// The template window driven offscreen on both databases: the wizard's pages and captions selecting questions
// through the grid (validation, grid editing and colouring, Select then Finish), the options-only run, the filter
// page's checks, percentage counts, the read-only user, and the printed template read back with pdftotext.
#include "exam/ExamTemplate.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "document/ReportRenderers.h"
#include "exam/ExamTemplateOptions.h"
#include "exam/Select.h"
#include "model/Bank.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/OtherSession.h"
#include "tests/document/ReportTestSupport.h"
#include "tests/exam/ExamTemplateTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Drives the exam template window as a user would and checks its widgets, the shared question list
// and the rows left in the database. The fixture fills a bank of sixteen questions in three of its
// four categories and sets known defaults, which the tests change before a window is made, since
// they decide which pages appear. Some tests open the window through RunTemplateSearch or the
// question selector, others build it on the stack and click its buttons. Answers to dialogs are
// queued on fDialogs before the step that opens them, and fQuestions receives what the window
// finds.
class ExamTemplateWindow : public TemplateBankTest
{
protected:
    void SetUp() override
    {
        TemplateBankTest::SetUp();
        // Without fSettings the base set-up has left nothing to work on, so the bank is not filled
        // and the defaults are not touched.
        if (!fSettings)
            return;
        // The counts asserted later rest on these three loops: A gets questions 1 to 6, C gets 7
        // to 12, A\B gets 13 to 16, and AB stays empty on purpose so that a group can fall short.
        for (int n = 1; n <= 6; ++n)
            AddQuestion(n, {1});
        for (int n = 7; n <= 12; ++n)
            AddQuestion(n, {4});
        for (int n = 13; n <= 16; ++n)
            AddQuestion(n, {2});
        // The bank is loaded after the questions are added, and the assertion stops the set-up
        // here if that fails.
        ASSERT_TRUE(fBank.LoadFromDatabase(Db(), "CARD"));
        TDefaults &d = *Defaults;
        d.QuestionLabel = QStringLiteral("Question");
        d.CategoryLabel = QStringLiteral("Category");
        d.ExamLabel = QStringLiteral("Exam");
        d.BankLabel = QStringLiteral("Bank");
        d.TestQnLabel = QStringLiteral("Test");
        // With both switches on, the window goes through options, filters and grid. A test that
        // turns one off needs one click less on OK to reach the end.
        d.TemplateFiltered = true;
        d.TemplateGrouping = true;
        // Zero means no required number, which gives the grid Min and Max columns. The percentage
        // test sets 50 here and gets % and Count instead.
        d.TemplateRandomQuestions = 0;
        d.TemplateDisplaySelected = false;
        d.TemplateRecursiveGroups = false;
        // An empty list is itself an override and stands for a machine without printers;
        // std::nullopt in TearDown is what lifts the override.
        SetInstalledPrintersOverride(QStringList());
    }
    void TearDown() override
    {
        // The override is set through a free function and would outlive this fixture, so it is
        // lifted before the base class tears down.
        SetInstalledPrintersOverride(std::nullopt);
        TemplateBankTest::TearDown();
    }
    static QString Cell(const TfrmExamTemplate &form, int row, int column)
    {
        // A cell without an item gives a marker rather than an empty text, so a check for an empty
        // cell also proves that the item exists.
        const QTableWidgetItem *item = form.sgTemplate->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // Types into a cell as a user does: a double-click opens it, the text replaces what it held, Enter ends the
    // edit. Letters are typed too and must not arrive.
    static void Type(TfrmExamTemplate &form, int row, int column, const QString &text)
    {
        // The assertions in this helper leave only the helper, not the test that called it. The
        // item pointer taken before the edit is read again after it, so the edit has to change the
        // item in place.
        QTableWidget *grid = form.sgTemplate;
        QTableWidgetItem *item = grid->item(row, column);
        ASSERT_NE(item, nullptr);
        // The row must be scrolled into view first, because the click position comes from the
        // item's visible rectangle.
        grid->scrollToItem(item);
        const QPoint at = grid->visualItemRect(item).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(row, column)));
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        // Ctrl+A selects the old text so that typing replaces it. Without it, typing 2 into a cell
        // holding 0 could give 02 or 20.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text + "x");
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegates queue the commit and close that Enter asks for, so pending events
        // must run before the cell can be checked.
        QApplication::processEvents();
        EXPECT_EQ(grid->indexWidget(grid->model()->index(row, column)), nullptr) << "the edit did not end";
        EXPECT_EQ(item->text().toInt(), text.toInt());
    }
    // Opens the window over the bank and goes through the options and filter pages to the grid.
    void OpenOnTheGrid(TfrmExamTemplate &form)
    {
        // The bank and the question list are handed over before show, as in the other tests that
        // build the window themselves.
        form.SetCurrentBank(&fBank);
        form.SetQuestionList(&fQuestions);
        form.show();
        // The first click leaves the options page and the second the filter page, which holds only
        // while TemplateFiltered and TemplateGrouping are both on.
        form.btnOK->click();
        form.btnOK->click();
        // A failed assertion here returns to the caller and no further, which is why callers test
        // HasFatalFailure before they touch the grid.
        ASSERT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
        ASSERT_EQ(form.sgTemplate->rowCount(), 4);
    }
    // Saves a grab of the window for looking at, when TH_TEST_SCREENSHOTS names a folder.
    static void Shot(QWidget &w, const QString &name)
    {
        // An unset variable and an empty one both read as an empty string, so normal runs write no
        // pictures.
        const QString folder = qEnvironmentVariable("TH_TEST_SCREENSHOTS");
        if (!folder.isEmpty())
            w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    TBank fBank;
    // The window works on this list through a pointer or reference, so a test reads its results
    // here after the window is done, and a second run in the same test finds the first one's
    // content.
    TDisplayQuestionList fQuestions;
    // The tests never hand this to the window; queueing drivers and answers on it is enough for
    // dialogs opened further down to be served.
    TScriptedDialogService fDialogs;
};

// The long path through all three pages. The driver runs while RunTemplateSearch has the window
// open, and the caption of OK is collected at each stage so that the whole sequence can be
// compared at the end.
TEST_P(ExamTemplateWindow, WizardSelectsThroughTheGridThenFinishes)
{
    QStringList seen;
    // Starts as the opposite of the default set in SetUp, so the false expected at the end proves
    // that the call wrote it.
    bool displaySelected = true;
    fDialogs.DriveDialog([&](QDialog &d) {
        auto &form = dynamic_cast<TfrmExamTemplate &>(d);
        // A fixed seed makes the random choice repeatable. It has to be in place before Select is
        // clicked, and the checks below still rest on counts and number ranges, not on which
        // questions are drawn.
        form.Logic().SeedSource = [] { return 99u; };
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Template Options (Cardiology)"));
        EXPECT_FALSE(form.btnBack->isEnabled());
        EXPECT_EQ(form.btnBack->text(), QStringLiteral("<-  &Back"));
        seen << form.btnOK->text();
        Shot(form, "template-options");
        form.btnOK->click();
        EXPECT_EQ(form.pcTemplate->currentWidget(), form.tsTemplate);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Template (Cardiology)"));
        EXPECT_EQ(form.cbNewQuestions->text(), QStringLiteral("Include all new Questions up to a maximum of"));
        seen << form.btnOK->text();
        Shot(form, "template-filters");
        form.btnOK->click();
        ASSERT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
        ASSERT_EQ(form.sgTemplate->rowCount(), 4);
        EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(0)->text(), QStringLiteral("Category"));
        EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(1)->text(), QStringLiteral("Min"));
        // The columns the selection fills are named before it runs.
        EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(3)->text(), QStringLiteral("Found"));
        EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(4)->text(), QStringLiteral("Selected"));
        Shot(form, "template-grid-before-select");
        EXPECT_EQ(Cell(form, 1, 0), QStringLiteral("A\\B"));
        EXPECT_FALSE(form.sgTemplate->item(0, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(form.sgTemplate->item(0, 2)->flags() & Qt::ItemIsEditable);
        seen << form.btnOK->text();
        Type(form, 0, 1, "2");
        Type(form, 0, 2, "3");
        Type(form, 2, 1, "1"); // AB has no questions: its Selected cell turns red
        // The minimum goes in first, while the maximum is still 0 and so no limit; the 3 typed
        // after it makes the pair that Select must refuse. In the other order the grid would raise
        // the maximum to 5 and there would be nothing to refuse.
        Type(form, 3, 1, "5");
        Type(form, 3, 2, "3");
        // Enter ended each edit and ran nothing; on the grid it opens the current cell, here one of names.
        EXPECT_EQ(form.btnOK->text(), QStringLiteral("&Select"));
        EXPECT_EQ(Cell(form, 0, 3), QString());
        // A name cell cannot be edited, so Enter has nothing to open here. The check is that the
        // key does not reach OK and start the selection either.
        form.sgTemplate->setCurrentCell(0, 0);
        QTest::keyClick(form.sgTemplate, Qt::Key_Return);
        EXPECT_EQ(Cell(form, 0, 3), QString());
        EXPECT_EQ(form.btnOK->text(), QStringLiteral("&Select"));
        // F2 opens a cell too.
        form.sgTemplate->setCurrentCell(0, 1);
        QTest::keyClick(form.sgTemplate, Qt::Key_F2);
        QWidget *open = form.sgTemplate->indexWidget(form.sgTemplate->model()->index(0, 1));
        ASSERT_NE(open, nullptr);
        // Escape must end only the cell edit. A QDialog that received the key itself would close,
        // hence the check that the window is still visible.
        QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("2"));
        form.btnOK->click(); // refused: Max below Min
        EXPECT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
        // The refusal also moves the current cell to the offending row, here C with a minimum of 5
        // and a maximum of 3.
        EXPECT_EQ(form.sgTemplate->currentRow(), 3);
        Type(form, 3, 2, "0"); // no maximum
        // Remove works on the current row, so the row is chosen first. Afterwards AB moves up to
        // row 1 and C to row 2, and the checks below use these new positions.
        form.sgTemplate->setCurrentCell(1, 0);
        form.actRemove->trigger(); // A\B leaves the grid
        EXPECT_EQ(form.sgTemplate->rowCount(), 3);
        form.btnOK->click(); // the selection runs and the page stays
        EXPECT_TRUE(form.isVisible());
        seen << form.btnOK->text();
        EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(3)->text(), QStringLiteral("Found"));
        EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(4)->text(), QStringLiteral("Selected"));
        // A finds its questions 1 to 6 and takes 3 of them, which is its maximum.
        EXPECT_EQ(Cell(form, 0, 3), QStringLiteral("6"));
        EXPECT_EQ(Cell(form, 0, 4), QStringLiteral("3"));
        EXPECT_EQ(Cell(form, 1, 4), QStringLiteral("0"));
        // AB asked for at least 1 and got 0, and that shortfall is what colours the cell.
        EXPECT_EQ(form.sgTemplate->item(1, 4)->background().color(), QColor(Qt::red));
        EXPECT_EQ(Cell(form, 2, 3), QStringLiteral("6"));
        // C has a minimum of 5 and no maximum, so all 6 found are taken rather than just the 5
        // asked for.
        EXPECT_EQ(Cell(form, 2, 4), QStringLiteral("6"));
        EXPECT_NE(form.sgTemplate->item(2, 4)->background().color(), QColor(Qt::red));
        Shot(form, "template-grid");
        form.btnOK->click();
    });
    // Both answers are queued before the window opens and are used in the order the messages come:
    // first the refused Select, then the shortfall told at Finish.
    fDialogs.AnswerMessage(mrOK); // "Max must be grater or equal to Min."
    fDialogs.AnswerMessage(mrOK); // what the selection could not fill, said before Finish
    ASSERT_TRUE(RunTemplateSearch(nullptr, &fBank, nullptr, fQuestions, false, false, displaySelected));
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    // The size is asserted before the two entries are read by index.
    ASSERT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 2u);
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message)[0].Text,
              QStringLiteral("Max must be grater or equal to Min."));
    EXPECT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message)[1].Text,
              QStringLiteral("Fewer Questions could be found than were asked for:\nAB: 0 of 1"));
    EXPECT_EQ(seen, (QStringList{"&Next  ->", "&Next  ->", "&Select", "&Finish"}));
    EXPECT_FALSE(displaySelected);
    int selected = 0;
    for (int i = 0; i < fQuestions.Count(); ++i)
        if (fQuestions.Items(i)->ExamStatus() == estSelected) {
            ++selected;
            EXPECT_LE(fQuestions.Items(i)->Number(), 12) << "A\\B was removed from the grid";
        }
    // Three from A, none from AB and six from C make 9.
    EXPECT_EQ(selected, 9);
    // The rows stay for the next time, the removed one after them.
    QSqlQuery rows = Sql("SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = 'CARDAdministrator' "
                         "AND [configsection] = 'CategoriesMinMax' ORDER BY [configkey]");
    QStringList stored;
    while (rows.next())
        stored << rows.value(0).toString();
    // Each value holds minimum, maximum and a removed flag, then the category name. So 2,3,0;A is
    // A with 2 to 3 questions still in the grid, and the 1 in 0,0,1;A\B marks the row taken out. C
    // is stored with the corrected maximum 0, not the refused 3.
    EXPECT_EQ(stored, (QStringList{"2,3,0;A", "1,0,0;AB", "5,0,0;C", "0,0,1;A\\B"}));
}

// With no filter page and no grid to follow, the options page is also the last one, so OK reads
// Finish from the start and a single click runs the selection over the whole bank.
TEST_P(ExamTemplateWindow, WithoutFiltersOrGridTheOptionsPageSelectsAtOnce)
{
    Defaults->TemplateFiltered = false;
    Defaults->TemplateGrouping = false;
    Defaults->TemplateDisplaySelected = true;
    QString caption;
    fDialogs.DriveDialog([&](QDialog &d) {
        auto &form = dynamic_cast<TfrmExamTemplate &>(d);
        caption = form.btnOK->text();
        form.btnOK->click();
    });
    // Starts false while the default is true, so the later check shows that the value came back
    // from the window.
    bool displaySelected = false;
    ASSERT_TRUE(RunTemplateSearch(nullptr, &fBank, nullptr, fQuestions, false, false, displaySelected));
    EXPECT_EQ(caption, QStringLiteral("&Finish"));
    EXPECT_EQ(fQuestions.Count(), 16);
    EXPECT_TRUE(displaySelected);

    // Cancel leaves nothing to take.
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnCancel")->click(); });
    EXPECT_FALSE(RunTemplateSearch(nullptr, &fBank, nullptr, fQuestions, false, false, displaySelected));
    // The list still held 16 questions from the first run, so a count of 0 shows that the
    // cancelled run emptied it.
    EXPECT_EQ(fQuestions.Count(), 0);
}

// The question selector's Template Search: the template window in selecting mode fills the selector's list, and
// the preview list takes it like a Find; with neither filters nor groups the options page takes every question.
TEST_P(ExamTemplateWindow, TheSelectorsTemplateSearchHandsItsQuestionsToThePreviewList)
{
    // Three dialogs open one after the other: the selector, the template window started by its
    // button, and the preview. Their drivers are queued in that order.
    Defaults->TemplateFiltered = false;
    Defaults->TemplateGrouping = false;
    TUser user;
    user.SetUserName(QStringLiteral("admin"));
    user.SetUserLevel(ulAdministrator);
    // No row count can be -1, so a preview driver that never ran cannot pass for a preview of 16
    // rows.
    int shown = -1;
    fDialogs.DriveDialog([](QDialog &select) { select.findChild<QPushButton *>("btnTemplate")->click(); });
    fDialogs.DriveDialog([](QDialog &d) { dynamic_cast<TfrmExamTemplate &>(d).btnOK->click(); });
    fDialogs.DriveDialog([&shown](QDialog &preview) {
        auto *view = preview.findChild<QTableView *>("lvQuestions");
        shown = view->model()->rowCount();
        // Space on the third row ticks that one question, which is why a single question comes
        // back although 16 were listed.
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Space);
        preview.findChild<QPushButton *>("btnOK")->click();
    });
    fDialogs.AnswerMessage(mrYes); // the template's questions carry no items: "do you still want to select it?"
    TSelectedQuestions result = SelectBankQuestions(fBank, nullptr, &user);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(shown, 16);
    // Asserted, because the next line follows the Questions pointer of the result.
    ASSERT_TRUE(result.Accepted());
    EXPECT_EQ(result.Questions->Count(), 1);
}

// Works on the filter page alone: the window is built directly and the page is brought to the
// front without passing through the options.
TEST_P(ExamTemplateWindow, FilterChecksNameWhatIsMissingAndPresetsKeepTheirValues)
{
    TfrmExamTemplate form;
    form.SetCurrentBank(&fBank);
    form.SetQuestionList(&fQuestions);
    form.show();
    form.pcTemplate->setCurrentWidget(form.tsTemplate);
    // Each box is ticked while its field is still empty, so every one of the seven filters has
    // something missing.
    for (QCheckBox *box : {form.cbPointBiserial, form.cbFacility, form.cbDiscrimination, form.cbStatus, form.cbMonths,
                           form.cbNewQuestions, form.cbTestQuestions})
        box->click();
    // One answer is needed for each box, because ValidateFilters goes on after the first complaint
    // and reports all seven.
    for (int i = 0; i < 7; ++i)
        fDialogs.AnswerMessage(mrOK);
    EXPECT_FALSE(form.ValidateFilters());
    QStringList messages;
    for (const auto &r : fDialogs.RequestsOf(TScriptedDialogService::TKind::Message))
        messages << r.Text;
    EXPECT_EQ(messages, (QStringList{"Question point biserial must be entered.", "Question facility must be entered.",
                                     "Question Discrimination must be entered.", "Question status must be chosen.",
                                     "Number of months must be entered.", "Number of new Questions must be entered.",
                                     "Number of Test Questions must be entered."}));

    // Unticking one statistic empties its own bounds only.
    form.edtPointBiserialLow->setText("0.1");
    form.edtFacilityLow->setText("0.4");
    // The box was ticked in the loop above, so this click unticks it. The facility bound beside it
    // must survive.
    form.cbPointBiserial->click();
    EXPECT_TRUE(form.edtPointBiserialLow->text().isEmpty());
    EXPECT_FALSE(form.edtPointBiserialLow->isEnabled());
    EXPECT_EQ(form.edtFacilityLow->text(), QStringLiteral("0.4"));

    // A preset keeps what the page showed and is listed by its name.
    form.edtMonths->setText("6");
    form.cbxPresets->setEditText("Finals");
    form.btnSavePreset->click();
    // The new preset comes second in the list, after an entry that was there already.
    EXPECT_EQ(form.cbxPresets->findText("Finals"), 1);
    // Default settings are written to the page first, so that the values seen after LoadTemplate
    // can only come from the preset.
    form.WriteSettings(TTemplateSettings());
    EXPECT_FALSE(form.cbMonths->isChecked());
    form.cbxPresets->setCurrentIndex(1);
    form.LoadTemplate();
    EXPECT_TRUE(form.cbMonths->isChecked());
    EXPECT_EQ(form.edtMonths->text(), QStringLiteral("6"));
    // Bounds come back with two decimals: 0.4 was typed and 0.40 is shown.
    EXPECT_EQ(form.edtFacilityLow->text(), QStringLiteral("0.40"));
    EXPECT_TRUE(form.btnDeletePreset->isEnabled());
    // The answer is queued before the click because the delete button asks for confirmation.
    fDialogs.AnswerMessage(mrYes);
    form.btnDeletePreset->click();
    EXPECT_EQ(form.cbxPresets->findText("Finals"), -1);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// A required number of 50 turns the rows into percentages. 25 % of 50 is 12.5 and becomes 12,
// while 75 % is 37.5 and becomes 38: halves go to the even neighbour, and here the two counts
// still add up to 50.
TEST_P(ExamTemplateWindow, PercentageRowsShowHalfToEvenCounts)
{
    Defaults->TemplateFiltered = false;
    Defaults->TemplateRandomQuestions = 50;
    TfrmExamTemplate form;
    form.SetCurrentBank(&fBank);
    form.SetQuestionList(&fQuestions);
    form.show();
    // The filter page is switched off, so one click leads from the options straight to the grid.
    form.btnOK->click();
    ASSERT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
    EXPECT_TRUE(form.UsePercentage());
    EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(1)->text(), QStringLiteral("%"));
    EXPECT_EQ(form.sgTemplate->horizontalHeaderItem(2)->text(), QStringLiteral("Count"));
    // The count is worked out from the percentage, so its column takes no typing.
    EXPECT_FALSE(form.sgTemplate->item(0, 2)->flags() & Qt::ItemIsEditable);
    Type(form, 0, 1, "25");
    EXPECT_TRUE(form.lblPercentTotal->isVisibleTo(&form));
    EXPECT_EQ(form.lblPercentTotal->text(), QStringLiteral("The percentages add up to 25 %, not 100 %."));
    Type(form, 3, 1, "75");
    EXPECT_FALSE(form.lblPercentTotal->isVisibleTo(&form)) << "100 % is said nothing of";
    EXPECT_EQ(Cell(form, 0, 2), QStringLiteral("12"));
    EXPECT_EQ(Cell(form, 3, 2), QStringLiteral("38"));
    // Adding 50 to the 25 and 75 already there gives 150, so the total appears again. The grid is
    // saved in this state for the second window to read.
    Type(form, 1, 1, "50");
    EXPECT_EQ(form.lblPercentTotal->text(), QStringLiteral("The percentages add up to 150 %, not 100 %."));
    form.SaveTemplateGrid();
    QSqlQuery row = Sql("SELECT [configvalue] FROM [dbo].[userconfig] WHERE [configroot] = 'CARDAdministrator' AND "
                        "[configsection] = 'CategoriesPercent' AND [configkey] = '00000004'");
    ASSERT_TRUE(row.next());
    // The percentage itself is stored, with two decimals, and not the count of 38. That lets the
    // next window work out new counts for another required number.
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("75.00,0;C"));

    // The next run shows the kept percentages and says at once that they do not add up; the counts follow the
    // number now required.
    Defaults->TemplateRandomQuestions = 20;
    TfrmExamTemplate again;
    again.SetCurrentBank(&fBank);
    again.SetQuestionList(&fQuestions);
    again.show();
    again.btnOK->click();
    ASSERT_EQ(again.pcTemplate->currentWidget(), again.tsTemplateGrid);
    // 75 % of the 20 now required is 15; the 38 of the first window is gone.
    EXPECT_EQ(Cell(again, 3, 2), QStringLiteral("15"));
    EXPECT_TRUE(again.lblPercentTotal->isVisibleTo(&again));
    EXPECT_EQ(again.lblPercentTotal->text(), QStringLiteral("The percentages add up to 150 %, not 100 %."));
    Shot(again, QStringLiteral("template-grid-percent-total"));
    // Row 1 holds the extra 50 %. Without it 25 and 75 remain, and the label has nothing more to
    // say.
    again.sgTemplate->setCurrentCell(1, 1);
    again.actRemove->trigger();
    EXPECT_FALSE(again.lblPercentTotal->isVisibleTo(&again)) << "removing the extra row brings it to 100 %";
}

// Percentages need a number to be a share of. With none given, OK must complain and stay on the
// options page, and go on once a number is there.
TEST_P(ExamTemplateWindow, PercentageWithoutARequiredNumberKeepsTheOptionsPage)
{
    TfrmExamTemplate form;
    form.SetCurrentBank(&fBank);
    form.SetQuestionList(&fQuestions);
    form.show();
    TfrmExamTemplateOptions &options = *form.TemplateOptions();
    EXPECT_EQ(options.rbRecursive->text(),
              QStringLiteral("Count Questions in specified Categories and child Categories"));
    options.rbPercentage->click();
    EXPECT_TRUE(options.edtRandomQuestions->isEnabled());
    fDialogs.AnswerMessage(mrOK);
    form.btnOK->click();
    EXPECT_EQ(form.pcTemplate->currentWidget(), form.tsOptions);
    // Asserted first, so that Last has a request to return.
    ASSERT_EQ(fDialogs.Requests().size(), 1u);
    EXPECT_EQ(fDialogs.Last().Text, QStringLiteral("You must provide Number of Questions required:"));
    options.edtRandomQuestions->setText("40");
    // QLineEdit does not send editingFinished for setText, only for Enter or loss of focus, so the
    // test sends it to stand for a user leaving the field.
    emit options.edtRandomQuestions->editingFinished();
    form.btnOK->click();
    EXPECT_EQ(form.pcTemplate->currentWidget(), form.tsTemplate);
    EXPECT_EQ(Defaults->TemplateRandomQuestions, 40);
    EXPECT_TRUE(form.UsePercentage());
}

// A moved row must take its typed numbers with it, and Reset must restore the first order, the
// removed row and the zero minimum.
TEST_P(ExamTemplateWindow, GridRowsMoveWithTheirGroupsAndResetBringsRemovedRowsBack)
{
    TfrmExamTemplate form;
    OpenOnTheGrid(form);
    if (HasFatalFailure())
        return;
    Type(form, 0, 1, "2");
    form.sgTemplate->setCurrentCell(0, 1);
    // The first row cannot go further up, just as the last one below cannot go down.
    EXPECT_FALSE(form.actUp->isEnabled());
    EXPECT_TRUE(form.actDown->isEnabled());
    form.actDown->trigger();
    EXPECT_EQ(form.sgTemplate->currentRow(), 1);
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("A\\B"));
    EXPECT_EQ(Cell(form, 1, 0), QStringLiteral("A"));
    EXPECT_EQ(Cell(form, 1, 1), QStringLiteral("2"));
    // A new minimum above a maximum raises the maximum; a maximum of 0 stays (no maximum).
    Type(form, 1, 2, "1");
    // The maximum of 1 was accepted although the minimum was already 2; only typing a minimum of 3
    // pulls the maximum up, to 3.
    Type(form, 1, 1, "3");
    EXPECT_EQ(Cell(form, 1, 2), QStringLiteral("3"));
    form.sgTemplate->setCurrentCell(3, 0);
    EXPECT_FALSE(form.actDown->isEnabled());
    form.actRemove->trigger();
    EXPECT_EQ(form.sgTemplate->rowCount(), 3);
    form.actReset->trigger();
    ASSERT_EQ(form.sgTemplate->rowCount(), 4);
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("A"));
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(form, 3, 0), QStringLiteral("C"));
}

// The same user at another workstation saves the grid while this window shows it: this window's save writes
// nothing and says who saved first; Cancel keeps the user's rows on the page, Reload shows the stored ones, and a
// save after the reload goes through. Once read while no grid was stored, once over a stored one.
TEST_P(ExamTemplateWindow, AGridSavedMeanwhileAtAnotherWorkstationIsNotReplaced)
{
    // Uses the same bank and user as the window, so both work on the same stored rows.
    const TExamTemplateStore store(QStringLiteral("CARD"), Defaults->LastUser);
    // Loads the groups afresh at each call, so it reports what the database holds and not what a
    // window shows.
    auto storedFirstMin = [&] {
        TTemplateGroups groups(true);
        store.LoadGroups(false, false, false, groups);
        return groups.Items(0)->Min;
    };
    auto aliceSaves = [&](int min) {
        // The other session lasts until the end of this lambda and covers both load and save.
        // Loading first bases the save on the rows as they stand, so it is not refused itself.
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        TTemplateGroups groups(true);
        store.LoadGroups(false, false, false, groups);
        std::vector<TTemplateGroup *> rows;
        // The vector only points at items owned by groups, which therefore has to stay alive until
        // SaveGroups returns.
        for (int i = 0; i < groups.Count(); ++i)
            rows.push_back(groups.Items(i));
        rows.front()->Min = min;
        store.SaveGroups(false, false, rows, groups);
    };
    auto expectRefusedAsking = [&](int answer, QPushButton *button) {
        // Messages are counted before the click, so exactly one new message is demanded however
        // many came earlier.
        const std::size_t before = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
        fDialogs.AnswerMessage(answer);
        button->click();
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_TRUE(messages.back().Text.startsWith(QStringLiteral("The template grid was changed by alice on ")))
            << messages.back().Text.toStdString();
        EXPECT_TRUE(messages.back().Text.contains(QStringLiteral("your changes have not been saved")));
    };

    TfrmExamTemplate form;
    OpenOnTheGrid(form);
    if (HasFatalFailure())
        return;
    Type(form, 0, 1, "2");
    // The window read its grid before this save, so what it holds is now out of date. Nothing was
    // stored at that time, which makes this the first of the two cases.
    aliceSaves(5);

    // Back would leave the page and the work: it stays.
    expectRefusedAsking(mrCancel, form.btnBack);
    EXPECT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("2"));
    // Still the 5 saved by the other session: the refused save wrote nothing over it.
    EXPECT_EQ(storedFirstMin(), 5);
    Shot(form, QStringLiteral("template-grid-refused"));

    expectRefusedAsking(mrYes, form.btnOK);
    // A dialog that has not been closed since it was shown has a result of 0.
    EXPECT_EQ(form.result(), 0) << "the window closed on a refused save";
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("5"));

    Type(form, 0, 1, "6");
    // This time the window had read a stored grid, the 5 it reloaded, and that grid changes
    // underneath it.
    aliceSaves(7);
    expectRefusedAsking(mrYes, form.btnOK);
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("7"));
    EXPECT_EQ(storedFirstMin(), 7);

    Type(form, 0, 1, "8");
    // Nobody has saved since the last reload, so this save goes through. SetSelecting was not
    // called, so one click closes the window instead of stopping to show a selection.
    form.btnOK->click();
    EXPECT_EQ(form.result(), int(mrOK));
    EXPECT_EQ(storedFirstMin(), 8);
    // No queued answer is left over, so this last save asked nothing.
    EXPECT_EQ(fDialogs.Remaining(), 0);
}

// A read-only user can still go forward and back and run the selection; only the filter page and
// the grid cells refuse changes.
TEST_P(ExamTemplateWindow, ReadOnlyUserMovesThroughThePagesWithoutEditing)
{
    TfrmExamTemplate form;
    form.SetCurrentBank(&fBank);
    form.SetQuestionList(&fQuestions);
    form.SetReadOnly(true);
    form.SetSelecting(true);
    form.show();
    EXPECT_FALSE(form.tsTemplate->isEnabled());
    form.btnOK->click();
    form.btnOK->click();
    ASSERT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
    EXPECT_FALSE(form.sgTemplate->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(form.GetHelpSubContext(nullptr), QStringLiteral("tsTemplateGrid"));
    form.btnOK->click(); // the selection still runs
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("&Finish"));
    // Two steps back, from the grid over the filters to the options, where the help name carries
    // the mode as a suffix.
    form.btnBackClick();
    form.btnBackClick();
    EXPECT_EQ(form.GetHelpSubContext(nullptr), QStringLiteral("tsOptions_TEMPLATE"));
}

// Sets two filters and one maximum, runs the selection, prints to a file and compares the text
// read back from it.
TEST_P(ExamTemplateWindow, PrintedTemplateShowsFiltersAndTheSelection)
{
    // The folder and the PDF in it are deleted when dir goes out of scope, so the text is read
    // before the test ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("template.pdf");
    TfrmExamTemplate form;
    form.SetCurrentBank(&fBank);
    form.SetQuestionList(&fQuestions);
    form.SetSelecting(true);
    form.Logic().SeedSource = [] { return 5u; };
    // Only questions 1 to 3 get statistics, with a facility of 0.5. The bounds 0.25 to 0.9 set
    // below therefore leave three of the six questions in A.
    for (int n = 1; n <= 3; ++n)
        Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [mean], [facility], "
            "[pointbiser]) VALUES ('CARD', ?, -1, 1, 50, 0.5, 0.5, 0.2)",
            {n});
    form.show();
    form.btnOK->click();
    form.cbMonths->click();
    form.edtMonths->setText("12");
    form.cbFacility->click();
    form.edtFacilityLow->setText("0.25");
    form.edtFacilityHigh->setText("0.9");
    form.btnOK->click();
    ASSERT_EQ(form.pcTemplate->currentWidget(), form.tsTemplateGrid);
    // A maximum of 2 is below the 3 that will be found, so Found and Selected differ in the
    // printed row.
    Type(form, 0, 2, "2");
    form.btnOK->click();
    // The driver must be queued before Print is triggered, since the setup dialog opens within
    // that call.
    fDialogs.DriveDialog([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Setup"));
        d.findChild<QRadioButton *>(QStringLiteral("rbFile"))->click();
        d.findChild<QLineEdit *>(QStringLiteral("edtFile"))->setText(pdf);
        d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    form.actPrint->trigger();
    const QString text = reporttest::PdfText(pdf);
    EXPECT_TRUE(text.contains("Exam Template Definition")) << text.toStdString();
    EXPECT_TRUE(text.contains("Bank Name: CARD"));
    EXPECT_TRUE(text.contains("Exclude all Questions used in the past 12 months"));
    EXPECT_TRUE(text.contains("Include only Questions with mean facility between 0.25 and 0.90"));
    // The gaps between columns are matched loosely, because text taken from a PDF does not keep a
    // fixed number of spaces.
    EXPECT_TRUE(text.contains(QRegularExpression("Category\\s+Min\\.\\s+Max\\.\\s+Found\\s+Selected")));
    // Read as minimum 0, maximum 2, found 3 and selected 2.
    EXPECT_TRUE(text.contains(QRegularExpression("A\\s+0\\s+2\\s+3\\s+2"))) << "three questions within the bounds";
    EXPECT_TRUE(text.contains(QRegularExpression("Report prepared on .+ at \\d\\d:\\d\\d\\s+Page 1")));
    // The filter for new questions was not ticked, so the report must not mention it.
    EXPECT_FALSE(text.contains("new Questions"));
    const TReportDocument *doc = form.ReportSystem().LastDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Title, QStringLiteral("Examination Template"));
    Shot(form, "template-printed-grid");
    const QString folder = qEnvironmentVariable("TH_TEST_SCREENSHOTS");
    if (!folder.isEmpty())
        RenderReportPage(*doc, 0, 96).save(QDir(folder).filePath("template-report.png"));
}

// The overview uses the same window with its own options page, and it filters without groups and
// without marking any question as selected.
TEST_P(ExamTemplateWindow, OverviewModeFiltersWithTheOverviewsOptionsAndNoGroups)
{
    Defaults->OverviewFiltered = true;
    // The filter page follows the overview's options; its Finish runs the filtering and closes, also when
    // nothing is left (after saying so).
    for (const auto &[style, count] : {std::pair{qsSingleCA, 16}, std::pair{qsExtended, 0}}) {
        // Each round builds a new window over the same fQuestions, so the 0 of the second round
        // also proves that the 16 of the first were cleared.
        TfrmExamTemplate form;
        form.SetCurrentBank(&fBank);
        form.SetQuestionList(&fQuestions);
        form.SetOverview(true);
        form.show();
        ASSERT_NE(form.OverviewOptions(), nullptr);
        EXPECT_EQ(form.TemplateOptions(), nullptr);
        EXPECT_FALSE(form.UseGrouping());
        EXPECT_EQ(form.GetHelpSubContext(nullptr), QStringLiteral("tsOptions_OVERVIEW"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Overview Options (Cardiology)"));
        Shot(form, "overview-options");
        form.btnOK->click();
        ASSERT_EQ(form.pcTemplate->currentWidget(), form.tsTemplate);
        EXPECT_EQ(form.btnOK->text(), QStringLiteral("&Finish"));
        // The entry is looked up by the style it carries, so the test does not depend on the order
        // of the list.
        form.cbxStyle->setCurrentIndex(form.cbxStyle->findData(int(style)));
        // Only the round that finds nothing gets an answer queued, which fits the single message
        // expected after the loop.
        if (count == 0)
            fDialogs.AnswerMessage(mrOK);
        form.btnOK->click();
        EXPECT_EQ(form.result(), mrOK);
        EXPECT_EQ(fQuestions.Count(), count);
        for (int i = 0; i < fQuestions.Count(); ++i)
            EXPECT_EQ(fQuestions.Items(i)->ExamStatus(), estNone);
        // The chosen style is also kept as the settings without a preset name, read here through a
        // separate store.
        EXPECT_EQ(TExamTemplateStore("CARD", "Administrator").LoadSettings(QString()).QuestionStyle, style);
    }
    ASSERT_EQ(fDialogs.Requests().size(), 1u);
    EXPECT_EQ(fDialogs.Last().Text, QStringLiteral("No Questions found."));
}

// Tests written with TEST_P run only when they are instantiated, so without this line none of the
// above would be executed.
TH_INSTANTIATE_DB_TEST(ExamTemplateWindow);

} // namespace
