// The item scores dialog: the bank's scores fixed while the item takes several answers, text that is no
// number falls back, and scores equal to the bank's are stored unset.
#include "bankui/editor/EMItemScores.h"
#include "model/Bank.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace
{

// Each case opens a fresh dialog on a copy of the same source item, so nothing typed in one case
// can reach the next.
TEST(EMItemScores, MultipleCorrectShowsTheBankScoresFixedAndStoresThemUnset)
{
    TBank bank;
    bank.SetCorrectScore(3.0f);
    bank.SetIncorrectScore(-1.0f);
    bank.SetVoidScore(0.0f);
    // NAN stands for an unset score. The item starts with its own correct and incorrect scores,
    // both different from the bank's, while void and pass mark are unset.
    TEMItem item;
    item.SetCorrect(5.0f);
    item.SetIncorrect(-2.0f);
    item.SetVoid(NAN);
    item.SetPassMark(NAN);
    item.SetEbelScore(0.4f);
    item.SetCCTScore(NAN);
    struct TCase {
        bool Multiple;
        QString Correct, PassMark;
        float StoredCorrect, StoredIncorrect, StoredPassMark;
    };
    const TCase cases[] = {
        {true, "9", "0.6", NAN, NAN, 0.6f},    // the fixed edits give the bank's values, stored unset
        {false, "3.00", "x", NAN, -2.0f, NAN}, // equal to the bank's: unset; no number: the value shown
        {false, "4.5", "", 4.5f, -2.0f, NAN},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Correct.toStdString());
        Defaults->PassMarkLabel = QStringLiteral("Pass Mark");
        Defaults->CCTScoreLabel = QStringLiteral("Cut Score");
        TfrmEMItemScores dialog;
        dialog.SetBank(&bank);
        dialog.SetMultipleCorrect(c.Multiple);
        dialog.EMItem().Assign(&item);
        TScriptedDialogService dialogs;
        // The lambda is queued here and runs while ExecDialog below has the dialog open. It holds
        // references to the dialog and the case, so both must outlive that call.
        dialogs.DriveDialog([&](QDialog &) {
            if (c.Multiple) {
                EXPECT_EQ(dialog.edtEMCorrect->text(), QStringLiteral("3.00"));
                EXPECT_EQ(dialog.edtEMIncorrect->text(), QStringLiteral("-1.00"));
                EXPECT_FALSE(dialog.edtEMCorrect->isEnabled());
            } else {
                EXPECT_EQ(dialog.edtEMCorrect->text(), QStringLiteral("5.00"));
                EXPECT_EQ(dialog.edtEMVoid->text(), QStringLiteral("0.00")) << "unset shows the bank's";
                EXPECT_TRUE(dialog.edtEMCorrect->isEnabled());
            }
            SaveShot(dialog, c.Multiple ? "em-scores-multiple" : "em-scores");
            EXPECT_EQ(dialog.lblEMCCTScore->text(), QStringLiteral("Cut Score"));
            EXPECT_EQ(dialog.edtEMPassMark->text(), QString()) << "an unset pass mark is an empty box";
            EXPECT_EQ(dialog.edtEMEbelScore->text(), QStringLiteral("0.40"));
            // The fixed box is disabled, so the "9" of the first case is not typed. Its stored
            // result has to come from the bank's 3.00 alone.
            if (dialog.edtEMCorrect->isEnabled())
                dialog.edtEMCorrect->setText(c.Correct);
            dialog.edtEMPassMark->setText(c.PassMark);
            dialog.findChild<QPushButton *>("btnOK")->click();
        });
        ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
        const TEMItem &out = dialog.EMItem();
        // NAN compares unequal to itself, so a plain equality check would fail on two unset
        // scores. This one accepts a pair of NANs as well as equal numbers.
        auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_PRED2(same, out.Correct(), c.StoredCorrect);
        EXPECT_PRED2(same, out.Incorrect(), c.Multiple ? NAN : c.StoredIncorrect);
        // Void was unset and shown as the bank's 0.00. Pressing OK on that untouched box must give
        // unset again, not a stored 0.
        EXPECT_TRUE(std::isnan(out.Void()));
        EXPECT_PRED2(same, out.PassMark(), c.StoredPassMark);
        // No case touches the Ebel score, so it has to survive the trip through its box's text,
        // 0.40.
        EXPECT_FLOAT_EQ(out.EbelScore(), 0.4f);
    }
}

} // namespace
