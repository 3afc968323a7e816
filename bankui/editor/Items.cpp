/*
 * Builds the stack of small control pages under the text, with the controls a style keeps for an
 * item, and runs the dialogs that edit an item's responses, scores, rectangle and layout. The
 * controls are given object names, and the methods look them up again by those names, so a renamed
 * control breaks its lookup. The dialog methods first let the form finish with the active page
 * through MainPageControlChanging, and only then read the question. The number of the item comes
 * from the form's ActiveTag, which counts items from 1. A dialog run here has its result taken
 * over on mrOK.
 */
#include "bankui/editor/Items.h"

#include "bankui/EMResponses.h"
#include "bankui/editor/EMItemScores.h"
#include "bankui/editor/Hotspots.h"
#include "bankui/editor/Lists.h"
#include "bankui/editor/QuestionEdit.h"
#include "bankui/editor/VarelLayout.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TQuestionEditItemPanel::TQuestionEditItemPanel(TfrmQuestionEdit &editor)
    : TQuestionEditPage(QStringLiteral("pnlScore"), editor)
{
    auto *score = new QVBoxLayout(this);
    score->setContentsMargins(0, 0, 0, 0);
    // The pages get the names that the style table in Layout.cpp gives as a sheet's items page,
    // such as tbsSCAItem.
    pgcItems = TFormBuilder(this).Make<QStackedWidget>(QStringLiteral("pgcItems"));
    score->addWidget(pgcItems);
    // Makes a panel with a layout button inside it and puts it into the page's row. The names are
    // passed in because three pages have such a pair and the style table shows or hides the panel
    // by name.
    auto columns = [this](QHBoxLayout *h, QWidget *parent, const QString &panel, const QString &button) {
        auto *p = TFormBuilder(parent).Make<QWidget>(panel);
        auto *ph = new QHBoxLayout(p);
        ph->setContentsMargins(0, 0, 0, 0);
        auto *b = TFormBuilder(p).Button(button, QStringLiteral("QTI Layout"), TFormBuilder::adOnFocus);
        // Hidden explicitly, so showing the panel around it does not bring the button up; it needs
        // a show of its own.
        b->hide();
        connect(b, &QPushButton::clicked, this, &TQuestionEditItemPanel::btnSCALayoutClick);
        ph->addWidget(b);
        h->addWidget(p);
    };
    // Single correct answer (and extended matching on its Question page)
    auto *h = AddItemPage(QStringLiteral("tbsSCAItem"));
    columns(h, h->parentWidget(), QStringLiteral("pnlSCAColumns"), QStringLiteral("btnSCALayout"));
    h->addStretch();
    // Multiple true/false
    h = AddItemPage(QStringLiteral("tbsMTFItem"));
    QWidget *mtf = h->parentWidget();
    columns(h, mtf, QStringLiteral("pnlMTFColumns"), QStringLiteral("btnMTFLayout"));
    auto *correct = TFormBuilder(mtf).Make<QWidget>(QStringLiteral("pnlMTFCorrect"));
    auto *ch = new QHBoxLayout(correct);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(TFormBuilder(correct).Label(QStringLiteral("lblMTFCorrectResponse"), QStringLiteral("Answer")));
    auto *tfGroup = new QButtonGroup(correct);
    // The caption is the name without its first two letters, so rbTrue reads "True" and rbFalse
    // reads "False".
    for (const char *name : {"rbTrue", "rbFalse"}) {
        auto *rb = TFormBuilder(correct).Radio(QString::fromLatin1(name), QString::fromLatin1(name + 2));
        tfGroup->addButton(rb);
        ch->addWidget(rb);
    }
    h->addWidget(correct);
    auto *omit = TFormBuilder(mtf).Make<QWidget>(QStringLiteral("pnlMTFOmit"));
    auto *oh = new QHBoxLayout(omit);
    oh->setContentsMargins(0, 0, 0, 0);
    oh->addWidget(TFormBuilder(omit).Check(QStringLiteral("chkMTFOmit"), QStringLiteral("Omit")));
    h->addWidget(omit);
    h->addStretch();
    // Single true/false
    h = AddItemPage(QStringLiteral("tbsSTFItem"));
    columns(h, h->parentWidget(), QStringLiteral("pnlSTFColumns"), QStringLiteral("btnSTFLayout"));
    h->addStretch();
    // Extended matching item
    h = AddItemPage(QStringLiteral("tbsEMItem"));
    QWidget *em = h->parentWidget();
    // The group makes the two radios exclusive and belongs to the page, so it goes when the page
    // goes.
    auto *emGroup = new QButtonGroup(em);
    auto *single = TFormBuilder(em).Radio(QStringLiteral("rbEMSingleCorrect"), QStringLiteral("Single Answer"));
    auto *multi = TFormBuilder(em).Radio(QStringLiteral("rbEMMultipleCorrect"), QStringLiteral("Multiple Answers"));
    emGroup->addButton(single);
    emGroup->addButton(multi);
    h->addWidget(single);
    auto *pnlEMSingleCorrect = TFormBuilder(em).Make<QWidget>(QStringLiteral("pnlEMSingleCorrect"));
    auto *sh = new QHBoxLayout(pnlEMSingleCorrect);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->addWidget(TFormBuilder(pnlEMSingleCorrect).Label(QStringLiteral("lblEMItemCorrect"), QStringLiteral("Answer")));
    auto *emAnswer = TFormBuilder(pnlEMSingleCorrect).Edit(QStringLiteral("edtEMItemAnswer"));
    emAnswer->setMaximumWidth(50);
    // The form sees this edit's events before the edit does. KeyFilterOf in Layout.cpp names the
    // edit among those that take answer keys.
    emAnswer->installEventFilter(&fForm);
    sh->addWidget(emAnswer);
    h->addWidget(pnlEMSingleCorrect);
    h->addWidget(multi);
    // "Set" runs the responses action and follows its state.
    auto *emResponses =
        TFormBuilder(em).Button(QStringLiteral("btnEMResponses"), QStringLiteral("Set"), TFormBuilder::adOnFocus);
    // The form must have registered this action before it builds the panel, since value() gives a
    // null pointer for a name that is not there.
    QAction *editResponses = fForm.fActions.value(QStringLiteral("actEditResponses"));
    connect(emResponses, &QPushButton::clicked, editResponses, &QAction::trigger);
    // The button is the context of the connection, so the lambda is dropped together with the
    // button it captures.
    connect(editResponses, &QAction::changed, emResponses,
            [emResponses, editResponses] { emResponses->setEnabled(editResponses->isEnabled()); });
    h->addWidget(emResponses);
    h->addStretch();
    auto *scoresButton =
        TFormBuilder(em).Button(QStringLiteral("btnEMItemScores"), QStringLiteral("Scores"), TFormBuilder::adOnFocus);
    h->addWidget(scoresButton);
    // One change of choice toggles both radios and so runs the handler twice. The handler reads
    // the state of the button instead of the signal's argument, so both runs give the same result.
    connect(single, &QRadioButton::toggled, this, &TQuestionEditItemPanel::rbEMMultipleCorrectClick);
    connect(multi, &QRadioButton::toggled, this, &TQuestionEditItemPanel::rbEMMultipleCorrectClick);
    connect(scoresButton, &QPushButton::clicked, this, &TQuestionEditItemPanel::btnEMItemScoresClick);
    // Essay part
    h = AddItemPage(QStringLiteral("tbsEssayItem"));
    QWidget *essay = h->parentWidget();
    h->addWidget(new QLabel(QStringLiteral("Marks"), essay));
    auto *marks = TFormBuilder(essay).Edit(QStringLiteral("edtMarks"));
    marks->setMaximumWidth(80);
    marks->installEventFilter(&fForm);
    h->addWidget(marks);
    h->addStretch();
    BuildStationItem();
}

