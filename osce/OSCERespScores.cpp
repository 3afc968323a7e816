/*
 * Edits the scale, marking and printing settings of one response, working directly on the object
 * Response points to. showEvent fills the controls with fFilling set, so that their signals do not
 * write back half-loaded values. After that, a change of kind or group goes into Response at once,
 * and a changed initial score saves the whole dialog, recalculates and refills the grid. OK
 * validates and saves the rest through SaveToResponse. Response must be set before the dialog is
 * shown, while the station pointers may be null, which leaves out recalculation and default
 * scales.
 */
#include "osce/OSCERespScores.h"

#include "bankui/EMResponses.h"
#include "document/ScoreValidation.h"
#include "model/OSCEResponse.h"
#include "model/OSCEStation.h"
#include "model/OSCEStationDetail.h"
#include "osce/StationScoreGrid.h"
#include "shell/FormBuilder.h"
#include "shell/OvStringGrid.h"
#include "shell/OvdButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace
{

// Up to four decimals in the locale's form, trailing zeros dropped; empty for an unset value.
QString ShortScore(float value)
{
    // NaN is the unset value and has no text form of its own here.
    if (std::isnan(value))
        return QString();
    QString text = QLocale().toString(double(value), 'f', 4);
    const QString point = QLocale().decimalPoint();
    // Zeros are cut only behind a decimal point, so those of a whole number survive. 2.5 goes from
    // "2.5000" to "2.5"; 10 goes from "10.0000" through "10." to "10".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

// NaN becomes 0, so SaveToResponse never stores NaN as an initial score or pass mark.
float EditNumber(const QLineEdit *edit)
{
    const float v = ReadScoreText(edit->text());
    return std::isnan(v) ? 0.0f : v;
}

// Compares each pair of lists as one whole text, ignoring case. Texts and scores must both match,
// so a single edited row makes the scale a different one.
bool SameScale(const TStringList &texts, const TStringList &scores, const TStringList &otherTexts,
               const TStringList &otherScores)
{
    return texts.Text().compare(otherTexts.Text(), Qt::CaseInsensitive) == 0 &&
           scores.Text().compare(otherScores.Text(), Qt::CaseInsensitive) == 0;
}

} // namespace

TfrmRespScores::TfrmRespScores(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmRespScores"));
    setWindowTitle(QStringLiteral("Scores"));
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    lblScoring = build.Label(QString());
    left->addWidget(lblScoring);
    sgdScores = NewScoreGrid(this, "sgdScores");
    sgdScores->installEventFilter(this);
    lblScoring->setBuddy(sgdScores);
    left->addWidget(sgdScores, 1);
    const TScoreGridButtons buttons = NewScoreGridButtons(*sgdScores, this, *left);
    btnAdd = buttons.Add;
    btnInsert = buttons.Insert;
    btnDelete = buttons.Delete;
    auto check = [this](QBoxLayout *layout, const char *name, const QString &caption) {
        auto *c = TFormBuilder(this).Check(QString::fromLatin1(name), caption);
        layout->addWidget(c);
        return c;
    };
    // The captions that name the item or station are left empty in this constructor, as showEvent
    // builds them from ItemLabel and StationLabel.
    chkPrintText = check(left, "chkPrintText", QStringLiteral("&Print &Text on Sheet"));
    chkPrintScore = check(left, "chkPrintScore", QStringLiteral("&Print &Score on Sheet"));
    chkFirstOnly = check(left, "chkFirstOnly", QStringLiteral("Print First Character Only"));
    lblUsed = build.Label(QString(), QStringLiteral("This Response is used"));
    left->addWidget(lblUsed);
    chkGrade = check(left, "chkGrade", QString());
    chkDouble = check(left, "chkDouble", QString());
    row->addLayout(left, 1);

    auto *right = new QFormLayout;
    speBoxSize = build.Make<QSpinBox>(QStringLiteral("speBoxSize"));
    // A box size outside this range is pulled to the nearer end when shown: 0 appears as 1, and
    // saving stores 1.
    speBoxSize->setRange(1, 99);
    speBoxSize->setSuffix(QStringLiteral(" Row(s)"));
    lblBoxSize = build.Label(QString());
    lblBoxSize->setBuddy(speBoxSize);
    right->addRow(lblBoxSize, speBoxSize);
    chkSingleMark = build.Check(QStringLiteral("chkSingleMark"), QStringLiteral("Single &Mark Only"));
    right->addRow(chkSingleMark);
    chkTakeLast = build.Check(QStringLiteral("chkTakeLast"), QStringLiteral("Take Only &Last Mark"));
    right->addRow(chkTakeLast);
    auto edit = [this, right](const char *name, const QString &caption) {
        auto *e = TFormBuilder(this).Edit(QString::fromLatin1(name));
        e->setMaximumWidth(90);
        InstallScoreKeyFilter(e);
        e->installEventFilter(this);
        auto *l = TFormBuilder(this).Label(QString(), caption);
        l->setBuddy(e);
        right->addRow(l, e);
        return e;
    };
    edtInitialScore = edit("edtInitialScore", QStringLiteral("Initial S&core"));
    cbxGroup = build.Combo(QStringLiteral("cbxGroup"));
    lblGroup = build.Label(QString(), QStringLiteral("Response Group"));
    lblGroup->setBuddy(cbxGroup);
    right->addRow(lblGroup, cbxGroup);
    edtPassMark = edit("edtPassMark", QStringLiteral("Pass Mark"));
    // One parent for the three boxes, so they are shown, hidden and enabled together.
    pnlEnhanced = build.Make<QWidget>(QStringLiteral("pnlEnhanced"));
    auto *enhanced = new QVBoxLayout(pnlEnhanced);
    enhanced->setContentsMargins(0, 0, 0, 0);
    chkEssentialPositive = TFormBuilder(pnlEnhanced).Check(QString(), QString());
    chkEssentialNegative = TFormBuilder(pnlEnhanced).Check(QString(), QString());
    chkNoScore = TFormBuilder(pnlEnhanced).Check(QString(), QString());
    for (QCheckBox *c : {chkEssentialPositive, chkEssentialNegative, chkNoScore})
        enhanced->addWidget(c);
    right->addRow(pnlEnhanced);
    row->addLayout(right);
    box->addLayout(row, 1);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);

    // The handlers are connected last because they reach controls from all over the form, which
    // must exist by then.
    connect(chkPrintText, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(chkSingleMark, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    // The two kinds exclude each other.
    connect(chkGrade, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking the other box runs its handler first, and that one already stores the new
        // kind. The call to KindOrGroupChanged below then finds nothing changed and returns.
        if (on && chkDouble->isChecked())
            chkDouble->setChecked(false);
        KindOrGroupChanged();
    });
    connect(chkDouble, &QCheckBox::toggled, this, [this](bool on) {
        if (on && chkGrade->isChecked())
            chkGrade->setChecked(false);
        KindOrGroupChanged();
    });
    connect(cbxGroup, &QComboBox::currentIndexChanged, this, [this] { KindOrGroupChanged(); });
}

// Does nothing unless both the station detail and its items are given.
void TfrmRespScores::Recalculate()
{
    if (StationDetail && StationItems)
        CalculateResponseScores(*StationDetail, *StationItems);
}

void TfrmRespScores::showEvent(QShowEvent *event)
{
    // Filling the boxes and the combo emits the same signals as the user does. While this is set,
    // KindOrGroupChanged and UpdateEnabling return at once, so Response is not overwritten with
    // values still being loaded.
    fFilling = true;
    Recalculate();
    const TCustomOSCEResponse &r = *Response;
    lblGroup->setText(ItemLabel + QStringLiteral(" Group"));
    lblScoring->setText(ItemLabel + QStringLiteral(" &Scoring"));
    chkEssentialPositive->setText(QStringLiteral("Essential &Positive ") + ItemLabel);
    chkEssentialNegative->setText(QStringLiteral("Essential &Negative ") + ItemLabel);
    chkNoScore->setText(QStringLiteral("Do not score this ") + ItemLabel);
    lblBoxSize->setText(ItemLabel + QStringLiteral(" &Box Size"));
    chkGrade->setText(QStringLiteral("to mark an Overall Grade for this ") + StationLabel);
    chkDouble->setText(QStringLiteral("to mark the Alternate ") + StationLabel + QStringLiteral(" in a Double ") +
                       StationLabel);
    chkPrintText->setChecked(r.PrintText());
    chkPrintScore->setChecked(r.PrintScore());
    chkFirstOnly->setChecked(r.PrintFirstOnly());
    speBoxSize->setValue(r.BoxSize());
    // The box states the opposite of the stored flag, as does chkNoScore below; SaveToResponse
    // turns both round again.
    chkSingleMark->setChecked(!r.MultiMark());
    chkTakeLast->setChecked(r.TakeLast());
    edtInitialScore->setText(ShortScore(r.InitialScore()));
    edtPassMark->setText(ShortScore(r.Threshold()));
    cbxGroup->clear();
    // The empty row takes index 0, so the combo index is the importance itself and the station's
    // first text is importance 1.
    cbxGroup->addItem(QString());
    if (StationDetail)
        for (int i = 0; i < StationDetail->ImportanceText().Count(); ++i)
            cbxGroup->addItem(StationDetail->ImportanceText()[i]);
    // An importance outside the list selects the empty row. With three texts the combo has four
    // rows, so 0 to 3 are kept and 4 gives 0.
    cbxGroup->setCurrentIndex(r.Importance() >= 0 && r.Importance() < cbxGroup->count() ? r.Importance() : 0);
    chkEssentialPositive->setChecked(r.EssentialPositive());
    chkEssentialNegative->setChecked(r.EssentialNegative());
    chkNoScore->setChecked(!r.ScoringEnabled());
    chkGrade->setChecked(r.Kind() == rtGrade);
    chkDouble->setVisible(r.Kind() == rtDouble);
    chkDouble->setChecked(r.Kind() == rtDouble);
    pnlEnhanced->setVisible(EnhancedScoring);
    // Must come after chkGrade has been set, because FillGrid reads that box to decide about the
    // print options.
    FillGrid();
    fFilling = false;
    // The toggles above were ignored while filling, so the enabling is worked out once here, after
    // fFilling is cleared.
    UpdateEnabling();
    TfrmBaseDialog::showEvent(event);
}

void TfrmRespScores::FillGrid()
{
    FillScoreGrid(*sgdScores, Response->TextList(), Response->ScoreList());
    // For an overall grade a print option is ticked if either the response or the station asks for
    // it. The boxes are set from the stored values, so ticks not yet saved to Response are
    // replaced.
    if (chkGrade->isChecked() && StationDetail) {
        chkPrintText->setChecked(Response->PrintText() || StationDetail->PrintStation());
        chkPrintScore->setChecked(Response->PrintScore() || StationDetail->PrintStationScore());
        chkFirstOnly->setChecked(Response->PrintFirstOnly() || StationDetail->StationFirstOnly());
    }
}

// Works out every state afresh from the read-only mode, PrePrinted, Special and two check boxes,
// so it can be called at any time after filling. PrePrinted locks the scale and the kind, Special
// locks the marking options, and either one locks the box size.
void TfrmRespScores::UpdateEnabling()
{
    if (fFilling)
        return;
    const bool readOnly = FormReadOnly();
    fraButtons->SetReadOnly(readOnly);
    const bool editable = !readOnly;
    for (QWidget *w :
         {static_cast<QWidget *>(sgdScores), static_cast<QWidget *>(btnAdd), static_cast<QWidget *>(btnInsert),
          static_cast<QWidget *>(btnDelete), static_cast<QWidget *>(chkGrade), static_cast<QWidget *>(chkDouble)})
        w->setEnabled(editable && !PrePrinted);
    for (QWidget *w : {static_cast<QWidget *>(chkSingleMark), static_cast<QWidget *>(edtInitialScore),
                       static_cast<QWidget *>(edtPassMark), static_cast<QWidget *>(cbxGroup)})
        w->setEnabled(editable && !Special);
    speBoxSize->setEnabled(editable && !PrePrinted && !Special);
    for (QPushButton *b : {btnAdd, btnInsert, btnDelete})
        b->setVisible(!Special);
    chkPrintText->setEnabled(editable);
    chkPrintScore->setEnabled(editable);
    // Printing just the first character depends on the text being printed at all.
    chkFirstOnly->setEnabled(editable && chkPrintText->isChecked());
    // Taking the last mark has a meaning only where more than one mark is allowed.
    chkTakeLast->setEnabled(editable && !chkSingleMark->isChecked());
    pnlEnhanced->setEnabled(editable);
}

// With neither box ticked the kind falls back to special or normal according to Special, so
// unticking the grade of a special response gives rtSpecial again.
TResponseType TfrmRespScores::ChosenKind() const
{
    if (chkDouble->isChecked())
        return rtDouble;
    if (chkGrade->isChecked())
        return rtGrade;
    return Special ? rtSpecial : rtNormal;
}

// Stores a new kind or group in Response straight away, without waiting for OK, and swaps the
// default scale if the response still has one.
void TfrmRespScores::KindOrGroupChanged()
{
    if (fFilling || !Response)
        return;
    const TResponseType kind = ChosenKind();
    const int group = std::max(0, cbxGroup->currentIndex());
    // Also ends the second of the two calls made when ticking one kind unticks the other.
    if (group == Response->Importance() && kind == Response->Kind())
        return;
    TStringList &texts = Response->TextList();
    TStringList &scores = Response->ScoreList();
    if (StationDetail) {
        TOSCEStationDetail &d = *StationDetail;
        const bool empty = texts.Count() == 0;
        // A response still carrying one of the station's two default scales follows its kind to the other.
        if (kind != rtGrade && (empty || SameScale(texts, scores, d.StationText(), d.StationScore()))) {
            // texts and scores are references into Response, so these calls change its lists
            // directly.
            texts.Assign(d.ResponseText());
            scores.Assign(d.ResponseScore());
        } else if (kind == rtGrade && (empty || SameScale(texts, scores, d.ResponseText(), d.ResponseScore()))) {
            texts.Assign(d.StationText());
            scores.Assign(d.StationScore());
        }
    }
    Response->SetImportance(group);
    Response->SetKind(kind);
    FillGrid();
}

bool TfrmRespScores::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !FormReadOnly() && isVisible() && Response) {
        auto *e = qobject_cast<QLineEdit *>(watched);
        // Both score boxes are checked when they lose focus, but only a valid change of the
        // initial score goes on to the recalculation.
        if (e && ValidateScoreEdit(e) && e == edtInitialScore) {
            const float v = ReadScoreText(e->text());
            const float old = Response->InitialScore();
            // NaN is not equal to itself, so two unset values need a test of their own or they
            // would count as a change.
            const bool same = (std::isnan(v) && std::isnan(old)) || v == old;
            if (!same) {
                // The order matters: FillGrid rewrites the grid from Response, so rows the user
                // has typed must be saved first, and Recalculate has to run on the saved initial
                // score.
                SaveToResponse();
                Recalculate();
                FillGrid();
            }
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

// Copies every control into Response and does no checking of its own; done validates both score
// boxes and the grid before calling it.
void TfrmRespScores::SaveToResponse()
{
    TCustomOSCEResponse &r = *Response;
    TStringList texts, scores;
    for (int row = 1; row < sgdScores->rowCount(); ++row) {
        QString text = sgdScores->Cells(0, row).trimmed();
        QString score = StoredScore(sgdScores->Cells(1, row));
        // Only a row with both cells empty is skipped; a half-filled one is completed. "Good"
        // without a score in row 2 gets the score 2, and a score without a text is used as its own
        // text. The number is the grid row, so skipped rows above still count.
        if (text.isEmpty() && score.isEmpty())
            continue;
        if (score.isEmpty())
            score = QString::number(row);
        if (text.isEmpty())
            text = score;
        texts.Add(text);
        scores.Add(score);
    }
    r.TextList().Assign(texts);
    r.ScoreList().Assign(scores);
    r.SetPrintText(chkPrintText->isChecked());
    r.SetPrintScore(chkPrintScore->isChecked());
    r.SetPrintFirstOnly(chkFirstOnly->isChecked());
    r.SetBoxSize(speBoxSize->value());
    r.SetMultiMark(!chkSingleMark->isChecked());
    r.SetTakeLast(chkTakeLast->isChecked());
    r.SetInitialScore(EditNumber(edtInitialScore));
    r.SetThreshold(EditNumber(edtPassMark));
    r.SetEssentialPositive(chkEssentialPositive->isChecked());
    r.SetEssentialNegative(chkEssentialNegative->isChecked());
    r.SetScoring(chkNoScore->isChecked() ? orsDisabled : orsNormal);
    // An index of -1, which a combo without a selection reports, is stored as 0 for no group.
    r.SetImportance(std::max(0, cbxGroup->currentIndex()));
    r.SetKind(ChosenKind());
}

void TfrmRespScores::done(int result)
{
    if (result == mrOK && !FormReadOnly() && Response) {
        // Returning before the base call keeps the dialog open, and nothing is saved until both
        // boxes and the grid have passed.
        for (QLineEdit *e : {edtInitialScore, edtPassMark})
            if (!ValidateScoreEdit(e))
                return;
        if (!ValidateScoreGrid(sgdScores))
            return;
        SaveToResponse();
    }
    TfrmBaseDialog::done(result);
}
