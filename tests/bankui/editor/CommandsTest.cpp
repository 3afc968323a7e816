// The editor's list commands through its window: items added, deleted and moved with the answer key on its
// item, extended-matching options with the responses of multi-answer items in step, categories picked in the
// category picker and stored, linked questions stored in both directions, documents that are refused, and the
// statistics history.
#include "bankui/CategoryChild.h"
#include "bankui/EMResponses.h"
#include "bankui/QuestionList.h"
#include "bankui/editor/EMItemScores.h"
#include "bankui/editor/Hotspots.h"
#include "bankui/editor/Keyword.h"
#include "bankui/editor/QuestionDocuments.h"
#include "data/dmTHData.h"
#include "document/OvCustomRichEdit.h"
#include "model/SCAQuestion.h"
#include "shell/ScriptedDialogService.h"
#include "shell/ShellLauncher.h"
#include "tests/bankui/EditorTestSupport.h"
#include "tests/bankui/InkSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

using EditorCommands = EditorFormTest;

// Collects the captions of the item pages in tab order. The page of a deleted item stays in the
// control and is only hidden, so count() alone would be too high; the test on the object name
// leaves out pages such as tbsQuestion and tbsOptions.
QStringList TabCaptions(const TfrmQuestionEdit &form)
{
    QStringList captions;
    for (int i = 0; i < form.MainPageControl->count(); ++i)
        if (form.MainPageControl->isTabVisible(i) &&
            form.MainPageControl->widget(i)->objectName().startsWith(QLatin1String("tbsItem")))
            captions << form.MainPageControl->tabText(i);
    return captions;
}

// Reads a list widget row by row, so that one comparison with a QStringList checks content, order
// and duplicates together. The name must belong to a QListWidget inside the form, since findChild
// gives null for anything else.
QStringList Entries(const TfrmQuestionEdit &form, const char *list)
{
    QStringList texts;
    auto *w = form.findChild<QListWidget *>(list);
    for (int i = 0; i < w->count(); ++i)
        texts << w->item(i)->text();
    return texts;
}

// Insists that the action is enabled before running it: an action switched off with
// setEnabled(false) ignores trigger(), and the test would then fail later at a less telling place.
// ASSERT needs a function returning void and leaves only this helper, so the calling test goes on
// after a failure here.
void Trigger(TfrmQuestionEdit &form, const char *action)
{
    QAction *a = form.findChild<QAction *>(action);
    ASSERT_TRUE(a->isEnabled()) << action << " " << a->toolTip().toStdString();
    a->trigger();
}

// Follows one answer through delete, move and add. Items a, b, c with answer b become a, b with
// answer a once the first is deleted; moving that item right makes the answer b again; the added
// item takes c and leaves the answer alone. The stored question must show the same state.
TEST_P(EditorCommands, ItemsKeepTheAnswerOnItsItemThroughTheWindow)
{
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 10)); // items a, b, c; the answer is b
    auto q = LoadQuestion(QStringLiteral("BANKA"), 10);
    auto form = Open(*q);
    auto *answer = form->findChild<QLineEdit *>("edtAnswer");
    ASSERT_EQ(answer->text(), QStringLiteral("b"));

    // The item actions work on the page in view, so the page is chosen before each of them. Here
    // it is item a, which is not the answer, so the answer has to shift and not disappear.
    form->ActivatePage("tbsItem1");
    {
        TScriptedDialogService dialogs;
        // The reply is queued before the action runs, because the question is asked and answered
        // inside the trigger.
        dialogs.AnswerMessage(mrNo);
        Trigger(*form, "actDeleteItem");
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Delete Item a?"));
        EXPECT_EQ(TabCaptions(*form).size(), 3) << "No keeps the item";
    }
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrYes);
        Trigger(*form, "actDeleteItem");
    }
    EXPECT_EQ(TabCaptions(*form), QStringList({"Item a", "Item b"})) << "the later pages take the lower numbers";
    EXPECT_EQ(answer->text(), QStringLiteral("a")) << "the answer moved down with its item";
    // After a deletion the editor shows the question page and not a neighbouring item, which is
    // why the next step has to activate an item page again.
    EXPECT_EQ(form->MainPageControl->currentWidget()->objectName(), QStringLiteral("tbsQuestion"));

    // The answer item, now item a, moves right and stays the answer; the page in view shows it.
    form->ActivatePage("tbsItem1");
    Trigger(*form, "actMoveRight");
    EXPECT_EQ(form->MainPageControl->currentWidget()->objectName(), QStringLiteral("tbsItem2"));
    // The same rich edit shows the text of whichever page is in view. The text made for the second
    // item proves that the content moved along with the page number and not just the tab.
    EXPECT_EQ(form->redQuestion->Text(), QStringLiteral("Item 2 of sheet 0"));
    EXPECT_EQ(answer->text(), QStringLiteral("b"));

    // Adding reuses the page the deletion hid.
    Trigger(*form, "actAddItem");
    EXPECT_EQ(TabCaptions(*form), QStringList({"Item a", "Item b", "Item c"}));
    EXPECT_EQ(form->MainPageControl->currentWidget()->objectName(), QStringLiteral("tbsItem3"));
    // The add left the new page in view, so this text goes to item c. Going to another page before
    // OK also covers text that was typed on a page no longer shown.
    form->redQuestion->SetText("A new option");
    form->ActivatePage("tbsQuestion");
    form->btnOK->click();
    ASSERT_EQ(form->result(), int(mrOK));
    SaveEdited(*q);

    // A fresh load checks what reached the database; q itself was edited by the form and would
    // show the changes even if the save had dropped them.
    auto stored = LoadQuestion(QStringLiteral("BANKA"), 10);
    auto *sca = TextOf<TSCAQuestion>(*stored);
    ASSERT_EQ(sca->Items().size(), 3u);
    // Answer() counts from 1 and GetItem() from 0, so answer 2 is the item at index 1, read just
    // below.
    EXPECT_EQ(sca->Answer(), 2);
    TRichDocument doc;
    doc.LoadFromStream(sca->GetItem(1)->Text());
    EXPECT_EQ(doc.Text(), QStringLiteral("Item 2 of sheet 0")) << "the answer item is the one stored as answer";
    doc.LoadFromStream(sca->GetItem(2)->Text());
    EXPECT_EQ(doc.Text(), QStringLiteral("A new option"));
}

