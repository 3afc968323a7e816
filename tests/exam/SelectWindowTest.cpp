// The question selector, its preview list and the item preview as real windows, driven offscreen with key and
// mouse events over banks, questions and an examination made through the model, on both databases: a quick
// search by pasted keys in the typed order, a full search refused for a value that does not fit and kept as a
// preset, a linked question brought in from outside the found ones, items chosen for an examination, and an
// examination built from an empty database that lists what was chosen.
#include "bankui/Columns.h"
#include "data/SqlDialect.h"
#include "data/User.h"
#include "exam/ExamQuestionsLogic.h"
#include "exam/Preview.h"
#include "exam/PreviewItems.h"
#include "exam/Select.h"
#include "model/FieldSelection.h"
#include "model/exam/ExamQnList.h"
#include "shell/ScriptedDialogService.h"
#include "tests/exam/ExamTestSupport.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Drives the selection windows modally: a test queues reactions on a TScriptedDialogService in the
// order the dialogs, messages and file prompts will open, then calls SelectBankQuestions, and the
// reactions run inside that call. A click that opens another dialog comes back after that dialog
// has closed, so reactions nest: the preview's reaction runs within the selector's OK click.
// Reactions write what they see into locals captured by reference, which therefore have to outlive
// the call, and the expectations mostly follow after it. The questions come from the database the
// fixture prepares, and two of the tests pass the result on to TExamQuestionsLogic to see what is
// stored for the examination.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Looks a widget up by object name and type. A wrong name records a failure without stopping the
// test and gives null, so a caller that uses the pointer directly depends on the name being right.
template <typename T> T *Child(QWidget &w, const char *name)
{
    auto *child = w.findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}
void Click(QWidget &w, const char *name)
{
    // The click is synchronous: when the button opens a modal dialog, the line after Click runs
    // once that dialog is closed. Tests rely on this to read a window's state right after a nested
    // dialog.
    if (auto *b = Child<QPushButton>(w, name))
        QTest::mouseClick(b, Qt::LeftButton);
}
// A picture of the window for a person to look at, when the run asks for them.
void Shot(QWidget &w, const char *name)
{
    // With TH_APP_SHOTS unset or empty this does nothing. Otherwise it names a folder, and
    // "selector-quick" is written there as selector-quick.png; a failed save does not fail the
    // test.
    if (const QString dir = qEnvironmentVariable("TH_APP_SHOTS"); !dir.isEmpty())
        w.grab().save(dir + "/" + QLatin1String(name) + ".png");
}
// Chooses an entry of a combo box as the user does: the entry, then the activation.
void Choose(QComboBox *box, const QString &text)
{
    // An ASSERT in a helper leaves the helper only. The test goes on after a wrong entry, with the
    // failure recorded.
    ASSERT_NE(box, nullptr);
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand to reach handlers that listen to it.
    emit box->activated(at);
}
void TypeInto(QLineEdit *edit, const QString &text)
{
    ASSERT_NE(edit, nullptr);
    // Selecting first makes the typed keys replace the old text. Without it "20" typed over "2O"
    // would be added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Types the lines into the number box, Enter between them.
void TypeLines(QWidget &d, const QStringList &lines)
{
    // The box is not cleared first, so a second search in the same selector has to empty it before
    // calling this.
    auto *box = Child<QPlainTextEdit>(d, "edtNumber");
    for (int i = 0; i < lines.size(); ++i) {
        // Enter goes between lines and not after the last one: {"6", "5"} gives "6\n5".
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, lines[i]);
    }
}
// The question numbers of the preview's rows, in row order.
QStringList RowNumbers(QDialog &preview)
{
    // Takes the row count from the table's model and the question from the logic by the same
    // index, so both have to keep the same order, also after sorting. The dialog passed in must
    // really be a TfrmPreview, as the cast is not checked.
    auto *view = preview.findChild<QTableView *>("lvQuestions");
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << QString::number(static_cast<TfrmPreview &>(preview).Logic().Question(r)->Number());
    return out;
}
// Ticks the row with the space bar, as a user does on the focused row.
void TickRow(QDialog &preview, int row)
{
    auto *view = preview.findChild<QTableView *>("lvQuestions");
    // The space bar acts on the current row, so the row is made current before the key is sent.
    // Rows count from 0.
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Space);
}

