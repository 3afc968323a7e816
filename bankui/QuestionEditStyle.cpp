/*
 * Builds the Style page: a form with style and time on top, and below it a stack with a settings
 * page for each kind of question. AddNumbering and AddScores create the rows that recur on those
 * pages. Later, ShowStyle puts the question's style into the combo box and ShowStylePage brings
 * the matching page to the front, finding it by object name. A name given here must therefore
 * agree with what StylePageName returns.
 */
#include "bankui/QuestionEditStyle.h"

#include "bankui/QuestionEdit.h"
#include "bankui/QuestionEditLayout.h"
#include "data/Defaults.h"
#include "document/OvCustomRichEdit.h"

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
    auto *style = Named(new QComboBox(page), QStringLiteral("cbxStyle"));
    // The combo box just displays the style, and ShowStyle keeps it disabled after each refill.
    style->setEnabled(false);
    top->addRow(QStringLiteral("Style"), style);
    auto *time = NewEdit(QStringLiteral("edtTime"), page);
    // The editor sees this edit's events before the edit does. The answer and score edits are
    // handled the same way.
    time->installEventFilter(&fForm);
    time->setMaximumWidth(90);
    top->addRow(QStringLiteral("Time (seconds)"), time);
    box->addLayout(top);
    pgcQnStyle = Named(new QStackedWidget(page), QStringLiteral("pgcQnStyle"));
    box->addWidget(pgcQnStyle, 1);

    // Single correct answer
    auto *sca = Named(new QWidget, QStringLiteral("tbsSCAQuestion"));
    auto *f = new QFormLayout(sca);
    AddNumbering(f, sca, QStringLiteral("cbxSCAItemNumbering"), QStringLiteral("lblSCAItemNumbering"),
                 QStringLiteral("edtSCAItemSeparator"));
    auto *answer = NewEdit(QStringLiteral("edtAnswer"), sca);
    answer->setMaximumWidth(60);
    answer->installEventFilter(&fForm);
    f->addRow(NewEditorLabel(QStringLiteral("lblAnswer"), QStringLiteral("Answer"), sca), answer);
    // The three lists are read side by side. Entry 3, for example, is the edit edtPassMark with
    // the caption "Pass Mark" and the label name lblPassMark, while an empty third entry leaves
    // the label unnamed.
    AddScores(f, sca, {"edtCorrect", "edtIncorrect", "edtVoid", "edtPassMark", "edtSCAEbelScore", "edtSCACCTScore"},
              {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "", "lblPassMark", "", "lblSCACCTScore"});
    f->addRow(Named(new QCheckBox(QStringLiteral("Hotspots"), sca), QStringLiteral("chkSCAHotspots")));
    pgcQnStyle->addWidget(sca);
    // Multiple true/false
    auto *mtf = Named(new QWidget, QStringLiteral("tbsMTFQuestion"));
    f = new QFormLayout(mtf);
    AddNumbering(f, mtf, QStringLiteral("cbxMTFItemNumbering"), QStringLiteral("lblMTFItemNumbering"),
                 QStringLiteral("edtMTFItemSeparator"));
    AddScores(f, mtf,
              {"edtMTFCorrect", "edtMTFIncorrect", "edtMTFVoid", "edtMTFPassMark", "edtMTFEbelScore", "edtMTFCCTScore"},
              {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "", "lblMTFPassMark", "", "lblMTFCCTScore"});
    pgcQnStyle->addWidget(mtf);
    // Single true/false
    auto *stf = Named(new QWidget, QStringLiteral("tbsSTFQuestion"));
    f = new QFormLayout(stf);
    auto *tf = new QHBoxLayout;
    // The group lets just one of the two answers be checked at a time.
    auto *group = new QButtonGroup(stf);
    for (const char *name : {"rbSTFTrue", "rbSTFFalse"}) {
        // Skipping the five characters of "rbSTF" leaves the caption: "rbSTFTrue" becomes "True".
        // A new name needs a prefix of the same length.
        auto *rb = Named(new QRadioButton(QString::fromLatin1(name + 5), stf), QString::fromLatin1(name));
        group->addButton(rb);
        tf->addWidget(rb);
    }
    f->addRow(NewEditorLabel(QStringLiteral("lblSTFAnswer"), QStringLiteral("Answer"), stf), tf);
    AddScores(f, stf,
              {"edtSTFCorrect", "edtSTFIncorrect", "edtSTFVoid", "edtSTFPassMark", "edtSTFEbelScore", "edtSTFCCTScore"},
              {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "", "lblSTFPassMark", "", "lblSTFCCTScore"});
    pgcQnStyle->addWidget(stf);
    // Extended matching
    auto *em = Named(new QWidget, QStringLiteral("tbsEMQuestion"));
    f = new QFormLayout(em);
    AddNumbering(f, em, QStringLiteral("cbxEMItemNumbering"), QStringLiteral("lblEMItemNumbering"),
                 QStringLiteral("edtEMItemSeparator"));
    pgcQnStyle->addWidget(em);
    // Modified essay, short written answer, patient management problem
    auto *essay = Named(new QWidget, QStringLiteral("tbsEssayQuestion"));
    // Several styles share this page. It has a maximum score in place of the correct, incorrect
    // and void scores, and ShowStylePage decides whether its numbering rows show.
    f = new QFormLayout(essay);
    AddNumbering(f, essay, QStringLiteral("cbxEssayItemNumbering"), QStringLiteral("lblEssayItemNumbering"),
                 QStringLiteral("edtEssayItemSeparator"));
    AddScores(f, essay, {"edtEssayMaxScore", "edtEssayPassMark", "edtEssayEbelScore", "edtEssayCCTScore"},
              {"Maximum Score", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "lblEssayPassMark", "", "lblEssayCCTScore"});
    pgcQnStyle->addWidget(essay);
    BuildStationSettings();
}

