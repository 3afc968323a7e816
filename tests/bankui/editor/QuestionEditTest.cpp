// The question editor driven offscreen through its controls: every style opened and closed with OK leaves the
// stored rows as they were, one edited control changes its field, validation keeps the editor on the failing
// page, read-only mode, captions from the vocabulary.
#include "bankui/editor/QuestionEdit.h"
#include "document/OvCustomRichEdit.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

using EditorForm = EditorFormTest;

// The form edits q in place, so a second load of the same row, original, is taken before the
// editor opens and stays untouched as the baseline. ExpectStoredUnchanged is then given the edited
// object, that baseline and what StoreForEditing returned.
TEST_P(EditorForm, OKWithoutEditsLeavesEveryStyleAsStored)
{
    // Incremented before use, so the first style is stored as question 41. Each style needs a
    // number of its own because the rows stay in BANKA while the loop goes on.
    int number = 40;
    for (TQuestionStyle style : EditedStyles()) {
        SCOPED_TRACE(QuestionStyleNames[style].toStdString());
        ++number;
        const auto before = StoreForEditing(style, number, 2);
        auto q = LoadQuestion(QStringLiteral("BANKA"), number);
        auto original = LoadQuestion(QStringLiteral("BANKA"), number);
        auto form = Open(*q);
        if (style == qsOSCE || style == qsPMP) {
            EXPECT_EQ(form->tabLanguage->count(), 3) << "one tab per person sheet";
        }
        // Runs only when TH_EDITOR_SHOTS names a folder. The width is part of the file name so
        // that the two sizes of a page do not overwrite each other; the style goes in as its
        // number.
        if (const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS"); !dir.isEmpty()) {
            // For looking at each style's pages at the default size and at 1280x800.
            for (const QSize size : {form->size(), QSize(1280, 800)}) {
                // The list of sizes is built once, before the first resize, so its first entry is
                // still the size the editor opened with.
                form->resize(size);
                for (const char *page : {"tbsQuestion", "tbsItem1", "tbsStyle", "tbsProperties"}) {
                    form->ActivatePage(page);
                    // Lets the layout and paint events left by the resize and the page change run
                    // before the page is grabbed.
                    QApplication::processEvents();
                    form->grab().save(
                        QStringLiteral("%1/%2-%3-%4.png").arg(dir).arg(int(style)).arg(page).arg(size.width()));
                }
            }
        }
        VisitAndOK(*form);
        EXPECT_EQ(form->result(), int(mrOK));
        ExpectStoredUnchanged(*q, *original, before);
    }
}

TEST_P(EditorForm, ATypedChangeReachesExactlyItsField)
{
    // One edit described twice. Edit makes it through a control of the open form, Expect makes the
    // same change with the model's setters on a second copy of the question, and the two questions
    // must then compare equal. A new case therefore needs both halves to name the same value.
    struct TCase {
        TQuestionStyle Style;
        QString Page;
        std::function<void(TfrmQuestionEdit &)> Edit;
        std::function<void(TQuestion &)> Expect;
    };
    // Pages count items from 1 and the model from 0, so tbsItem2 goes with GetItem(1) and tbsItem1
    // with MTFItem(0). The rich text fields are shared between pages: redQuestion holds an
    // option's text while tbsItem2 is active, so the page named in a case decides which field its
    // edit reaches.
    const std::vector<TCase> cases = {
        {qsSingleCA, "tbsProperties",
         [](TfrmQuestionEdit &f) { f.findChild<QLineEdit *>("edtQnTitle")->setText("Renamed"); },
         [](TQuestion &q) { q.SetTitle("Renamed"); }},
        {qsSingleCA, "tbsStyle", [](TfrmQuestionEdit &f) { f.findChild<QLineEdit *>("edtCorrect")->setText("2"); },
         [](TQuestion &q) { TextOf<TSCAQuestion>(q)->SetCorrect(2.0f); }},
        {qsSingleCA, "tbsItem2", [](TfrmQuestionEdit &f) { f.redQuestion->SetText("Changed option"); },
         [](TQuestion &q) { TextOf<TSCAQuestion>(q)->GetItem(1)->SetText(Rtf("Changed option")); }},
        {qsMultipleTF, "tbsItem1", [](TfrmQuestionEdit &f) { f.findChild<QRadioButton *>("rbTrue")->click(); },
         [](TQuestion &q) { TextOf<TMTFQuestion>(q)->MTFItem(0)->SetAnswer(1); }},
        {qsShortEssay, "tbsQuestion", [](TfrmQuestionEdit &f) { f.redPosFeedback->SetText("Other answer"); },
         [](TQuestion &q) { TextOf<TSWAQuestion>(q)->SetAnswer(Rtf("Other answer")); }},
        {qsOSCE, "tbsOSCE",
         [](TfrmQuestionEdit &f) { f.findChild<QPlainTextEdit *>("memPersonnel")->setPlainText("Two"); },
         [](TQuestion &q) { q.SetPersonnel("Two"); }},
        {qsPMP, "tbsFlags", [](TfrmQuestionEdit &f) { f.findChild<QCheckBox *>("chkFlag1")->click(); },
         [](TQuestion &q) { q.SetFlag(1, true); }},
    };
    int number = 60;
    for (const TCase &c : cases) {
        // The seven cases use questions 61 to 67, so two cases with the same style still have
        // separate rows.
        ++number;
        SCOPED_TRACE(c.Page.toStdString());
        InsertQuestion(*MakeEditorQuestion(c.Style, number));
        auto q = LoadQuestion(QStringLiteral("BANKA"), number);
        auto expected = LoadQuestion(QStringLiteral("BANKA"), number);
        c.Expect(*expected);
        auto form = Open(*q);
        form->ActivatePage(c.Page);
        c.Edit(*form);
        // Moving to another page before OK checks that an edit survives its page being left. The
        // short essay case is already on tbsQuestion, so there the text has to be picked up
        // without a real page change.
        form->ActivatePage(QStringLiteral("tbsQuestion"));
        form->btnOK->click();
        // Equality with the expected copy shows that the edit arrived and that no other compared
        // field moved with it.
        EXPECT_TRUE(q->Compare(expected.get()));
        // The row is loaded again and must still differ from q. This proves that the edit had an
        // effect Compare can see, and that OK changes the question in memory without writing the
        // row.
        EXPECT_FALSE(q->Compare(LoadQuestion(QStringLiteral("BANKA"), number).get()));
    }
}