// Fixture for the selection windows: fixed labels, an administrator and the bank BANKA on top of
// the database that ExamDbTest prepares.
class SelectWindows : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only. Without
        // this check the lines below would run on a fixture that was not set up.
        if (IsSkipped() || HasFailure())
            return;
        // The labels are fixed because expected texts contain them, such as "3 Question(s) found"
        // and "Linked Question 42 is not in the current".
        Defaults->QuestionLabel = Defaults->QuestLabel = QStringLiteral("Question");
        Defaults->ItemLabel = QStringLiteral("Item");
        Defaults->CategoryLabel = QStringLiteral("Category");
        Defaults->OmitLabel = QStringLiteral("Omit");
        Defaults->BankLabel = QStringLiteral("Bank");
        BuildFieldSelections();
        // The file name has to be the bank that Store uses by default, or the searches would look
        // in another bank than the one holding the questions.
        fBank.SetFileName(QStringLiteral("BANKA"));
        fBank.SetName(QStringLiteral("Bank BANKA"));
        fUser.SetUserName(QStringLiteral("admin"));
        fUser.SetUserLevel(ulAdministrator);
    }
    // Stores an active question and hands back the object it was stored from. The link is written
    // on this question alone; a pair linked both ways needs two calls, each naming the other
    // number.
    std::unique_ptr<TQuestion> Store(int number, const QString &title, TQuestionStyle style = qsSingleCA, int items = 4,
                                     const QString &bank = QStringLiteral("BANKA"), const QStringList &linked = {})
    {
        auto q = NewStyleQuestion(style, 1, items, number, bank);
        q->SetTitle(title);
        q->SetStatus(qstActive);
        for (const QString &l : linked)
            q->Linked().Add(l);
        InsertQuestion(*q);
        return q;
    }
    // Gives the chosen questions as plain pointers in the form TExamQuestionsLogic::Add takes.
    // They come from the list inside result, so result has to live as long as they are used. A
    // result without a list gives an empty vector.
    std::vector<TQuestion *> Chosen(const TSelectedQuestions &result)
    {
        std::vector<TQuestion *> out;
        for (int i = 0; result.Questions && i < result.Questions->Count(); ++i)
            out.push_back(result.Questions->Items(i));
        return out;
    }
    TBank fBank;
    TUser fUser;
};

TEST_P(SelectWindows, PastedKeysFindTheirQuestionsInTheTypedOrderAndTheExaminationListsThem)
{
    for (int n : {5, 12, 30})
        Store(n, QStringLiteral("Question %1").arg(n));
    // Number 13 exists in BANKB alone, so a pasted key of the other bank would show up if its line
    // were not dropped.
    Store(13, QStringLiteral("Other bank"), qsSingleCA, 4, QStringLiteral("BANKB"));
    std::unique_ptr<TExam> exam = StoreExam(900);
    TScriptedDialogService script;
    QString cleaned;
    QStringList rows;
    QString found;
    script.DriveDialog([&](QDialog &d) {
        Shot(d, "selector-quick");
        // Both buttons have to be usable here, where the selector is opened with an examination.
        for (const char *name : {"btnTemplate", "btnOverview"}) {
            EXPECT_TRUE(Child<QPushButton>(d, name)->isVisible());
            EXPECT_TRUE(Child<QPushButton>(d, name)->isEnabled());
        }
        auto *numbers = Child<QPlainTextEdit>(d, "edtNumber");
        numbers->setFocus();
        // Covers the forms a pasted key can take: the own bank in capitals, another bank, the own
        // bank in small letters, and a bare number with a tab and a blank around it.
        QApplication::clipboard()->setText("BANKA\\30\nBANKB\\13\nbanka\\5\n\t12 ");
        QTest::keySequence(numbers, QKeySequence::Paste);
        // Letters typed by hand are dropped as they come.
        QTest::keyClicks(numbers, "x");
        // Read before OK, while the box still shows what the paste and the typed letter left in
        // it.
        cleaned = numbers->toPlainText();
        Click(d, "btnOK");
    });
    script.DriveDialog([&](QDialog &preview) {
        rows = RowNumbers(preview);
        // Rows 0 and 2 are questions 30 and 12; 5 stays unticked between them, so the result shows
        // that order and choice both come through.
        TickRow(preview, 0);
        TickRow(preview, 2);
        found = Child<QLabel>(preview, "lblFound")->text() + " / " + Child<QLabel>(preview, "lblSelected")->text();
        Shot(preview, "preview-list");
        Click(preview, "btnOK");
    });
    TSelectedQuestions result = SelectBankQuestions(fBank, exam.get(), &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    // The prefix of the own bank is cut off whatever its case, the BANKB line goes completely, and
    // the blanks around 12 stay. The hand-typed x leaves no trace.
    EXPECT_EQ(cleaned, "30\n5\n\t12 ");
    EXPECT_EQ(rows, (QStringList{"30", "5", "12"}));
    EXPECT_EQ(found, "3 Question(s) found / 2 Question(s) selected");
    ASSERT_TRUE(result.Accepted());
    EXPECT_EQ(result.SelectedCount, 2);
    ASSERT_EQ(result.Questions->Count(), 2);
    EXPECT_EQ(result.Questions->Items(0)->Number(), 30);
    EXPECT_EQ(result.Questions->Items(1)->Number(), 12);
    // The last search is remembered for the bank.
    EXPECT_EQ(Defaults->SearchStyle, ssNumber);
    // What is remembered is the cleaned list joined by commas, including 5, which was found but
    // not ticked.
    EXPECT_EQ(Defaults->SearchData, "30,5,12");

    // Adding the result has to keep the chosen order: 30 takes the first place and 12 the second,
    // although 12 is the smaller number.
    TExamQuestionsLogic logic(Db(), *exam, -1);
    EXPECT_TRUE(logic.Add(Chosen(result)).isEmpty());
    EXPECT_EQ(QuestionRows(900, -1), (QStringList{"1:30:0", "2:12:0"}));
}

TEST_P(SelectWindows, TypedNumbersTakeCommasBlanksAndRangesAndAnythingElseIsRefusedWithTheRule)
{
    for (int n : {1, 2, 3, 12, 20})
        Store(n, QStringLiteral("Question %1").arg(n));
    std::unique_ptr<TExam> exam = StoreExam(901);
    TScriptedDialogService script;
    QStringList rows;
    QString typed;
    script
        .DriveDialog([&](QDialog &d) {
            auto *numbers = Child<QPlainTextEdit>(d, "edtNumber");
            // A pasted entry that is no number is kept, and Find refuses the list naming it.
            numbers->setFocus();
            // The paste route differs from the typing route: "1a2" stays in the box with its
            // letter, while a letter typed by hand is dropped at once.
            QApplication::clipboard()->setText("12, 1a2");
            QTest::keySequence(numbers, QKeySequence::Paste);
            Click(d, "btnOK");
            // The refusal is a message answered during the click. Afterwards the selector has to
            // be still open, so that the entry can be corrected.
            EXPECT_TRUE(d.isVisible());
            // Typed: a range, a comma, blanks; letters do not arrive.
            numbers->selectAll();
            QTest::keyClick(numbers, Qt::Key_Delete);
            // The x is swallowed and the digits behind it are kept, leaving "20, 1-3 12". The
            // range is spread out in place, so the rows are 20, 1, 2, 3, 12.
            QTest::keyClicks(numbers, "20, 1-3 x12");
            typed = numbers->toPlainText();
            Click(d, "btnOK");
        })
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &preview) {
            rows = RowNumbers(preview);
            Click(preview, "btnCancel");
        });
    SelectBankQuestions(fBank, exam.get(), &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    const auto messages = script.RequestsOf(TScriptedDialogService::TKind::Message);
    // Exactly one message: the first Find is refused, the second goes through without a word.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, TypedNumbersRule("Question", "1a2"));
    EXPECT_EQ(typed, "20, 1-3 12");
    EXPECT_EQ(rows, (QStringList{"20", "1", "2", "3", "12"}));
}

