// The "Edit Rich Text" window driven through object names: typing and formatting taken back on OK, Esc, the
// paste that the picture policy checks, Insert > Picture, find and replace, and spell check.
#include "document/RichEditForm.h"
#include "document/OvCustomRichEdit.h"
#include "document/RichEditRuler.h"
#include "document/SpellChecker.h"
#include "richtext/BlobStorage.h"
#include "shell/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// The fixed seed gives the same noise on each run. Noise hardly compresses, so a picture made here
// stays large when it is saved, which the size policy test needs. The OR sets the alpha byte to
// full.
QImage NoisePicture(int w, int h)
{
    QRandomGenerator random(7);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

// Returns the sizes held in the image formats, in document order. That is the size shown in the
// text, which after scaling can differ from the pixels of the source picture.
QList<QSize> PictureSizes(const QTextDocument &doc)
{
    QList<QSize> sizes;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                sizes << QSize(int(f.width()), int(f.height()));
            }
    return sizes;
}

// Looks through all descendants by object name, so the tests do not depend on how the layouts are
// nested. The name is added to the failure message.
template <typename T> T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class RichEditForm : public ::testing::Test
{
protected:
    // The policy is static, and the clipboard is shared by the whole application, so both are put
    // back around the tests.
    void SetUp() override { TLargeContentPolicy::Reset(); }
    void TearDown() override
    {
        TLargeContentPolicy::Reset();
        QApplication::clipboard()->clear();
    }
    // Answers are queued before the window opens. Each DriveDialog callback runs when its dialog
    // is shown, while Execute is still waiting, so it has to close the dialog for Execute to
    // return.
    TScriptedDialogService dialogs;
};

TEST_F(RichEditForm, TypedAndFormattedTextComesBackOnOk)
{
    TOvCustomRichEdit field;
    field.LoadFromStream("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Start\\par}");
    field.SetEditorCaption("Question");
    dialogs.DriveDialog([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Question");
        EXPECT_GE(d.minimumWidth(), 640);
        EXPECT_GE(d.minimumHeight(), 440);
        auto *edit = Child<TOvCustomRichEdit>(d, "RichEdit1");
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "Bold words");
        // "Start" is 5 characters plus one for the paragraph end, so the new line begins at 6, and
        // "Bold words" is 10 long.
        edit->SetSelStart(6);
        edit->SetSelLength(10);
        Child<QToolButton>(d, "BoldButton")->click();
        // The window's own formatting keys run its commands, once.
        QApplication::setActiveWindow(&d);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
        // Italic is a toggle. If both the window and the editor acted on the key, it would go on
        // and off again and this check would fail.
        EXPECT_EQ(edit->SelAttributes().Style(), fsBold | fsItalic);
        EXPECT_TRUE(Child<QAction>(d, "Italic1")->isChecked());
        // The second press takes italic off, so that bold alone is left for the check on the field
        // after OK.
        QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(edit->SelAttributes().Style(), fsBold);
        Child<QToolButton>(d, "CenterAlignButton")->click();
        Child<QToolButton>(d, "BulletsButton")->click();
        // Hints of the commands show in the status bar.
        Child<QAction>(d, "Bullet1")->showStatusText(Child<QToolButton>(d, "BulletsButton"));
        EXPECT_EQ(Child<QStatusBar>(d, "StatusBar1")->currentMessage(), "Bullets on or off for the paragraph");
        Child<QPushButton>(d, "btnOK")->click();
    });
    EXPECT_TRUE(field.Execute());
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    EXPECT_EQ(field.Lines().ToStringList(), QStringList({"Start", "Bold words"}));
    const QByteArray rtf = field.SaveToStream();
    EXPECT_TRUE(rtf.contains("\\qc")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\pnlvlblt")) << rtf.constData();
    field.SetSelStart(7);
    EXPECT_EQ(field.SelAttributes().Style(), fsBold);
    // The field gives no window once Execute has returned.
    EXPECT_EQ(field.RichEditForm(), nullptr);
}

