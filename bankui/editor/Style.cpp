/*
 * Builds the editor's style page: a locked style box, a time edit and a stack with a settings page
 * for each group of styles. Controls are tied together by object name, since ShowStyle and
 * ShowStylePage find them with findChild, so a name changed in the constructor must change there
 * too. ShowStyle fills and selects the style box, while ShowStylePage raises the matching stack
 * page and shows or hides the essay numbering rows. Typed values stay in the widgets; events of
 * the time, answer and score edits pass through the editor form, which is installed as their event
 * filter.
 */
#include "bankui/editor/Style.h"

#include "bankui/editor/Layout.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "document/OvCustomRichEdit.h"
#include "shell/FormBuilder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

TQuestionEditStylePage::TQuestionEditStylePage(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("tbsStyle"), editor)
{
    QWidget *page = this;
    auto *box = new QVBoxLayout(page);
    auto *top = new QFormLayout;
    auto *style = TFormBuilder(page).Combo(QStringLiteral("cbxStyle"));
    style->setEnabled(false);
    top->addRow(QStringLiteral("Style"), style);
    auto *time = TFormBuilder(page).Edit(QStringLiteral("edtTime"));
    // The form sees this edit's events before the edit does. AddScores does the same for its
    // edits, whereas the separator edits of AddNumbering get no filter.
    time->installEventFilter(&fForm);
    time->setMaximumWidth(90);
    top->addRow(QStringLiteral("Time (seconds)"), time);
    box->addLayout(top);
    pgcQnStyle = TFormBuilder(page).Make<QStackedWidget>(QStringLiteral("pgcQnStyle"));
    box->addWidget(pgcQnStyle, 1);

    // Single correct answer
    auto *sca = TFormBuilder::Named(new QWidget, QStringLiteral("tbsSCAQuestion"));
    auto *f = new QFormLayout(sca);
    AddNumbering(f, sca, QStringLiteral("cbxSCAItemNumbering"), QStringLiteral("lblSCAItemNumbering"),
                 QStringLiteral("edtSCAItemSeparator"));
    auto *answer = TFormBuilder(sca).Edit(QStringLiteral("edtAnswer"));
    answer->setMaximumWidth(60);
    answer->installEventFilter(&fForm);
    f->addRow(TFormBuilder(sca).Label(QStringLiteral("lblAnswer"), QStringLiteral("Answer")), answer);
    // The three lists run in parallel: entry i of each describes the same row, so a score added to
    // one needs an entry at the same place in the others.
    AddScores(f, sca, {"edtCorrect", "edtIncorrect", "edtVoid", "edtPassMark", "edtSCAEbelScore", "edtSCACCTScore"},
              {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "", "lblPassMark", "", "lblSCACCTScore"});
    f->addRow(TFormBuilder(sca).Check(QStringLiteral("chkSCAHotspots"), QStringLiteral("Hotspots")));
    // The page was created without a parent; adding it to the stack gives it one, and with it an
    // owner.
    pgcQnStyle->addWidget(sca);
    // Multiple true/false
    auto *mtf = TFormBuilder::Named(new QWidget, QStringLiteral("tbsMTFQuestion"));
    f = new QFormLayout(mtf);
    AddNumbering(f, mtf, QStringLiteral("cbxMTFItemNumbering"), QStringLiteral("lblMTFItemNumbering"),
                 QStringLiteral("edtMTFItemSeparator"));
    AddScores(f, mtf,
              {"edtMTFCorrect", "edtMTFIncorrect", "edtMTFVoid", "edtMTFPassMark", "edtMTFEbelScore", "edtMTFCCTScore"},
              {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "", "lblMTFPassMark", "", "lblMTFCCTScore"});
    pgcQnStyle->addWidget(mtf);
    // Single true/false
    auto *stf = TFormBuilder::Named(new QWidget, QStringLiteral("tbsSTFQuestion"));
    f = new QFormLayout(stf);
    auto *tf = new QHBoxLayout;
    // The group makes the two answers exclude each other and is owned by the page.
    auto *group = new QButtonGroup(stf);
    for (const char *name : {"rbSTFTrue", "rbSTFFalse"}) {
        // Adding 5 skips the prefix "rbSTF", so "rbSTFTrue" gets the caption "True". A button name
        // with a prefix of another length would get a wrong caption.
        auto *rb = TFormBuilder(stf).Radio(QString::fromLatin1(name), QString::fromLatin1(name + 5));
        group->addButton(rb);
        tf->addWidget(rb);
    }
    f->addRow(TFormBuilder(stf).Label(QStringLiteral("lblSTFAnswer"), QStringLiteral("Answer")), tf);
    AddScores(f, stf,
              {"edtSTFCorrect", "edtSTFIncorrect", "edtSTFVoid", "edtSTFPassMark", "edtSTFEbelScore", "edtSTFCCTScore"},
              {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "", "lblSTFPassMark", "", "lblSTFCCTScore"});
    pgcQnStyle->addWidget(stf);
    // Extended matching
    auto *em = TFormBuilder::Named(new QWidget, QStringLiteral("tbsEMQuestion"));
    f = new QFormLayout(em);
    // Extended matching gets numbering only; this page has no score rows.
    AddNumbering(f, em, QStringLiteral("cbxEMItemNumbering"), QStringLiteral("lblEMItemNumbering"),
                 QStringLiteral("edtEMItemSeparator"));
    pgcQnStyle->addWidget(em);
    // Modified essay, short written answer, patient management problem
    auto *essay = TFormBuilder::Named(new QWidget, QStringLiteral("tbsEssayQuestion"));
    f = new QFormLayout(essay);
    AddNumbering(f, essay, QStringLiteral("cbxEssayItemNumbering"), QStringLiteral("lblEssayItemNumbering"),
                 QStringLiteral("edtEssayItemSeparator"));
    // One maximum score stands in place of the correct, incorrect and void scores, so these lists
    // have four entries where the other pages have six.
    AddScores(f, essay, {"edtEssayMaxScore", "edtEssayPassMark", "edtEssayEbelScore", "edtEssayCCTScore"},
              {"Maximum Score", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "lblEssayPassMark", "", "lblEssayCCTScore"});
    pgcQnStyle->addWidget(essay);
    BuildStationSettings();
}