TEST_P(SelectWindows, CancelGivesNothingBackAndADeletedNumberIsNamed)
{
    Store(5, "Five");
    // Built by hand because Store makes its questions active, and this one has to be in the bank
    // as deleted.
    auto gone = NewStyleQuestion(qsSingleCA, 1, 4, 6, "BANKA");
    gone->SetStatus(qstDeleted);
    InsertQuestion(*gone);
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"6", "5"});
        Click(d, "btnOK");
    });
    // The message about question 6 comes after OK and before the preview, so its answer is queued
    // between the two dialogs.
    script.AnswerMessage(mrOK);
    script.DriveDialog([&](QDialog &preview) {
        // Question 6 is left out of the list, so row 0 is question 5. It is ticked to show that
        // Cancel discards a choice that was made.
        TickRow(preview, 0);
        Click(preview, "btnCancel");
    });
    // No examination is passed here: the selector also works for choosing from a bank alone.
    TSelectedQuestions result = SelectBankQuestions(fBank, nullptr, &fUser);
    EXPECT_FALSE(result.Accepted());
    // Taken before the second opening, so the count covers the first search only.
    const auto messages = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    // The next opening for the bank starts with the last search; Esc closes the selector as its Cancel.
    QString remembered;
    script.DriveDialog([&](QDialog &d) {
        // Read before Esc, straight after opening, so the text can only come from the remembered
        // search. It keeps the line breaks as typed, "6\n5".
        remembered = Child<QPlainTextEdit>(d, "edtNumber")->toPlainText();
        QTest::keyClick(Child<QPlainTextEdit>(d, "edtNumber"), Qt::Key_Escape);
        if (d.isVisible())
            ADD_FAILURE() << "Esc left the selector open";
    });
    EXPECT_FALSE(SelectBankQuestions(fBank, nullptr, &fUser).Accepted());
    EXPECT_EQ(remembered, "6\n5");
    EXPECT_EQ(script.Remaining(), 0);
    EXPECT_EQ(messages[0].Text, "Question number BANKA\\0000000006 has been deleted.");
}

// Esc in the list of the questions found is its Cancel: the window closes and nothing is chosen.
TEST_P(SelectWindows, EscInThePreviewIsItsCancel)
{
    Store(5, "Five");
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"5"});
        Click(d, "btnOK");
    });
    bool closed = false;
    script.DriveDialog([&](QDialog &preview) {
        // A row is ticked first, so that an accepted result would have something in it if Esc were
        // taken for OK.
        TickRow(preview, 0);
        QTest::keyClick(Child<QTableView>(preview, "lvQuestions"), Qt::Key_Escape);
        // Noted inside the reaction, right after the key, to show that Esc itself closed the
        // window and not something that happened later.
        closed = !preview.isVisible();
    });
    EXPECT_FALSE(SelectBankQuestions(fBank, nullptr, &fUser).Accepted());
    EXPECT_TRUE(closed);
    EXPECT_EQ(script.Remaining(), 0);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
}