TEST_F(RichEditForm, EscCloses_AndOkWithoutEditsLeavesTheBytes)
{
    TOvCustomRichEdit field;
    const QByteArray original = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 "
                                "Text {\\pict\\wmetafile8\\picw100\\pich100\\picwgoal300\\pichgoal300 "
                                "0100090000030000000000000000}\\par}";
    field.LoadFromStream(original);
    // The comparison starts from the first save and not from the source bytes, since loading
    // foreign RTF may change how it is written.
    const QByteArray loaded = field.SaveToStream();
    bool closedByEsc = false;
    field.SetShowButtons(false);
    dialogs.DriveDialog([&](QDialog &d) {
        EXPECT_FALSE(Child<QWidget>(d, "pnlButtons")->isVisible());
        QTest::keyClick(Child<TOvCustomRichEdit>(d, "RichEdit1"), Qt::Key_Escape);
        // Noted inside the callback, while the dialog still exists.
        closedByEsc = !d.isVisible();
    });
    EXPECT_FALSE(field.Execute());
    EXPECT_TRUE(closedByEsc);
    field.SetShowButtons(true);
    dialogs.DriveDialog([](QDialog &d) { Child<QPushButton>(d, "btnOK")->click(); });
    field.Execute();
    // OK without edits must leave the same bytes, even for a picture in a foreign format.
    EXPECT_EQ(field.SaveToStream(), loaded);

    // After an edit, Esc asks first; No keeps the window open.
    dialogs.DriveDialog([&](QDialog &d) {
        auto *edit = Child<TOvCustomRichEdit>(d, "RichEdit1");
        QTest::keyClicks(edit, "more ");
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        // The first Esc was answered with No and the window stayed. This one gets Yes and closes
        // it.
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    // Answers are used in the order they are queued, one for each question.
    dialogs.AnswerMessage(mrNo).AnswerMessage(mrYes);
    EXPECT_FALSE(field.Execute());
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 2u);
    EXPECT_EQ(dialogs.Last().Text, "Do you want to close without saving changes ?");
    EXPECT_EQ(field.SaveToStream(), loaded);
}

TEST_F(RichEditForm, ThePastePolicyChecksPicturesFromEveryPasteEntry)
{
    struct TCase {
        TCompressAction Action;
        int Answer; // mrNone: no question expected
        bool Kept;
        QString Message;
    };
    const QString ask = "When saved to the database, the picture will be over 0.5MB, and may affect the performance "
                        "of the application.\r\nDo you want to continue?";
    const QString refuse = "When saved to the database, the picture will be over 0.5MB, and will not be saved.";
    // Off and compress take the picture without a question, ask follows the answer, and refuse
    // gives a notice with just OK and drops the picture.
    const std::vector<TCase> cases = {
        {caOff, mrNone, true, {}}, {caCompress, mrNone, true, {}},  {caAsk, mrYes, true, ask},
        {caAsk, mrNo, false, ask}, {caRefuse, mrOK, false, refuse},
    };
    const QImage big = NoisePicture(400, 400);
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Action));
        // The limit is in KB: 512 is the 0.5MB named in both messages.
        TLargeContentPolicy::Set({c.Action, 512});
        // A new script for each case starts with no recorded requests, so the message counts below
        // belong to this case alone.
        TScriptedDialogService script;
        TOvCustomRichEdit field;
        field.SetText("Some text");
        QByteArray before, after;
        // Stays at -1 if the callback does not run, which fails against both expected values, 0
        // and 1.
        int pictures = -1;
        script.DriveDialog([&](QDialog &d) {
            auto *form = static_cast<TRichEditForm *>(&d);
            auto *edit = Child<TOvCustomRichEdit>(d, "RichEdit1");
            edit->moveCursor(QTextCursor::End);
            before = edit->SaveToStream();
            QApplication::clipboard()->setImage(big);
            form->Paste1()->trigger();
            after = edit->SaveToStream();
            pictures = int(PictureSizes(*edit->document()).size());
            // The popup menu holds the same action object as the main command, so triggering it
            // once covers both entries.
            EXPECT_EQ(form->PopupMenu()->actions().at(4), form->Paste1());
            Child<QPushButton>(d, "btnCancel")->click();
        });
        if (c.Answer != mrNone)
            script.AnswerMessage(c.Answer);
        // A kept picture is an edit, so Cancel asks about unsaved changes. That answer is queued
        // last because the policy question, if there is one, comes first.
        if (c.Kept)
            script.AnswerMessage(mrYes); // closing without saving
        field.Execute();
        EXPECT_EQ(pictures, c.Kept ? 1 : 0);
        if (!c.Kept) {
            // A rejected paste must leave the document byte for byte as it was, not just without
            // the picture.
            EXPECT_EQ(after, before);
        }
        const auto messages = script.RequestsOf(TScriptedDialogService::TKind::Message);
        if (c.Answer == mrNone) {
            // With no policy question, the one message left is the one about closing with changes,
            // and it appears when the picture was kept.
            EXPECT_EQ(messages.size(), c.Kept ? 1u : 0u);
        } else {
            // Stops here if there are no messages, because the next checks read the first one.
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0].Text, c.Message);
            EXPECT_EQ(messages[0].Type, c.Action == caAsk ? mtConfirmation : mtInformation);
        }
    }

    // Text on the clipboard is never checked, even under the refusing policy; the paste keys take the same road.
    TLargeContentPolicy::Set({caRefuse, 0});
    TOvCustomRichEdit field;
    dialogs.DriveDialog([](QDialog &d) {
        auto *edit = Child<TOvCustomRichEdit>(d, "RichEdit1");
        QApplication::clipboard()->setText("pasted");
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->Text(), "pasted");
        // With a limit of 0 even an 8 by 8 picture is too big.
        QApplication::clipboard()->setImage(NoisePicture(8, 8));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(PictureSizes(*edit->document()).isEmpty());
        Child<QPushButton>(d, "btnOK")->click();
    });
    dialogs.AnswerMessage(mrOK);
    EXPECT_TRUE(field.Execute());
    EXPECT_EQ(field.Text(), "pasted");
    // The single message belongs to the picture, so the text went in without a question.
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
}