TEST_P(EditorForm, TheFormattingKeysFormatTheSelectionOfARichTextField)
{
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 70));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 70);
    auto form = Open(*q);
    // Qt gives a widget keyboard focus only while its window is the active one, so without this
    // the setFocus below would not take effect yet.
    QApplication::setActiveWindow(form.get());
    for (TOvCustomRichEdit *field : {form->redQuestion, form->redPosFeedback}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        // Fresh text for each field. Start 0 and length 5 select "Heart" and leave " sounds"
        // outside the selection.
        field->SetText("Heart sounds");
        field->SetSelStart(0);
        field->SetSelLength(5);
        // Each row gives the whole style expected after its key, not the change made by it, so the
        // rows depend on their order. The last one presses Ctrl+B a second time: bold goes off
        // again while italic and underline stay.
        const struct {
            Qt::Key Key;
            int Style;
        } keys[] = {{Qt::Key_B, fsBold},
                    {Qt::Key_I, fsBold | fsItalic},
                    {Qt::Key_U, fsBold | fsItalic | fsUnderline},
                    {Qt::Key_B, fsItalic | fsUnderline}};
        for (const auto &k : keys) {
            QTest::keyClick(field, k.Key, Qt::ControlModifier);
            EXPECT_EQ(field->SelAttributes().Style(), k.Style) << char(k.Key);
        }
        // A key that reached the text as a letter would have replaced the selection, so finding
        // "Heart" still selected rules that out.
        EXPECT_EQ(field->SelText(), "Heart") << "the keys type nothing";
        // "Heart " takes positions 0 to 5, so 7 lies inside "sounds", clear of the formatted word
        // and its edge.
        field->SetSelStart(7);
        EXPECT_EQ(field->SelAttributes().Style(), 0) << "only the selection is formatted";
    }
    const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS");
    if (!dir.isEmpty())
        form->grab().save(dir + QStringLiteral("/editor-formatting-keys.png"));
}

TEST_P(EditorForm, WithoutStoredStatusesTheStatusBoxOffersTheLetters)
{
    // A precondition for the rest of the test: the letters are offered in place of stored
    // statuses, so with any stored the count of 26 would not hold.
    ASSERT_EQ(Defaults->StatusCount, 0) << "a new database stores no status";
    auto made = MakeEditorQuestion(qsSingleCA, 75);
    // Status numbers start at 1 while the box counts from 0: status 2 is shown as "B", which is
    // entry 1.
    made->SetUserStatus(2);
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 75);
    auto form = Open(*q);
    form->ActivatePage(QStringLiteral("tbsProperties"));
    auto *status = form->findChild<QComboBox *>("edtStatus");
    ASSERT_EQ(status->count(), 26);
    EXPECT_EQ(status->itemText(0), QStringLiteral("A"));
    EXPECT_EQ(status->itemText(25), QStringLiteral("Z"));
    EXPECT_EQ(status->currentText(), QStringLiteral("B"));
    // "D" is entry 3 of the box, so status 4 is expected after OK. The lookup by text keeps the
    // test from relying on that same offset when it chooses.
    status->setCurrentIndex(status->findText(QStringLiteral("D")));
    const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS");
    if (!dir.isEmpty()) {
        status->showPopup();
        form->grab().save(dir + QStringLiteral("/editor-status-letters.png"));
        status->hidePopup();
    }
    form->ActivatePage(QStringLiteral("tbsQuestion"));
    form->btnOK->click();
    EXPECT_EQ(q->UserStatus(), 4) << "the letter chosen is the number stored";
}