void TQuestionEditStylePage::AddScores(QFormLayout *form, QWidget *parent, const QStringList &names,
                                       const QStringList &captions, const QStringList &labels)
{
    // The length of names drives the loop, and captions and labels are indexed without a check, so
    // neither may be shorter.
    for (int i = 0; i < names.size(); ++i) {
        auto *edit = TFormBuilder(parent).Edit(names[i]);
        edit->setMaximumWidth(90);
        edit->installEventFilter(&fForm);
        // A label with a name is made by the builder so that it can be found later; without one a
        // plain label is enough.
        form->addRow(labels[i].isEmpty() ? new QLabel(captions[i], parent)
                                         : TFormBuilder(parent).Label(labels[i], captions[i]),
                     edit);
    }
}

void TQuestionEditStylePage::AddNumbering(QFormLayout *form, QWidget *parent, const QString &combo,
                                          const QString &label, const QString &separator)
{
    auto *c = TFormBuilder(parent).Combo(combo);
    // Qt emits this signal for changes made by code too, so filling or resetting the box also
    // reaches OnNumberingChanged.
    connect(c, &QComboBox::currentIndexChanged, &fForm, &TfrmQuestionEdit::OnNumberingChanged);
    form->addRow(TFormBuilder(parent).Label(label, QStringLiteral("Number Style")), c);
    if (!separator.isEmpty()) {
        auto *s = TFormBuilder(parent).Edit(separator);
        s->setMaximumWidth(60);
        form->addRow(QStringLiteral("Separator"), s);
    }
}

void TQuestionEditStylePage::ShowStyle(TQuestionStyle qs)
{
    auto *style = findChild<QComboBox *>(QStringLiteral("cbxStyle"));
    // Emptied first, so that calling this again for another question does not list the styles
    // twice.
    style->clear();
    TStringList styles;
    FillQuestionStyles(styles, false);
    // The style travels as item data, which lets the lookups below work whatever order the list
    // has.
    for (int i = 0; i < styles.Count(); ++i)
        style->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    // A question may have a style that the list does not offer. It is added so that the box can
    // still show it; qsNone is not added.
    if (style->findData(int(qs)) < 0 && qs != qsNone)
        style->addItem(QuestionStyleNames[qs], int(qs));
    // For a style that is not in the box findData gives -1, which leaves the box without a
    // selection.
    style->setCurrentIndex(style->findData(int(qs)));
    style->setEnabled(false);
}

void TQuestionEditStylePage::ShowStylePage(TQuestionStyle qs)
{
    // The name from StylePageName must be that of a page already in the stack, since
    // setCurrentWidget can only raise a widget the stack holds.
    pgcQnStyle->setCurrentWidget(findChild<QWidget *>(StylePageName(qs)));
    const char *numbering = StyleEditor(qs).ItemNumbering;
    // A null name counts as numbered and only an empty one means that the style has no numbering,
    // so the pointer is tested before it is read.
    const bool numbered = !numbering || *numbering;
    // Only the essay page needs this, because it serves several styles and not all of them number
    // their items.
    for (const char *name : {"lblEssayItemNumbering", "cbxEssayItemNumbering", "edtEssayItemSeparator"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name))) {
            w->setVisible(numbered);
            // Hiding the widget alone would leave its partner in the row and the row's spacing;
            // setRowVisible takes the whole form row away.
            if (auto *form = qobject_cast<QFormLayout *>(w->parentWidget()->layout()))
                form->setRowVisible(w, numbered);
        }
}