TEST_F(RichEditForm, InsertPictureScalesAndTheSizeSurvivesSaveAndLoad)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.png");
    ASSERT_TRUE(NoisePicture(120, 80).save(file));
    // Text placed here first would be lost if the command put the picture on the clipboard before
    // asking for the scale.
    QApplication::clipboard()->setText("kept");
    TOvCustomRichEdit field;
    field.SetText("Look: ");
    dialogs.DriveDialog([](QDialog &d) {
        auto *form = static_cast<TRichEditForm *>(&d);
        auto *edit = Child<TOvCustomRichEdit>(d, "RichEdit1");
        edit->moveCursor(QTextCursor::End);
        QAction *picture = form->Insert1()->actions().last();
        EXPECT_EQ(picture->text(), "Picture");
        picture->trigger(); // cancelled at the scale question: nothing changes
        EXPECT_EQ(QApplication::clipboard()->text(), "kept");
        EXPECT_TRUE(PictureSizes(*edit->document()).isEmpty());
        picture->trigger();
        Child<QPushButton>(d, "btnOK")->click();
    });
    // Serves the first trigger: a file is chosen, then the scale question is cancelled.
    dialogs.AnswerFile({file}).AnswerInput(false);
    // Serves the second trigger: 0 is outside 1 to 100, so the question comes again, and 50 is
    // taken.
    dialogs.AnswerFile({file}).AnswerInput(true, "0").AnswerInput(true, "50");
    ASSERT_TRUE(field.Execute());
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const auto inputs = dialogs.RequestsOf(TScriptedDialogService::TKind::Input);
    // One cancelled question, one rejected answer and one accepted answer make three.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].Caption, "Scale image");
    EXPECT_EQ(inputs[0].Text, "Scale (1 - 100%)");
    // Half of 120 by 80 is 60 by 40.
    EXPECT_EQ(PictureSizes(*field.document()), QList<QSize>({QSize(60, 40)}));

    TOvCustomRichEdit reloaded;
    reloaded.LoadFromStream(field.SaveToStream());
    EXPECT_EQ(PictureSizes(*reloaded.document()), QList<QSize>({QSize(60, 40)}));
    EXPECT_EQ(reloaded.SaveToStream(), field.SaveToStream());
}