// Deletes, moves, adds and cuts options while three stems refer to them. Stems 0 and 2 hold a
// single option number that must be renumbered or cleared; stem 1 holds one response per option,
// and its list must grow, shrink and lose the right entry together with the options.
TEST_P(EditorCommands, OptionsKeepSingleAnswersAndResponsesInStep)
{
    auto made = MakeEditorQuestion(qsExtended, 11); // options 1-4; stems answer 3, 1 and 4
    TEMItem *multi = TextOf<TEMQuestion>(*made)->Stem(1);
    multi->SetMultiple(true);
    // Only the response of the third option is correct. When option c is deleted that mark must
    // vanish; had the last response been dropped instead, index 2 would still be correct and the
    // check after the deletion would fail.
    for (int o = 0; o < 4; ++o) {
        auto r = std::make_unique<TEMResponse>();
        r->SetCorrect(o == 2);
        multi->Responses().push_back(std::move(r));
    }
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 11);
    // Makes sure that the responses survived storing and loading, so that later counts measure the
    // editor's work alone.
    ASSERT_EQ(TextOf<TEMQuestion>(*q)->Stem(1)->Responses().size(), 4u);
    auto form = Open(*q);
    form->ActivatePage("tbsItem2");
    SaveShot(*form, "editor-em-item");
    form->ActivatePage("tbsOptions");
    SaveShot(*form, "editor-options");
    auto *spin = form->findChild<QSpinBox *>("seOptions");
    ASSERT_EQ(spin->value(), 4);

    // On the options page the field with the focus decides which option the item actions work on,
    // so focus here takes the place of choosing an item page.
    form->findChild<TOvCustomRichEdit *>("redOption3")->setFocus();
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrYes);
        Trigger(*form, "actDeleteItem");
        EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Delete Option c?"));
    }
    // Points into the question that the form is editing. The option commands change it at once, so
    // the checks below read the result before OK is pressed.
    auto *em = TextOf<TEMQuestion>(*q);
    EXPECT_EQ(spin->value(), 3);
    EXPECT_EQ(form->findChild<TOvCustomRichEdit *>("redOption3")->Text(), QStringLiteral("Option 4"));
    // findChild also finds hidden widgets, so null means that the fourth row is gone and not
    // merely out of sight.
    EXPECT_EQ(form->findChild<QWidget *>("redOption4"), nullptr);
    // Option 3 is deleted, so the answers 3 and 4 of the first and last stem become 0 and 3. An
    // answer of 0 stands for none, as options are counted from 1.
    EXPECT_EQ(em->Stem(0)->Answer(), 0) << "the answer on the deleted option is none";
    EXPECT_EQ(em->Stem(2)->Answer(), 3) << "a later answer moves down";
    ASSERT_EQ(em->Stem(1)->Responses().size(), 3u);
    EXPECT_FALSE(em->Stem(1)->Responses()[2]->Correct()) << "the deleted option's response went with it";

    // Moving option 2 left swaps it with option 1. The last stem answers option 3, which takes no
    // part in the swap, and so keeps its number.
    form->findChild<TOvCustomRichEdit *>("redOption2")->setFocus();
    Trigger(*form, "actMoveLeft");
    // The multi-answer item has no single answer here, although it was made with answer 1; an
    // answer still followed through the swap would read 2.
    EXPECT_EQ(em->Stem(1)->Answer(), 0);
    EXPECT_EQ(form->findChild<TOvCustomRichEdit *>("redOption1")->Text(), QStringLiteral("Option 2"));
    EXPECT_EQ(em->Stem(2)->Answer(), 3);

    Trigger(*form, "actAddItem");
    EXPECT_EQ(spin->value(), 4);
    EXPECT_EQ(em->Stem(1)->Responses().size(), 4u) << "Add gives the multi-answer item a response";
    // Cutting the count from 4 to 2 removes options 3 and 4 in one step. The last stem answered 3,
    // which no longer exists, so its answer is cleared and not lowered to the last option left.
    spin->setValue(2);
    EXPECT_EQ(em->Options().size(), 2u);
    EXPECT_EQ(em->Stem(1)->Responses().size(), 2u) << "the count keeps the responses one per option";
    EXPECT_EQ(em->Stem(2)->Answer(), 0) << "an answer past the last option is none";
    // Options on the picture hide the rows; the options stay as they are.
    auto *onPicture = form->findChild<QCheckBox *>("chkOptionsOnPicture");
    onPicture->click();
    EXPECT_FALSE(form->findChild<QWidget *>("pnlOptions")->isVisible());
    EXPECT_EQ(em->Options().size(), 2u);
    form->btnOK->click();
    // The check box ends up as the bit with value 2 in the layout; the mask keeps the test
    // independent of the other bits.
    EXPECT_EQ(em->Layout() & 2, 2);
    SaveEdited(*q);
    auto stored = LoadQuestion(QStringLiteral("BANKA"), 11);
    EXPECT_EQ(TextOf<TEMQuestion>(*stored)->Options().size(), 2u);
    EXPECT_EQ(TextOf<TEMQuestion>(*stored)->Stem(1)->Responses().size(), 2u);
}

