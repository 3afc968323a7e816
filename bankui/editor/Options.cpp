/*
 * Keeps the option rows on the page and the options of the settings text in agreement. Adding,
 * deleting, moving and count changes share one path: store the form so that typed text is in the
 * question, change the options through fLists, then append or rebuild the rows. fOptionsCount is
 * the count the editor wants, and SyncOptionCount compares it with what the question has. Rows are
 * found by name and numbered from 1.
 */
#include "bankui/editor/Options.h"

#include "bankui/editor/Lists.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "document/OvCustomRichEdit.h"
#include "model/QuestionStyleFactory.h"
#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

TQuestionEditOptionsPage::TQuestionEditOptionsPage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsOptions"), editor)
{
    const TFormBuilder b(this);
    auto *box = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(b.Label(QStringLiteral("lblOptions"), QStringLiteral("Options")));
    top->addStretch();
    top->addWidget(b.Label(QStringLiteral("lblNoOfOptions"), QStringLiteral("Number of Options")));
    auto *spin = TFormBuilder::Add(top, b.Make<QSpinBox>(QStringLiteral("seOptions")));
    spin->setRange(0, 99);
    connect(spin, &QSpinBox::valueChanged, this, &TQuestionEditOptionsPage::seOptionsChange);
    QCheckBox *onPicture = b.AddCheck(top, QStringLiteral("chkOptionsOnPicture"), QString());
    box->addLayout(top);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    pnlOptions = TFormBuilder::Named(new QWidget, QStringLiteral("pnlOptions"));
    auto *rows = new QVBoxLayout(pnlOptions);
    rows->addStretch();
    scroll->setWidget(pnlOptions);
    box->addWidget(scroll, 1);
    // clicked comes from the user's clicks and not from setChecked, so LoadValues can tick the box
    // without running this handler.
    connect(onPicture, &QCheckBox::clicked, this, &TQuestionEditOptionsPage::chkOptionsOnPictureClick);
}

void TQuestionEditOptionsPage::AddOptionRow(int number, const QString &numberText)
{
    auto *row = TFormBuilder::Named(new QWidget(pnlOptions), QStringLiteral("pnlOption") + QString::number(number));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel *label = TFormBuilder(row).Label(QStringLiteral("lblOption") + QString::number(number), numberText);
    label->setProperty(kEditorTag, number);
    label->setMinimumWidth(30);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    h->addWidget(label);
    auto *edit = NewRichEdit(QStringLiteral("redOption") + QString::number(number), row);
    edit->setProperty(kEditorTag, number);
    edit->setFixedHeight(48);
    h->addWidget(edit, 1);
    auto *rows = static_cast<QVBoxLayout *>(pnlOptions->layout());
    // The constructor's stretch stays last and keeps the rows at the top: with two rows the layout
    // counts 3 entries, so the new row goes in at 2.
    rows->insertWidget(rows->count() - 1, row);
}

void TQuestionEditOptionsPage::AddOption()
{
    fForm.StoreForm();
    const int n = fForm.fLists->AddOption(fForm.fLogic->SettingsLanguage());
    if (n <= 0)
        return;
    fForm.AddOptionRow(n);
    const QString name = QStringLiteral("redOption") + QString::number(n);
    // Loading an empty stream also records it for the row, so a row the user never types in stores
    // an empty value.
    TEditorValues empty;
    empty.Rich[name] = QByteArray();
    LoadValues(empty);
    if (auto *edit = findChild<TOvCustomRichEdit *>(name))
        edit->DefAttributes().Assign(Defaults->Font);
    fForm.SetOptionsCount(fForm.fOptionsCount + 1);
    fForm.SetCaptions();
}

void TQuestionEditOptionsPage::DeleteOption(int n)
{
    if (fForm.MessageDlg(QStringLiteral("Delete ") + Defaults->OptionLabel + QLatin1Char(' ') +
                             fForm.OptionNumberText(n) + QStringLiteral("?"),
                         mtConfirmation, 0, mbYes | mbNo) != mrYes) {
        fForm.SetCaptions();
        return;
    }
    fForm.StoreForm();
    fForm.fLists->DeleteOption(fForm.fLogic->SettingsLanguage(), n);
    // The focus goes to the option that now has number n: after deleting 3 of 5, the old 4. After
    // deleting 5 of 5 no row has that number and no focus is set.
    RebuildOptionRows(n);
    fForm.SetOptionsCount(fForm.fOptionsCount - 1);
    fForm.SetCaptions();
}

void TQuestionEditOptionsPage::MoveOption(int n, bool up)
{
    fForm.StoreForm();
    if (!fForm.fLists->MoveOption(fForm.fLogic->SettingsLanguage(), n, up))
        return;
    RebuildOptionRows(up ? n - 1 : n + 1);
    fForm.SetCaptions();
}

void TQuestionEditOptionsPage::RebuildOptionRows(int focus)
{
    if (!fForm.fLoaded)
        return;
    for (QWidget *row : pnlOptions->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^pnlOption\\d+$")),
                                                            Qt::FindDirectChildrenOnly)) {
        // The prefix pnlOption has nine letters, so pnlOption12 gives redOption12. The rows are
        // deleted at once because the new ones reuse their names and findChild must not meet an
        // old one.
        ForgetLoaded(QStringLiteral("redOption") + row->objectName().mid(9));
        delete row;
    }
    const TEditorValues values = fForm.fLogic->OptionTexts(fForm.fLogic->SettingsLanguage());
    for (int n = 1; n <= int(values.Rich.size()); ++n)
        fForm.AddOptionRow(n);
    fForm.ApplyValues(values);
    if (pnlOptions->isVisible())
        if (auto *edit = findChild<TOvCustomRichEdit *>(QStringLiteral("redOption") + QString::number(focus)))
            edit->setFocus();
}

void TQuestionEditOptionsPage::SyncOptionCount()
{
    if (!fForm.fLoaded || !QuestionStyleTraits(fForm.CurrentStyle()).HasOptions)
        return;
    // The rebuild reloads the rows from the question, so text not stored by then would be lost.
    fForm.StoreForm();
    const int language = fForm.fLogic->SettingsLanguage();
    if (fForm.fLogic->OptionCount(language) == fForm.fOptionsCount)
        return;
    fForm.fLists->SyncOptionCount(language, fForm.fOptionsCount);
    RebuildOptionRows(0);
}

void TQuestionEditOptionsPage::seOptionsChange(int value)
{
    // LoadValues sets the count box without blocking its signals, so changes are ignored until the
    // editor is loaded.
    if (!fForm.fLoaded || fForm.fReadOnly)
        return;
    if (value < 0) {
        fForm.fOptionsCount = 0;
        return;
    }
    fForm.fOptionsCount = value;
    SyncOptionCount();
    fForm.SetCaptions();
}

void TQuestionEditOptionsPage::chkOptionsOnPictureClick()
{
    auto *check = findChild<QCheckBox *>(QStringLiteral("chkOptionsOnPicture"));
    // isVisibleTo ignores whether the window itself is showing yet, and a check box hidden within
    // the form counts as not ticked. isHidden below likewise reads the panel's own state, which
    // isVisible would not give while another page is in front.
    const bool hide = check->isVisibleTo(&fForm) && check->isChecked();
    if (hide == pnlOptions->isHidden())
        return;
    if (fForm.fLogic)
        fForm.fOptionsCount = fForm.fLogic->OptionCount(fForm.fLogic->SettingsLanguage());
    pnlOptions->setVisible(!hide);
    if (hide)
        SyncOptionCount();
}
