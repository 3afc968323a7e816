/*
 * Drives the format style dialog through its own controls and checks what it leaves in memory and
 * in the database. The fixture starts each database test with no styles; the test adds its own,
 * then Run queues a driver and the scripted answers before executing the dialog. Names shows the
 * shared list in memory, while Reloaded builds a second settings object from the database, so the
 * two together tell a change that was merely made from one that was stored. The rule on who may
 * edit styles is checked apart, without a database.
 */
#include "document/Formatting.h"
#include "data/User.h"
#include "document/PrintDefs.h"
#include "shell/ScriptedDialogService.h"
#include "tests/document/DocumentTestSupport.h"
#include "util/SysUtils.h"

#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using doctest::Click;
using doctest::Find;
using doctest::Local;
using doctest::Type;

namespace
{

class FormattingTest : public doctest::SettingsDbTest
{
protected:
    // A new database brings its own styles; each test starts from the ones it adds.
    void SetUp() override
    {
        doctest::SettingsDbTest::SetUp();
        // The base SetUp can return early on a skip or a fatal failure, which ends only that
        // function; without settings there is nothing to clear.
        if (!fDefaults)
            return;
        // Clearing touches the list in memory alone; the save after it empties the stored list
        // too, so Reloaded sees no styles but the test's own.
        fDefaults->FormatStyles.Clear();
        SaveStyles();
    }
    // Adds to the list in memory only, so SaveStyles must follow before the database knows the
    // style. The blankQuestions number serves as a mark that tells styles apart after a reload.
    void AddStyle(const QString &name, int blankQuestions = 0)
    {
        auto style = std::make_unique<TFormat>();
        style->Name = name;
        style->BlankQuestions = blankQuestions;
        fDefaults->FormatStyles.AddObject(name, std::move(style));
    }
    void SaveStyles()
    {
        fDefaults->SaveFormatStyles();
        fDefaults->LoadFormatStyles(true);
    }
    // Runs the dialog with the driver, then the answers of the questions it asks; returns its modal result.
    int Run(std::function<void(QDialog &)> driver, const QString &selected = QString(),
            const std::function<void(TScriptedDialogService &)> &answers = nullptr)
    {
        // Everything is queued before ExecDialog, which returns only when the dialog has closed.
        // The form's driver goes in first, so drivers added by answers serve the dialogs that the
        // form opens.
        fScript.DriveDialog(std::move(driver));
        if (answers)
            answers(fScript);
        TfrmFormatting dialog;
        dialog.SetSelectedFormat(selected);
        return DialogService().ExecDialog(dialog);
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < fDefaults->FormatStyles.Count(); ++i)
            names << fDefaults->FormatStyles[i];
        return names;
    }
    // The styles as another start of the program reads them.
    std::unique_ptr<TDefaults> Reloaded() { return NewDefaults(); }

    // One script serves the whole test, so requests from an earlier Run are still on record after
    // a later one.
    TScriptedDialogService fScript;
};

TEST_P(FormattingTest, WithoutStylesThePanelIsOffAndOKSavesAnEmptyList)
{
    AddStyle("Old");
    SaveStyles();
    // Only memory is emptied here while the database still holds "Old", so the Count=0 row at the
    // end must come from pressing OK.
    fDefaults->FormatStyles.Clear();
    const int result = Run([](QDialog &form) {
        EXPECT_FALSE(Find<QWidget>(form, "pnlFormat")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(form, "btnDelete")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(form, "btnQuestionFont")->isEnabled());
        EXPECT_EQ(Find<QComboBox>(form, "cbxFormat")->currentIndex(), -1);
        Click(form, "btnOK");
    });
    EXPECT_EQ(result, mrOK);
    EXPECT_EQ(Reloaded()->FormatStyles.Count(), 0);
    EXPECT_TRUE(StoredRows("Format").contains("Styles|Count=0"));
}