// Runs the category list from picking to storing. The list shows descriptions while the question
// keeps category numbers, so removing General and keeping Renal must leave the stored value 3.
TEST_P(EditorCommands, CategoriesArePickedInThePickerAndStored)
{
    // Builds a small tree: General is category 1 on level 0 with parent 0, and the other two are
    // on level 1 with parent 1. Each placeholder is filled wherever it occurs, so the number also
    // serves as the order and the level also as the parent.
    const char *const names[] = {"General", "Cardiology", "Renal"};
    for (int n = 1; n <= 3; ++n)
        Exec(QStringLiteral("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                            "[description], [status]) VALUES ('BANKA', %1, %2, %1, %2, '%3', 1)")
                 .arg(n)
                 .arg(n == 1 ? 0 : 1)
                 .arg(QLatin1String(names[n - 1])));
    auto made = MakeEditorQuestion(qsSingleCA, 12);
    // Starts from exactly one known category, which the check on the disabled delete button
    // depends on.
    made->Categories().Clear();
    made->Categories().Add("1");
    InsertQuestion(*made);
    TdmTHData data;
    data.SetDatasets(dtADO);
    ASSERT_TRUE(fBank.LoadFromDatabase(MainConnection(), "BANKA"));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 12);
    auto form = Open(*q);
    form->SetCategoryTable(data.dsQuestionCat.get());
    form->ActivatePage("tbsLinks");
    ASSERT_EQ(Entries(*form, "lbxCategories"), QStringList({"General"}));
    auto *list = form->findChild<QListWidget *>("lbxCategories");
    list->setCurrentRow(0);
    // A row is selected, so the button is disabled because this is the only category and not
    // because nothing is chosen. With two entries, further down, the same button works on the same
    // row.
    EXPECT_FALSE(form->findChild<QPushButton *>("btnDeleteCategory")->isEnabled()) << "the last one stays";

    // The real picker: the user chooses a node and presses Enter.
    auto pick = [&](const QString &node) {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            auto &picker = static_cast<TfrmCategoryChild &>(d);
            // The search has to be recursive, because Renal lies below General and a plain search
            // looks at top-level nodes only. Exactly one match is demanded, so the choice cannot
            // be ambiguous.
            const auto found = picker.tvwCategories->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1) << node.toStdString();
            picker.tvwCategories->setCurrentItem(found[0]);
            picker.done(mrOK);
        });
        form->findChild<QPushButton *>("btnAddCategory")->click();
        EXPECT_EQ(dialogs.Remaining(), 0);
    };
    pick("Renal");
    pick("Renal");
    EXPECT_EQ(Entries(*form, "lbxCategories"), QStringList({"General", "Renal"})) << "a category is listed once";
    // A number the bank does not have adds nothing.
    form->SetCategoryPicker([] { return 99; });
    form->findChild<QPushButton *>("btnAddCategory")->click();
    EXPECT_EQ(Entries(*form, "lbxCategories").size(), 2);

    // General is row 0 and goes; Renal remains as the only category and is stored by its number.
    list->setCurrentRow(0);
    form->findChild<QPushButton *>("btnDeleteCategory")->click();
    form->btnOK->click();
    SaveEdited(*q);
    auto stored = LoadQuestion(QStringLiteral("BANKA"), 12);
    EXPECT_EQ(stored->Categories().ToQStringList(), QStringList({"3"}));
}

