// The question editor on a question whose stored rich texts are partly damaged: one message on opening names the
// fields, their controls are empty and read-only on the pages that show them, and OK saves the rest while the
// damaged values stay as they were stored, also after the items or options around them moved.
#include "bankui/editor/QuestionEdit.h"
#include "document/OvCustomRichEdit.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace
{

// Bytes that the loader reports as damaged. The tests write and compare this one constant, so a
// save that changed even a single byte would be noticed.
const QByteArray Damaged = QByteArray("OVV1") + QByteArray::fromHex("00000400deadbeef0102030405");

class EditorDamaged : public EditorFormTest
{
protected:
    // Overwrites one stored value directly in the table, past the code that writes questions. Call
    // it after InsertQuestion and before LoadQuestion. Table, column and condition become part of
    // the SQL text, while the bytes and the number are bound; the condition should pick out a
    // single row.
    void Damage(int number, const QString &table, const QString &column, const QString &where)
    {
        Sql(QStringLiteral("UPDATE [dbo].[%1] SET [%2] = ? WHERE [bank] = 'BANKA' AND [qnnumber] = ? AND %3")
                .arg(table, column, where),
            {Damaged, number});
    }
    // Reads the raw bytes back without any rich text code in between. The marker for a missing row
    // keeps a lost row apart from a value that is stored empty.
    QByteArray Stored(int number, const QString &table, const QString &column, const QString &where)
    {
        QSqlQuery q = Sql(QStringLiteral("SELECT [%2] FROM [dbo].[%1] WHERE [bank] = 'BANKA' AND [qnnumber] = ? "
                                         "AND %3")
                              .arg(table, column, where),
                          {number});
        return q.next() ? q.value(0).toByteArray() : QByteArray("<no row>");
    }
    // The rich edits of the active page that are read-only, by name.
    static QStringList ReadOnlyEdits(TfrmQuestionEdit &form)
    {
        QStringList names;
        // These edits are shared by the pages, so the answer holds only for the page and language
        // in view; activate the page first. Names come in this fixed order. The edits on the
        // options page are not covered.
        for (TOvCustomRichEdit *edit : {form.redQuestion, form.redPosFeedback, form.redNegFeedback})
            if (edit->isReadOnly())
                names << edit->objectName();
        return names;
    }
};

// Damages the question text and the feedback of item c, then deletes item a and edits what is
// intact. The damaged bytes have to follow their item to its new number, while title and feedback
// changes are saved as usual.
TEST_P(EditorDamaged, OneMessageNamesTheFieldsWhoseControlsAreReadOnlyAndOKKeepsTheirStoredValues)
{
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 60));
    Damage(60, "sca", "text", "[language] = 0");
    // Item numbers in the table start at 0, so number 2 is item c, shown on page tbsItem3.
    Damage(60, "scait", "feedback", "[itemnumber] = 2");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 60);
    ASSERT_TRUE(q->IsLoaded());
    // With validation on, OK checks the question, which lets the test show that a text left empty
    // by damage does not stop it.
    Defaults->QuestionValidate = true;
    Defaults->PosFeedbackLabel = QStringLiteral("Positive Feedback");

    TScriptedDialogService dialogs;
    // The first reply is for the message that appears while the editor opens, so the service must
    // exist before Open. The second confirms the deletion further down.
    dialogs.AnswerMessage(mrOK).AnswerMessage(mrYes);
    auto form = Open(*q);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const auto &message = dialogs.Requests()[0];
    EXPECT_EQ(message.Type, mtWarning);
    EXPECT_EQ(message.Text.toStdString(),
              "Question 60 could not be read completely: 2 stored values are damaged and were left empty.\n\n"
              "    the Question text\n"
              "    the Positive Feedback of Item c\n\n"
              "The rest of the question was loaded and can be edited and saved. The damaged fields are read-only; "
              "saving keeps the stored values unchanged, so nothing more is lost. To type a new value instead, "
              "choose Edit in the field.");
    SaveShot(*form, QStringLiteral("editor-damaged-question"));

    EXPECT_EQ(ReadOnlyEdits(*form), QStringList({"redQuestion"}));
    EXPECT_FALSE(form->redQuestion->placeholderText().isEmpty()) << "the empty control says why it is empty";
    EXPECT_TRUE(form->redQuestion->isEnabled()) << "still shown as a field of the question, only not editable";
    form->ActivatePage(QStringLiteral("tbsItem3"));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList({"redPosFeedback"}));
    EXPECT_TRUE(form->redPosFeedback->toPlainText().isEmpty());
    SaveShot(*form, QStringLiteral("editor-damaged-item"));
    form->ActivatePage(QStringLiteral("tbsItem2"));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList());

    // Deleting the first item: the damaged feedback is now item 2's, where the editor shows it read-only.
    form->ActivatePage(QStringLiteral("tbsItem1"));
    form->DeleteItem();
    form->ActivatePage(QStringLiteral("tbsItem2"));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList({"redPosFeedback"}));
    form->ActivatePage(QStringLiteral("tbsItem1"));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList());
    // Item 1 is now the former item b and is intact, so its feedback can be edited right beside
    // the damaged one.
    form->redPosFeedback->SetText(QStringLiteral("Edited feedback"));

    form->ActivatePage(QStringLiteral("tbsProperties"));
    form->findChild<QLineEdit *>(QStringLiteral("edtQnTitle"))->setText(QStringLiteral("Renamed"));
    form->ActivatePage(QStringLiteral("tbsQuestion"));
    form->btnOK->click();
    EXPECT_EQ(form->result(), int(mrOK)) << "an empty damaged text is not a missing one";
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.Requests().size(), 2u) << "the message on opening and the delete question only";

    SaveEdited(*q);
    EXPECT_EQ(Stored(60, "sca", "text", "[language] = 0"), Damaged);
    // The feedback was stored under item number 2 and must now stand unchanged under 1, because
    // its item moved up by one.
    EXPECT_EQ(Stored(60, "scait", "feedback", "[itemnumber] = 1"), Damaged);
    auto back = LoadQuestion(QStringLiteral("BANKA"), 60);
    EXPECT_EQ(back->Title(), QStringLiteral("Renamed"));
    ASSERT_EQ(back->Text(0)->Items().size(), 2u);
    EXPECT_EQ(PlainText(back->Text(0)->GetItem(0)->Feedback()), QStringLiteral("Edited feedback"));
    // Text and edited feedback belong to the same former second item, so the edit was not saved to
    // a neighbour.
    EXPECT_EQ(PlainText(back->Text(0)->GetItem(0)->Text()), QStringLiteral("Item 2 of sheet 0"));
    // Both fields are still reported as damaged on a new load, so saving neither repaired nor lost
    // them.
    EXPECT_EQ(back->DamagedFields().Count(), 2);
}

