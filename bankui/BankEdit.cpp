/*
 * Lets the user view, edit or create a bank's details and puts the accepted values into the bank
 * object, leaving the write to the database to other code. The bank and the user have to be set
 * before the dialog is shown, because showing it copies the bank into the fields and applies the
 * user's rights. The chosen question style then decides which fields appear, their captions and,
 * for a new bank, the starting scores. OK checks the internal name first and only then copies the
 * fields back and closes with mrOK.
 */
#include "bankui/BankEdit.h"

#include "bankui/DialogButtons.h"
#include "bankui/HigherWindows.h"
#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "model/Bank.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/StringList.h"
#include "util/SysUtils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Two decimals are all the dialog keeps: OK reads this text back, so a score of 1.234 is shown and
// then stored as 1.23.
QString ScoreText(float value)
{
    return Format(QStringLiteral("%4.2f"), {double(value)}).trimmed();
}

// A field that is not a number gives the fallback.
float ScoreOf(const QLineEdit *edit, float fallback)
{
    double value = 0;
    return TryStrToFloat(edit->text().trimmed(), value) ? float(value) : fallback;
}

QString HistoryDate(TDateTime value)
{
    return FormatDateTime(QStringLiteral("d mmm yyyy"), value);
}
} // namespace

// Returns true when the name may be used. On false the caller must simply stop: the user has
// either been sent back to the field, or chose not to retry and the dialog is already closed with
// mrCancel. Without a table only the empty-name check applies.
bool AcceptInternalName(TfrmBase &dialog, TovDataset *bankTable, const QString &fileName, QLineEdit *edit)
{
    // A name that cleans to nothing would be accepted and then never written.
    if (fileName.isEmpty()) {
        dialog.MessageDlg(QStringLiteral("Please enter an internal name made of letters or digits."), mtWarning, 0,
                          mbOK);
        edit->setFocus();
        return false;
    }
    // The search runs on a bank of its own, so the one being edited is not used for the lookup.
    TBank probe(bankTable);
    if (!bankTable || !probe.FindBank(bankTable, fileName))
        return true;
    if (dialog.MessageDlg(QStringLiteral("%1 \"%2\" already exists.").arg(Defaults->BankLabel, fileName), mtWarning, 0,
                          mbRetry | mbCancel) == mrRetry)
        edit->setFocus();
    else
        dialog.done(mrCancel);
    return false;
}