// The stack takes over the new page. Callers get the page itself back as the layout's
// parentWidget() and use it as the parent of further controls, so the layout has to be set on the
// page here.
QHBoxLayout *TQuestionEditItemPanel::AddItemPage(const QString &name)
{
    auto *w = TFormBuilder::Named(new QWidget, name);
    pgcItems->addWidget(w);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(2, 2, 2, 2);
    return h;
}

void TQuestionEditItemPanel::rbEMMultipleCorrectClick()
{
    auto *multiple = findChild<QRadioButton *>(QStringLiteral("rbEMMultipleCorrect"));
    if (!multiple)
        return;
    const bool many = multiple->isChecked();
    findChild<QWidget *>(QStringLiteral("pnlEMSingleCorrect"))->setVisible(!many);
    findChild<QWidget *>(QStringLiteral("btnEMResponses"))->setVisible(many);
    // The action is left alone until the form is loaded. After that it needs multiple answers and
    // an item page: items have tags from 1, while the Question page has 0 and the other fixed
    // pages negative tags. The "Set" button follows through the action's changed signal.
    if (fForm.fLoaded && QuestionStyleTraits(fForm.CurrentStyle()).HasOptions)
        fForm.fActions.value(QStringLiteral("actEditResponses"))->setEnabled(many && fForm.ActiveTag() > 0);
}