// Starts with 20 related to 23, and 21 linked to 22 and 23. Choosing 21 for question 20 must bring
// 22 along and leave out 23, which is related already. After the save, 21 and 22 must name 20 in
// turn, although neither was opened in the editor.
TEST_P(EditorCommands, LinkedQuestionsBringTheirLinksAndAreStoredBothWays)
{
    for (int number : {20, 21, 22, 23}) {
        auto made = MakeEditorQuestion(qsSingleCA, number);
        // Removes any links the helper may have set, so that only the ones added below count.
        made->Linked().Clear();
        if (number == 21)
            made->Linked().Add("22"); // chosen together with 21, 22 comes along
        if (number == 20)
            made->Related().Add("23");
        if (number == 21)
            made->Linked().Add("23"); // already related to 20: skipped
        InsertQuestion(*made);
    }
    TdmTHData data;
    data.SetDatasets(dtADO);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 20);
    auto form = Open(*q);
    form->SetQuestionTable(data.dsQuestion.get());
    form->ActivatePage("tbsLinks");
    // The question list: the user picks 23 and 22 (a range) for the related list; 23 is related already.
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &d) {
            auto &list = static_cast<TfrmQuestionList &>(d);
            EXPECT_EQ(list.windowTitle(), QStringLiteral("Choose Related Question"));
            // The row of question 22 is looked up and not assumed. The selection then covers that
            // row and the next, which has to be 23 for the range to hold the two questions this
            // test is about.
            QTableWidget *grid = list.sgdQuestions;
            int row22 = -1;
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text() == "22")
                    row22 = r;
            ASSERT_GE(row22, 0);
            grid->clearSelection();
            grid->setRangeSelected(QTableWidgetSelectionRange(row22, 0, row22 + 1, 1), true);
            list.btnOK->click();
        });
        form->findChild<QPushButton *>("btnAddRelated")->click();
        ASSERT_EQ(dialogs.Remaining(), 0);
    }
    // 23 keeps its place and is not listed twice; 22 is appended behind it.
    EXPECT_EQ(Entries(*form, "lbxRelated"), QStringList({"23", "22"}));
    auto *related = form->findChild<QListWidget *>("lbxRelated");
    // Takes 22 out of the related list again. Left there, it would be kept out of the linked list
    // by the same rule that skips 23, and the linked list could not become 21 and 22.
    related->setCurrentRow(1);
    form->findChild<QPushButton *>("btnDeleteRelated")->click();
    EXPECT_EQ(Entries(*form, "lbxRelated"), QStringList({"23"}));
    QString caption;
    // Stands in for the question list window: it receives the caption and the number of the
    // question being edited, fills in the chosen numbers and returns true as an accepted choice.
    form->SetQuestionChooser([&](const QString &c, int current, QStringList &numbers) {
        caption = c;
        EXPECT_EQ(current, 20);
        // The choice includes 20, the question being edited. It must not be linked to itself, so
        // the list below holds just 21 and the 22 that 21 brings.
        numbers = {"21", "20"};
        return true;
    });
    form->SetCaptions();
    form->findChild<QPushButton *>("btnAddLinked")->click();
    EXPECT_EQ(caption, QStringLiteral("Choose Linked Question"));
    EXPECT_EQ(Entries(*form, "lbxLinked"), QStringList({"21", "22"}));
    SaveShot(*form, "editor-links");
    EXPECT_EQ(Entries(*form, "lbxRelated"), QStringList({"23"}));
    form->btnOK->click();
    SaveEdited(*q);

    EXPECT_EQ(LoadQuestion(QStringLiteral("BANKA"), 20)->Linked().ToQStringList(), QStringList({"21", "22"}));
    // 22 was never chosen by hand and came only through 21, yet it must also point back to 20.
    const QStringList linked22 = LoadQuestion(QStringLiteral("BANKA"), 22)->Linked().ToQStringList();
    EXPECT_TRUE(linked22.contains("20")) << linked22.join(',').toStdString();
    EXPECT_TRUE(LoadQuestion(QStringLiteral("BANKA"), 21)->Linked().ToQStringList().contains("20"));
}

// Takes the place of the desktop's opener: it notes each file name and reports success, so no
// program is started and the editor goes on as if the document had opened.
class TRecordingLauncher : public IShellLauncher
{
public:
    bool OpenDocument(const QString &fileName) override
    {
        Opened << fileName;
        return true;
    }
    QStringList Opened;
};

