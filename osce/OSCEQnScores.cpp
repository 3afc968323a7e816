/*
 * Edits the scores of one item through public fields that the caller fills before showing the
 * dialog. showEvent turns the fields into text, grid rows and a topic choice; the event filter
 * checks a score as its box loses focus; done validates everything again and only then writes the
 * fields. A failed check keeps the dialog open with the fields as they were. The lowest and
 * highest scores are for display and are not written back.
 */
#include "osce/OSCEQnScores.h"

#include "bankui/EMResponses.h"
#include "document/ScoreValidation.h"
#include "osce/StationScoreGrid.h"
#include "shell/FormBuilder.h"
#include "shell/OvStringGrid.h"
#include "shell/OvdButtons.h"
#include "util/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace
{

// A text that ReadScoreText reads as NaN counts as 0, so the fields written through here never
// become NaN.
float EditScore(const QLineEdit *edit)
{
    const float v = ReadScoreText(edit->text());
    return std::isnan(v) ? 0.0f : v;
}

} // namespace

TfrmQnScores::TfrmQnScores(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmQnScores"));
    setWindowTitle(QStringLiteral("Scores"));
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *form = new QFormLayout;
    // Builds one row of the form. Boxes with score set get the key filter and are watched by
    // eventFilter; the others stay read-only for good, and showEvent does not unlock them.
    auto edit = [this, form](const char *name, const QString &caption, bool score) {
        const TFormBuilder b(this);
        QLineEdit *e = b.Edit(QString::fromLatin1(name));
        e->setMaximumWidth(90);
        if (score) {
            InstallScoreKeyFilter(e);
            e->installEventFilter(this);
        } else {
            e->setReadOnly(true);
        }
        b.AddRow(form, caption, e, QString(), TFormBuilder::bdControl);
        return e;
    };
    edtMaxScore = edit("edtMaxScore", QStringLiteral("&Maximum Score"), true);
    edtWeighted = edit("edtWeighted", QStringLiteral("&Weighted Score"), true);
    edtPassMark = edit("edtPassMark", QStringLiteral("&Pass Mark"), true);
    edtBonusMarks = edit("edtBonusMarks", QStringLiteral("&Bonus Marks"), true);
    edtLowestScore = edit("edtLowestScore", QStringLiteral("Lowest Score"), false);
    edtHighestScore = edit("edtHighestScore", QStringLiteral("Highest Score"), false);
    row->addLayout(form);
    auto *grades = build.Group(QString(), QStringLiteral("&Grades"));
    auto *gradeBox = new QVBoxLayout(grades);
    sgdGrades = NewScoreGrid(grades, "sgdGrades");
    // Watched for its resize events, which set the column widths in eventFilter.
    sgdGrades->installEventFilter(this);
    gradeBox->addWidget(sgdGrades);
    const TScoreGridButtons buttons = NewScoreGridButtons(*sgdGrades, grades, *gradeBox);
    btnAdd = buttons.Add;
    btnInsert = buttons.Insert;
    btnDelete = buttons.Delete;
    row->addWidget(grades, 1);
    box->addLayout(row);
    auto *topic = new QHBoxLayout;
    lblTopic = build.Label(QString(), QStringLiteral("Learning Objective"));
    cbxTopic = build.Combo(QStringLiteral("cbxTopic"));
    lblTopic->setBuddy(cbxTopic);
    topic->addWidget(lblTopic);
    topic->addWidget(cbxTopic, 1);
    box->addLayout(topic);
    chkTickBox = build.Check(QStringLiteral("chkTickBox"), QString());
    box->addWidget(chkTickBox);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
}