TfrmBankEdit::TfrmBankEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmBankEdit"));
    auto *layout = new QVBoxLayout(this);
    pnlMain = build.Make<QWidget>(QStringLiteral("pnlMain"));
    auto *form = new QFormLayout(pnlMain);
    form->setContentsMargins(0, 0, 0, 0);
    // The fields go on pnlMain, so FormShow can switch them with one call on the panel while the
    // history labels and dialog buttons, built on the dialog itself, are left alone.
    const TFormBuilder panel(pnlMain);
    edtBankName = panel.Edit(QStringLiteral("edtBankName"), 30);
    edtFileName = panel.Edit(QStringLiteral("edtFileName"), 8);
    memDescription = panel.Memo(QStringLiteral("memDescription"));
    memDescription->setFixedHeight(64);
    cbxQnStyle = panel.Combo(QStringLiteral("cbxQnStyle"));
    cbxQnNumbering = panel.Combo(QStringLiteral("cbxQnNumbering"));
    edtQnSeparator = panel.Edit(QStringLiteral("edtQnSeparator"), 10);
    cbxItemNumbering = panel.Combo(QStringLiteral("cbxItemNumbering"));
    edtItemSeparator = panel.Edit(QStringLiteral("edtItemSeparator"), 10);
    speNoItems = panel.Make<QSpinBox>(QStringLiteral("speNoItems"));
    speNoItems->setRange(0, 26);
    speNoOptions = panel.Make<QSpinBox>(QStringLiteral("speNoOptions"));
    // A QSpinBox runs from 0 to 99 unless told otherwise and clamps what it is given, so without
    // this wide range a stored 150 would show as 99 and be saved that way.
    speNoOptions->setRange(-999999, 999999);
    edtCorrect = panel.Edit(QStringLiteral("edtCorrect"));
    edtIncorrect = panel.Edit(QStringLiteral("edtIncorrect"));
    edtVoid = panel.Edit(QStringLiteral("edtVoid"));
    for (QLineEdit *score : {edtCorrect, edtIncorrect, edtVoid})
        TNumberKeyFilter::Install(score, TNumberKeyFilter::nkFloat);
    btnBorders = panel.Button(QStringLiteral("btnBorders"), QString(), TFormBuilder::adOnFocus);
    connect(btnBorders, &QPushButton::clicked, this, [this] {
        if (fBank)
            HigherWindows().StationSettings(*fBank, nullptr, false);
    });
    lblQnStyle = panel.Label(QStringLiteral("lblQnStyle"));
    lblQnNumbering = panel.Label(QStringLiteral("lblQnNumbering"));
    lblItemNumbering = panel.Label(QStringLiteral("lblItemNumbering"));
    lblItemSeparator = panel.Label(QStringLiteral("lblItemSeparator"));
    lblNoItems = panel.Label(QStringLiteral("lblNoItems"));
    lblNoOptions = panel.Label(QStringLiteral("lblNoOptions"));
    lblCorrect = panel.Label(QStringLiteral("lblCorrect"));
    lblIncorrect = panel.Label(QStringLiteral("lblIncorrect"));
    lblVoid = panel.Label(QStringLiteral("lblVoid"));
    auto *lblQnSeparator = panel.Label(QStringLiteral("lblQnSeparator"));
    lblQnSeparator->setText(QStringLiteral("Separator"));
    lblItemSeparator->setText(QStringLiteral("Separator"));
    auto *lblBankName = panel.Label(QStringLiteral("lblBankName"));
    lblBankName->setText(QStringLiteral("Name"));
    auto *lblFileName = panel.Label(QStringLiteral("lblFileName"));
    lblFileName->setText(QStringLiteral("Internal Name"));
    auto *lblDescription = panel.Label(QStringLiteral("lblDescription"));
    lblDescription->setText(QStringLiteral("Description"));
    form->addRow(lblBankName, edtBankName);
    form->addRow(lblFileName, edtFileName);
    form->addRow(lblDescription, memDescription);
    form->addRow(lblQnStyle, cbxQnStyle);
    form->addRow(lblQnNumbering, cbxQnNumbering);
    form->addRow(lblQnSeparator, edtQnSeparator);
    form->addRow(lblItemNumbering, cbxItemNumbering);
    form->addRow(lblItemSeparator, edtItemSeparator);
    form->addRow(lblNoItems, speNoItems);
    form->addRow(lblNoOptions, speNoOptions);
    form->addRow(lblCorrect, edtCorrect);
    form->addRow(lblIncorrect, edtIncorrect);
    form->addRow(lblVoid, edtVoid);
    form->addRow(QString(), btnBorders);
    layout->addWidget(pnlMain);
    lblHistory = build.Label(QStringLiteral("lblHistory"));
    lblChanged = build.Label(QStringLiteral("lblChanged"));
    layout->addWidget(lblHistory);
    layout->addWidget(lblChanged);
    AddDialogButtons(layout, this, btnOK, btnCancel, &btnHelp);
    setMinimumWidth(440);

    connect(btnOK, &QPushButton::clicked, this, &TfrmBankEdit::btnOKClick);
    // Clearing and refilling the combo also changes its index. The flag keeps those changes from
    // running the layout on half-filled fields; FormShow runs it once itself when the filling is
    // done.
    connect(cbxQnStyle, &QComboBox::currentIndexChanged, this, [this] {
        if (!fFilling)
            LayoutForStyle();
    });
    // While creating, the internal name follows the name, and is kept clean as it is typed itself.
    connect(edtBankName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (fNewBank)
            edtFileName->setText(InternalBankName(text));
    });
    // textEdited fires for typing but not for setText, so neither this handler nor the one above
    // can set off the other or itself. An internal name typed here lasts until the name field is
    // next edited, which derives it afresh.
    connect(edtFileName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!fNewBank)
            return;
        const QString clean = InternalBankName(text);
        // setText moves the cursor to the end, so text that is already clean is left alone to
        // allow typing in the middle.
        if (clean != text)
            edtFileName->setText(clean);
    });
}

// The style comes from the item's data, not its position, so the list may be in any order. With no
// current item the result is qsNone.
TQuestionStyle TfrmBankEdit::SelectedStyle() const
{
    const QVariant style = cbxQnStyle->currentData();
    return style.isValid() ? TQuestionStyle(style.toInt()) : qsNone;
}

