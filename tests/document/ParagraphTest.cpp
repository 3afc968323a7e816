/*
 * Drives the paragraph dialog through scripted clicks and typing and compares what it shows with
 * what it gives back. A driver lambda is queued first, ExecDialog then runs the dialog with it,
 * and the checks on the dialog's TPara follow. Indents are held in hundredths of an inch, whatever
 * units are displayed.
 */
#include "document/Paragraph.h"
#include "document/PrintDefs.h"
#include "shell/ScriptedDialogService.h"
#include "tests/document/DocumentTestSupport.h"
#include "util/SysUtils.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using doctest::Click;
using doctest::Find;
using doctest::Local;
using doctest::Type;

TEST(ParagraphTest, ShowsIndentsInItsUnitsAndReadsThemBackOnOK)
{
    TScriptedDialogService script;
    TfrmParagraph dialog;
    dialog.setWindowTitle("Item Paragraph Style");
    dialog.Para().Assign(TPara{taRightJustify, 98, 50, 0});
    dialog.SetParaUnits(suCm);
    script.DriveDialog([](QDialog &form) {
        EXPECT_TRUE(Find<QRadioButton>(form, "rbCm")->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(form, "rgpJustifyRight")->isChecked());
        // 98 hundredths of an inch are 0.98 * 2.54 = 2.4892 cm, shown as 2.49; 50 give 1.27.
        EXPECT_EQ(Find<QLineEdit>(form, "edtFirst")->text(), Local("2.49"));
        EXPECT_EQ(Find<QLineEdit>(form, "edtLeft")->text(), Local("1.27"));
        doctest::SaveScreenshot(form, "Paragraph");
        // Other units convert the display only.
        Click(form, "rbInch");
        EXPECT_EQ(Find<QLineEdit>(form, "edtFirst")->text(), Local("0.98"));
        Click(form, "rbCm");
        Type(form, "edtLeft", Local("2.5"));
        Type(form, "edtRight", "x");
        Click(form, "rgpJustifyCentre");
        Click(form, "btnOK");
    });
    EXPECT_EQ(DialogService().ExecDialog(dialog), mrOK);
    // The left indent is 98 because 2.5 / 2.54 * 100 = 98.43. The first indent stays 98: its
    // rounded display, 2.49 cm, reads back as 98.03, so rounding does not shift it.
    EXPECT_EQ(dialog.Para(), (TPara{taCenter, 98, 98, 0})) << "an unreadable indent counts as 0";
    EXPECT_EQ(dialog.ParaUnits(), suCm);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
}

TEST(ParagraphTest, CancelLeavesTheCallersSettingAlone)
{
    TScriptedDialogService script;
    const TPara original{taLeftJustify, 0, 39, 0};
    TPara callers = original;
    TfrmParagraph dialog;
    dialog.Para().Assign(callers);
    dialog.SetParaUnits(suInch);
    script.DriveDialog([](QDialog &form) {
        Type(form, "edtFirst", Local("1.5"));
        Click(form, "btnCancel");
    });
    // The caller copies the dialog's TPara back only on mrOK, so the typed 1.5 is dropped with the
    // dialog.
    if (DialogService().ExecDialog(dialog) == mrOK)
        callers.Assign(dialog.Para());
    EXPECT_EQ(callers, original);
}