// A question whose record names no valid style opens read-only with a message, and OK writes nothing.
TEST_P(EditorDamaged, AQuestionWithoutAValidStyleOpensReadOnlyWithAMessage)
{
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 62));
    // Removes the style directly in the table. The load still succeeds but marks the question
    // read-only, and the editor is opened with that flag.
    Sql(QStringLiteral("UPDATE [dbo].[qn] SET [style] = NULL WHERE [number] = 62"), {});
    auto q = LoadQuestion(QStringLiteral("BANKA"), 62);
    ASSERT_TRUE(q->IsLoaded());
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    auto form = Open(*q, q->ReadOnly());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].Type, mtWarning);
    EXPECT_EQ(dialogs.Requests()[0].Text.toStdString(),
              "Question 62 is damaged: its record names no valid question style, so its texts cannot be read.\n\n"
              "It is shown read-only and cannot be saved, so nothing stored is lost.");
    SaveShot(*form, QStringLiteral("editor-damaged-style"));
    // setText works on a line edit even when it is read-only, so there is a change that a save
    // could try to write.
    form->findChild<QLineEdit *>(QStringLiteral("edtQnTitle"))->setText(QStringLiteral("Renamed"));
    form->btnOK->click();
    // The save itself has to refuse, independently of what the editor allows.
    EXPECT_THROW(SaveEdited(*q), EDatabaseError);
    EXPECT_EQ(
        CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [number] = 62 AND [style] IS NULL")), 1);
    // All three items are still stored, so the refused save did not replace them with the texts
    // that could not be read.
    EXPECT_EQ(CountRows(Db(), QStringLiteral("SELECT COUNT(*) FROM [dbo].[scait] WHERE [qnnumber] = 62")), 3);
}