void TfrmQnScores::showEvent(QShowEvent *event)
{
    lblTopic->setText(TopicLabel);
    const std::pair<QLineEdit *, float> shown[] = {{edtMaxScore, MaxScore},       {edtWeighted, Weighted},
                                                   {edtPassMark, PassMark},       {edtBonusMarks, BonusMarks},
                                                   {edtLowestScore, LowestScore}, {edtHighestScore, HighestScore}};
    // An unset score shows empty: "NAN" would be refused as no number on OK.
    for (const auto &[e, v] : shown)
        e->setText(std::isnan(v) ? QString() : Format(QStringLiteral("%3.2f"), {double(v)}));
    cbxTopic->clear();
    const bool topics = !Topics.empty();
    lblTopic->setVisible(topics);
    cbxTopic->setVisible(topics);
    if (topics) {
        // The empty first row carries 0, the value Topic has for none.
        cbxTopic->addItem(QString(), 0);
        for (const auto &[number, name] : Topics)
            cbxTopic->addItem(name, number);
        // findData gives -1 for a number that is not in the list, and max turns that into the
        // empty row. With topics 3 and 7, Topic 7 selects row 2 and Topic 5 selects row 0.
        cbxTopic->setCurrentIndex(std::max(0, cbxTopic->findData(Topic)));
    }
    FillScoreGrid(*sgdGrades, TextList, ScoreList);
    chkTickBox->setVisible(StnTickBox);
    chkTickBox->setChecked(QnTickBox);
    chkTickBox->setText(QStringLiteral("Do not show Tick Boxes for this ") + QuestionLabel);
    fraButtons->SetReadOnly(FormReadOnly());
    for (QWidget *w :
         {static_cast<QWidget *>(btnAdd), static_cast<QWidget *>(btnInsert), static_cast<QWidget *>(btnDelete),
          static_cast<QWidget *>(cbxTopic), static_cast<QWidget *>(chkTickBox)})
        w->setEnabled(!FormReadOnly());
    for (QLineEdit *e : {edtMaxScore, edtWeighted, edtPassMark, edtBonusMarks})
        e->setReadOnly(FormReadOnly());
    // The grid is kept from opening a cell editor but stays enabled, so a long scale can still be
    // scrolled when read-only.
    sgdGrades->setEditTriggers(FormReadOnly() ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    TfrmBaseDialog::showEvent(event);
}

bool TfrmQnScores::eventFilter(QObject *watched, QEvent *event)
{
    // The score column takes a quarter of the grid, the text column the rest.
    if (watched == sgdGrades && event->type() == QEvent::Resize) {
        // Works out the space inside the frame, less the scroll bar when it is shown. A grid 420
        // wide with a frame of 1 and no scroll bar has 418 left, so the score column gets 104.
        int width = sgdGrades->width() - 2 * sgdGrades->frameWidth();
        if (sgdGrades->verticalScrollBar()->isVisible())
            width -= sgdGrades->verticalScrollBar()->width();
        sgdGrades->setColumnWidth(1, width / 4);
    }
    // A score left holding no number is named at once; OK refuses it again.
    if (event->type() == QEvent::FocusOut && !FormReadOnly() && isVisible()) {
        // The grid is watched too, but the cast gives null for it. The result of the check is not
        // used here, so the focus still moves on.
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            ValidateScoreEdit(e);
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmQnScores::done(int result)
{
    if (result == mrOK && !FormReadOnly()) {
        // All checks come before the first assignment. Returning without calling the base keeps
        // the dialog open and leaves the caller's values untouched.
        for (QLineEdit *e : {edtMaxScore, edtWeighted, edtPassMark, edtBonusMarks})
            if (!ValidateScoreEdit(e))
                return;
        if (!ValidateScoreGrid(sgdGrades))
            return;
        MaxScore = EditScore(edtMaxScore);
        BonusMarks = EditScore(edtBonusMarks);
        Weighted = EditScore(edtWeighted);
        // An unset pass mark stays unset, and an emptied box leaves a set one as it was, as every score edit of
        // the program does.
        if (!edtPassMark->text().trimmed().isEmpty())
            PassMark = EditScore(edtPassMark);
        TextList.Clear();
        ScoreList.Clear();
        // Row 0 holds the headings. A row lacking either its text or its score is dropped whole,
        // so entry i of TextList always belongs to entry i of ScoreList.
        for (int r = 1; r < sgdGrades->rowCount(); ++r) {
            const QString text = sgdGrades->Cells(0, r);
            const QString score = StoredScore(sgdGrades->Cells(1, r));
            if (text.isEmpty() || score.isEmpty())
                continue;
            TextList.Add(text);
            ScoreList.Add(score);
        }
        // isVisibleTo asks whether the box would show if the dialog did, so the answer does not
        // depend on the dialog being on screen. Without topics the box is hidden and Topic keeps
        // its value.
        if (cbxTopic->isVisibleTo(this))
            Topic = cbxTopic->currentData().toInt();
        // A hidden box counts as unticked, so QnTickBox becomes false when StnTickBox is false.
        QnTickBox = chkTickBox->isVisibleTo(this) && chkTickBox->isChecked();
    }
    TfrmBaseDialog::done(result);
}
