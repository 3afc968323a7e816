/*
 * Shows the six scores of an extended-matching item and writes them back to the dialog's copy when
 * it closes with OK. The caller sets the bank, the item and the multiple-correct switch before
 * showing, because showEvent fills the boxes from them. On OK, done reads the boxes through
 * ReadScore, which puts a fallback in place of text that holds no number.
 */
#include "bankui/editor/EMItemScores.h"

#include "bankui/EMResponses.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EditorValues.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/SysUtils.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace
{

QString ScoreText(float value)
{
    return EditorScores::Text(value);
}

// The edit's number; the fallback when it holds none.
float ReadScore(const QLineEdit *edit, float fallback)
{
    // ReadScoreText reports text without a number as NaN, which must not reach the item.
    const float v = ReadScoreText(edit->text());
    return std::isnan(v) ? fallback : v;
}

} // namespace

TfrmEMItemScores::TfrmEMItemScores(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmEMItemScores"));
    setWindowTitle(QStringLiteral("Item Scores"));
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    // Returns the box with its label, because some labels are renamed at show time; the first
    // three rows keep only the box.
    auto edit = [this](QFormLayout *form, QWidget *parent, const char *name, const char *label,
                       const QString &caption) {
        const TFormBuilder b(parent);
        QLineEdit *e = b.Edit(QString::fromLatin1(name));
        e->setMaximumWidth(90);
        InstallScoreKeyFilter(e);
        QLabel *l = b.AddRow(form, caption, e, QString::fromLatin1(label), TFormBuilder::bdControl);
        return std::make_pair(e, l);
    };
    pnlScores = build.Make<QWidget>(QStringLiteral("pnlScores"));
    auto *scores = new QFormLayout(pnlScores);
    edtEMCorrect = edit(scores, pnlScores, "edtEMCorrect", "lblEMCorrect", QStringLiteral("Correct Score")).first;
    edtEMIncorrect =
        edit(scores, pnlScores, "edtEMIncorrect", "lblEMIncorrect", QStringLiteral("Incorrect Score")).first;
    edtEMVoid = edit(scores, pnlScores, "edtEMVoid", "lblEMVoid", QStringLiteral("Void Score")).first;
    row->addWidget(pnlScores);
    pnlRestScores = build.Make<QWidget>(QStringLiteral("pnlRestScores"));
    auto *rest = new QFormLayout(pnlRestScores);
    // The labels line up at their right edges.
    rest->setLabelAlignment(Qt::AlignRight);
    std::tie(edtEMPassMark, lblEMPassMark) =
        edit(rest, pnlRestScores, "edtEMPassMark", "lblEMPassMark", QStringLiteral("Pass Mark"));
    std::tie(edtEMEbelScore, lblEMEbelScore) =
        edit(rest, pnlRestScores, "edtEMEbelScore", "lblEMEbelScore", QStringLiteral("Ebel Score"));
    std::tie(edtEMCCTScore, lblEMCCTScore) =
        edit(rest, pnlRestScores, "edtEMCCTScore", "lblEMCCTScore", QStringLiteral("CCT Score"));
    row->addWidget(pnlRestScores);
    box->addLayout(row);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
}

void TfrmEMItemScores::SetBank(const TCustomBank *bank)
{
    // Without a bank the scores come from a default-constructed TQuestionBankDefaults.
    fBank = bank ? QuestionBankDefaults(*bank) : TQuestionBankDefaults();
}

void TfrmEMItemScores::showEvent(QShowEvent *event)
{
    lblEMPassMark->setText(Defaults->PassMarkLabel);
    lblEMCCTScore->setText(Defaults->CCTScoreLabel);
    // Has to come before the boxes are filled, since they show the item as it stands after this
    // call.
    fItem.GetDefaultScores(fBank);
    // done reads these disabled boxes like the others, so OK on a writable form stores the bank's
    // three scores in the item.
    if (fMultipleCorrect) {
        edtEMCorrect->setText(ScoreText(fBank.CorrectScore));
        edtEMIncorrect->setText(ScoreText(fBank.IncorrectScore));
        edtEMVoid->setText(ScoreText(fBank.VoidScore));
        EnableControls(pnlScores, false);
    } else {
        edtEMCorrect->setText(ScoreText(fItem.Correct()));
        edtEMIncorrect->setText(ScoreText(fItem.Incorrect()));
        edtEMVoid->setText(ScoreText(fItem.Void()));
        EnableControls(pnlScores, !FormReadOnly());
    }
    edtEMPassMark->setText(ScoreText(fItem.PassMark()));
    edtEMEbelScore->setText(ScoreText(fItem.EbelScore()));
    edtEMCCTScore->setText(ScoreText(fItem.CCTScore()));
    TfrmBaseDialog::showEvent(event);
}

void TfrmEMItemScores::done(int result)
{
    if (result == mrOK && !FormReadOnly()) {
        // A box without a number gives the bank's score here, while the three further down keep
        // the item's own value: a cleared Void Score becomes fBank.VoidScore, a cleared Pass Mark
        // stays as it was.
        fItem.SetCorrect(ReadScore(edtEMCorrect, fBank.CorrectScore));
        fItem.SetIncorrect(ReadScore(edtEMIncorrect, fBank.IncorrectScore));
        fItem.SetVoid(ReadScore(edtEMVoid, fBank.VoidScore));
        fItem.SetPassMark(ReadScore(edtEMPassMark, fItem.PassMark()));
        fItem.SetEbelScore(ReadScore(edtEMEbelScore, fItem.EbelScore()));
        fItem.SetCCTScore(ReadScore(edtEMCCTScore, fItem.CCTScore()));
        // Runs after the six setters so that it works on the new scores.
        fItem.SetDefaultScores(fBank);
    }
    TfrmBaseDialog::done(result);
}