TEST_P(FormattingTest, NewStyleTakesEveryEditAndReachesTheSettingsOnOK)
{
    // The labels are set before the dialog is made, and its captions are expected to carry their
    // plurals.
    fDefaults->QuestionLabel = "Problem";
    fDefaults->ItemLabel = "Stem";
    const int result = Run(
        [](QDialog &form) {
            Click(form, "btnNew");
            EXPECT_EQ(Find<QComboBox>(form, "cbxFormat")->currentText(), " Exam Paper ");
            EXPECT_TRUE(Find<QWidget>(form, "pnlFormat")->isEnabled());
            EXPECT_EQ(Find<QGroupBox>(form, "gbQuestions")->title(), "Problems");
            EXPECT_EQ(Find<QLabel>(form, "lblBlankQnItems")->text(), "Problems and Stems");
            // A new style is in centimetres; 2.5 cm is 98 hundredths of an inch.
            EXPECT_TRUE(Find<QRadioButton>(form, "rbCm")->isChecked());
            Type(form, "edtTop", Local("2.5"));
            Type(form, "edtLeft", "1x!"); // letters are dropped as typed
            EXPECT_EQ(Find<QLineEdit>(form, "edtLeft")->text(), "1");
            Click(form, "rbInch");
            EXPECT_EQ(Find<QLineEdit>(form, "edtTop")->text(), Local("0.98"));
            // 1 cm is 1 / 2.54 = 0.3937 inch, kept as 39 hundredths and shown as 0.39.
            EXPECT_EQ(Find<QLineEdit>(form, "edtLeft")->text(), Local("0.39"));
            Find<QSpinBox>(form, "speBlankQuestions")->setValue(3);
            Find<QSpinBox>(form, "speBlankDetails")->setValue(31); // beyond the range
            Find<QComboBox>(form, "cbxItemNumbering")->setCurrentIndex(nsRoman);
            Find<QLineEdit>(form, "edOptionSeparator")->setText(")");
            doctest::SaveScreenshot(form, "Formatting");
            Click(form, "btnOK");
        },
        QString(), [](TScriptedDialogService &script) { script.AnswerInput(true, " Exam Paper "); });
    EXPECT_EQ(result, mrOK);
    ASSERT_EQ(Names(), QStringList{" Exam Paper "});
    auto again = Reloaded();
    ASSERT_EQ(again->FormatStyles.Count(), 1);
    const TFormat &style = *again->FormatStyles.Items(0);
    EXPECT_EQ(style.Name, " Exam Paper ");
    // Margins stay in hundredths of an inch whichever unit is shown: 2.5 / 2.54 = 0.984, so 98.
    // Switching to inches changes Units and the displayed text, not the margin.
    EXPECT_EQ(style.TopMargin(), 98);
    EXPECT_EQ(style.LeftMargin(), 39) << "1 cm";
    EXPECT_EQ(style.Units, suInch);
    EXPECT_EQ(style.BlankQuestions, 3);
    // The 31 set in the spin box was cut to its maximum of 30.
    EXPECT_EQ(style.BlankDetails, 30);
    EXPECT_EQ(style.ItemStyle, nsRoman);
    EXPECT_EQ(style.OptionSeparator, ")");
    EXPECT_TRUE(fScript.Problems().isEmpty()) << fScript.Problems().join("; ").toStdString();
}

TEST_P(FormattingTest, DuplicateAndBlankNamesAreRefused)
{
    AddStyle("Exam");
    SaveStyles();
    const int result = Run(
        [](QDialog &form) {
            Click(form, "btnNew");
            Click(form, "btnNew");
            Click(form, "btnNew");
            EXPECT_EQ(Find<QComboBox>(form, "cbxFormat")->count(), 1);
            Click(form, "btnOK");
        },
        QString(),
        [](TScriptedDialogService &script) {
            // One answer set for each click on New: "EXAM" clashes with "Exam" regardless of case
            // and brings a warning, which mrOK closes; the blank name is dropped without a
            // message; the last prompt is cancelled, so "Other" is ignored.
            script.AnswerInput(true, "EXAM").AnswerMessage(mrOK).AnswerInput(true, "   ").AnswerInput(false, "Other");
        });
    EXPECT_EQ(result, mrOK);
    const auto messages = fScript.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "A format style called 'Exam' already exists.");
    EXPECT_EQ(messages[0].Type, mtWarning);
    EXPECT_EQ(Names(), QStringList{"Exam"});
    // Nothing left over proves that all three clicks really asked for a name.
    EXPECT_EQ(fScript.Remaining(), 0);
}