TEST_P(EditorForm, RetryKeepsTheEditorOnTheFailingPage)
{
    // Set before OK is clicked, because the messages this test scripts come from the validation
    // that OK starts.
    Defaults->QuestionValidate = true;
    auto made = MakeEditorQuestion(qsMultipleTF, 70);
    // Two faults are planted in different items so that there are two messages in a known order:
    // an answer of -1 counts as missing for the second item (b), and an empty text does for the
    // third (c).
    TextOf<TMTFQuestion>(*made)->MTFItem(1)->SetAnswer(-1);
    TextOf<TMTFQuestion>(*made)->GetItem(2)->SetText(QByteArray());
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 70);
    auto form = Open(*q);
    {
        // Each block has its own dialog service, so the second OK click starts with new answers
        // and an empty list of requests. The answers are used in order: Ignore for item b, Retry
        // for item c.
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrIgnore).AnswerMessage(mrRetry);
        form->btnOK->click();
        // ASSERT rather than EXPECT, because the lines below index the first two requests.
        ASSERT_EQ(dialogs.Requests().size(), 2u) << dialogs.Problems().join("; ").toStdString();
        EXPECT_EQ(dialogs.Requests()[0].Text, QStringLiteral("Item b Answer Missing."));
        EXPECT_EQ(dialogs.Requests()[0].Buttons, TMsgDlgButtons(mbRetry | mbIgnore));
        EXPECT_EQ(dialogs.Requests()[1].Text, QStringLiteral("Item c Text Missing."));
        EXPECT_TRUE(form->isVisible()) << "Retry keeps the editor open";
        // The page shown belongs to the message answered with Retry. Item b's problem came first
        // but was ignored, so tbsItem2 is not the one to stay on.
        EXPECT_EQ(form->MainPageControl->currentWidget()->objectName(), QStringLiteral("tbsItem3"));
        EXPECT_EQ(form->ModalResult(), int(mrNone));
    }
    {
        // Nothing was corrected in between, so the same two messages come again: an Ignore counts
        // for one OK click and is not remembered for the next.
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrIgnore).AnswerMessage(mrIgnore);
        form->btnOK->click();
        EXPECT_EQ(dialogs.Requests().size(), 2u);
        EXPECT_EQ(form->result(), int(mrOK)) << "Ignore on every message lets OK complete";
    }
}

TEST_P(EditorForm, ReadOnlyDisablesEditingAndHidesOK)
{
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 80));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 80);
    // The second argument opens the editor read-only although the question has no lock yet. This
    // form stays open while q is locked further down, which the last check of the test depends on.
    auto form = Open(*q, true);
    EXPECT_FALSE(form->btnOK->isVisible());
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("&Close"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("View Question 80 - Title 80"));
    // Esc is the editor's Cancel (here Close).
    bool cancelled = false;
    QObject::connect(form->btnCancel, &QPushButton::clicked, [&] { cancelled = true; });
    // The key is sent to an edit field and not to the button, so it has to find its way from there
    // to Cancel.
    QTest::keyClick(form->findChild<QWidget *>("edtQnTitle"), Qt::Key_Escape);
    EXPECT_TRUE(cancelled);
    for (const char *name : {"edtQnTitle", "memSynopsis", "redQuestion", "edtCorrect", "chkQnOmit", "cbxCourse"})
        EXPECT_FALSE(form->findChild<QWidget *>(name)->isEnabled()) << name;

    // A locked question: an administrator may clear the locks, anyone else only views it.
    q->SetExamStatus(estSelected);
    // The level has to be set before Open: the same locked question gives an administrator OK and
    // the lock box, and an author neither.
    fUser.SetUserLevel(ulAdministrator);
    // Both say why at once, on the page the editor opens on, not only on the Properties page.
    auto admin = Open(*q);
    EXPECT_TRUE(admin->btnOK->isVisible());
    EXPECT_TRUE(admin->findChild<QCheckBox *>("chkExam")->isEnabled());
    EXPECT_FALSE(admin->findChild<QWidget *>("edtQnTitle")->isEnabled());
    // Uses EXPECT because gtest's ASSERT macros return without a value and would not compile in a
    // lambda that returns the label's text. isVisibleTo asks whether the label would show with the
    // form, whatever the state of the form itself.
    const auto notice = [](TfrmQuestionEdit &f) {
        auto *label = f.findChild<QLabel *>("lblButtons");
        EXPECT_EQ(f.MainPageControl->currentWidget(), f.Page("tbsQuestion"));
        EXPECT_TRUE(label->isVisibleTo(&f));
        return label->text();
    };
    EXPECT_EQ(notice(*admin), QStringLiteral("Question is locked for Exam."));
    fUser.SetUserLevel(ulAuthor);
    // A second lock, so that the author's notice has to join two reasons with a semicolon after
    // "Read only:".
    q->SetExportStatus(xstExported);
    auto author = Open(*q);
    EXPECT_FALSE(author->btnOK->isVisible());
    EXPECT_FALSE(author->findChild<QCheckBox *>("chkExam")->isEnabled());
    EXPECT_EQ(notice(*author), QStringLiteral("Read only: Question is locked for Exam; Question is locked for Export"));
    SaveShot(*author, "question-editor-locked");
    // This form was opened before q was locked, so its notice gives no reason even though q
    // carries two locks by now.
    EXPECT_EQ(notice(*form), QStringLiteral("Read only.")) << "a view that is not locked says no lock";
}