TEST_P(SelectWindows, AFullSearchRefusesAValueThatDoesNotFitAndIsKeptAsAPreset)
{
    // Of these four, 5 and 26 match by title in different letter case, 15 matches by number, and
    // 25 matches neither condition.
    Store(5, "Heart failure");
    Store(15, "Kidney");
    Store(25, "Liver");
    Store(26, "heart block");
    TScriptedDialogService script;
    QString keptEnd, refusedName;
    QStringList firstRun;
    script.DriveDialog([&](QDialog &d) {
        auto &select = static_cast<TfrmSelect &>(d);
        select.pgcSearch->setCurrentWidget(select.tbsFull);
        Choose(select.cbxField[0], "Title");
        Choose(select.cbxCompare[0], "contains");
        TypeInto(select.edtStart[0], "HEART");
        // Choosing an operator on the first line brings up the second one; the next check makes
        // sure it is there before it is filled.
        Choose(select.cbxOperator[0], "or");
        ASSERT_TRUE(select.cbxField[1]->isVisible());
        Choose(select.cbxField[1], "Number");
        Choose(select.cbxCompare[1], "is between");
        TypeInto(select.edtStart[1], "10");
        // The second character is the letter O, not a zero, which makes the end value no number.
        TypeInto(select.edtEnd[1], "2O");
        Shot(d, "selector-full");
        Click(d, "btnOK"); // refused: "Invalid numeric value."
        // The refused value has to stay in its box for the user to correct, so it is read before
        // being overwritten.
        keptEnd = select.edtEnd[1]->text();
        TypeInto(select.edtEnd[1], "20");
        select.cmbPresets->setEditText("   ");
        Click(d, "btnSave"); // refused: no name
        refusedName = select.cmbPresets->currentText();
        select.cmbPresets->setEditText("Cardio");
        Click(d, "btnSave");
        Click(d, "btnOK");
    });
    // Two answers for the two refusals, in the order they come: the numeric value first, then the
    // preset without a name. Both are used while the selector's reaction is still running.
    script.AnswerMessage(mrOK).AnswerMessage(mrOK);
    script.DriveDialog([&](QDialog &preview) {
        firstRun = RowNumbers(preview);
        Click(preview, "btnCancel");
    });
    script.DriveDialog([&](QDialog &d) { Click(d, "btnCancel"); }); // the selector stays open after a Cancel
    SelectBankQuestions(fBank, nullptr, &fUser);
    const auto messages = script.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Text, "Invalid numeric value.");
    EXPECT_EQ(keptEnd, "2O");
    EXPECT_EQ(messages[1].Text, "Please enter a name for the preset.");
    // Title contains "HEART" gives 5 and 26, number between 10 and 20 gives 15, and "or" joins
    // them to 5, 15, 26.
    EXPECT_EQ(firstRun, (QStringList{"5", "15", "26"}));
    TStringList presets;
    Defaults->GetSearchPresets("BANKA", presets);
    EXPECT_EQ(presets.ToQStringList(), QStringList{"Cardio"});

    // A new selector: the bank's last search is a number search; the preset brings the rows back.
    Defaults->SearchStyle = ssNumber;
    // The remembered search is replaced by a number search for 5, so the fields read below can
    // only have been filled by the preset.
    Defaults->SearchData = "5";
    Defaults->SetSearch("BANKA", QString());
    TScriptedDialogService again;
    QStringList restored;
    again.DriveDialog([&](QDialog &d) {
        auto &select = static_cast<TfrmSelect &>(d);
        Choose(select.cmbPresets, "Cardio");
        restored << select.cbxField[0]->currentText() << select.cbxCompare[0]->currentText()
                 << select.edtStart[0]->text() << select.cbxOperator[0]->currentText()
                 << select.cbxField[1]->currentText() << select.cbxCompare[1]->currentText()
                 << select.edtStart[1]->text() << select.edtEnd[1]->text();
        // Visibility is noted as "1" or "0": "is between" needs the end box on the second line,
        // and the third line stays hidden because no operator leads to it.
        restored << QString::number(select.edtEnd[1]->isVisible()) << QString::number(select.cbxField[2]->isVisible());
        EXPECT_TRUE(select.btnDelete->isEnabled());
        Click(d, "btnDelete");
        Click(d, "btnCancel");
    });
    // Deleting a preset asks first. The yes is used during the click on Delete, before the
    // selector is cancelled.
    again.AnswerMessage(mrYes);
    SelectBankQuestions(fBank, nullptr, &fUser);
    EXPECT_EQ(restored,
              (QStringList{"Title", "contains", "HEART", "or", "Number", "is between", "10", "20", "1", "0"}));
    // Emptied before the second reading, so the "Cardio" read earlier cannot be counted again.
    presets.Clear();
    Defaults->GetSearchPresets("BANKA", presets);
    EXPECT_EQ(presets.Count(), 0);
}

