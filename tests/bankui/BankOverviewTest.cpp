// The bank overview driven offscreen on both databases: a seeded bank laid out in each of the three layouts
// (cells, merged headers, colours), two banks at once, the hover details, the selecting mode with its
// selected-questions window, the read-only view of a question and the saved workbook with its key sheet.
#include "bankui/BankOverview.h"
#include "bankui/SelectedQuestions.h"
#include "bankui/ShowKey.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/dmObjective.h"
#include "data/dmTHData.h"
#include "model/Bank.h"
#include "model/DisplayQuestion.h"
#include "model/EssayQuestion.h"
#include "shell/OptionsStore.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/BankUiTestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/model/StyleTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Reads one part of a saved workbook as text: an xlsx file is a zip archive, and unzip -p writes
// the member to standard output. The unzip program must be installed. If it fails or the member is
// missing, the result is empty.
QString ZipMember(const QString &file, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// Seeds one bank of five questions and keeps the objects an overview needs. A test changes the
// settings or adds rows first, then calls Build(), and reads the result through the helpers, which
// take the column before the row.
class BankOverviewTest : public BankUiDbTest
{
protected:
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        if (!fSettings)
            return;
        // The categories form the tree First bank > (Cardiology > Rhythm, Renal). After the bank
        // come the number, the level, the parent and the description.
        AddBank("BANK1", "First bank");
        AddCategory("BANK1", 1, 0, -1, "First bank");
        AddCategory("BANK1", 2, 1, 1, "Cardiology");
        AddCategory("BANK1", 3, 2, 2, "Rhythm");
        AddCategory("BANK1", 4, 1, 1, "Renal");
        // 1 easy and discriminating, 2 low in two categories, 3 never used nor filed, 4 out of range, 5 no stats
        AddQuestion("BANK1", 1, "Atrial flutter", "Beta", {3}, 0.9, 0.3);
        AddQuestion("BANK1", 2, "Murmur", "Alpha", {3, 4}, 0.35, 0.1);
        // With neither a course nor a category, this question lands in the unnamed catch-all
        // column of the sub-tests and categories layouts.
        AddQuestion("BANK1", 3, "Unfiled", "", {}, NAN, NAN);
        AddQuestion("BANK1", 4, "Kidney stones", "Beta", {4}, 1.5, NAN);
        AddQuestion("BANK1", 5, "Nephron", "Alpha", {4}, NAN, NAN);
        // The keywords, the writer code and the two links to questions 2 and 4 are there for the
        // details window, which lists them for question 1.
        Sql("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES "
            "('BANK1', 1, -1, 'flutter', -1), ('BANK1', 1, -1, 'ecg', -1)");
        Sql("UPDATE [dbo].[qn] SET [writercode] = 'JB' WHERE [number] = 1");
        Sql("INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) VALUES "
            "('BANK1', 1, -1, 2, 2), ('BANK1', 1, -1, 4, 2)");
        fData = std::make_unique<TdmTHData>();
        // The data modules are set up before the bank is loaded, and TearDown removes them after
        // it.
        fData->SetDatasets(dtADO);
        fObjectives = std::make_unique<TdmObjective>();
        fObjectives->SetDatabase(Db().connectionName(), dtADO);
        fBank = std::make_unique<TBank>();
        ASSERT_TRUE(fBank->LoadFromDatabase(Db(), "BANK1"));
        // Loading the bank read its settings: the test's own go on top.
        TDefaults &d = Settings();
        d.QuestionLabel = QStringLiteral("Question");
        d.CategoryLabel = QStringLiteral("Category");
        d.BankLabel = QStringLiteral("Bank");
        // The sub-tests layout takes its columns from this field, so the course given to
        // AddQuestion names the column.
        d.SubTestField = QStringLiteral("course");
        // The sub-tests layout is what remains when both layout flags are off; tests of another
        // layout switch its flag on before Build().
        d.ObjectivesTable = false;
        d.OverviewObjectives = d.OverviewCategories = false;
    }
    // Released in the reverse order of use: the overview holds pointers to the list and the bank,
    // so it goes first, and the database is closed down last by the base class.
    void TearDown() override
    {
        fOverview.reset();
        fList.reset();
        fBank.reset();
        fObjectives.reset();
        fData.reset();
        BankUiDbTest::TearDown();
    }

    TDefaults &Settings() { return *(*fSettings).operator->(); }
    void AddBank(const QString &bank, const QString &name)
    {
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (?, ?, 2)", {bank, name});
    }
    void AddCategory(const QString &bank, int number, int level, int parent, const QString &description)
    {
        // The category number also serves as its order, so siblings appear in the order of their
        // numbers.
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
            "[status]) VALUES (?, ?, ?, ?, ?, ?, 1)",
            {bank, number, level, number, parent, description});
    }
    // Adds a question with one row per category. -1 stands for the version, and as item number for
    // the question as a whole. Style 1 is the single correct answer style that the details window
    // names.
    void AddQuestion(const QString &bank, int number, const QString &title, const QString &course,
                     const QList<int> &categories, double facility, double biserial)
    {
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst], "
            "[course]) VALUES (?, ?, -1, 1, 2, ?, 0, 0, ?)",
            {bank, number, title, course});
        for (int c : categories)
            Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
                "(?, ?, -1, ?, -1)",
                {bank, number, c});
        // A NAN facility writes no statistics row at all, which makes the question one that was
        // never used. A NAN biserial becomes a null in the row, as for question 4.
        if (!std::isnan(facility))
            Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [mean], [facility], "
                "[pointbiser]) VALUES (?, ?, -1, 1, 50, ?, ?, ?)",
                {bank, number, facility, facility, std::isnan(biserial) ? QVariant() : QVariant(biserial)});
    }
    void Fill()
    {
        // No bank is named here: the list takes in the questions of all banks, and so the two-bank
        // test needs just one more bank in the database.
        fList = std::make_unique<TDisplayQuestionList>();
        fList->Fill({dqoCategories, dqoStats, dqoObjectives, dqoKeywords, dqoRelated});
    }
    // Fills the list and builds the overview in the layout the settings name.
    void Build(bool selecting = false)
    {
        // A list that is already there is kept, so that a test can mark questions before building.
        // A test that adds questions after a build has to reset fList first, or they would not be
        // seen.
        if (!fList)
            Fill();
        fOverview = std::make_unique<TfrmBankOverview>();
        // The bank, the selecting mode and the list are set before BuildGrid lays out the sheet
        // from them.
        fOverview->SetBank(fBank.get());
        fOverview->SetSelecting(selecting);
        fOverview->SetQuestionList(fList.get());
        fOverview->BuildGrid();
    }
    // Takes the column first, as the overview's sheet does, while the Qt model wants the row
    // first; the order is swapped here once for all tests.
    QString Text(int column, int row) const
    {
        const QAbstractItemModel *m = fOverview->xlsOverview->model();
        return m->data(m->index(row, column)).toString();
    }
    // The texts of a sheet column from the first data row down to the last non-empty cell.
    QStringList DataColumn(int column) const
    {
        QStringList texts;
        // The first data row depends on the layout: 1 for sub-tests, 2 for the seeded objectives
        // and 3 for the seeded categories.
        for (int r = fOverview->Logic().FirstDataRow(); r < fOverview->xlsOverview->model()->rowCount(); ++r)
            texts << Text(column, r);
        // The sheet is as long as its longest column, so shorter columns end in blanks. Those are
        // dropped, but a gap between two questions would stay and fail the comparison.
        while (!texts.isEmpty() && texts.last().isEmpty())
            texts.removeLast();
        return texts;
    }
    QSize Span(int column, int row) const
    {
        // The width is the number of columns and the height the number of rows: QSize(1, 3) is one
        // column merged over three rows.
        return {fOverview->xlsOverview->columnSpan(row, column), fOverview->xlsOverview->rowSpan(row, column)};
    }
    QColor Background(int column, int row) const
    {
        const QAbstractItemModel *m = fOverview->xlsOverview->model();
        return m->data(m->index(row, column), Qt::BackgroundRole).value<QBrush>().color();
    }
    void Click(int column, int row)
    {
        QTableView *grid = fOverview->xlsOverview;
        const QRect r = grid->visualRect(grid->model()->index(row, column));
        // A table view receives its mouse events on the viewport, and visualRect is in viewport
        // coordinates too. The overview has to be shown first, so that the cell has a place on the
        // screen.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Saves a picture for looking at by eye, and just when TH_SHOTS names a folder. Pending events
    // are handled first so that the picture shows the finished window.
    void SaveShot(QWidget *w, const QString &name)
    {
        if (!qEnvironmentVariableIsSet("TH_SHOTS"))
            return;
        QCoreApplication::processEvents();
        w->grab().save(qEnvironmentVariable("TH_SHOTS") + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::unique_ptr<TdmTHData> fData;
    std::unique_ptr<TdmObjective> fObjectives;
    std::unique_ptr<TBank> fBank;
    std::unique_ptr<TDisplayQuestionList> fList;
    std::unique_ptr<TfrmBankOverview> fOverview;
    // Answers the message, file and modal dialogs the overview opens, so that no test waits for a
    // user.
    TScriptedDialogService fDialogs;
};

// Question 1 is in Beta and question 2 in Alpha, so the column order comes from sorting the names
// and not from the question numbers. Column 0 holds no questions; the unnamed sub-test comes
// first, at column 1.
TEST_P(BankOverviewTest, SubTestsLayoutSortsItsColumnsAfterTheUnnamedOne)
{
    Build();
    // With one header row, cell (3, 1) is question 1 and cell (3, 2) is question 4; the colour
    // checks below rely on these places.
    ASSERT_EQ(fOverview->Logic().FirstDataRow(), 1);
    EXPECT_EQ(Text(1, 0), "");
    EXPECT_EQ(Text(2, 0), "Alpha");
    EXPECT_EQ(Text(3, 0), "Beta");
    EXPECT_EQ(DataColumn(1), QStringList{"3"});
    EXPECT_EQ(DataColumn(2), (QStringList{"2", "5"}));
    EXPECT_EQ(DataColumn(3), (QStringList{"1", "4"}));
    // Colours from the default ranges: easy (0.9) is colour 7, low (0.35) colour 2, out of range grey, no use yellow.
    EXPECT_EQ(Background(3, 1), OverviewPaletteColour(7));
    EXPECT_EQ(Background(2, 1), OverviewPaletteColour(2));
    EXPECT_EQ(Background(3, 2), QColor(128, 128, 128));
    EXPECT_EQ(Background(1, 1), QColor(255, 255, 153));
    const TOverviewCell *easy = fOverview->Sheet().FindCell(3, 1);
    // The biserial of 0.3 reaches the limit of 0.2, hence the white font.
    EXPECT_EQ(easy->FontColour, ocWhite);
    EXPECT_FALSE(easy->Underline);
    const TOverviewCell *unused = fOverview->Sheet().FindCell(1, 1);
    EXPECT_EQ(unused->FontColour, ocBlack);
    EXPECT_TRUE(unused->Underline);
    // Question 4 has a facility of 1.5, outside all ranges, and is underlined just like a question
    // that was never used.
    EXPECT_TRUE(fOverview->Sheet().FindCell(3, 2)->Underline);
    fOverview->show();
    SaveShot(fOverview.get(), "overview-subtests");
    EXPECT_EQ(fOverview->windowTitle(), "Bank Overview");
    // The colour key is a window of its own that appears along with the overview.
    ASSERT_NE(fOverview->KeyWindow(), nullptr);
    EXPECT_TRUE(fOverview->KeyWindow()->isVisible());
    SaveShot(fOverview->KeyWindow(), "overview-key");
}

// Uses recorded in the statistics window: the mean a user types there is the test's mean score (often a
// percentage), so a use whose facility was left empty must not bring that score into the facility mean.
TEST_P(BankOverviewTest, AUseWithoutAFacilityIsLeftOutOfTheColour)
{
    // Fills in what both kinds of statistics share. The test number doubles as the day in May,
    // which keeps the dates valid and distinct.
    const auto use = [](TQnStats &s, int testNo, int cands, float mean) {
        s.SetTestNo(testNo);
        s.SetTestDate(EncodeDate(2024, 5, testNo));
        s.SetTestName(QStringLiteral("Test %1").arg(testNo));
        s.SetNoOfCands(cands);
        s.SetMean(mean);
        s.SetStdDev(NAN);
    };
    auto sca = NewStyleQuestion(qsSingleCA, 1, 4, 6, QStringLiteral("BANK1"));
    const struct {
        float Facility, Mean;
    } uses[] = {{0.6f, 60}, {0.7f, 70}, {NAN, 65}};
    for (const auto &u : uses) {
        auto s = std::make_unique<TSCAQnStats>(QStringLiteral("BANK1"));
        // The uses are numbered from the count so far, giving tests 1, 2 and 3.
        use(*s, int(TextOf<TBaseQuestion>(*sca)->Stats().size()) + 1, 40, u.Mean);
        s->SetFacility(u.Facility);
        s->SetItemDisc(NAN);
        s->SetPointBiser(NAN);
        TextOf<TBaseQuestion>(*sca)->Stats().push_back(std::move(s));
    }
    sca->SetStatus(qstActive);
    // The statistics are attached before the question is inserted, so that they are written along
    // with it.
    InsertQuestion(*sca);
    auto essay = NewStyleQuestion(qsEssay, 1, 2, 7, QStringLiteral("BANK1"));
    auto e = std::make_unique<TEssayQnStats>(QStringLiteral("BANK1"));
    use(*e, 1, 30, 11);
    e->SetFacility(0.55f);
    e->SetCorrCoeff(NAN);
    TextOf<TBaseQuestion>(*essay)->Stats().push_back(std::move(e));
    essay->SetStatus(qstActive);
    InsertQuestion(*essay);
    // Makes sure that the empty facility really reached the database as a null; otherwise the rest
    // of the test would prove nothing.
    ASSERT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[scast] WHERE [qnnumber] = 6 AND [facility] IS NULL"), 1);

    Build();
    // Neither new question has a course, so both join question 3 in the unnamed column: question 6
    // in row 2 and question 7 in row 3.
    ASSERT_EQ(DataColumn(1), (QStringList{"3", "6", "7"}));
    const TOverviewCell *question = fOverview->Sheet().FindCell(1, 2);
    const TOverviewCell *essayCell = fOverview->Sheet().FindCell(1, 3);
    ASSERT_TRUE(question && essayCell);
    // Both lie in the default "High" range (0.5 to 0.8): the question's mean is (0.6 + 0.7) / 2.
    EXPECT_NEAR(TBankOverviewLogic::ValueOf(*question->Question, ocvFacility), 0.65, 1e-4);
    // If the third use brought in its score of 65, the mean would be (0.6 + 0.7 + 65) / 3, about
    // 22.1, and the cell would be grey and underlined.
    EXPECT_EQ(Background(1, 2), OverviewPaletteColour(3));
    EXPECT_FALSE(question->Underline);
    EXPECT_EQ(Background(1, 3), OverviewPaletteColour(3));
    fOverview->show();
    SaveShot(fOverview.get(), "overview-unset-facility");
}

// The header has one row for each level of the category tree, and a column is made just for
// categories that hold questions themselves.
TEST_P(BankOverviewTest, CategoriesLayoutNestsHeadersAndShowsAQuestionUnderEachCategory)
{
    Settings().OverviewCategories = true;
    Build();
    ASSERT_EQ(fOverview->Logic().FirstDataRow(), 3);
    // The catch-all column is merged down over the three header rows.
    EXPECT_EQ(Span(1, 0), QSize(1, 3));
    EXPECT_EQ(Text(2, 0), "First bank");
    // First bank stretches over the columns of Rhythm and Renal.
    EXPECT_EQ(Span(2, 0), QSize(2, 1));
    // Cardiology holds its questions only in Rhythm: no column of its own, its header above Rhythm's.
    EXPECT_EQ(Text(2, 1), "Cardiology");
    EXPECT_EQ(Text(2, 2), "Rhythm");
    EXPECT_EQ(Text(3, 1), "Renal");
    // Renal is one level higher than Rhythm, so its header is merged down over the row it does not
    // need.
    EXPECT_EQ(Span(3, 1), QSize(1, 2));
    EXPECT_EQ(DataColumn(1), QStringList{"3"});
    EXPECT_EQ(DataColumn(2), (QStringList{"1", "2"}));
    // Question 2 is filed under both Rhythm and Renal and so appears in both columns.
    EXPECT_EQ(DataColumn(3), (QStringList{"2", "4", "5"}));
    // The three are the catch-all column, Rhythm and Renal.
    EXPECT_EQ(fOverview->Logic().Columns().size(), 3u);

    fOverview->show();
    SaveShot(fOverview.get(), "overview-categories");
    // The model takes the row first: row 4, column 2 is the second data row of Rhythm, question 2.
    // The status bar gives the full path of the column.
    fOverview->xlsOverview->setCurrentIndex(fOverview->xlsOverview->model()->index(4, 2));
    EXPECT_EQ(fOverview->StatusText(0), "First bank\\Cardiology\\Rhythm");
    ASSERT_NE(fOverview->SelectedQuestion(), nullptr);
    EXPECT_EQ(fOverview->SelectedQuestion()->Number(), 2);
    EXPECT_TRUE(fOverview->tbbView->isEnabled());
    // A header selects nothing, also one that lies in a data column.
    fOverview->xlsOverview->setCurrentIndex(fOverview->xlsOverview->model()->index(1, 3));
    // Row 1 lies above the first data row, so the Renal header clears the selection and disables
    // the view button.
    EXPECT_EQ(fOverview->SelectedQuestion(), nullptr);
    EXPECT_FALSE(fOverview->tbbView->isEnabled());
}

TEST_P(BankOverviewTest, ObjectivesLayoutPlacesQuestionsByObjectiveAndCategory)
{
    // Both settings are switched on: the table makes the layout possible, the other one chooses
    // it.
    Settings().ObjectivesTable = true;
    Settings().OverviewObjectives = true;
    // Heart (7) lies under Medicine (1); Surgery (2) stands alone on the top level.
    Sql("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
        "[deleted]) VALUES ('BANK1', 1, 'Medicine', 0, 0, 50, 'F'), ('BANK1', 7, 'Heart', 1, 1, 20, 'F'), "
        "('BANK1', 2, 'Surgery', 0, 0, 50, 'F')");
    // A question filed under Heart has one row for each level of the path, Medicine and Heart.
    // Questions 1 and 4 go to Heart, 2 and 3 to Surgery.
    Sql("INSERT INTO [dbo].[qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], [courseref], [objlevel], "
        "[objnumber]) VALUES ('BANK1', 1, -1, -1, 1, 0, 1), ('BANK1', 1, -1, -1, 1, 1, 7), "
        "('BANK1', 4, -1, -1, 1, 0, 1), ('BANK1', 4, -1, -1, 1, 1, 7), ('BANK1', 2, -1, -1, 1, 0, 2), "
        "('BANK1', 3, -1, -1, 1, 0, 2)");
    Build();
    // Two levels of objectives make two header rows, so the catch-all row of the categories is row
    // 2.
    ASSERT_EQ(fOverview->Logic().FirstDataRow(), 2);
    EXPECT_EQ(Span(1, 0), QSize(1, 2)); // the catch-all column: question 5 has no objective
    EXPECT_EQ(Text(2, 0), "Medicine");
    // Medicine gets no column of its own, since its questions all lie in Heart.
    EXPECT_EQ(Text(2, 1), "Heart");
    EXPECT_EQ(Text(3, 0), "Surgery");
    EXPECT_EQ(Span(3, 0), QSize(1, 2));
    // Rows: the catch-all row, then every category flat in tree order.
    const QStringList titles = {"", "First bank", "Cardiology", "Rhythm", "Renal"};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(Text(0, 2 + i), titles[i]) << i;
    // Question 3 has no category: it shows in the catch-all row of its objective's column.
    EXPECT_EQ(Text(3, 2), "3");
    // Row 5 is Rhythm and row 6 is Renal. Question 2 belongs to both and shows twice in the
    // Surgery column.
    EXPECT_EQ(Text(2, 5), "1");
    EXPECT_EQ(Text(3, 5), "2");
    EXPECT_EQ(Text(1, 6), "5");
    EXPECT_EQ(Text(2, 6), "4");
    EXPECT_EQ(Text(3, 6), "2");
    // The catch-all corner stays empty because no seeded question lacks both an objective and a
    // category.
    EXPECT_EQ(Text(1, 2), "");
    fOverview->show();
    SaveShot(fOverview.get(), "overview-objectives");
}

TEST_P(BankOverviewTest, TwoBanksShowBankAndNumberAndHoverShowsTheDetails)
{
    // The second bank is never loaded; one of its questions in the list is enough for all cells to
    // show the bank name.
    AddBank("BANK2", "Second bank");
    AddQuestion("BANK2", 1, "Other", "Alpha", {}, 0.6, 0.25);
    Build();
    EXPECT_FALSE(fOverview->Logic().SameBank());
    // Within a column the questions are sorted by bank and then by number.
    EXPECT_EQ(DataColumn(2), (QStringList{"BANK1\\2", "BANK1\\5", "BANK2\\1"}));
    fOverview->show();
    fOverview->ShowDetails(3, 1, QPoint(5, 5)); // BANK1 question 1
    EXPECT_TRUE(fOverview->memPopUp->isVisible());
    // From the top: the number, the style, the title, then the keywords, the writer code and the
    // related questions, separated by dashed lines.
    EXPECT_EQ(fOverview->memPopUp->toPlainText(),
              "Question 1\nSingle Correct Answer\nAtrial flutter\n-----------------\nflutter\necg\n"
              "-----------------\nJB\n-----------------\n2,4");
    // A key press closes the details window.
    QTest::keyClick(fOverview->memPopUp, Qt::Key_A);
    EXPECT_FALSE(fOverview->memPopUp->isVisible());
    fOverview->ShowDetails(0, 0, QPoint(5, 5));
    EXPECT_FALSE(fOverview->memPopUp->isVisible()) << "a cell without a question shows nothing";
}

TEST_P(BankOverviewTest, SelectingPicksQuestionsAndMarksThemWhenTheListCloses)
{
    // The list is filled before Build() so that question 4 can be marked beforehand; Build() then
    // keeps this list.
    Fill();
    fList->Find("BANK1", 4)->SetExamStatus(estSelected);
    Build(true);
    fOverview->show();
    TfrmSelectedQuestions *selected = fOverview->SelectedWindow();
    ASSERT_NE(selected, nullptr);
    // Questions that are already marked are in the selection list from the start.
    EXPECT_EQ(selected->Entries(), QStringList{"4"});
    EXPECT_TRUE(selected->isVisible());
    EXPECT_TRUE(fOverview->Sheet().FindCell(3, 2)->Bold) << "a question marked before is bold";

    Click(2, 1); // question 2
    Click(2, 1); // a second pick of the same question adds nothing
    Click(1, 0); // a header selects nothing
    Click(3, 1); // question 1
    // The entries keep the order in which they were picked and are not sorted by number.
    EXPECT_EQ(selected->Entries(), (QStringList{"4", "2", "1"}));
    // Resting the mouse on a cell shows its details; a click on them picks the question too.
    QTableView *grid = fOverview->xlsOverview;
    const QPoint over = grid->visualRect(grid->model()->index(2, 2)).center(); // question 5
    // The move is sent straight to the viewport with no button pressed, as when the mouse just
    // passes over.
    QMouseEvent move(QEvent::MouseMove, over, grid->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    // The details appear after a delay, so the check keeps the event loop running until the window
    // is visible or the time is up.
    QTRY_VERIFY(fOverview->memPopUp->isVisible());
    EXPECT_TRUE(fOverview->memPopUp->toPlainText().startsWith("Question 5\n"));
    QTest::mouseClick(fOverview->memPopUp->viewport(), Qt::LeftButton);
    EXPECT_FALSE(fOverview->memPopUp->isVisible());
    EXPECT_EQ(selected->Entries(), (QStringList{"4", "2", "1", "5"}));
    // A picked question turns bold at once, before the selection is saved.
    EXPECT_TRUE(fOverview->Sheet().FindCell(2, 1)->Bold);
    EXPECT_EQ(selected->windowTitle(), "4 Questions Selected");
    EXPECT_EQ(fOverview->SelectedCount(), 4);
    SaveShot(selected, "overview-selected");

    // 4 is taken off the list again (it stays marked), and an entry that no longer matches warns at closing.
    selected->lbxSelected->setCurrentRow(0);
    selected->SetActions();
    ASSERT_TRUE(selected->tbbRemove->isEnabled());
    selected->tbbRemove->trigger();
    // No question has the number 99, so this entry cannot be matched when the selection is saved.
    selected->AddEntry("99");
    // The answer is queued first, because the warning opens while the save action is still
    // running.
    fDialogs.AnswerMessage(mrOK);
    selected->tbbSave->trigger();
    // Saving the selection also closes the overview; the wait allows for that happening a little
    // later.
    QTRY_VERIFY(!fOverview->isVisible());
    ASSERT_FALSE(fDialogs.Requests().empty());
    EXPECT_EQ(fDialogs.Last().Text, "Question 99 not found.");
    EXPECT_EQ(fOverview->SelectedWindow(), nullptr);
    EXPECT_EQ(fOverview->KeyWindow(), nullptr);
    QList<int> marked;
    for (int i = 0; i < fList->Count(); ++i)
        if (fList->Items(i)->ExamStatus() == estSelected)
            marked << fList->Items(i)->Number();
    // Saving marks the listed questions but does not unmark those taken off: 2, 1 and 5 are added
    // to 4, which was marked before. The order here is that of the question list.
    EXPECT_EQ(marked, (QList<int>{1, 2, 4, 5}));
    EXPECT_EQ(fOverview->SelectedCount(), 4);
}

TEST_P(BankOverviewTest, ViewOpensTheQuestionReadOnly)
{
    // The caller's bank is open, as in the questions view.
    ASSERT_TRUE(fBank->OpenQuestionTables());
    Build();
    fOverview->show();
    // Row 1, column 3 of the sub-tests layout is question 1.
    fOverview->xlsOverview->setCurrentIndex(fOverview->xlsOverview->model()->index(1, 3));
    bool viewed = false;
    fDialogs.DriveDialog([&](QDialog &d) {
        auto *editor = qobject_cast<TfrmQuestionEdit *>(&d);
        // An assertion that fails in here ends just the callback, not the test. The viewed flag,
        // set last, shows that the callback ran to its end.
        ASSERT_NE(editor, nullptr) << d.objectName().toStdString();
        EXPECT_TRUE(editor->ReadOnly());
        EXPECT_FALSE(editor->NewQuestion());
        ASSERT_NE(editor->Question(), nullptr);
        EXPECT_EQ(editor->Question()->Number(), 1);
        EXPECT_EQ(editor->Question()->Title(), "Atrial flutter");
        viewed = true;
    });
    fOverview->tbbView->trigger();
    EXPECT_TRUE(viewed);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(BankOverviewTest, SaveAsWritesTheSheetAndItsKeyAsAWorkbook)
{
    // The categories layout is used because its headers are merged both across and down, and the
    // saved sheet has to keep both.
    Settings().OverviewCategories = true;
    Build();
    fOverview->show();
    const QString file = TempPath("First bank.xlsx");
    // The file name is queued before the action is triggered, since the save runs inside
    // trigger().
    fDialogs.AnswerFile({file});
    fOverview->tbbSaveAs->trigger();
    ASSERT_EQ(fDialogs.RequestsOf(TScriptedDialogService::TKind::File).size(), 1u);
    EXPECT_EQ(fDialogs.Requests().front().Text, "Save Bank Overview as ...");
    ASSERT_TRUE(QFileInfo::exists(file));

    const QString book = ZipMember(file, "xl/workbook.xml");
    EXPECT_TRUE(book.contains("name=\"Questions\"")) << book.toStdString();
    EXPECT_TRUE(book.contains("name=\"Key\""));
    const QString sheet = ZipMember(file, "xl/worksheets/sheet1.xml");
    // The merges match the grid, whose column 1 is B and row 0 is 1: the catch-all column over
    // three rows, First bank over two columns, and Renal over two rows.
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"B1:B3\"/>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"C1:D1\"/>"));
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"D2:D3\"/>"));
    EXPECT_TRUE(sheet.contains("<sheetProtection"));
    // The questions' numbers are numbers to the spreadsheet, not texts.
    for (const char *cell : {"B4\"[^>]*><v>3<", "C4\"[^>]*><v>1<", "D6\"[^>]*><v>5<"})
        EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"") + QLatin1String(cell))))
            << cell << "\n"
            << sheet.toStdString();
    // A cell of type s refers to the shared texts; none of the question cells in B4 to D6 may be
    // one.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"[B-D][4-6]\"[^>]* t=\"s\""))));
    const QString strings = ZipMember(file, "xl/sharedStrings.xml");
    // These texts come from both sheets: the category headers from the first and the legend from
    // the key. The comparison signs are escaped in XML, and the range limits keep their padding
    // blanks.
    for (const char *s : {"First bank", "Cardiology", "Rhythm", "Renal", "No History", "Out Of Range",
                          "Mean Point Biserial", "&lt; 0.2", "&gt;= 0.2", "  0.20 to   0.50", "Facility"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;
    const QString styles = ZipMember(file, "xl/styles.xml");
    // The colours are written with the opacity in front: FFFFFF99 is the (255, 255, 153) of the
    // grid, FF808080 its grey of (128, 128, 128).
    EXPECT_TRUE(styles.contains("FFFFFF99")) << "light yellow of the questions never used";
    EXPECT_TRUE(styles.contains("FF808080"));
    // The second sheet is the key; it is protected like the first.
    const QString key = ZipMember(file, "xl/worksheets/sheet2.xml");
    EXPECT_TRUE(key.contains("<sheetProtection"));
}

// Opened for an examination the window is that examination's overview, and its save dialog says so.
TEST_P(BankOverviewTest, AnExaminationsOverviewIsSavedUnderItsOwnName)
{
    Fill();
    // Set up by hand, because Build() does not make an examination's overview. The origin and the
    // name are set before the grid is built.
    fOverview = std::make_unique<TfrmBankOverview>();
    fOverview->SetBank(fBank.get());
    fOverview->SetFromExam(true);
    fOverview->SetExamName(QStringLiteral("Finals: June"));
    fOverview->SetQuestionList(fList.get());
    fOverview->BuildGrid();
    fOverview->show();
    // An empty answer stands for a cancelled file dialog; the test needs just the request that was
    // made.
    fDialogs.AnswerFile({});
    fOverview->tbbSaveAs->trigger();
    const auto files = fDialogs.RequestsOf(TScriptedDialogService::TKind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fOverview->windowTitle(), "Examination Overview");
    EXPECT_EQ(files.front().Text, "Save Examination Overview as ...");
    // The colon cannot be part of a Windows file name and is dropped from the suggested name.
    EXPECT_EQ(files.front().InputText, "Finals June.xlsx");
}

TEST_P(BankOverviewTest, SaveAsShowsItsProgressAndACancelLeavesTheOldWorkbookWhole)
{
    Settings().OverviewCategories = true;
    Build();
    fOverview->show();
    // A folder of its own, so that listing it shows exactly what the save leaves behind.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Kept bank.xlsx");
    const QByteArray old("the old workbook");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // What the please-wait window shows each time it lets events through; cancelAt < 0 lets the save run.
    struct TSeen {
        int Value, Max;
        QString Text;
    };
    // Runs one save and records its progress. The save works inside trigger(), so the timer with
    // an interval of 0 fires when the please-wait window lets events through. A cancelled window
    // is skipped, so the last record is the state just before the cancel.
    const auto save = [&](int cancelAt, std::vector<TSeen> &seen) {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *wait = qobject_cast<TfrmPleaseWait *>(w); wait && wait->isVisible() && !wait->Cancelled()) {
                    seen.push_back({wait->Value(), wait->MaxValue(), wait->Text()});
                    if (cancelAt < 0 && wait->Value() == 1)
                        SaveShot(wait, "overview-save-progress");
                    // Cancels as soon as the wanted value is reached; the record was added first,
                    // so that value is in the list.
                    if (cancelAt >= 0 && wait->Value() >= cancelAt)
                        wait->btnCancelClick();
                }
        });
        watch.start(0);
        fDialogs.AnswerFile({file});
        fOverview->tbbSaveAs->trigger();
        watch.stop();
    };

    std::vector<TSeen> cancelled;
    save(1, cancelled);
    // Asserted because back() on an empty list is not allowed.
    ASSERT_FALSE(cancelled.empty()) << "the please-wait window was never seen";
    EXPECT_EQ(cancelled.back().Value, 1) << "cancelled at the second row";
    // There was still work left when the save was cancelled, so it did not simply finish.
    EXPECT_GT(cancelled.back().Max, 2);
    {
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The old content is byte for byte the same: a cancelled save does not touch the existing
        // file.
        EXPECT_EQ(kept.readAll(), old);
    }
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kept bank.xlsx"})
        << "no half-made workbook is left beside it";
    // Cancelling is the user's own choice and brings up no message.
    EXPECT_TRUE(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());

    std::vector<TSeen> whole;
    // The same file is saved again without a cancel, and this time the old content is replaced.
    save(-1, whole);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front().Text, "Saving Bank Overview (0%). Please Wait...");
    EXPECT_EQ(whole.back().Value, whole.back().Max) << "the bar reaches the end";
    EXPECT_EQ(whole.back().Text, "Saving Bank Overview (100%). Please Wait...");
    EXPECT_TRUE(ZipMember(file, "xl/workbook.xml").contains("name=\"Questions\""));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kept bank.xlsx"});
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrmPleaseWait *>(w) && w->isVisible()) << "the window goes with the save";
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