TEST_P(EditorForm, CaptionsFollowTheVocabulary)
{
    // The labels are changed before the editor opens because its captions are made from them.
    // "Stem" has to gain an s in "Linked Stems", while "Choices" already ends in one and must stay
    // as it is.
    Defaults->QuestionLabel = QStringLiteral("Stem");
    Defaults->OptionLabel = QStringLiteral("Choices");
    Defaults->OmitLabel = QString();
    Defaults->CategoryLabel = QStringLiteral("Topic");
    InsertQuestion(*MakeEditorQuestion(qsExtended, 90));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 90);
    auto form = Open(*q);
    // Finds the tab through its page object, so the checks do not depend on the order of the tabs.
    auto tab = [&](const char *page) {
        return form->MainPageControl->tabText(form->MainPageControl->indexOf(form->Page(page)));
    };
    EXPECT_EQ(tab("tbsQuestion"), QStringLiteral("Stem"));
    EXPECT_EQ(tab("tbsOptions"), QStringLiteral("Choices")) << "a label ending in s is not pluralised again";
    EXPECT_EQ(tab("tbsItem1"), QStringLiteral("Item 1"));
    EXPECT_EQ(form->findChild<QLabel *>("lblLinked")->text(), QStringLiteral("Linked Stems"));
    EXPECT_EQ(form->findChild<QLabel *>("lblCategories")->text(), QStringLiteral("Topic"));
    EXPECT_EQ(form->findChild<QCheckBox *>("chkExam")->text(), QStringLiteral("Stem is locked for Exam"));
    EXPECT_FALSE(form->findChild<QCheckBox *>("chkQnOmit")->isVisible()) << "an empty omit label hides the box";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Stem 90 - Title 90"));
    // The argument is null here and on the item page below, so the change from QU_A to IT_B comes
    // from the active page alone.
    EXPECT_EQ(form->GetHelpSubContext(nullptr), QStringLiteral("QU_A"));
    // The item page stays active to the end of the test; the refused language change below depends
    // on that.
    form->ActivatePage(QStringLiteral("tbsItem1"));
    EXPECT_EQ(form->GetHelpSubContext(nullptr), QStringLiteral("IT_B"));
    // The item's category buttons work, and their hints say what they do.
    auto *addCategory = form->findChild<QWidget *>("btnAddItemCategory");
    auto *deleteCategory = form->findChild<QWidget *>("btnDeleteItemCategory");
    EXPECT_TRUE(addCategory->isEnabled());
    EXPECT_EQ(addCategory->toolTip(), QStringLiteral("Add Topic"));
    EXPECT_EQ(deleteCategory->toolTip(), QStringLiteral("Delete Topic"));
    EXPECT_FALSE(form->ChangeLanguageTab(0)) << "language tabs change only from the Question page";

    const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS");
    if (!dir.isEmpty())
        form->grab().save(dir + QStringLiteral("/editor-em-item.png"));
}

// A TEST_P body is only a pattern in gtest: without this instantiation none of the tests above
// would run.
TH_INSTANTIATE_DB_TEST(EditorForm);

} // namespace