TEST_P(SelectWindows, ItemsAndALinkedQuestionFromOutsideAreChosenAndStored)
{
    Store(40, "Multiple", qsMultipleTF, 4);
    // 41 and 42 name each other, but the search asks for 40 and 41 only, so the partner has to be
    // brought in from the bank.
    Store(41, "Linked", qsSingleCA, 4, "BANKA", {"42"});
    Store(42, "Partner", qsSingleCA, 4, "BANKA", {"41"});
    std::unique_ptr<TExam> exam = StoreExam(901);
    TScriptedDialogService script;
    QStringList rows;
    QString selected;
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"40", "41"});
        Click(d, "btnOK");
    });
    script.DriveDialog([&](QDialog &preview) {
        TickRow(preview, 1); // 41: its partner 42 is not in the list and is offered
        auto *view = preview.findChild<QTableView *>("lvQuestions");
        // Ticking left row 1 current. The items button works on the current row, so row 0, the
        // question with four items, is chosen first.
        view->setCurrentIndex(view->model()->index(0, 0));
        Click(preview, "btnItems");
        rows = RowNumbers(preview);
        selected = Child<QLabel>(preview, "lblFound")->text() + " / " + Child<QLabel>(preview, "lblSelected")->text();
        Shot(preview, "preview-linked");
        Click(preview, "btnOK");
    });
    // Opens during the tick of 41, before the items button is pressed, and therefore comes before
    // the items dialog in the script.
    script.DriveDialog([&](QDialog &outside) {
        EXPECT_NE(outside.findChild<QLabel *>("lblMessage")->text().indexOf("Linked Question 42 is not in the current"),
                  -1);
        Click(outside, "btnYes");
    });
    QStringList items;
    script.DriveDialog([&](QDialog &d) {
        auto *list = Child<QTreeWidget>(d, "lvItems");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            items << list->topLevelItem(i)->text(0) + ':' + list->topLevelItem(i)->text(3);
        // Starts from no ticked items, so that the space bar on rows 1 and 3 leaves exactly those
        // two chosen.
        Click(d, "btnNone");
        for (int row : {1, 3}) {
            list->setCurrentItem(list->topLevelItem(row));
            QTest::keyClick(list, Qt::Key_Space);
        }
        Shot(d, "preview-items");
        Click(d, "btnOK");
    });
    TSelectedQuestions result = SelectBankQuestions(fBank, exam.get(), &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    EXPECT_EQ(items.size(), 4);
    EXPECT_EQ(rows, (QStringList{"40", "41", "42"}));
    // Counted by the rows shown (40, 41 and its partner 42), with the places (40 takes one per item) after them.
    EXPECT_EQ(selected, "3 Question(s) found (6 places) / 3 Question(s) selected (4 places)");
    ASSERT_TRUE(result.Accepted());
    ASSERT_EQ(result.Questions->Count(), 3);
    TExamQuestionsLogic logic(Db(), *exam, -1);
    EXPECT_TRUE(logic.Add(Chosen(result)).isEmpty());
    EXPECT_EQ(QuestionRows(901, -1), (QStringList{"1:40:0", "2:41:0", "3:42:0"}));
    // The second and fourth items (item rows count from 0).
    EXPECT_EQ(ItemRows(901, -1), (QStringList{"1.1", "1.3"}));
}

// The preview opens with the linked questions outside the list that its ticked rows may bring in read together:
// twice the rows, the same statements, fewer than one a row; each is offered as its own read would offer it.
TEST_P(SelectWindows, OpeningThePreviewReadsTheLinkedQuestionsFromOutsideTogether)
{
    // One count for each of the two rounds, compared at the end.
    long long statements[2] = {0, 0};
    for (int size = 1; size <= 2; ++size) {
        SCOPED_TRACE(size);
        QList<int> inside;
        QStringList offered;
        for (int k = 0; k < 10 * size; ++k) {
            // Even numbers are inside the list and the odd one after each is its partner outside.
            // Round one uses 100 to 119 and round two 200 to 239, so the rounds do not share
            // questions.
            const int number = 100 * size + 2 * k;
            Store(number, "Inside", qsSingleCA, 4, "BANKA", {QString::number(number + 1)});
            Store(number + 1, "Outside", qsSingleCA, 4);
            inside << number;
            offered << QStringLiteral("Linked Question %1 is not in the current").arg(number + 1);
        }
        TDisplayQuestionList list;
        list.SetBankName(QStringLiteral("BANKA"));
        // The linked numbers are asked for along with the details, since the preview needs them to
        // know which partners to offer.
        list.Fill({dqoDetails, dqoLinked, dqoRelated}, TDisplayQuestionCondition{inside, {}, {}});
        ASSERT_EQ(list.Count(), inside.size());
        // Marked as selected before the preview exists, so that it opens with ticked rows and
        // offers their partners on its own.
        for (int i = 0; i < list.Count(); ++i)
            list.Items(i)->SetExamStatus(estSelected);
        TScriptedDialogService script;
        QStringList asked;
        for (int k = 0; k < inside.size(); ++k)
            script.DriveDialog([&](QDialog &outside) {
                // Cut to the length of the expected beginning, which is the same for all since the
                // numbers have three digits.
                asked << outside.findChild<QLabel *>("lblMessage")->text().left(offered.first().size());
                Click(outside, "btnNo");
            });
        TfrmPreview preview;
        // The preview works on this list by pointer. The list is declared earlier and so is
        // destroyed after the preview.
        preview.Questions = &list;
        const long long before = ExecutedStatementCount();
        preview.show();
        // Only the statements run during show() are counted. The offers are answered within that
        // call, so their reads are included.
        statements[size - 1] = ExecutedStatementCount() - before;
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
        // Both lists are sorted because the order of the offers is not what is tested, only that
        // each partner is offered once.
        std::sort(asked.begin(), asked.end());
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(asked, offered);
        // Each offer was answered with No, so the list keeps its own rows.
        EXPECT_EQ(preview.Logic().RowCount(), inside.size());
        EXPECT_LE(statements[size - 1], inside.size());
        preview.done(mrCancel);
    }
    // The same count for 10 and for 20 rows shows that the reads do not grow with the list.
    EXPECT_EQ(statements[0], statements[1]);
}