// Checks the refusal rule directly on a table of files first, and then through a read-only editor
// with one refused and one accepted document. A viewer may still open and print, but can change
// none of the lists.
TEST_P(EditorCommands, OnlyExistingPlainDocumentsAreOpenedOrPrinted)
{
    QTemporaryDir dir;
    // Creates a file in the temporary folder and returns its full path. The owner's execute bit is
    // added to the permissions the file already has, so it stays readable.
    auto write = [&](const QString &name, const QByteArray &bytes, bool executable) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    const QString notes = write("notes.txt", "plain notes\n", false);
    // Every refused case has its own trait. quiet.txt has a harmless name and no execute bit but
    // starts like a script; tool has plain content and only the execute bit; the last two are a
    // path with no file and a folder. The entries are created in order, so index 1 is run.sh.
    const struct {
        QString Path;
        bool Refused;
    } cases[] = {{notes, false},
                 {write("run.sh", "#!/bin/sh\necho hi\n", true), true},
                 {write("quiet.txt", "#!/bin/sh\necho hi\n", false), true},
                 {write("tool", "plain bytes", true), true},
                 {write("launch.desktop", "[Desktop Entry]\nExec=xterm\n", false), true},
                 {dir.filePath("missing.pdf"), true},
                 {dir.path(), true}};
    for (const auto &c : cases)
        EXPECT_EQ(!TQuestionDocuments::Refusal(c.Path).isEmpty(), c.Refused) << c.Path.toStdString();

    auto made = MakeEditorQuestion(qsSingleCA, 30);
    // The documents are one text with a path on each line. Row 0 of the list is therefore the
    // script and row 1 the plain notes, and the steps below rely on that.
    made->SetDocuments(cases[1].Path + "\r\n" + notes);
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 30);
    auto form = Open(*q, true);
    form->ActivatePage("tbsComment");
    auto *documents = form->findChild<QListWidget *>("memDocuments");
    EXPECT_FALSE(form->findChild<QAction *>("actNewDocument")->isEnabled()) << "read-only: nothing is added";
    TRecordingLauncher launcher;
    // Both replacements are shared beyond this form and refer to locals of this test, so they have
    // to be put back before the test ends; otherwise later code would call into objects that no
    // longer exist.
    IShellLauncher *previous = SetShellLauncher(&launcher);
    QStringList printed;
    TQuestionDocuments::SetRunner([&](const QString &program, const QStringList &args) {
        printed << program + ' ' + args.join(' ');
        return true;
    });
    {
        TScriptedDialogService dialogs;
        // One reply for the refused open and one for the refused print. The accepted document in
        // row 1 is expected to ask nothing, so no third reply is queued.
        dialogs.AnswerMessage(mrOK).AnswerMessage(mrOK);
        documents->setCurrentRow(0);
        Trigger(*form, "actOpenDocument");
        Trigger(*form, "actPrintDocument");
        EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 2u);
        EXPECT_TRUE(dialogs.Last().Text.contains("program or script")) << dialogs.Last().Text.toStdString();
        documents->setCurrentRow(1);
        Trigger(*form, "actOpenDocument");
        Trigger(*form, "actPrintDocument");
        EXPECT_EQ(dialogs.Problems(), QStringList());
    }
    SetShellLauncher(previous);
    TQuestionDocuments::SetRunner(nullptr);
    // The whole list is compared, so a launch of the refused script would show up as an extra
    // entry.
    EXPECT_EQ(launcher.Opened, QStringList({notes}));
    // The two dashes end the options of lp, so a file name that starts with a dash is still taken
    // as a name.
    EXPECT_EQ(printed, QStringList({"lp -- " + notes}));
    // The accepted document is still selected, so the action is off because of the read-only
    // editor and not for want of a selection.
    EXPECT_FALSE(form->findChild<QAction *>("actRemoveDocument")->isEnabled());
    // Nothing else that changes the lists is open to a viewer either.
    form->ActivatePage("tbsLinks");
    // Selects a keyword for the same reason: without a selection, a disabled delete button would
    // prove nothing about read-only.
    form->findChild<QListWidget *>("lbxKeywords")->setCurrentRow(0);
    for (const char *name : {"btnAddCategory", "btnAddKeyword", "btnDeleteKeyword", "btnAddLinked", "btnAddRelated"})
        EXPECT_FALSE(form->findChild<QPushButton *>(name)->isEnabled()) << name;
    // The first of three items could normally be deleted or moved right, so only the read-only
    // state explains why these actions are off.
    form->ActivatePage("tbsItem1");
    for (const char *name : {"actAddItem", "actDeleteItem", "actMoveRight"})
        EXPECT_FALSE(form->findChild<QAction *>(name)->isEnabled()) << name;
}

// Adds one file, then the same path in other letters, then a path that does not exist. One entry
// must remain, in the spelling chosen first.
TEST_P(EditorCommands, DocumentsAreAddedOnceAndRemovedWithoutTouchingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Notes.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 31));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 31);
    auto form = Open(*q);
    form->ActivatePage("tbsComment");
    {
        TScriptedDialogService dialogs;
        // Each run of the action takes one file answer, in this order. A single message reply is
        // queued, meant for the missing file.
        dialogs.AnswerFile({path}).AnswerFile({dir.filePath("notes.TXT")}).AnswerFile({dir.filePath("gone.txt")});
        dialogs.AnswerMessage(mrOK);
        for (int i = 0; i < 3; ++i)
            Trigger(*form, "actNewDocument");
        EXPECT_EQ(dialogs.Last().Text, "File does not exist: " + dir.filePath("gone.txt"));
    }
    EXPECT_EQ(Entries(*form, "memDocuments"), QStringList({path})) << "the same path in other letters is one";
    SaveShot(*form, "editor-documents");
    form->btnOK->click();
    // With one document the text is the bare path, without a line break after it.
    EXPECT_EQ(q->Documents(), path);
}