TEST_P(FormattingTest, DeleteReachesTheSettingsOnlyOnOK)
{
    AddStyle("Alpha", 1);
    AddStyle("Beta", 2);
    SaveStyles();
    // Taken after the save, so the comparison below covers every stored row of the styles and not
    // just their names.
    const QStringList before = StoredRows("Format");

    int result = Run(
        [](QDialog &form) {
            EXPECT_EQ(Find<QComboBox>(form, "cbxFormat")->currentText(), "Beta") << "the selected style";
            Click(form, "btnDelete");
            EXPECT_EQ(Find<QComboBox>(form, "cbxFormat")->currentText(), "Alpha");
            // The deletion has already shown in the form, yet Cancel must leave both the shared
            // list and the database as they were.
            Click(form, "btnCancel");
        },
        "beta", [](TScriptedDialogService &script) { script.AnswerMessage(mrYes); });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(fScript.RequestsOf(TScriptedDialogService::TKind::Message).at(0).Text, "Delete Format Style 'Beta'?");
    EXPECT_EQ(Names(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(StoredRows("Format"), before) << "Cancel writes nothing";

    result = Run(
        [](QDialog &form) {
            Click(form, "btnDelete"); // No keeps it
            EXPECT_EQ(Find<QComboBox>(form, "cbxFormat")->count(), 2);
            Click(form, "btnDelete");
            Click(form, "btnOK");
        },
        "Alpha", [](TScriptedDialogService &script) { script.AnswerMessage(mrNo).AnswerMessage(mrYes); });
    EXPECT_EQ(result, mrOK);
    EXPECT_EQ(Names(), QStringList{"Beta"});
    auto again = Reloaded();
    ASSERT_EQ(again->FormatStyles.Count(), 1);
    // Beta was added with 2 and Alpha with 1, so this shows that the right style's data survived,
    // not just its name.
    EXPECT_EQ(again->FormatStyles.Items(0)->BlankQuestions, 2);
}

TEST_P(FormattingTest, EditsSurviveSwitchingStylesWithoutFocus)
{
    AddStyle("Alpha", 1);
    AddStyle("Beta", 2);
    SaveStyles();
    const int result = Run([](QDialog &form) {
        auto *list = Find<QComboBox>(form, "cbxFormat");
        // Setting the value moves no focus, so an edit stored only on leaving the box would be
        // lost at the switch below.
        Find<QSpinBox>(form, "speBlankQuestions")->setValue(7);
        list->setCurrentIndex(1); // as a mouse wheel does, without the list taking the focus
        EXPECT_EQ(Find<QSpinBox>(form, "speBlankQuestions")->value(), 2);
        Find<QLineEdit>(form, "edtItemSeparator")->setText(".");
        list->setCurrentIndex(0);
        EXPECT_EQ(Find<QSpinBox>(form, "speBlankQuestions")->value(), 7);
        Click(form, "btnOK");
    });
    EXPECT_EQ(result, mrOK);
    auto again = Reloaded();
    EXPECT_EQ(again->FormatStyles.Items(0)->BlankQuestions, 7);
    EXPECT_EQ(again->FormatStyles.Items(1)->ItemSeparator, ".");
    // Alpha's separator is still empty, so the edit made while Beta was selected went to Beta
    // alone.
    EXPECT_EQ(again->FormatStyles.Items(0)->ItemSeparator, "");
}

TEST_P(FormattingTest, FontsAndParagraphsGoIntoTheSelectedStyle)
{
    AddStyle("Alpha");
    SaveStyles();
    fDefaults->ItemLabel = "Stem";
    QFont chosen("Liberation Serif", 14);
    chosen.setItalic(true);
    const auto answers = [&chosen](TScriptedDialogService &script) {
        // Run has already queued the form's driver, so these two meet the font dialog and then the
        // paragraph dialog, in the order the form's buttons are clicked.
        script
            .DriveDialog([&chosen](QDialog &font) {
                EXPECT_EQ(font.objectName(), "dlgFont");
                auto &dialog = static_cast<QFontDialog &>(font);
                EXPECT_EQ(dialog.currentFont().pointSize(), 11) << "it opens with the box's font";
                dialog.setCurrentFont(chosen);
                dialog.accept();
            })
            .DriveDialog([](QDialog &para) {
                EXPECT_EQ(para.windowTitle(), "Stem Paragraph Style");
                Click(para, "rgpJustifyCentre");
                Type(para, "edtFirst", Local("1"));
                Click(para, "btnOK");
            });
    };
    QString fontText;
    const int result = Run(
        [&fontText](QDialog &form) {
            Click(form, "btnItemFont");
            // Read while the form is open, because the dialog is a local of Run and is gone once
            // it returns.
            fontText = Find<QLineEdit>(form, "edtItemFont")->text();
            Click(form, "btnItemPara");
            Click(form, "btnOK");
        },
        QString(), answers);
    EXPECT_EQ(result, mrOK);
    auto again = Reloaded();
    const TFormat &style = *again->FormatStyles.Items(0);
    // The family comes from the stored style instead of being spelled out, so the check holds for
    // whatever name the font dialog handed back.
    EXPECT_EQ(fontText, QStringLiteral("14pt ") + style.ItemFont.Name);
    EXPECT_EQ(style.ItemFont.Size, 14);
    EXPECT_TRUE(style.ItemFont.Italic());
    EXPECT_EQ(style.ItemPara.Alignment, taCenter);
    EXPECT_EQ(style.ItemPara.FirstIndent, 39) << "1 cm";
    EXPECT_TRUE(fScript.Problems().isEmpty()) << fScript.Problems().join("; ").toStdString();
}

// With log on not enforced even ulNone may edit; once enforced, a viewer is refused and an author
// or administrator is allowed. MayEditStyles is called without a dialog, so a plain TEST is
// enough.
TEST(FormattingRightsTest, AuthorsAndAboveEditStylesWhenLogOnIsEnforced)
{
    EXPECT_TRUE(TfrmFormatting::MayEditStyles(false, ulViewer));
    EXPECT_TRUE(TfrmFormatting::MayEditStyles(false, ulNone));
    EXPECT_FALSE(TfrmFormatting::MayEditStyles(true, ulViewer));
    EXPECT_TRUE(TfrmFormatting::MayEditStyles(true, ulAuthor));
    EXPECT_TRUE(TfrmFormatting::MayEditStyles(true, ulAdministrator));
}

// TEST_P cases run only once their suite is instantiated; the plain rights test above does not
// depend on this line.
TH_INSTANTIATE_DB_TEST(FormattingTest);

} // namespace