TEST_P(SelectWindows, RandomPlacesWithRelatedQuestionsEndWithTheAskedNumber)
{
    // Three pairs of related questions.
    for (int n = 1; n <= 6; ++n) {
        auto q = NewStyleQuestion(qsSingleCA, 1, 4, n, "BANKA");
        q->SetTitle(QStringLiteral("Question %1").arg(n));
        q->SetStatus(qstActive);
        // An odd number names the next one and an even number the one before: 1 with 2, 3 with 4,
        // 5 with 6.
        q->Related().Add(QString::number(n % 2 ? n + 1 : n - 1));
        InsertQuestion(*q);
    }
    TScriptedDialogService script;
    QString selected;
    int ticked = -1;
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"1", "2", "3", "4", "5", "6"});
        Click(d, "btnOK");
    });
    script.DriveDialog([&](QDialog &preview) {
        TickRow(preview, 0);
        TickRow(preview, 1); // related to the ticked first row: removing it is asked once, for all
        Click(preview, "btnRandom");
        auto &logic = static_cast<TfrmPreview &>(preview).Logic();
        ticked = logic.TickedRows();
        selected = Child<QLabel>(preview, "lblSelected")->text();
        Click(preview, "btnCancel");
    });
    // This question comes from the second tick, before the random button is pressed, so it stands
    // ahead of the number dialog.
    script.DriveDialog([&](QDialog &related) {
        EXPECT_EQ(related.findChild<QLabel *>("lblMessage")->text(),
                  "Question 2 is related to Question 1.\nRemove Question 1?");
        // The answer is to hold for later pairs too. The script has a single reaction for this
        // question, so a second one would find none prepared.
        related.findChild<QCheckBox *>("chkDontAsk")->setChecked(true);
        Click(related, "btnYes");
    });
    script.DriveDialog([&](QDialog &random) {
        TypeInto(Child<QLineEdit>(random, "edtNumber"), "3");
        Click(random, "btnOK");
    });
    SelectBankQuestions(fBank, nullptr, &fUser);
    EXPECT_EQ(script.Remaining(), 0);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    // Which rows are drawn is left to chance, so only the number is checked. Three places from
    // three related pairs is also the most that can be filled without taking both of a pair.
    EXPECT_EQ(ticked, 3);
    EXPECT_EQ(selected, "3 Question(s) selected");
}

TEST_P(SelectWindows, TheListIsExportedAsCsvWithDoubledQuotes)
{
    Store(1, "He said \"no\"");
    Store(2, "Plain");
    // The Greek letter does not fit into Latin-1, so this title leads to the other file encoding
    // than the first two.
    Store(3, QString::fromUtf8("\xce\xa9 rule"));
    QTemporaryDir dir;
    const QString ansi = dir.filePath("ansi.csv"), unicode = dir.filePath("unicode.csv");
    TScriptedDialogService script;
    // Two searches in one selector: the preview's Cancel leaves the selector open.
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"1", "2"});
        Click(d, "btnOK");
        // TypeLines adds to what is in the box; without clearing, the second search would still
        // contain 1 and 2.
        Child<QPlainTextEdit>(d, "edtNumber")->clear();
        TypeLines(d, {"3"});
        Click(d, "btnOK");
        Click(d, "btnCancel");
    });
    // The save dialog starts in a folder that is there and makes none ("Documents/Tollhaven 3" was made empty).
    const QString versioned = PathDecode(QStringLiteral("%MyDocuments%/%ProductName% %MajorVersion%"));
    // rmdir removes the folder only when it is empty, so a folder with content in it is left
    // alone.
    QDir().rmdir(versioned);
    for (const QString &file : {ansi, unicode}) {
        script.DriveDialog([&](QDialog &preview) {
            preview.findChild<QAction *>("mnuExportQuestions")->trigger();
            Click(preview, "btnCancel");
        });
        // For each preview the file prompt comes first and the closing message second, so the
        // answers are queued in that order, behind the preview's reaction.
        script.AnswerFile({file}).AnswerMessage(mrOK);
    }
    SelectBankQuestions(fBank, nullptr, &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    EXPECT_EQ(script.RequestsOf(TScriptedDialogService::TKind::Message).at(0).Text, "Export Complete.");
    for (const auto &asked : script.RequestsOf(TScriptedDialogService::TKind::File))
        EXPECT_TRUE(QFileInfo(asked.InitialDir).isDir()) << asked.InitialDir.toStdString();
    EXPECT_FALSE(QFileInfo::exists(versioned)) << "a folder the user did not ask for";
    // The separator follows the local settings, so the expected text is built with the same one; a
    // comma stands in when none is set.
    QChar sep = LocalFormatSettings().ListSeparator;
    if (sep.isNull())
        sep = ',';
    QFile a(ansi), u(unicode);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    // Each field is quoted, rows end in CR LF, and a quote inside a field is doubled: He said "no"
    // becomes "He said ""no""". Text that fits Latin-1 is written without a byte order mark.
    EXPECT_EQ(a.readAll(), QStringLiteral("\"1\"%1\"He said \"\"no\"\"\"\r\n\"2\"%1\"Plain\"\r\n").arg(sep).toLatin1());
    // With a character outside Latin-1 the file is UTF-8 and begins with the byte order mark EF BB
    // BF.
    EXPECT_EQ(u.readAll(), "\xef\xbb\xbf" + QStringLiteral("\"3\"%1\"\u03a9 rule\"\r\n").arg(sep).toUtf8());
}