// n counts from 1 and Stem from 0, so item 3 is Stem(2). With no extended-matching text or no such
// item the method ends without a dialog, though the form has been stored by then.
void TQuestionEditItemPanel::EditResponses(int n)
{
    // What is still only in the controls must reach the question before its item is fetched, or
    // the dialog would work on older contents.
    fForm.MainPageControlChanging();
    fForm.StoreForm();
    TEMQuestion *em = fForm.fLists->EMText(fForm.fLanguage);
    TEMItem *item = em ? em->Stem(n - 1) : nullptr;
    if (!item)
        return;
    // Done before the title is put together, because the title asks the text for the item's label.
    if (fForm.fCurrentBank)
        em->SetQnNumbering(fForm.fCurrentBank->QnNumbering());
    TfrmEMResponses dialog(&fForm);
    // With the labels "Item" and "Answer" and an item string of "2", the title is "Item 2 -
    // Answers".
    dialog.setWindowTitle(Defaults->ItemLabel + QLatin1Char(' ') + em->GetItemString(n) + QStringLiteral(" - ") +
                          Defaults->CorrectLabel + QStringLiteral("s"));
    item->SetItemNo(n);
    dialog.SetItemNo(n);
    dialog.SetOptionNumbering(em->ItemNumbering());
    // The dialog gets pointers to the question's own options and the item's own responses, not
    // copies made here. After OK only the maximum number of answers is left for this method to
    // write back.
    dialog.SetOptionList(&em->Options());
    dialog.SetResponseList(&item->Responses());
    dialog.SetBank(fForm.fCurrentBank);
    dialog.SetMaxResponses(item->MaxAnswers());
    dialog.SetReadOnly(fForm.fReadOnly);
    if (DialogService().ExecDialog(dialog) == mrOK && !fForm.fReadOnly)
        item->SetMaxAnswers(dialog.MaxResponses());
    // Runs after Cancel too, not just after OK.
    fForm.SetCaptions();
}

// The dialog works on an item of its own: the scores are assigned into it and assigned back after
// OK, so Cancel leaves the question's item as it was. A read-only form never takes them back.
void TQuestionEditItemPanel::btnEMItemScoresClick()
{
    const int n = fForm.ActiveTag();
    if (!fForm.fLoaded || !QuestionStyleTraits(fForm.CurrentStyle()).HasOptions || n <= 0)
        return;
    fForm.MainPageControlChanging();
    TEMQuestion *em = fForm.fLists->EMText(fForm.fLanguage);
    TEMItem *item = em ? em->Stem(n - 1) : nullptr;
    if (!item)
        return;
    TfrmEMItemScores dialog(&fForm);
    dialog.setWindowTitle(fForm.PageCaption() + QStringLiteral(" Scores"));
    dialog.SetBank(fForm.fCurrentBank);
    // Taken from the radio button on the panel, so the dialog follows the choice now on screen.
    dialog.SetMultipleCorrect(findChild<QRadioButton *>(QStringLiteral("rbEMMultipleCorrect"))->isChecked());
    if (fForm.fReadOnly)
        dialog.SetFormReadOnly(true);
    dialog.EMItem().Assign(item);
    if (DialogService().ExecDialog(dialog) == mrOK && !fForm.fReadOnly)
        item->Assign(&dialog.EMItem());
}

void TQuestionEditItemPanel::btnHotspotClick()
{
    fForm.MainPageControlChanging();
    fForm.StoreForm();
    // The Question page has tag 0 and so opens on option 1, while item page 3 opens on option 3.
    // The form's own file name is passed by reference and receives the path of the picture.
    TfrmHotspots::Define(fForm.fQuestion, std::max(1, fForm.ActiveTag()), fForm.fImageFileName, &fForm);
}

void TQuestionEditItemPanel::btnSCALayoutClick()
{
    fForm.MainPageControlChanging();
    fForm.StoreForm();
    TfrmVarelLayout dialog(&fForm);
    dialog.SetQuestion(fForm.fQuestion);
    dialog.SetImageFileName(fForm.fImageFileName);
    auto *hotspots = fForm.findChild<QCheckBox *>(QStringLiteral("chkSCAHotspots"));
    // The dialog starts from the check box on the form, which holds the choice as the user now
    // sees it.
    dialog.LoadFromQuestion(hotspots->isChecked());
    if (DialogService().ExecDialog(dialog) == mrOK) {
        const bool on = dialog.StoreToQuestion();
        // StoreToQuestion tells whether the items ended up as hotspots. The check box follows only
        // in a style that can have them.
        if (QuestionStyleTraits(fForm.CurrentStyle()).Hotspots)
            hotspots->setChecked(on);
    }
    // Taken over after Cancel as well, so the form goes on with the file name the dialog ended
    // with.
    fForm.fImageFileName = dialog.ImageFileName();
}