// Goes through both ways of treating a damaged option: OK without touching it keeps the stored
// bytes, and Edit with a confirmed question allows new text that replaces them.
TEST_P(EditorDamaged, ADamagedOptionIsReadOnlyOnTheOptionsPage)
{
    InsertQuestion(*MakeEditorQuestion(qsExtended, 61));
    // Option numbers in the table start at 0, so number 1 is the field redOption2.
    Damage(61, "emop", "text", "[optnumber] = 1");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 61);
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    auto form = Open(*q);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Requests()[0].Text.contains(QStringLiteral("one stored value is damaged and was left empty.")));
    EXPECT_TRUE(dialogs.Requests()[0].Text.contains(QStringLiteral("    the text of Option ")));
    form->ActivatePage(QStringLiteral("tbsOptions"));
    auto *second = form->findChild<TOvCustomRichEdit *>(QStringLiteral("redOption2"));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isReadOnly());
    EXPECT_FALSE(form->findChild<TOvCustomRichEdit *>(QStringLiteral("redOption1"))->isReadOnly());
    // The option fields are separate edits, so the shared ones must not be marked because of them.
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList());
    SaveShot(*form, QStringLiteral("editor-damaged-options"));
    form->btnOK->click();
    SaveEdited(*q);
    EXPECT_EQ(Stored(61, "emop", "text", "[optnumber] = 1"), Damaged);

    // Edit in the field, answered yes, lets the user type the option again; OK saves it over the damaged value.
    auto again = LoadQuestion(QStringLiteral("BANKA"), 61);
    // The same service goes on in use: one reply for the message on opening, one for the question
    // that Edit asks.
    dialogs.AnswerMessage(mrOK).AnswerMessage(mrYes);
    auto repair = Open(*again);
    repair->ActivatePage(QStringLiteral("tbsOptions"));
    auto *option = repair->findChild<TOvCustomRichEdit *>(QStringLiteral("redOption2"));
    ASSERT_TRUE(option->isReadOnly());
    // Edit applies to the field with the focus, so the focus has to be set before the action runs.
    option->setFocus();
    repair->findChild<QAction *>(QStringLiteral("actEdit"))->trigger();
    EXPECT_EQ(dialogs.Last().Type, mtConfirmation);
    EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("The stored value of this field is damaged.")));
    EXPECT_FALSE(option->isReadOnly());
    option->SetText(QStringLiteral("Radial nerve"));
    repair->btnOK->click();
    SaveEdited(*again);
    auto repaired = LoadQuestion(QStringLiteral("BANKA"), 61);
    // After the new text is saved, a load finds nothing damaged any more.
    EXPECT_TRUE(repaired->DamagedFields().IsEmpty());
    EXPECT_EQ(PlainText(TextOf<TEMQuestion>(*repaired)->Options()[1]->Text()), QStringLiteral("Radial nerve"));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('\n')).toStdString();
}

// For a station the language column holds the sheet. Value 1 is the examiner's sheet, so item a
// must be marked there and stay editable on the candidate's sheet, which is in view on opening.
TEST_P(EditorDamaged, AStationNamesThePersonSheetAndMarksOnlyThatSheetsPage)
{
    InsertQuestion(*MakeEditorQuestion(qsOSCE, 63));
    Damage(63, "osceit", "text", "[language] = 1 AND [itemnumber] = 0");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 63);
    ASSERT_TRUE(q->IsLoaded());
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    auto form = Open(*q);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Requests()[0].Text.contains(QStringLiteral("\n    the text of Item a (Examiner sheet)\n")))
        << dialogs.Requests()[0].Text.toStdString();
    form->ActivatePage(QStringLiteral("tbsItem1"));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList()) << "the candidate's item 1 is intact";
    form->ActivatePage(QStringLiteral("tbsQuestion"));
    ASSERT_TRUE(form->ChangeLanguageTab(1));
    // The item page is activated again after the change of sheet, so that the edits show the
    // examiner's item.
    form->ActivatePage(QStringLiteral("tbsItem1"));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList({"redQuestion"}));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('\n')).toStdString();
}