// The number of rows follows names, and captions and labels are indexed without a check, so both
// must be at least as long. An unnamed label cannot be found later to change its text.
void TQuestionEditStylePage::AddScores(QFormLayout *form, QWidget *parent, const QStringList &names,
                                       const QStringList &captions, const QStringList &labels)
{
    for (int i = 0; i < names.size(); ++i) {
        auto *edit = NewEdit(names[i], parent);
        edit->setMaximumWidth(90);
        edit->installEventFilter(&fForm);
        form->addRow(labels[i].isEmpty() ? new QLabel(captions[i], parent)
                                         : NewEditorLabel(labels[i], captions[i], parent),
                     edit);
    }
}

void TQuestionEditStylePage::AddNumbering(QFormLayout *form, QWidget *parent, const QString &combo,
                                          const QString &label, const QString &separator)
{
    auto *c = Named(new QComboBox(parent), combo);
    // Connected before the box has items. Adding the first item selects it, so filling the box
    // calls OnNumberingChanged unless its signals are blocked.
    connect(c, &QComboBox::currentIndexChanged, &fForm, &TfrmQuestionEdit::OnNumberingChanged);
    form->addRow(NewEditorLabel(label, QStringLiteral("Number Style"), parent), c);
    // With an empty separator name the page gets the number style row alone.
    if (!separator.isEmpty()) {
        auto *s = NewEdit(separator, parent);
        s->setMaximumWidth(60);
        form->addRow(QStringLiteral("Separator"), s);
    }
}

// Refills the combo box on each call and selects qs. Each item carries its style as data, so the
// lookup depends neither on the caption nor on the position in the list.
void TQuestionEditStylePage::ShowStyle(TQuestionStyle qs)
{
    auto *style = findChild<QComboBox *>(QStringLiteral("cbxStyle"));
    style->clear();
    TStringList styles;
    FillQuestionStyles(styles, false);
    for (int i = 0; i < styles.Count(); ++i)
        style->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    // A style that the list does not offer is appended, so that a question of that style still
    // shows its name. For qsNone nothing is added, and if it is not listed findData gives -1,
    // which leaves the box without a selection.
    if (style->findData(int(qs)) < 0 && qs != qsNone)
        style->addItem(QuestionStyleNames[qs], int(qs));
    style->setCurrentIndex(style->findData(int(qs)));
    style->setEnabled(false);
}

void TQuestionEditStylePage::ShowStylePage(TQuestionStyle qs)
{
    pgcQnStyle->setCurrentWidget(findChild<QWidget *>(StylePageName(qs)));
    // A short essay uses the shared essay page without numbering. The rows are set on each call,
    // so they come back when a numbered style follows.
    const bool numbered = qs != qsShortEssay;
    for (const char *name : {"lblEssayItemNumbering", "cbxEssayItemNumbering", "edtEssayItemSeparator"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name))) {
            w->setVisible(numbered);
            // Hiding the edit alone would leave its "Separator" caption standing, since that label
            // was made by the form and has no name to find it by. The row call hides both. Label
            // and combo box share a row, so setting it twice changes nothing.
            if (auto *form = qobject_cast<QFormLayout *>(w->parentWidget()->layout()))
                form->setRowVisible(w, numbered);
        }
}