TEST_P(EditorCommands, HistoryListsNewestFirstAndDeletesOneExamination)
{
    auto made = MakeEditorQuestion(qsSingleCA, 40);
    auto *sca = TextOf<TSCAQuestion>(*made);
    auto add = [&](int no, TDateTime date, const QString &name) {
        auto s = std::make_unique<TSCAQnStats>();
        s->SetTestNo(no);
        s->SetTestDate(date);
        s->SetTestName(name);
        sca->Stats().push_back(std::move(s));
    };
    // The uses are added in neither rising nor falling order, so both listings below have to come
    // from sorting and cannot just repeat the order of storage.
    add(1, EncodeDate(2023, 5, 1), "Spring");
    add(3, EncodeDate(2025, 1, 9), "Winter");
    add(2, EncodeDate(2024, 6, 2), "Summer");
    made->AddChange("anna", "Typo fixed");
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 40);
    auto form = Open(*q);
    form->ActivatePage("tbsHistory");
    auto *history = form->findChild<QTreeWidget *>("lvHistory");
    // Reads the test names from the third column anew on each call, as the rows are expected to
    // change between the checks.
    auto names = [&] {
        QStringList texts;
        for (int i = 0; i < history->topLevelItemCount(); ++i)
            texts << history->topLevelItem(i)->text(2);
        return texts;
    };
    EXPECT_EQ(names(), QStringList({"Winter", "Summer", "Spring"}));
    SaveShot(*form, "editor-history");
    // Sends the header's own signal in place of a mouse click. Column 1 sorts by test number,
    // which gives 1 Spring, 2 Summer, 3 Winter, the reverse of the order on opening.
    emit history->header()->sectionClicked(1);
    EXPECT_EQ(names(), QStringList({"Spring", "Summer", "Winter"}));
    // Nothing is selected after sorting, so there is nothing to delete yet. The row chosen next is
    // Summer, in the middle, so deleting by a wrong index would remove a neighbour.
    EXPECT_FALSE(form->findChild<QPushButton *>("btnDelete")->isEnabled());
    history->setCurrentItem(history->topLevelItem(1));
    {
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrYes);
        form->findChild<QPushButton *>("btnDelete")->click();
        EXPECT_TRUE(dialogs.Last().Text.startsWith("Delete statistics for Summer on "));
    }
    EXPECT_EQ(names(), QStringList({"Spring", "Winter"}));
    // The entry leaves the question itself at once, not only the list on screen.
    EXPECT_EQ(TextOf<TSCAQuestion>(*q)->Stats().size(), 2u);

    // Details, Edit and Add open the statistics window on the chosen use; the list keeps the user's sort.
    history->setCurrentItem(history->topLevelItem(1)); // "Winter" in number order
    ASSERT_TRUE(form->findChild<QPushButton *>("btnDetails")->isEnabled());
    ASSERT_TRUE(form->findChild<QPushButton *>("btnEdit")->isEnabled());
    ASSERT_TRUE(form->findChild<QPushButton *>("btnAdd")->isEnabled());
    QString shownName;
    {
        TScriptedDialogService dialogs;
        // The window is only identified and then cancelled, so the uses stay as they were and the
        // names can be compared again afterwards.
        dialogs.DriveDialog([&](QDialog &d) {
            shownName = d.objectName();
            d.reject();
        });
        form->findChild<QPushButton *>("btnDetails")->click();
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    }
    EXPECT_EQ(shownName, "frmExamStats");
    EXPECT_EQ(names(), QStringList({"Spring", "Winter"})) << "the number order comes back after the window";
    auto *changes = form->findChild<QListWidget *>("lbHistory");
    ASSERT_EQ(changes->count(), 1);
    // A change line begins with the user, followed by a tab.
    EXPECT_TRUE(changes->item(0)->text().startsWith("anna\t"));
}

// Each part of a change line (user, time, date, comment) shows whole at its tab stop, also in a font wider than
// the one the stops were made for; a part that runs past its stop moves the rest on to the next stops.
TEST_P(EditorCommands, ChangeHistoryShowsEveryPartWhole)
{
    auto made = MakeEditorQuestion(qsSingleCA, 41);
    // The first entry has short parts; the second has a user name long enough to run past its
    // stop. The times and dates are given explicitly, so the drawn text is the same on every run.
    made->AddChange("anna", "23:59", "28/02/2026", "Edited");
    made->AddChange("Administrators_of_the_bank", "03:27", "19/12/2026", "Created");
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 41);
    auto form = Open(*q);
    auto *changes = form->findChild<QListWidget *>("lbHistory");
    ASSERT_EQ(changes->count(), 2);
    for (const int size : {9, 12}) {
        QFont font = changes->font();
        font.setPointSize(size);
        changes->setFont(font);
        changes->resize(700, 120);
        const QImage image = changes->grab().toImage();
        inktest::KeepImage(changes->grab(), QStringLiteral("change-history-%1pt.png").arg(size));
        const QFontMetrics metrics(font);
        for (int row = 0; row < changes->count(); ++row) {
            const QStringList parts = changes->item(row)->text().split('\t');
            // visualItemRect counts from the viewport, while the grabbed image covers the whole
            // widget with its frame. Without this shift the search would look at the wrong pixels.
            const QRect line = changes->visualItemRect(changes->item(row))
                                   .translated(changes->viewport()->mapTo(changes, QPoint(0, 0)));
            // Each part whole, left to right, none running into the next.
            int from = line.left();
            for (const QString &part : parts) {
                const int at = inktest::FindText(image, line, part, font, from);
                ASSERT_GE(at, 0) << size << "pt: " << part.toStdString() << " is not shown whole after the part before";
                // The next search starts one pixel after the full width of this part, so a part
                // drawn over the end of the one before is not found and the test fails.
                from = at + metrics.horizontalAdvance(part) + 1;
            }
        }
    }
}