TEST_P(SelectWindows, OnlyActiveBanksAreOfferedAndKeywordAndNewSearchesFindTheirQuestions)
{
    {
        // A third bank with the status deleted, which must not turn up in the bank list. The block
        // ends the table's life before the questions are stored.
        TovTable banks(dtADO);
        banks.SetTableName(QStringLiteral("banks"));
        TBank closed;
        closed.SetFileName("BANKC");
        closed.SetName("Bank BANKC");
        closed.SetStatus(bsDeleted);
        closed.SaveBank(&banks);
    }
    auto used = MakeSCAQuestion("BANKA", 1, 4, 1);
    used->SetNumber(1);
    used->SetStatus(qstActive);
    InsertQuestion(*used);
    auto tagged = NewStyleQuestion(qsSingleCA, 1, 4, 2, "BANKA");
    tagged->SetTitle("Tagged");
    tagged->SetStatus(qstActive);
    tagged->Keywords().Add("cardio");
    InsertQuestion(*tagged);
    Store(3, "Fresh");
    TBank caller;
    // The caller comes with the deleted bank, so the selector cannot preselect it and settles on
    // Bank BANKA.
    caller.SetFileName("BANKC");
    QStringList banks, keywordRows, newRows;
    QString viewed;
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &d) {
        auto &select = static_cast<TfrmSelect &>(d);
        for (int i = 0; i < select.cbxBanks->count(); ++i)
            banks << select.cbxBanks->itemText(i);
        banks << "chosen:" + select.cbxBanks->currentText();
        // A radio button reacts only on its indicator and text, so the click goes near the left
        // edge; the middle of a wide button may miss.
        QTest::mouseClick(select.rbKeyword, Qt::LeftButton, {}, QPoint(6, select.rbKeyword->height() / 2));
        EXPECT_TRUE(select.cbxKeyword->isEnabled());
        EXPECT_FALSE(select.edtNumber->isEnabled());
        Choose(select.cbxKeyword, "cardio");
        // The preview opens and is cancelled within this click. The selector is then still there
        // for the search for new questions.
        Click(d, "btnOK");
        QTest::mouseClick(select.rbNew, Qt::LeftButton, {}, QPoint(6, select.rbNew->height() / 2));
        Click(d, "btnOK");
        Click(d, "btnCancel");
    });
    script.DriveDialog([&](QDialog &preview) {
        keywordRows = RowNumbers(preview);
        auto *view = preview.findChild<QTableView *>("lvQuestions");
        view->setCurrentIndex(view->model()->index(0, 0));
        Click(preview, "btnView");
        Click(preview, "btnCancel");
    });
    // The View button opens the question editor on top of the preview. Its object name is noted
    // and it is closed at once, or the preview could not go on.
    script.DriveDialog([&](QDialog &editor) {
        viewed = editor.objectName();
        editor.reject();
    });
    script.DriveDialog([&](QDialog &preview) {
        newRows = RowNumbers(preview);
        Click(preview, "btnCancel");
    });
    SelectBankQuestions(caller, nullptr, &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    EXPECT_EQ(banks, (QStringList{"Bank BANKA", "Bank BANKB", "chosen:Bank BANKA"}));
    EXPECT_EQ(keywordRows, QStringList{"2"});
    EXPECT_EQ(viewed, "frmQuestionEdit");
    // Questions 2 and 3 count as new; question 1, made by MakeSCAQuestion, does not.
    EXPECT_EQ(newRows, (QStringList{"2", "3"}));
    // The bank chosen in the selector is copied into the caller's bank.
    EXPECT_EQ(caller.FileName(), "BANKA");
}