// Damages only the second language and opens the editor in the first. No field is marked there,
// yet the message still names the damage, and a save must write the unseen language back byte for
// byte.
TEST_P(EditorDamaged, ADamagedFieldOfAnotherLanguageIsReadOnlyThereAndKept)
{
    // Two languages, the settings language the first: the second one's question text and option are damaged.
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 64, 2));
    Damage(64, "sca", "text", "[language] = 1");
    Damage(64, "scait", "feedback", "[language] = 1 AND [itemnumber] = 0");
    InsertQuestion(*MakeEditorQuestion(qsExtended, 65, 2));
    Damage(65, "emop", "text", "[language] = 1 AND [optnumber] = 0");
    Defaults->Language = 0;
    for (const int number : {64, 65}) {
        // Adds the question number to any failure inside the loop, since both rounds run the same
        // checks.
        SCOPED_TRACE(number);
        auto q = LoadQuestion(QStringLiteral("BANKA"), number);
        ASSERT_TRUE(q->IsLoaded());
        TScriptedDialogService dialogs;
        dialogs.AnswerMessage(mrOK);
        auto form = Open(*q);
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        // Languages are stored from 0 but shown from 1, so the stored language 1 appears as
        // language 2.
        EXPECT_TRUE(dialogs.Requests()[0].Text.contains(QStringLiteral("(language 2)")));
        EXPECT_EQ(ReadOnlyEdits(*form), QStringList()) << "the first language is intact";
        // The editor shows the settings language; a save writes the other one back as it was stored.
        form->btnOK->click();
        EXPECT_EQ(form->result(), int(mrOK));
        SaveEdited(*q);
        if (number == 64) {
            EXPECT_EQ(Stored(64, "sca", "text", "[language] = 1"), Damaged);
            EXPECT_EQ(Stored(64, "scait", "feedback", "[language] = 1 AND [itemnumber] = 0"), Damaged);
        } else {
            EXPECT_EQ(Stored(65, "emop", "text", "[language] = 1 AND [optnumber] = 0"), Damaged);
        }
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(EditorDamaged, AStationsDamagedSheetTextIsReadOnlyOnThatSheetsQuestionPage)
{
    InsertQuestion(*MakeEditorQuestion(qsOSCE, 66));
    Damage(66, "osce", "text", "[language] = 1");
    auto q = LoadQuestion(QStringLiteral("BANKA"), 66);
    ASSERT_TRUE(q->IsLoaded());
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    auto form = Open(*q);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList()) << "the candidate's text is intact";
    ASSERT_TRUE(form->ChangeLanguageTab(1));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList({"redQuestion"}));
    // Going to the third sheet and back shows that the mark belongs to the sheet: it goes away on
    // an intact one and returns with the damaged one.
    ASSERT_TRUE(form->ChangeLanguageTab(2));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList());
    ASSERT_TRUE(form->ChangeLanguageTab(1));
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList({"redQuestion"}));
    // OK is pressed while the damaged sheet is in view with its empty edit, and that emptiness
    // must not be saved over the stored bytes.
    form->btnOK->click();
    SaveEdited(*q);
    EXPECT_EQ(Stored(66, "osce", "text", "[language] = 1"), Damaged);
}

// The counterpart to the damaged cases: no reply is queued, because an intact question must open
// without asking anything.
TEST_P(EditorDamaged, AnIntactQuestionOpensWithoutAMessageAndEveryTextEditable)
{
    InsertQuestion(*MakeEditorQuestion(qsSingleCA, 62));
    auto q = LoadQuestion(QStringLiteral("BANKA"), 62);
    TScriptedDialogService dialogs;
    auto form = Open(*q);
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(ReadOnlyEdits(*form), QStringList());
    EXPECT_TRUE(form->redQuestion->placeholderText().isEmpty());
}

// Runs the TEST_P cases above, which are not executed without an instantiation.
TH_INSTANTIATE_DB_TEST(EditorDamaged);

} // namespace