TEST_P(BankOverviewTest, MoreThan128DataColumnsCannotBeSaved)
{
    // The bank's three sub-test columns and one more per question with a sub-test of its own: 128, then 129.
    for (int n = 100; n < 225; ++n)
        AddQuestion("BANK1", n, "Extra", QStringLiteral("S%1").arg(n), {}, NAN, NAN);
    Build();
    // 125 new sub-tests, S100 to S224, and the three columns there were make 128, the largest
    // number that can still be saved.
    ASSERT_EQ(fOverview->Logic().Columns().size(), 128u);
    EXPECT_TRUE(fOverview->tbbSaveAs->isEnabled());
    EXPECT_EQ(fOverview->tbbSaveAs->toolTip(), "Save Bank Overview as Excel File");

    AddQuestion("BANK1", 225, "Extra", "S225", {}, NAN, NAN);
    // Without this, Build() would keep the old list, and question 225 would be missing from the
    // overview.
    fList.reset();
    Build();
    ASSERT_EQ(fOverview->Logic().Columns().size(), 129u);
    // One column more disables the action, and the tool tip gives the reason.
    EXPECT_FALSE(fOverview->tbbSaveAs->isEnabled());
    EXPECT_EQ(fOverview->tbbSaveAs->toolTip(), "Too many columns to save as Excel File");
}

// Runs the tests above once for each database parameter.
TH_INSTANTIATE_DB_TEST(BankOverviewTest);

} // namespace