// Turns the first stem from one answer to several and fills in its responses, scores and keywords,
// each through its own window. The windows write to the question straight away, so q is checked
// between the steps and the stored copy at the end.
TEST_P(EditorCommands, ExtendedMatchingItemResponsesScoresAndKeywordsThroughTheEditor)
{
    Defaults->ShowItemKeywords = true;
    InsertQuestion(*MakeEditorQuestion(qsExtended, 50)); // stem 2 has the keyword "stemword"
    auto q = LoadQuestion(QStringLiteral("BANKA"), 50);
    auto form = Open(*q);
    form->ActivatePage("tbsItem1");
    auto *set = form->findChild<QPushButton *>("btnEMResponses");
    EXPECT_FALSE(set->isVisible()) << "a single-answer item shows its answer edit";
    form->findChild<QRadioButton *>("rbEMMultipleCorrect")->click();
    EXPECT_TRUE(set->isVisible());
    EXPECT_FALSE(form->findChild<QWidget *>("pnlEMSingleCorrect")->isVisible());
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &d) {
            auto &grid = static_cast<TfrmEMResponses &>(d);
            EXPECT_EQ(grid.sgdResponses->rowCount(), 4) << "one row per option";
            // Rows count from 0, so this ticks the second option, which is read back below as the
            // response at index 1.
            grid.ToggleTick(1);
            grid.speMaxResponses->setValue(1);
            grid.findChild<QPushButton *>("btnOK")->click();
        });
        set->click();
        ASSERT_EQ(dialogs.Remaining(), 0);
        EXPECT_EQ(dialogs.Last().Caption, QStringLiteral("Item 1 - Answers"));
    }
    TEMItem *stem = TextOf<TEMQuestion>(*q)->Stem(0);
    ASSERT_EQ(stem->Responses().size(), 4u);
    EXPECT_TRUE(stem->Responses()[1]->Correct());
    EXPECT_EQ(stem->MaxAnswers(), 1);
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &d) {
            auto &scores = static_cast<TfrmEMItemScores &>(d);
            EXPECT_FALSE(scores.edtEMCorrect->isEnabled()) << "several answers score by their responses";
            scores.edtEMEbelScore->setText("0.7");
            scores.findChild<QPushButton *>("btnOK")->click();
        });
        form->findChild<QPushButton *>("btnEMItemScores")->click();
        EXPECT_EQ(dialogs.Last().Caption, QStringLiteral("Item 1 Scores"));
    }
    EXPECT_FLOAT_EQ(TextOf<TEMQuestion>(*q)->Stem(0)->EbelScore(), 0.7f);

    // The item's keyword dialog offers the other items' keywords; a keyword is listed once.
    ASSERT_TRUE(form->findChild<QWidget *>("pnlKeywords")->isVisible());
    // Types one keyword in two spellings. The first is added as typed although another stem offers
    // it in small letters; the second differs only in case and must add nothing, so the first
    // spelling stays.
    for (const char *typed : {"Stemword", "stemword"}) {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([typed](QDialog &d) {
            auto &keyword = static_cast<TfrmKeyword &>(d);
            EXPECT_TRUE(keyword.Keywords().contains("stemword", Qt::CaseInsensitive));
            keyword.cbxKeyword->setEditText(typed);
            keyword.findChild<QPushButton *>("btnOK")->click();
        });
        form->findChild<QToolButton *>("btnAddItemKeyword")->click();
    }
    EXPECT_EQ(Entries(*form, "lbxItemKeywords"), QStringList({"Stemword"}));
    SaveShot(*form, "editor-em-item-keywords");
    form->btnOK->click();
    SaveEdited(*q);
    auto stored = LoadQuestion(QStringLiteral("BANKA"), 50);
    EXPECT_TRUE(TextOf<TEMQuestion>(*stored)->Stem(0)->Multiple());
    EXPECT_EQ(TextOf<TEMQuestion>(*stored)->Stem(0)->Keywords().ToQStringList(), QStringList({"Stemword"}));
    EXPECT_TRUE(TextOf<TEMQuestion>(*stored)->Stem(0)->Responses()[1]->Correct());
}