void TfrmBankEdit::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Refilling then would throw away what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBankEdit::FormShow()
{
    TDefaults &d = *Defaults;
    setWindowTitle(d.BankLabel + QStringLiteral(" Details"));
    if (!fBank || !fCurrentUser) {
        btnOK->setEnabled(false);
        return;
    }
    const TUserPrivs &rights = fCurrentUser->Privileges();
    const bool canCreate = fNewBank && rights.CanCreateBank;
    // Either right opens the fields: changing banks, or creating them when this is a new one. The
    // internal name and the style follow the narrower canCreate further down.
    const bool okEnabled = rights.CanModifyBank || canCreate;
    btnOK->setEnabled(okEnabled);
    EnableControls(pnlMain, okEnabled);
    // With OK disabled there is nothing to lose on closing, so the question is left out.
    SetAskBeforeClose(d.AskBeforeClose && okEnabled);

    fFilling = true;
    TStringList styles;
    FillQuestionStyles(styles, false);
    cbxQnStyle->clear();
    for (int i = 0; i < styles.Count(); ++i)
        cbxQnStyle->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    const QStringList numbering = BankNumberingEntries();
    for (QComboBox *c : {cbxQnNumbering, cbxItemNumbering}) {
        c->clear();
        c->addItems(numbering);
    }
    edtBankName->setText(fBank->Name());
    edtFileName->setText(fBank->FileName());
    memDescription->setPlainText(fBank->Description());
    // findData gives -1 for a style that is not listed, which becomes the first entry.
    cbxQnStyle->setCurrentIndex(std::max(0, cbxQnStyle->findData(int(fBank->DefaultQnStyle()))));
    // Numbering values start at 1 and combo positions at 0: value 3 selects position 2, and OK
    // adds the 1 back. Values outside the list are clamped, so 0 selects the first entry.
    cbxQnNumbering->setCurrentIndex(std::clamp(int(fBank->QnNumbering()) - 1, 0, int(numbering.size()) - 1));
    cbxItemNumbering->setCurrentIndex(std::clamp(int(fBank->ItemNumbering()) - 1, 0, int(numbering.size()) - 1));
    edtQnSeparator->setText(fBank->QnSeparator());
    edtItemSeparator->setText(fBank->ItemSeparator());
    speNoItems->setValue(fBank->DefaultNoItems());
    speNoOptions->setValue(fBank->DefaultNoOptions());
    fFilling = false;

    lblHistory->setVisible(!fNewBank);
    lblChanged->setVisible(!fNewBank);
    if (!fNewBank) {
        // A history line needs both a name and a date; with either one absent the label is left
        // empty.
        const bool created = !fBank->Creator().trimmed().isEmpty() && !IsNullDate(fBank->CreateDate());
        const bool changed = !fBank->Changer().trimmed().isEmpty() && !IsNullDate(fBank->ChangedDate());
        lblHistory->setText(created ? d.BankLabel + QStringLiteral(" created by ") + fBank->Creator() +
                                          QStringLiteral(" on ") + HistoryDate(fBank->CreateDate())
                                    : QString());
        lblChanged->setText(changed ? QStringLiteral("Last changed by ") + fBank->Changer() + QStringLiteral(" on ") +
                                          HistoryDate(fBank->ChangedDate())
                                    : QString());
    }
    LayoutForStyle();
    // These two stay fixed for an existing bank even when the user may change the rest. They come
    // after EnableControls so that this stricter rule has the last word.
    edtFileName->setEnabled(canCreate);
    cbxQnStyle->setEnabled(canCreate);
    if (fNewBank)
        edtFileName->setText(InternalBankName(edtBankName->text()));
}