TEST_F(RichEditForm, FindAndReplaceKeepFormatting)
{
    TOvCustomRichEdit field;
    field.SetText("cat and Cat and cat");
    dialogs.DriveDialog([](QDialog &d) {
        Child<TOvCustomRichEdit>(d, "RichEdit1")->SetSelStart(0);
        // The trigger opens the replace dialog and waits for it, so the second callback runs
        // inside this one, and OK is clicked after the replace dialog has closed.
        Child<QAction>(d, "Replace1")->trigger();
        Child<QPushButton>(d, "btnOK")->click();
    });
    dialogs.DriveDialog([](QDialog &d) {
        EXPECT_EQ(d.objectName(), "ReplaceDialog");
        Child<QLineEdit>(d, "edtFind")->setText("cat");
        Child<QLineEdit>(d, "edtReplace")->setText("dog");
        Child<QPushButton>(d, "btnReplaceAll")->click();
        Child<QPushButton>(d, "btnCancel")->click();
    });
    dialogs.AnswerMessage(mrOK);
    ASSERT_TRUE(field.Execute());
    // The search ignores case, so "Cat" is replaced too, and the new text is put in exactly as
    // typed: "dog" and not "Dog".
    EXPECT_EQ(field.Text(), "dog and dog and dog");
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).at(0).Text, "3 occurrence(s) replaced.");
}

TEST_F(RichEditForm, SpellCheckChangesEveryOccurrenceAndAddsToThePersonalList)
{
    if (!TSpellChecker::DictionaryAvailable("en_GB"))
        GTEST_SKIP() << "the en_GB dictionary (hunspell-en-gb) is not installed";
    QTemporaryDir dir;
    // Keeps the words added here out of the personal list of whoever runs the tests.
    TSpellChecker::SetPersonalWordListPath(dir.filePath("personal.dic"));
    TOvCustomRichEdit field;
    field.SetText("The speling of colour.\r\nAnother speling here, Tollhavenword, 42.");
    // "The " is 4 characters, so the 7 selected ones are the first "speling".
    field.SetSelStart(4);
    field.SetSelLength(7);
    field.SelAttributes().SetStyle(fsItalic);
    QStringList seen;
    dialogs.DriveDialog([](QDialog &d) {
        EXPECT_TRUE(Child<QAction>(d, "Spelling1")->isEnabled());
        Child<QAction>(d, "Spelling1")->trigger();
        Child<QPushButton>(d, "btnOK")->click();
    });
    dialogs.DriveDialog([&](QDialog &d) {
        seen << Child<QLineEdit>(d, "edtNotInDictionary")->text();
        auto *suggestions = Child<QListWidget>(d, "lstSuggestions");
        EXPECT_FALSE(suggestions->findItems("spelling", Qt::MatchExactly).isEmpty());
        Child<QLineEdit>(d, "edtChangeTo")->setText("spelling");
        // Corrects both places at once, and the dialog moves on to the next unknown word. The
        // second "speling" is therefore not shown again.
        Child<QPushButton>(d, "btnChangeAll")->click();
        seen << Child<QLineEdit>(d, "edtNotInDictionary")->text();
        // No unknown word is left after this one, so the dialog closes by itself.
        Child<QPushButton>(d, "btnAdd")->click();
        EXPECT_FALSE(d.isVisible());
    });
    dialogs.AnswerMessage(mrOK);
    ASSERT_TRUE(field.Execute());
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    // Just two words were shown: "colour" is right in British spelling, and the number 42 is
    // passed over.
    EXPECT_EQ(seen, QStringList({"speling", "Tollhavenword"}));
    EXPECT_EQ(field.Text(), "The spelling of colour.\r\nAnother spelling here, Tollhavenword, 42.");
    // The corrected word covers positions 4 to 11, so 6 lies inside it and shows that the
    // replacement took over the italic of the old word.
    field.SetSelStart(6);
    EXPECT_EQ(field.SelAttributes().Style(), fsItalic);
    EXPECT_EQ(dialogs.Last().Text, "The spelling check is complete.");
    // A new checker knows the added word, so it was kept outside the checker that the dialog used.
    // The corrected misspelling was not added.
    TSpellChecker again("en_GB");
    EXPECT_TRUE(again.Check("Tollhavenword"));
    EXPECT_FALSE(again.Check("speling"));
    // The path is static and would outlast this test and its temporary directory, so it is set
    // again here.
    TSpellChecker::SetPersonalWordListPath(QString());
}