TEST_P(EditorCommands, ObjectivesListShowsEachChainAndDeletesItsEntry)
{
    Defaults->ObjectivesTable = true;
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 60));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 60);
    // Domain, course and skill: an objective chosen at skill level; and a second one at domain level.
    auto chain = [](const QStringList &names) {
        auto top = std::make_unique<TCourse>();
        top->SetName(names[0]);
        TCourse *node = top.get();
        for (int i = 1; i < names.size(); ++i) {
            auto child = std::make_unique<TCourse>();
            child->SetName(names[i]);
            child->SetLevel(i);
            // The pointer is taken before the child is moved into its parent, because the
            // unique_ptr is empty afterwards and the loop still has to go on from that child.
            TCourse *next = child.get();
            node->Items().AddObject(names[i], std::move(child));
            node = next;
        }
        return top;
    };
    // The objectives are put into the loaded question in memory, so this has to happen before the
    // editor opens and fills its list.
    q->Objectives().AddObject("Medicine", chain({"Medicine", "Anatomy", "Recall"}));
    q->Objectives().AddObject("Surgery", chain({"Surgery"}));
    auto form = Open(*q);
    form->ActivatePage("tbsProperties");
    auto *list = form->findChild<QTreeWidget *>("lvObjectives");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    SaveShot(*form, "editor-objectives");
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Medicine"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("Recall"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QString()) << "nothing below the level chosen";
    EXPECT_TRUE(form->findChild<QPushButton *>("btnAddObjective")->isEnabled()) << "chosen in the objectives window";
    auto *del = form->findChild<QPushButton *>("btnDeleteObjective");
    EXPECT_FALSE(del->isEnabled());
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(del->isEnabled());
    del->click();
    // Deleting the row removes the whole Medicine chain from the question, not just its last
    // level.
    EXPECT_EQ(q->Objectives().ToQStringList(), QStringList({"Surgery"}));
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_P(EditorCommands, EditOnAHotspotOptionDrawsItsRectangleAndStoresIt)
{
    Defaults->ShowFeedback = false;
    auto made = MakeEditorQuestion(qsSingleCA, 70);
    QImage picture(100, 60, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::yellow);
    TRichDocument doc;
    // The picture is stored in the document under a name, and the inserted image refers to that
    // name; the two have to match for the picture to be found.
    doc.Document().addResource(QTextDocument::ImageResource, QUrl("pic"), picture);
    QTextCursor(&doc.Document()).insertImage("pic");
    made->Text(0)->SetText(doc.SaveToStream());
    // Only the first item has a rectangle. The second has none yet, but its page must show the
    // picture part too, so that one can be drawn.
    dynamic_cast<TSCAItem *>(TextOf<TSCAQuestion>(*made)->GetItem(0))->SetHotspot(QRect(QPoint(1, 1), QPoint(9, 9)));
    InsertQuestion(*made);
    auto q = LoadQuestion(QStringLiteral("BANKA"), 70);
    auto form = Open(*q);
    form->ActivatePage("tbsItem2");
    ASSERT_TRUE(form->findChild<QWidget *>("pnlImage")->isVisible()) << "a hotspot option shows its picture part";
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &d) {
            auto &h = static_cast<TfrmHotspots &>(d);
            // The window opens on the item whose page was in view, counted from 1.
            EXPECT_EQ(h.SelectedItem(), 2);
            // Sends a mouse event straight to the picture. On release the left button is the one
            // that changed but is no longer held, so the set of held buttons is empty then.
            auto mouse = [&](QEvent::Type type, QPoint at) {
                QMouseEvent e(type, QPointF(at), h.imgHotspot->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(h.imgHotspot, &e);
            };
            // The drag runs from the lower right to the upper left. The rectangle must still come
            // out with its left top corner at 20, 10 and its right bottom corner at 60, 50.
            mouse(QEvent::MouseButtonPress, QPoint(60, 50));
            mouse(QEvent::MouseMove, QPoint(20, 10));
            mouse(QEvent::MouseButtonRelease, QPoint(20, 10));
            h.findChild<QPushButton *>("btnOK")->click();
        });
        Trigger(*form, "actEdit");
        ASSERT_EQ(dialogs.Remaining(), 0) << dialogs.Problems().join("; ").toStdString();
    }
    // The cut-out measures the distance between the corners, 60 - 20 and 50 - 10. The width() of a
    // QRect with these edges would be 41, because it counts both edge pixels.
    EXPECT_EQ(form->findChild<QLabel *>("imgHotspot")->pixmap().size(), QSize(40, 40));
    // The name is kept before OK, so the file can still be looked for once the editor has closed.
    const QString image = form->ImageFileName();
    EXPECT_TRUE(QFile::exists(image));
    form->btnOK->click();
    EXPECT_FALSE(QFile::exists(image)) << "the temporary picture goes when the editor closes";
    SaveEdited(*q);
    auto stored = LoadQuestion(QStringLiteral("BANKA"), 70);
    const QRect r = dynamic_cast<TSCAItem *>(TextOf<TSCAQuestion>(*stored)->GetItem(1))->Hotspot();
    EXPECT_EQ((std::vector<int>{r.left(), r.top(), r.right(), r.bottom()}), (std::vector<int>{20, 10, 60, 50}));
}

// Tests written with TEST_P run only through an instantiation; without this line none of the tests
// above would be executed.
TH_INSTANTIATE_DB_TEST(EditorCommands);

} // namespace