// Fits the dialog to the selected style. It runs at the end of filling and again on each style
// change, and for a new bank it also changes the bank itself, before OK is pressed.
void TfrmBankEdit::LayoutForStyle()
{
    TDefaults &d = *Defaults;
    const TBankEditLayout l = BankEditLayout(SelectedStyle(), d);
    // Defaults is shared by the program, so the style's wording for a question also reaches code
    // outside this dialog.
    d.QuestionLabel = l.QuestionLabel;
    lblQnStyle->setText(l.StyleCaption);
    lblQnNumbering->setText(l.QnNumberingCaption);
    lblItemNumbering->setText(l.ItemNumberingCaption);
    lblNoItems->setText(l.NoItemsCaption);
    lblNoOptions->setText(l.NoOptionsCaption);
    for (QWidget *w : {static_cast<QWidget *>(lblItemNumbering), static_cast<QWidget *>(cbxItemNumbering),
                       static_cast<QWidget *>(lblItemSeparator), static_cast<QWidget *>(edtItemSeparator),
                       static_cast<QWidget *>(lblNoItems), static_cast<QWidget *>(speNoItems)})
        w->setVisible(l.ItemNumberingVisible);
    // The state of OK stands for the right to edit here, so a style that allows items cannot
    // reopen the field for a user who may only look. FormShow therefore sets the button before
    // calling this.
    speNoItems->setEnabled(l.NoItemsEnabled && btnOK->isEnabled());
    if (l.NoItemsZero)
        speNoItems->setValue(0);
    lblNoOptions->setVisible(l.NoOptionsVisible);
    speNoOptions->setVisible(l.NoOptionsVisible);
    const std::pair<QLabel *, QLineEdit *> scores[] = {
        {lblCorrect, edtCorrect}, {lblIncorrect, edtIncorrect}, {lblVoid, edtVoid}};
    const bool visible[] = {l.CorrectVisible, l.IncorrectVisible, l.VoidVisible};
    const QString captions[] = {l.CorrectCaption, l.IncorrectCaption, l.VoidCaption};
    // The three arrays run in parallel, in the order correct, incorrect, void.
    for (int i = 0; i < 3; ++i) {
        scores[i].first->setVisible(visible[i]);
        scores[i].second->setVisible(visible[i]);
        scores[i].first->setText(captions[i]);
    }
    btnBorders->setVisible(l.BordersVisible);
    // The station settings window stands above the bank windows; until it is there the button says so.
    const bool stationSettings = HigherWindows().Available(hwStation);
    btnBorders->setEnabled(stationSettings);
    btnBorders->setText(l.BordersCaption);
    btnBorders->setToolTip(stationSettings ? QString() : THigherWindows::UnavailableHint(hwStation));
    // Only a new bank takes the style's scores; an existing one keeps its own.
    if (fBank && fNewBank) {
        if (l.SetsNewBankScores) {
            fBank->SetCorrectScore(l.NewBankScores[0]);
            fBank->SetIncorrectScore(l.NewBankScores[1]);
            fBank->SetVoidScore(l.NewBankScores[2]);
        }
        fBank->ScoreDetail()->CreateBank();
    }
    // Has to follow the block above to show the scores just set. Typed scores live only in the
    // fields until OK, so changing the style replaces them with the bank's values.
    ShowScores();
    adjustSize();
}

void TfrmBankEdit::ShowScores()
{
    if (!fBank)
        return;
    edtCorrect->setText(ScoreText(fBank->CorrectScore()));
    edtIncorrect->setText(ScoreText(fBank->IncorrectScore()));
    edtVoid->setText(ScoreText(fBank->VoidScore()));
}

// Every check comes before the first setter, so a refused name leaves the typed values out of the
// bank.
void TfrmBankEdit::btnOKClick()
{
    if (!fBank || !fCurrentUser || !btnOK->isEnabled())
        return;
    const QString fileName = edtFileName->text().trimmed().toUpper();
    // An existing bank that keeps its name would find itself in the table and be reported as a
    // duplicate, so the check is skipped. Case does not count: "abc" typed for "ABC" is the same
    // name. An empty name is still sent through, to get its warning.
    const bool sameName = !fNewBank && fileName.compare(fBank->FileName(), Qt::CaseInsensitive) == 0;
    if (fileName.isEmpty() || !sameName)
        if (!AcceptInternalName(*this, fBankTable, fileName, edtFileName))
            return;
    fBank->SetName(edtBankName->text().trimmed());
    fBank->SetFileName(fileName);
    fBank->SetDescription(memDescription->toPlainText());
    fBank->SetDefaultQnStyle(SelectedStyle());
    fBank->SetQnNumbering(TNumberStyle(cbxQnNumbering->currentIndex() + 1));
    fBank->SetItemNumbering(TNumberStyle(cbxItemNumbering->currentIndex() + 1));
    fBank->SetQnSeparator(edtQnSeparator->text());
    fBank->SetItemSeparator(edtItemSeparator->text());
    fBank->SetDefaultNoItems(speNoItems->value());
    // When the style hides the options field, the item count is stored in its place: with 5 items,
    // the options are saved as 5 too.
    fBank->SetDefaultNoOptions(speNoOptions->isVisible() ? speNoOptions->value() : speNoItems->value());
    // Text that is not a number falls back to 1 for a correct answer and 0 for the other two.
    fBank->SetCorrectScore(ScoreOf(edtCorrect, 1));
    fBank->SetIncorrectScore(ScoreOf(edtIncorrect, 0));
    fBank->SetVoidScore(ScoreOf(edtVoid, 0));
    // The change stamp is set for a new bank as well as an edited one.
    fBank->SetChanger(fCurrentUser->Description());
    fBank->SetChangedDate(Date());
    done(mrOK);
}