TEST_P(SelectWindows, HeaderClicksSortTheRowsByTheirColumn)
{
    Store(1, "beta");
    Store(2, "Alpha");
    Store(3, "gamma");
    QStringList orders;
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"3", "1", "2"});
        Click(d, "btnOK");
    });
    script.DriveDialog([&](QDialog &preview) {
        auto *view = preview.findChild<QTableView *>("lvQuestions");
        QHeaderView *header = view->horizontalHeader();
        // The clicks below go to column 1 by position, so the test first makes sure that this is
        // the title.
        ASSERT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "Title");
        orders << RowNumbers(preview).join(',');
        for (int click = 0; click < 2; ++click) {
            // The point is taken from the section's place in the header and moved 10 pixels in,
            // away from the border where a drag would resize the column.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
            // The first click gives Alpha, beta, gamma, which is 2,1,3; the second gives gamma,
            // beta, Alpha, which is 3,1,2.
            orders << RowNumbers(preview).join(',');
        }
        Click(preview, "btnCancel");
    });
    script.DriveDialog([&](QDialog &d) { Click(d, "btnCancel"); });
    SelectBankQuestions(fBank, nullptr, &fUser);
    // Typed order first; then by title ignoring case, and reversed by a second click.
    EXPECT_EQ(orders, (QStringList{"3,1,2", "2,1,3", "3,1,2"}));
}

TEST_P(SelectWindows, ShowColumnsAddsAColumnAndKeepsTheTicks)
{
    Store(1, "One");
    Store(2, "Two");
    TfrmColumns chooser; // the program's one chooser while it exists
    QStringList before, after;
    bool stillTicked = false;
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &d) {
        TypeLines(d, {"1", "2"});
        Click(d, "btnOK");
    });
    script.DriveDialog([&](QDialog &preview) {
        auto *view = preview.findChild<QTableView *>("lvQuestions");
        // Reads the headings from the model anew at each call, so the same function serves before
        // and after the change.
        auto captions = [view] {
            QStringList out;
            for (int c = 0; c < view->model()->columnCount(); ++c)
                out << view->model()->headerData(c, Qt::Horizontal).toString();
            return out;
        };
        before = captions();
        // Ticked before the columns change, so that a rebuilt table which lost its ticks would be
        // noticed.
        TickRow(preview, 1);
        auto *show = preview.findChild<QAction *>("mnuShowColumns");
        EXPECT_EQ(show->shortcut(), QKeySequence(Qt::Key_F8));
        // The column chooser runs within this call, so the headings read next already show its
        // result.
        show->trigger();
        after = captions();
        stillTicked = static_cast<TfrmPreview &>(preview).Logic().Row(1).Ticked;
        Click(preview, "btnCancel");
    });
    script.DriveDialog([&](QDialog &columns) {
        auto *available = columns.findChild<QListWidget *>("lbAvailableColumns");
        const auto found = available->findItems("Times Used", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        available->setCurrentItem(found.first());
        // This is a tool button, which the Click helper would not find, as it looks for push
        // buttons.
        QTest::mouseClick(columns.findChild<QToolButton *>("btnAdd"), Qt::LeftButton);
        Click(columns, "btnOK");
    });
    SelectBankQuestions(fBank, nullptr, &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    EXPECT_EQ(script.Remaining(), 0);
    EXPECT_FALSE(before.contains("Times Used"));
    // The new column goes to the end, behind those already shown.
    EXPECT_EQ(after.value(after.size() - 1), "Times Used");
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(stillTicked);
}

TEST_P(SelectWindows, APreviewOnlyCategoryColumnHasItsDataAfterTheChooserServedAnotherList)
{
    Store(1, "One");
    // Category 1 of the bank is "Anatomy", and the second insert ties question 1 to it. The
    // preview has to show this text in the category column.
    Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
        "VALUES ('BANKA', 1, 0, 1, -1, 'Anatomy', 1)");
    Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
        "VALUES ('BANKA', 1, -1, 1, -1)");
    TDefaults &d = *Defaults;
    // The bank's settings are in place, as once a window has opened it, so the column set here stays.
    d.SetBank(QStringLiteral("BANKA"), TQuestionNaming::Questions);
    d.ColumnCategories().clear();
    auto &category = *d.ColumnCategories().emplace_back(std::make_unique<TShowType>("category0", ctString));
    category.sVisible = true;
    category.sPosition = 0;
    // The column is switched on for the preview alone, so the list the chooser is filled for below
    // does not include it.
    category.sCalledFrom = CalledFromBit(cfPreview);
    TfrmColumns chooser; // the program's one chooser while it exists
    // The questions view fills its list first, so the chooser stands filled for that list.
    chooser.SetCalledFrom(cfQnChild);
    // Fills the chooser for the other list on purpose: the preview must find its own columns and
    // not take over what stands here.
    chooser.PopulateListBoxes();
    // Stays as it is when no heading "Category" is found, so a failure tells a column that is not
    // there from one that is empty.
    QString shown = QStringLiteral("no category column");
    TScriptedDialogService script;
    script.DriveDialog([&](QDialog &select) {
        TypeLines(select, {"1"});
        Click(select, "btnOK");
    });
    script.DriveDialog([&](QDialog &preview) {
        const QAbstractItemModel *model = preview.findChild<QTableView *>("lvQuestions")->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Category"))
                shown = model->index(0, c).data().toString();
        Click(preview, "btnCancel");
    });
    SelectBankQuestions(fBank, nullptr, &fUser);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('|').toStdString();
    EXPECT_EQ(shown, QStringLiteral("Anatomy"));
}

} // namespace

// Runs the tests above once for each database the macro provides.
TH_INSTANTIATE_DB_TEST(SelectWindows);