TEST_F(RichEditForm, AMissingDictionaryDisablesSpellCheckWithAHint)
{
    TOvCustomRichEdit field;
    field.SetSpellLanguage("xx_YY");
    EXPECT_FALSE(TSpellChecker("xx_YY").Available());
    // Without a dictionary a word counts as correct, so a missing package does not mark the text
    // as wrong.
    EXPECT_TRUE(TSpellChecker("xx_YY").Check("anything"));
    // A language name with directory parts must not be reported as a dictionary, whether or not
    // such a file exists.
    EXPECT_FALSE(TSpellChecker::DictionaryAvailable("../../etc/passwd"));
    TRichEditForm form;
    form.RichEdit1().SetSpellLanguage("xx_YY");
    form.SetEditorReadOnly(false);
    QAction *spelling = form.findChild<QAction *>("Spelling1");
    ASSERT_NE(spelling, nullptr);
    EXPECT_FALSE(spelling->isEnabled());
    // The package name comes from the language code, in lower case and with a hyphen: xx_YY gives
    // xx-yy.
    EXPECT_EQ(spelling->statusTip(),
              "Spell check is not available: no xx_YY dictionary is installed (package hunspell-xx-yy).");
}

} // namespace

namespace
{

TEST(RichEditRuler, ClicksAddTabStopsAndTheMarkersSetTheIndents)
{
    TRichEditForm form;
    form.resize(800, 500);
    form.show();
    TOvCustomRichEdit &edit = form.RichEdit1();
    edit.SetText("A paragraph of text");
    auto *ruler = form.findChild<TRichEditRuler *>("Ruler1");
    ASSERT_NE(ruler, nullptr);
    const int y = ruler->height() / 2 + 3;
    // Turns points into pixels at 96 per inch, so 72 points are 96 pixels. ToRuler then gives the
    // place on the widget, and the result is rounded because the mouse position is in whole
    // pixels.
    auto at = [&](int points) { return int(std::lround(ruler->ToRuler(points * 96.0 / 72.0))); };

    // The stop at 72 is added before the one at 36, but they are read back in order of position.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(at(72), y));
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(at(36), y));
    ASSERT_EQ(edit.Paragraph().TabCount(), 2);
    EXPECT_EQ(edit.Paragraph().Tab(0), 36);
    EXPECT_EQ(edit.Paragraph().Tab(1), 72);
    // Dragged off the ruler, a tab stop goes.
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(at(36), y));
    // Released 30 pixels below the bottom edge, at the same horizontal place, so that leaving the
    // ruler is what removes the stop and not a move along it.
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(at(36), ruler->height() + 30));
    ASSERT_EQ(edit.Paragraph().TabCount(), 1);
    EXPECT_EQ(edit.Paragraph().Tab(0), 72);

    // The lower left marker sets where the other lines start; the upper one moves the first line only.
    const int lower = ruler->height() - 5, upper = 5;
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(at(0), lower));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(at(54), lower));
    EXPECT_EQ(edit.Paragraph().FirstIndent(), 0);
    // The left indent is measured from the first line. With that line at 0, it equals the marker
    // position, 54.
    EXPECT_EQ(edit.Paragraph().LeftIndent(), 54);
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(at(0), upper));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(at(18), upper));
    EXPECT_EQ(edit.Paragraph().FirstIndent(), 18);
    // The lower marker stays at 54 when the first line moves to 18, so the left indent has to
    // shrink to 54 - 18 = 36. Were it left at 54, the other lines would move to 72.
    EXPECT_EQ(edit.Paragraph().FirstIndent() + edit.Paragraph().LeftIndent(), 54);
}

} // namespace
