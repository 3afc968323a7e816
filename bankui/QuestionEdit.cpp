/*
 * Shows one question in a tabbed dialog where it is edited, checked, printed or just viewed. The
 * first show builds the working helpers and fills the pages; from then on control contents travel
 * as TEditorValues between the pages and fLogic, which reads and writes fQuestion. One set of text
 * and score panels serves the Question page and the item pages, so it is stored before the page,
 * the language or the item order changes, and loaded again after. Item and option changes go
 * through fLists on the same question. OK stores, checks, stores again and then closes.
 */
#include "bankui/QuestionEdit.h"
#include "bankui/ExamStats.h"
#include "bankui/HigherWindows.h"
#include "bankui/Objectives.h"

#include "bankui/CategoryChild.h"
#include "bankui/EMItemScores.h"
#include "bankui/EMResponses.h"
#include "bankui/Hotspots.h"
#include "bankui/Keyword.h"
#include "bankui/QuestionDocuments.h"
#include "bankui/QuestionEditComments.h"
#include "bankui/QuestionEditHistory.h"
#include "bankui/QuestionEditItems.h"
#include "bankui/QuestionEditLinks.h"
#include "bankui/QuestionEditLists.h"
#include "bankui/QuestionEditProperties.h"
#include "bankui/QuestionEditSheet.h"
#include "bankui/QuestionEditStation.h"
#include "bankui/QuestionEditStyle.h"
#include "bankui/QuestionList.h"
#include "bankui/QuestionPrint.h"
#include "bankui/VarelLayout.h"

#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "document/OvCustomRichEdit.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/EMQuestion.h"
#include "model/OSCEItem.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "richtext/RichTextFieldHelpers.h"
#include "shell/DialogService.h"
#include "shell/FileDialog.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

const QString kNotYet = QStringLiteral(" (not available yet)");

// Page tags steer the whole editor: 0 is the Question page, 1 and up are item pages, and negative
// values are the other fixed pages. A null widget gives -100, so it counts as a fixed page. A
// widget that was never given the property reads as 0, because an invalid QVariant converts to 0.
int TagOf(const QWidget *w)
{
    return w ? w->property(kEditorTag).toInt() : -100;
}

// "Option" becomes "Options", while a label that already ends in a small s, such as "Options",
// stays as it is. The test is case sensitive.
QString Plural(const QString &label)
{
    return label.endsWith(QLatin1Char('s')) ? label : label + QLatin1Char('s');
}

// Builds a line such as "Last changed by Name, Department on ..." from a name that may run over
// several lines. The pair of carriage return and line feed is replaced before the single line
// feed, or a stray carriage return would stay in the label. An empty name or a zero date leaves
// its part out.
QString ChangeLine(const QString &start, const QString &who, TDateTime when)
{
    QString text = start;
    if (!who.isEmpty())
        text += QStringLiteral(" by ") + QString(who)
                                             .replace(QStringLiteral("\r\n"), QStringLiteral(", "))
                                             .replace(QLatin1Char('\n'), QStringLiteral(", "));
    if (when != 0)
        text += QStringLiteral(" on ") + FormatDateTime(QStringLiteral("d mmm yyyy"), when);
    return text;
}

} // namespace

// Builds the widgets and connections only; no question is read here. LoadForm fills them when the
// dialog is first shown, so the setters for question, bank, user and read-only state have to be
// called between construction and show.
TfrmQuestionEdit::TfrmQuestionEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmQuestionEdit"));
    setSizeGripEnabled(true);
    resize(820, 640);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    // Creates tbQuestion, which the next line puts into the layout, so it has to run first.
    BuildActions();
    root->addWidget(tbQuestion);

    MainPageControl = Named(new QTabWidget(this), QStringLiteral("MainPageControl"));
    MainPageControl->setUsesScrollButtons(true);
    root->addWidget(MainPageControl, 1);
    fPropertiesPage = new TQuestionEditPropertiesPage(*this);
    fStylePage = new TQuestionEditStylePage(*this);
    fCommentsPage = new TQuestionEditCommentsPage(*this);
    fLinksPage = new TQuestionEditLinksPage(*this);
    fReviewPage = new TQuestionEditReviewPage(*this);
    fFlagsPage = new TQuestionEditFlagsPage(*this);
    fMaterialsPage = new TQuestionEditMaterialsPage(*this);
    fHistoryPage = new TQuestionEditHistoryPage(*this);
    fOptionsPage = new TQuestionEditOptionsPage(*this);
    fSheetPanel = new TQuestionEditSheetPanel(*this);
    fItemPanel = new TQuestionEditItemPanel(*this);
    // These members are shortcuts to controls that the pages own. They can be set only after the
    // pages above exist, and the rest of the class uses them without going through the page.
    pgcQnStyle = fStylePage->pgcQnStyle;
    pnlFlags = fFlagsPage->pnlFlags;
    pnlOptions = fOptionsPage->pnlOptions;
    pnlMain = fSheetPanel;
    tabLanguage = fSheetPanel->tabLanguage;
    splQuestion = fSheetPanel->splQuestion;
    pnlFeedback = fSheetPanel->pnlFeedback;
    redQuestion = fSheetPanel->redQuestion;
    redPosFeedback = fSheetPanel->redPosFeedback;
    redNegFeedback = fSheetPanel->redNegFeedback;
    pnlScore = fItemPanel;
    pgcItems = fItemPanel->pgcItems;
    // The Question page is a plain widget with a box layout. It holds the sheet and item panels at
    // first; MainPageControlChange later moves them to whichever item page is opened, and relies
    // on the target page having a box layout too.
    auto *question = Named(new QWidget, QStringLiteral("tbsQuestion"));
    auto *questionBox = new QVBoxLayout(question);
    questionBox->setContentsMargins(2, 2, 2, 2);
    questionBox->addWidget(fSheetPanel, 1);
    questionBox->addWidget(fItemPanel);
    MainPageControl->addTab(fPropertiesPage, QStringLiteral("Properties"));
    MainPageControl->addTab(fStylePage, QStringLiteral("Style"));
    MainPageControl->addTab(fCommentsPage, QStringLiteral("Comments"));
    MainPageControl->addTab(fLinksPage, QStringLiteral("Links"));
    MainPageControl->addTab(fReviewPage, QStringLiteral("Review"));
    MainPageControl->addTab(fFlagsPage, QStringLiteral("Flags"));
    MainPageControl->addTab(fMaterialsPage, QStringLiteral("Materials"));
    MainPageControl->addTab(fHistoryPage, QStringLiteral("History"));
    MainPageControl->addTab(fOptionsPage, QStringLiteral("Options"));
    MainPageControl->addTab(question, QStringLiteral("Question"));
    // Tags are given by object name once all the tabs are in place, because Page searches the
    // tabs. A name without a tab is skipped.
    for (const TEditorPage &page : EditorPages())
        if (QWidget *w = Page(QString::fromLatin1(page.Name)))
            w->setProperty(kEditorTag, page.Tag);

    pnlButtons = Named(new QWidget(this), QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    lblButtons = NewEditorLabel(QStringLiteral("lblButtons"), QString(), pnlButtons);
    buttons->addWidget(lblButtons, 1);
    btnOK = Named(new QPushButton(QStringLiteral("&OK"), pnlButtons), QStringLiteral("btnOK"));
    btnCancel = Named(new QPushButton(QStringLiteral("&Cancel"), pnlButtons), QStringLiteral("btnCancel"));
    btnCancel->setProperty("cancelButton", true);
    btnHelp = Named(new QPushButton(QStringLiteral("&Help"), pnlButtons), QStringLiteral("btnHelp"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addWidget(pnlButtons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmQuestionEdit::btnOKClick);
    // Cancel closes without storing the page on show. What earlier page changes and list commands
    // have put into fQuestion stays there, as nothing in this class takes it back.
    connect(btnCancel, &QPushButton::clicked, this, [this]() { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this]() { ShowHelpForForm(); });
    // Connected after the tabs have been added, so that filling the tab widget does not run the
    // page-change code on a half-built form.
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TfrmQuestionEdit::OnPageChanged);
}

TfrmQuestionEdit::~TfrmQuestionEdit() = default;

QString TfrmQuestionEdit::GetFormKey() const
{
    return QStringLiteral("TfrmQuestionEdit");
}

// --- building ---

void TfrmQuestionEdit::BuildActions()
{
    // Creates the actions by name in fActions, puts some of them on the tool bar and into the
    // pop-up menu, and connects them. Whether they are shown or enabled is decided later, in
    // SetCaptions.
    tbQuestion = Named(new QToolBar(this), QStringLiteral("tbQuestion"));
    tbQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        fActions[name] = a;
        return a;
    };
    // The name is the key, as captions repeat: actPrint and actPrintDocument both read Print, and
    // actAddItem and actNewDocument both read Add.
    struct {
        const char *Name, *Caption;
    } const actions[] = {{"actPrint", "&Print"},     {"actAddItem", "&Add"},          {"actDeleteItem", "&Delete"},
                         {"actEdit", "&Edit"},       {"actMoveLeft", "Left"},         {"actMoveRight", "&Right"},
                         {"actPreview", "Pre&view"}, {"actOpenDocument", "Open"},     {"actPrintDocument", "Print"},
                         {"actNewDocument", "Add"},  {"actRemoveDocument", "Remove"}, {"actEditResponses", "De&tails"},
                         {"actVarel", "Varel"},      {"actBorders", "Border"},        {"actScores", "Scores"}};
    for (const auto &a : actions)
        add(QString::fromLatin1(a.Name), QString::fromLatin1(a.Caption));
    // Tool bar captions differ from the actions' own.
    auto button = [this](const char *action, const QString &caption) {
        // The action is used without a null check, so a name passed to this helper must be in the
        // table above; a misspelt name would crash here while the form is being built.
        QAction *a = fActions.value(QString::fromLatin1(action));
        // A tool button takes its caption from the action's icon text again whenever the action changes.
        a->setIconText(caption);
        tbQuestion->addAction(a);
    };
    button("actMoveLeft", QStringLiteral("&Left"));
    button("actMoveRight", QStringLiteral("Ri&ght"));
    button("actAddItem", QStringLiteral("&Add"));
    button("actDeleteItem", QStringLiteral("&Delete"));
    button("actEditResponses", QStringLiteral("&Resps"));
    QAction *sep = tbQuestion->addSeparator();
    // SetCaptions finds this separator by its name and hides it for styles without items, where
    // the item buttons before it are hidden as well.
    sep->setObjectName(QStringLiteral("tbs1"));
    button("actEdit", QStringLiteral("&Edit"));
    button("actBorders", QStringLiteral("&Borders"));
    button("actScores", QStringLiteral("&Scores"));
    tbQuestion->addSeparator();
    button("actPrint", QStringLiteral("&Print"));
    button("actPreview", QStringLiteral("Pre&view"));
    QAction *varel = fActions.value(QStringLiteral("actVarel"));
    // The tool button for an action exists only once the action is on the bar, so it is looked up
    // and named after this call.
    tbQuestion->addAction(varel);
    if (QWidget *w = tbQuestion->widgetForAction(varel))
        w->setObjectName(QStringLiteral("tbbVarel"));
    varel->setVisible(false);
    connect(fActions.value(QStringLiteral("actEdit")), &QAction::triggered, this, &TfrmQuestionEdit::OnEditAction);
    connect(fActions.value(QStringLiteral("actPrint")), &QAction::triggered, this, &TfrmQuestionEdit::actPrintExecute);
    connect(fActions.value(QStringLiteral("actPreview")), &QAction::triggered, this,
            &TfrmQuestionEdit::actPreviewExecute);
    connect(fActions.value(QStringLiteral("actAddItem")), &QAction::triggered, this, &TfrmQuestionEdit::OnAddAction);
    connect(fActions.value(QStringLiteral("actDeleteItem")), &QAction::triggered, this,
            &TfrmQuestionEdit::OnDeleteAction);
    connect(fActions.value(QStringLiteral("actMoveLeft")), &QAction::triggered, this, [this] { OnMoveAction(true); });
    connect(fActions.value(QStringLiteral("actMoveRight")), &QAction::triggered, this, [this] { OnMoveAction(false); });
    connect(fActions.value(QStringLiteral("actOpenDocument")), &QAction::triggered, this,
            &TfrmQuestionEdit::actOpenDocumentExecute);
    connect(fActions.value(QStringLiteral("actPrintDocument")), &QAction::triggered, this,
            &TfrmQuestionEdit::actPrintDocumentExecute);
    connect(fActions.value(QStringLiteral("actNewDocument")), &QAction::triggered, this,
            &TfrmQuestionEdit::actNewDocumentExecute);
    connect(fActions.value(QStringLiteral("actRemoveDocument")), &QAction::triggered, this,
            &TfrmQuestionEdit::actRemoveDocumentExecute);
    connect(fActions.value(QStringLiteral("actEditResponses")), &QAction::triggered, this,
            &TfrmQuestionEdit::actEditResponsesExecute);
    connect(fActions.value(QStringLiteral("actBorders")), &QAction::triggered, this,
            &TfrmQuestionEdit::actBordersExecute);
    connect(fActions.value(QStringLiteral("actScores")), &QAction::triggered, this,
            &TfrmQuestionEdit::actScoresExecute);
    fActions.value(QStringLiteral("actOpenDocument"))->setToolTip(QStringLiteral("Open Document"));
    fActions.value(QStringLiteral("actPrintDocument"))->setToolTip(QStringLiteral("Print Document"));
    fActions.value(QStringLiteral("actNewDocument"))->setToolTip(QStringLiteral("Add New Document"));
    fActions.value(QStringLiteral("actRemoveDocument"))->setToolTip(QStringLiteral("Remove Document"));

    pupItems = Named(new QMenu(this), QStringLiteral("pupItems"));
    // Moving has menu actions of its own instead of sharing those of the tool bar, because
    // SetCaptions changes their text to Up and Down on the options page. Their enabled state is
    // copied from actMoveLeft and actMoveRight there.
    QAction *mnuLeft = Named(new QAction(QStringLiteral("Move &Left"), this), QStringLiteral("mnuMoveLeft"));
    QAction *mnuRight = Named(new QAction(QStringLiteral("Move &Right"), this), QStringLiteral("mnuMoveRight"));
    connect(mnuLeft, &QAction::triggered, this, [this] { OnMoveAction(true); });
    connect(mnuRight, &QAction::triggered, this, [this] { OnMoveAction(false); });
    pupItems->addAction(mnuLeft);
    pupItems->addAction(mnuRight);
    pupItems->addAction(fActions.value(QStringLiteral("actAddItem")));
    pupItems->addAction(fActions.value(QStringLiteral("actDeleteItem")));
    pupItems->addSeparator();
    pupItems->addAction(fActions.value(QStringLiteral("actEditResponses")));
    pupItems->addSeparator();
    pupItems->addAction(fActions.value(QStringLiteral("actEdit")));
    pupItems->addAction(fActions.value(QStringLiteral("actPrint")));
    pupItems->addAction(fActions.value(QStringLiteral("actPreview")));
    auto *pupToolbar = Named(new QMenu(this), QStringLiteral("pupToolbar"));
    QAction *labels = Named(new QAction(QStringLiteral("Text &Labels"), this), QStringLiteral("mnuTextLabels"));
    labels->setCheckable(true);
    labels->setChecked(true);
    pupToolbar->addAction(labels);
    tbQuestion->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbQuestion, &QWidget::customContextMenuRequested, this,
            [this, pupToolbar](const QPoint &at) { pupToolbar->popup(tbQuestion->mapToGlobal(at)); });
    // SetCaptions returns at once until the form is loaded, so ApplyVocabulary can set this check
    // mark during loading without harm.
    connect(labels, &QAction::toggled, this, [this](bool on) {
        tbQuestion->setToolButtonStyle(on ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        SetCaptions();
    });
}

// --- pages ---

QWidget *TfrmQuestionEdit::Page(const QString &name) const
{
    // Hidden tabs are found too, as setTabVisible keeps a tab in the count. An unknown name gives
    // a null pointer, which callers use to tell whether an item page has been made yet.
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (MainPageControl->widget(i)->objectName() == name)
            return MainPageControl->widget(i);
    return nullptr;
}

void TfrmQuestionEdit::SetPageVisible(const QString &name, bool visible)
{
    if (QWidget *w = Page(name))
        MainPageControl->setTabVisible(MainPageControl->indexOf(w), visible);
}

void TfrmQuestionEdit::ActivatePage(const QString &name)
{
    if (QWidget *w = Page(name))
        MainPageControl->setCurrentWidget(w);
}

int TfrmQuestionEdit::ActiveTag() const
{
    // Tells which part of the question the shared panels stand for: 0 for the question text, n for
    // item n, and a negative value when a fixed page without those panels is open.
    return TagOf(MainPageControl->currentWidget());
}

TPageKind TfrmQuestionEdit::TabSheetToPageKind(QWidget *sheet) const
{
    return PageKindOfName(sheet ? sheet->objectName() : QString());
}

QString TfrmQuestionEdit::GetHelpSubContext(QWidget *) const
{
    // The widget passed in is ignored; the help topic follows from the question's style and the
    // page on show.
    QWidget *page = MainPageControl ? MainPageControl->currentWidget() : nullptr;
    if (!page)
        return QString();
    return HelpSubContext(CurrentStyle(), TabSheetToPageKind(page));
}

void TfrmQuestionEdit::ShowItemPages()
{
    // Brings the item tabs in line with the number of items in the current text. Pages are kept
    // and reused: if the count falls from 5 to 3, pages 4 and 5 are hidden and come back when
    // items are added again. The contents of the panels are not touched, so callers load the
    // active page afterwards.
    const int count = fLogic ? fLogic->ItemCount(fLanguage) : 0;
    // Hiding the current tab makes the tab widget choose another one. With signals on, that would
    // store and load sheets while the set of pages is still changing.
    const bool blocked = MainPageControl->blockSignals(true);
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (TagOf(MainPageControl->widget(i)) > 0)
            MainPageControl->setTabVisible(i, false);
    const QString label = CurrentStyle() == qsOSCE ? Defaults->QuestLabel : Defaults->ItemLabel;
    for (int n = 1; n <= count; ++n) {
        // A page is made the first time its number is needed and goes behind the existing tabs.
        // Item pages therefore follow the Question page in number order, which is the order
        // ValidateForm walks. It starts empty and gets the shared panels when it is opened.
        QWidget *page = Page(ItemPageName(n));
        if (!page) {
            page = Named(new QWidget, ItemPageName(n));
            page->setProperty(kEditorTag, n);
            auto *box = new QVBoxLayout(page);
            box->setContentsMargins(2, 2, 2, 2);
            MainPageControl->addTab(page, QString());
        }
        const int index = MainPageControl->indexOf(page);
        MainPageControl->setTabText(index, label + QLatin1Char(' ') + ItemNumberText(n));
        MainPageControl->setTabVisible(index, true);
    }
    MainPageControl->blockSignals(blocked);
}

// --- values in and out ---

void TfrmQuestionEdit::AddOptionRow(int number)
{
    fOptionsPage->AddOptionRow(number, OptionNumberText(number));
}

QList<TQuestionEditPage *> TfrmQuestionEdit::ValuePages() const
{
    // Loading and collecting both go through this list, so a new page with values must be added
    // here, or its controls are neither filled nor stored.
    return {fPropertiesPage, fStylePage,   fCommentsPage, fLinksPage,  fReviewPage, fFlagsPage,
            fMaterialsPage,  fHistoryPage, fOptionsPage,  fSheetPanel, fItemPanel};
}

void TfrmQuestionEdit::ApplyValues(const TEditorValues &values)
{
    // Callers may pass a partial set, such as the hotspot picture alone or the values of one
    // sheet.
    for (TQuestionEditPage *page : ValuePages())
        page->LoadValues(values);
    // An option editor exists only after AddOptionRow has made its row, so rows have to be added
    // before their texts are applied; a text without a row is passed over here.
    for (auto it = values.Rich.cbegin(); it != values.Rich.cend(); ++it)
        if (it.key().startsWith(QLatin1String("redOption")))
            if (auto *edit = fOptionsPage->findChild<TOvCustomRichEdit *>(it.key()))
                MarkDamaged(edit, fLogic && fLogic->DamagedOptionControls().contains(it.key()));
}

TEditorValues TfrmQuestionEdit::CollectValues() const
{
    TEditorValues values;
    for (const TQuestionEditPage *page : ValuePages())
        page->StoreValues(values);
    return values;
}

// --- numbers ---

TQuestionStyle TfrmQuestionEdit::CurrentStyle() const
{
    // The style box comes first, then the loaded question, then the bank's default for a form that
    // has nothing loaded yet. The box is skipped while it has no selection or holds qsNone, as it
    // does early in LoadForm.
    if (auto *combo = findChild<QComboBox *>(QStringLiteral("cbxStyle")); combo && combo->currentIndex() >= 0) {
        const auto style = TQuestionStyle(combo->currentData().toInt());
        if (style != qsNone)
            return style;
    }
    if (fLogic)
        return fLogic->Style();
    return fCurrentBank ? fCurrentBank->DefaultQnStyle() : qsNone;
}

TNumberStyle TfrmQuestionEdit::ItemNumberStyle() const
{
    // The numbering is worked out from what the controls show now and not from the stored
    // question, so a change on the Style page is seen at once. Before loading there is no fLogic
    // and the result is nsNone.
    return fLogic ? fLogic->ItemNumberStyle(CollectValues()) : nsNone;
}

TNumberStyle TfrmQuestionEdit::OptionNumberStyle() const
{
    return fLogic ? fLogic->OptionNumberStyle(CollectValues()) : nsNone;
}

TNumberStyle TfrmQuestionEdit::AnswerNumberStyle() const
{
    return fLogic ? fLogic->AnswerNumberStyle(CollectValues()) : nsNone;
}

QString TfrmQuestionEdit::ItemNumberText(int n) const
{
    return NumberToText(n, ItemNumberStyle());
}

QString TfrmQuestionEdit::OptionNumberText(int n) const
{
    return NumberToText(n, OptionNumberStyle());
}

int TfrmQuestionEdit::AnswerFromText(const QString &text) const
{
    // Turns typed text back into an item number using the numbering on show; 0 means that it names
    // no item.
    return fLogic ? fLogic->AnswerFromText(text, fLanguage, CollectValues()) : 0;
}

void TfrmQuestionEdit::SetAnswerKeys()
{
    // The keys allowed before are passed in along with the number style. A MaxLength of 0 means no
    // limit, and 32767 is the normal limit of a QLineEdit.
    fValidKeys = AnswerKeysFor(AnswerNumberStyle(), fValidKeys);
    for (const char *name : {"edtAnswer", "edtEMItemAnswer"})
        if (auto *edit = findChild<QLineEdit *>(QString::fromLatin1(name)))
            edit->setMaxLength(fValidKeys.MaxLength > 0 ? fValidKeys.MaxLength : 32767);
}

void TfrmQuestionEdit::SetOptionsCount(int count)
{
    // The member is set before the spin box. If the box reports the change to seOptionsChange, the
    // count there already agrees, and SyncOptionCount has nothing to add or remove once the list
    // itself has been changed.
    fOptionsCount = count;
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("seOptions")))
        spin->setValue(count);
}

QString TfrmQuestionEdit::FirstLine() const
{
    return fLogic ? fLogic->FirstLine() : QString();
}

TBaseQuestion *TfrmQuestionEdit::BaseQuestion() const
{
    return fQuestion ? fQuestion->Text(fLanguage) : nullptr;
}

void TfrmQuestionEdit::OnNumberingChanged()
{
    // Rewrites every place that shows an item or option number after the number style has changed.
    // The answer is kept as a number in fAnswer, so its text can be made again in the new style.
    if (!fLoaded)
        return;
    // Must come before the answer text is set, since a QLineEdit cuts text to its current maximum
    // length and a longer number text would lose its end.
    SetAnswerKeys();
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("edtAnswer")))
        edit->setText(ItemNumberText(fAnswer));
    ShowItemPages();
    for (int n = 1; n <= fOptionsCount; ++n)
        if (auto *label = findChild<QLabel *>(QStringLiteral("lblOption") + QString::number(n)))
            label->setText(OptionNumberText(n));
}

void TfrmQuestionEdit::OnAnswerExit(QLineEdit *edit)
{
    // The answer is taken over even when it is invalid, and is then 0. The message is held back
    // for a new question, an empty field and a hidden form, so the user can leave the field blank
    // or close the dialog without being stopped.
    fAnswer = AnswerFromText(edit->text());
    if (fAnswer != 0 || fNewQuestion || edit->text().isEmpty() || !isVisible())
        return;
    // Retry returns to the field with the wrong text still in it; the other choice empties it,
    // which agrees with fAnswer being 0.
    const int result = MessageDlg(Defaults->CorrectLabel + QStringLiteral(" Invalid."), mtError, 0, mbCancel | mbRetry);
    if (result == mrRetry)
        edit->setFocus();
    else
        edit->clear();
}

// --- events ---

bool TfrmQuestionEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Works by object name, so renaming a control silently switches off its key check or its
    // caption update. Returning true swallows the event; whatever is not handled here goes on to
    // the base dialog.
    const QString name = watched->objectName();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only single printable characters are filtered. Backspace, the arrow keys and shortcuts
        // pass through, or the fields could not be edited.
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0];
            if (name == QLatin1String("edtTime"))
                return !AcceptTimeKey(c);
            if (name == QLatin1String("edtAnswer") || name == QLatin1String("edtEMItemAnswer")) {
                // The filter has three outcomes: nothing allowed swallows the key, the same
                // character lets it through, and a different one replaces it. If it gives B for a
                // typed b, B is inserted and the b is dropped.
                const QChar kept = FilterAnswerKey(fValidKeys, c);
                if (kept.isNull())
                    return true;
                if (kept != c) {
                    static_cast<QLineEdit *>(watched)->insert(QString(kept));
                    return true;
                }
                return false;
            }
            // Score fields are recognised by parts of their names. The search is case sensitive,
            // so "Correct" does not match a name with "Incorrect" in it, and both have to be
            // listed.
            if (name.startsWith(QLatin1String("edt")) &&
                (name.contains(QLatin1String("Score")) || name.contains(QLatin1String("Correct")) ||
                 name.contains(QLatin1String("Incorrect")) || name.contains(QLatin1String("Void")) ||
                 name.contains(QLatin1String("PassMark")) || name == QLatin1String("edtMarks")))
                return !AcceptScoreKey(c);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (name == QLatin1String("edtAnswer") || name == QLatin1String("edtEMItemAnswer"))
            OnAnswerExit(static_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusIn) {
        // fInAnswer remembers which text the Edit command is about: 0 for the question or item
        // text, 1 for the positive feedback and 2 for the negative one, taken from the editor's
        // tag. SetCaptions turns it into the tool tip.
        if (watched == redQuestion) {
            fInAnswer = 0;
            SetCaptions();
        } else if (watched == redPosFeedback || watched == redNegFeedback) {
            fInAnswer = TagOf(static_cast<QWidget *>(watched));
            SetCaptions();
        } else if (name.startsWith(QLatin1String("redOption"))) {
            SetCaptions();
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmQuestionEdit::showEvent(QShowEvent *event)
{
    // Loading happens on the first show only; hiding and showing the dialog again keeps the user's
    // work. The state is remembered first because LoadForm sets fLoaded. Without a question the
    // form stays unloaded and the next show tries again.
    const bool opening = !fLoaded;
    if (opening)
        LoadForm();
    TfrmBaseDialog::showEvent(event);
    // Said once, as the editor opens, so the user knows why those fields are empty before editing the rest.
    if (opening && fLogic)
        if (const QString message = fLogic->DamagedMessage(CollectValues()); !message.isEmpty())
            MessageDlg(message, mtWarning, 0, mbOK);
}

void TfrmQuestionEdit::resizeEvent(QResizeEvent *event)
{
    // Keeps both halves of the splitter at 60 pixels or more where there is room. With 400 pixels
    // in all and a feedback part of 30, the new split is 300 and 100; with 200 in all, a quarter
    // would be 50, so 60 is used and the text gets 140.
    TfrmBaseDialog::resizeEvent(event);
    splQuestionMoved();
    if (splQuestion && splQuestion->sizes().size() == 2 && pnlFeedback->isVisible()) {
        QList<int> sizes = splQuestion->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[1] < 60 || sizes[1] > total - 60)
            splQuestion->setSizes({total - std::max(60, total / 4), std::max(60, total / 4)});
    }
}

void TfrmQuestionEdit::OnEditAction()
{
    // Edits the rich text that has the focus, or the question text if the focus is elsewhere and
    // that text is visible. A damaged field is first released through ReplaceDamaged, as its
    // stored value would be lost by typing over it.
    auto *edit = qobject_cast<TOvCustomRichEdit *>(focusWidget());
    if (!edit && redQuestion->isVisible())
        edit = redQuestion;
    if (edit && !fReadOnly) {
        if (IsDamaged(edit))
            ReplaceDamaged(edit);
        else
            edit->Execute();
        return;
    }
    // A hotspot option shows the picture part instead of a text: Edit draws its rectangle.
    const bool hotspots = findChild<QCheckBox *>(QStringLiteral("chkSCAHotspots"))->isChecked();
    // Reached with no editor because ApplyLayout hides redQuestion when the picture is shown, so
    // the fallback above does not apply.
    if (!edit && !fReadOnly && CurrentStyle() == qsSingleCA && hotspots && ActiveTag() > 0) {
        btnHotspotClick();
        if (const TCustomItem *item = fQuestion->Text(fLanguage)->GetItem(ActiveTag() - 1);
            item && !item->Text().isEmpty()) {
            // Only the picture is loaded again after drawing, so the other controls keep what they
            // show.
            TEditorValues values;
            values.Rich[QStringLiteral("imgHotspot")] = item->Text();
            ApplyValues(values);
        }
    }
}

// --- damaged stored values ---

void TfrmQuestionEdit::MarkDamaged(TOvCustomRichEdit *edit, bool damaged)
{
    // The mark is a property on the editor itself and is read back by IsDamaged. The editor is
    // also made read-only, so nothing can be typed until ReplaceDamaged lifts the mark.
    edit->setProperty("Damaged", damaged);
    edit->setReadOnly(damaged);
    edit->setPlaceholderText(
        damaged ? QStringLiteral("The stored value of this field is damaged and could not be "
                                 "read. It is left empty and kept as it is stored; choose Edit to type a new "
                                 "value instead.")
                : QString());
}

bool TfrmQuestionEdit::IsDamaged(const TOvCustomRichEdit *edit)
{
    // An editor that was never marked has no such property, which reads as false; a null editor
    // counts as undamaged.
    return edit && edit->property("Damaged").toBool();
}

void TfrmQuestionEdit::ReplaceDamaged(TOvCustomRichEdit *edit)
{
    // Asks first, because after this the stored value is no longer kept. Any reply but Yes leaves
    // the field marked and read-only.
    if (MessageDlg(QStringLiteral("The stored value of this field is damaged. Type a new value in its place?\n\nThe "
                                  "damaged value is then replaced when the %1 is saved.")
                       .arg(Defaults->QuestionLabel.toLower()),
                   mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    // An option text belongs to no sheet, so -1 is passed in place of the page tag; for the shared
    // editors the tag says which item, or the question itself, is meant.
    const bool option = edit->objectName().startsWith(QLatin1String("redOption"));
    fLogic->ReplaceDamaged(fLanguage, option ? -1 : ActiveTag(), edit->objectName(), CollectValues());
    MarkDamaged(edit, false);
    edit->setFocus();
}

// --- loading ---

void TfrmQuestionEdit::LoadForm()
{
    // Fills the whole form from fQuestion. The order matters: logic first, then style, then option
    // rows, then values, then read-only state, then the tabs, and last the first sheet. Without a
    // question nothing is done and fLoaded stays false.
    if (!fQuestion)
        return;
    // While this is false, handlers such as OnPageChanged, OnNumberingChanged and SetCaptions
    // return at once, so filling the controls does not store half-loaded values into the question.
    fLoaded = false;
    fInAnswer = 0;
    // Both helpers work on the same question object, so a change made through fLists is seen by
    // fLogic straight away, and both need fQuestion to outlive them.
    fLogic = std::make_unique<TQuestionEditLogic>(*fQuestion, fCurrentBank);
    fLists = std::make_unique<TQuestionEditLists>(*fQuestion);
    fLogic->SetNewQuestion(fNewQuestion);
    fLogic->SetCurrentUser(fCurrentUser);
    // The callback keeps a pointer to this dialog, which is sound as the dialog owns fLogic.
    if (fCategoryTable)
        fLogic->SetCategoryLookup(
            [this](int number, QString &description) { return LookupCategory(number, description); });
    // Style combo box: the question's style, never changed here.
    auto *style = findChild<QComboBox *>(QStringLiteral("cbxStyle"));
    style->clear();
    TStringList styles;
    FillQuestionStyles(styles, false);
    for (int i = 0; i < styles.Count(); ++i)
        style->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    // A style that the list does not offer is added, so the box can still show what the question
    // has instead of standing empty.
    if (style->findData(int(fQuestion->Style())) < 0 && fQuestion->Style() != qsNone)
        style->addItem(QuestionStyleNames[fQuestion->Style()], int(fQuestion->Style()));
    style->setCurrentIndex(style->findData(int(fQuestion->Style())));
    style->setEnabled(false);

    // An existing question without any text is set up like a new one, so that the code below has
    // texts to work on.
    if (fNewQuestion || fQuestion->Texts().empty())
        fLogic->CreateNewQuestion();
    const TQuestionStyle qs = CurrentStyle();
    fHasItems = StyleHasItems(qs);

    // Objectives: list mode or single values.
    findChild<QWidget *>(QStringLiteral("pnlObjectives"))->setVisible(!Defaults->ObjectivesTable);
    findChild<QWidget *>(QStringLiteral("pnlMultiple"))->setVisible(Defaults->ObjectivesTable);
    if (Defaults->ObjectivesTable) {
        auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
        list->setHeaderLabels({Defaults->DomainLabel, Defaults->CourseLabel, Defaults->SkillLabel,
                               Defaults->SubjectLabel, Defaults->ObjectiveLabel});
    }
    for (const char *name : {"cbxCourse", "cbxSkill", "cbxSubject", "cbxObjective"})
        findChild<QComboBox *>(QString::fromLatin1(name))->setEditable(true);

    TEditorValues values;
    fLogic->LoadFixed(values);
    SetPageVisible(QStringLiteral("tbsFlags"), fFlagsPage->BuildFlagBoxes() > 0);
    SetPageVisible(QStringLiteral("tbsOptions"), false);
    // The rows must exist before ApplyValues, which has nowhere to put an option text otherwise.
    // With seOptions at 8, rows 1 to 8 are made here. Their number labels are written again when
    // the options page is opened for editing.
    if (qs == qsExtended) {
        const int options = values.Index(QStringLiteral("seOptions"), 0);
        for (int n = 1; n <= options; ++n)
            AddOptionRow(n);
    }
    ApplyValues(values);
    // The caller's wish for read-only is only the input; the logic decides together with the
    // loaded values, and the result is read back. fCanUnlock is a separate answer, which
    // SetEditable uses to leave the two lock boxes and OK usable.
    fLogic->DecideReadOnly(fReadOnly, values);
    fReadOnly = fLogic->ReadOnly();
    fCanUnlock = fLogic->CanUnlock();
    // A locked or read-only question has no work to lose, so closing it does not ask.
    SetAskBeforeClose(Defaults->AskBeforeClose && !(fLogic->Locked() || fReadOnly));
    const TBaseQuestion *settings = fQuestion->Text(fLogic->SettingsLanguage());
    fAnswer = qs == qsSingleCA && settings ? settings->EditorAnswer() : 0;

    // The Style page of the style.
    const char *stylePage = "tbsSCAQuestion";
    // This page stays in use for the styles that the switch does not name.
    switch (qs) {
    case qsMultipleTF:
        stylePage = "tbsMTFQuestion";
        break;
    case qsSingleTF:
        stylePage = "tbsSTFQuestion";
        break;
    case qsExtended:
        stylePage = "tbsEMQuestion";
        break;
    case qsEssay:
    case qsShortEssay:
    case qsPMP:
        stylePage = "tbsEssayQuestion";
        break;
    case qsOSCE:
        stylePage = "tbsOSCEQuestion";
        break;
    default:
        break;
    }
    pgcQnStyle->setCurrentWidget(findChild<QWidget *>(QString::fromLatin1(stylePage)));
    // Short essays have no item numbering. The form row is hidden along with the widget, so that
    // no empty line is left in the layout.
    const bool numbered = qs != qsShortEssay;
    for (const char *name : {"lblEssayItemNumbering", "cbxEssayItemNumbering", "edtEssayItemSeparator"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name))) {
            w->setVisible(numbered);
            if (auto *form = qobject_cast<QFormLayout *>(w->parentWidget()->layout()))
                form->setRowVisible(w, numbered);
        }
    if (qs == qsExtended) {
        // The count is taken from the loaded values, which also decided the number of rows above,
        // so the two agree from the start.
        SetOptionsCount(values.Index(QStringLiteral("seOptions"), 0));
        pnlOptions->setVisible(!values.Checked(QStringLiteral("chkOptionsOnPicture")));
        SetPageVisible(QStringLiteral("tbsOptions"), true);
    }
    SetAnswerKeys();

    // Pages shown by the settings and the style.
    const bool review = Defaults->ShowWriterCode || Defaults->ShowAccessNo || Defaults->ShowStage2Ref ||
                        Defaults->ShowProofReadingQA || Defaults->ShowSyllabusQA || Defaults->ShowStructuralQA;
    SetPageVisible(QStringLiteral("tbsReview"), review);
    SetPageVisible(QStringLiteral("tbsOSCE"), qs == qsOSCE);
    FillChangeHistory(fQuestion->GetChanges().ToQStringList());
    if (Defaults->ObjectivesTable)
        LoadObjectivesList();

    // Language or person-sheet tabs.
    {
        // Filling the strip would report tab changes to OnLanguageTab, hence the blocked signals.
        const bool blocked = tabLanguage->blockSignals(true);
        while (tabLanguage->count() > 0)
            tabLanguage->removeTab(0);
        // Styles with person sheets get one tab for each text and always show the strip. Other
        // styles start with a single tab, and the strip is visible only when more than one
        // language is set up.
        if (StyleHasPersonSheets(qs)) {
            for (int k = 0; k < int(fQuestion->Texts().size()); ++k)
                tabLanguage->addTab(PersonSheetCaption(k));
            tabLanguage->setVisible(true);
        } else {
            tabLanguage->addTab(PersonSheetCaption(0));
            tabLanguage->setVisible(Defaults->Languages > 1);
        }
        tabLanguage->setCurrentIndex(0);
        tabLanguage->blockSignals(blocked);
        // Tabs added while the strip was hidden leave the page's layout with the empty strip's height of 0.
        tabLanguage->updateGeometry();
        // A tab's position and the text number it stands for are kept apart in fLanguageTab and
        // fLanguage; SheetLanguage translates between them.
        fLanguages = tabLanguage->count();
        fLanguageTab = 0;
        fLanguage = fLogic->SheetLanguage(0);
    }
    ApplyVocabulary();
    fHistoryPage->LoadHistory();
    // Has to be set before MainPageControlChange below, which does nothing on an unloaded form and
    // would leave the first sheet empty.
    fLoaded = true;
    ShowItemPages();

    // The Question page is where the editor opens.
    fActiveIndex = -1;
    // The page may or may not already be current, so the signal cannot be relied on. It is blocked
    // and the load is called by hand, which loads the sheet once in either case. fActiveIndex at
    // -1 says that there is no earlier page to store.
    const bool blocked = MainPageControl->blockSignals(true);
    MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
    MainPageControl->blockSignals(blocked);
    MainPageControlChange();
    // Runs after the option rows are made, because it sets the controls that exist at that moment.
    SetEditable(!fReadOnly);
    // Restores the remembered feedback height: with 400 pixels in all and a height of 150 the
    // split is 250 and 150. Neither part is given less than 60.
    if (Defaults->FeedbackHeight > 0 && splQuestion->sizes().size() == 2) {
        const int total = splQuestion->sizes()[0] + splQuestion->sizes()[1];
        const int height = std::max(60, Defaults->FeedbackHeight);
        splQuestion->setSizes({std::max(60, total - height), height});
    }
}

void TfrmQuestionEdit::ApplyVocabulary()
{
    // Puts the configured words for question, item, option and so on into the captions. The helper
    // below tries a label first and then a button, and skips a name it finds in neither, so a
    // misspelt name just keeps its old caption.
    const TDefaults &d = *Defaults;
    const TQuestionStyle qs = CurrentStyle();
    auto set = [this](const char *name, const QString &caption) {
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
            l->setText(caption);
        else if (auto *b = findChild<QAbstractButton *>(QString::fromLatin1(name)))
            b->setText(caption);
    };
    MainPageControl->setTabText(MainPageControl->indexOf(Page(QStringLiteral("tbsQuestion"))),
                                qs == qsOSCE ? QStringLiteral("Header") : d.QuestionLabel);
    setWindowTitle(d.QuestionLabel + QLatin1Char(' ') + QString::number(fQuestion->Number()) + QStringLiteral(" - ") +
                   fQuestion->Title());
    set("lblResponse", d.ItemLabel + QLatin1Char('s'));
    for (const char *name : {"lblPassMark", "lblMTFPassMark", "lblSTFPassMark", "lblEssayPassMark", "lblOSCEPassMark"})
        set(name, d.PassMarkLabel);
    for (const char *name :
         {"lblSCACCTScore", "lblMTFCCTScore", "lblSTFCCTScore", "lblEssayCCTScore", "lblOSCECCTScore"})
        set(name, d.CCTScoreLabel);
    const QString options = Plural(d.OptionLabel);
    MainPageControl->setTabText(MainPageControl->indexOf(Page(QStringLiteral("tbsOptions"))), options);
    set("lblOptions", options);
    set("chkOptionsOnPicture", options + QStringLiteral(" are on Picture"));
    set("lblNoOfOptions", QStringLiteral("Number of ") + options);
    set("lblCreated",
        ChangeLine(d.QuestionLabel + QStringLiteral(" entered"), fQuestion->Creator(), fQuestion->CreatedDate()));
    set("lblChanged", ChangeLine(QStringLiteral("Last changed"), fQuestion->Changer(), fQuestion->ChangedDate()));
    // A new question has no creator or change date worth showing.
    findChild<QLabel *>(QStringLiteral("lblCreated"))->setVisible(!fNewQuestion);
    findChild<QLabel *>(QStringLiteral("lblChanged"))->setVisible(!fNewQuestion);
    set("chkExport", d.QuestionLabel + QStringLiteral(" is locked for Export"));
    set("chkExam", d.QuestionLabel + QStringLiteral(" is locked for ") + d.ExamLabel);
    set("lblQnSynopsis", d.SynopsisLabel);
    set("lblCourse", d.CourseLabel);
    set("lblSkill", d.SkillLabel);
    set("lblSubject", d.SubjectLabel);
    set("lblObjective", d.ObjectiveLabel);
    set("lblCrossRef", d.CrossRefLabel);
    for (const char *name : {"chkQnOmit", "chkMTFOmit"}) {
        set(name, d.OmitLabel);
        // An empty label means that the setting is not in use, so the check box disappears with
        // it.
        findChild<QWidget *>(QString::fromLatin1(name))->setVisible(!d.OmitLabel.isEmpty());
    }
    for (const char *name : {"lblAnswer", "lblMTFCorrectResponse", "lblSTFAnswer", "lblEMItemCorrect"})
        set(name, d.CorrectLabel);
    set("lblExamHistory", d.ExamLabel + QStringLiteral(" History"));
    set("lblCategories", d.CategoryLabel);
    set("lblItemCategories", d.CategoryLabel);
    set("lblLinked", QStringLiteral("Linked ") + d.QuestionLabel + QLatin1Char('s'));
    set("lblRelated", QStringLiteral("Related ") + d.QuestionLabel + QLatin1Char('s'));
    for (const char *name :
         {"lblSCAItemNumbering", "lblMTFItemNumbering", "lblEssayItemNumbering", "lblOSCERespNumbering"})
        set(name, d.ItemLabel + QStringLiteral(" Number Style"));
    set("lblEMItemNumbering", d.OptionLabel + QStringLiteral(" Number Style"));
    set("lblOSCEStationStyle", d.StationLabel + QStringLiteral(" Style"));
    set("lblOSCEQnNumbering", d.QuestLabel + QStringLiteral(" Number Style"));
    set("lblOSCEQnSeparator", d.QuestLabel + QStringLiteral(" Separator"));
    set("lblOSCERespSeparator", d.ItemLabel + QStringLiteral(" Separator"));
    // Each row ties a setting to two controls that share an ending: "WriterCode" stands for
    // lblWriterCode and memWriterCode. Both are used without a null check, so a new row needs both
    // controls on the Review page.
    struct {
        const char *Name;
        bool Shown;
        const QString &Label;
    } const review[] = {{"WriterCode", d.ShowWriterCode, d.WriterCodeLabel},
                        {"AccessNo", d.ShowAccessNo, d.AccessNoLabel},
                        {"Stage2Ref", d.ShowStage2Ref, d.Stage2RefLabel},
                        {"ProofReadingQA", d.ShowProofReadingQA, d.ProofReadingQALabel},
                        {"SyllabusQA", d.ShowSyllabusQA, d.SyllabusQALabel},
                        {"StructuralQA", d.ShowStructuralQA, d.StructuralQALabel}};
    for (const auto &r : review) {
        auto *label = findChild<QLabel *>(QStringLiteral("lbl") + QLatin1String(r.Name));
        QWidget *memo = findChild<QWidget *>(QStringLiteral("mem") + QLatin1String(r.Name));
        label->setText(r.Label);
        if (auto *form = qobject_cast<QFormLayout *>(memo->parentWidget()->layout()))
            form->setRowVisible(memo, r.Shown);
    }
    set("lblPersonnel", d.PersonnelLabel);
    set("lblEquipment", d.EquipmentLabel);
    set("rbEMMultipleCorrect", QStringLiteral("Multiple ") + d.CorrectLabel + QLatin1Char('s'));
    set("rbEMSingleCorrect", QStringLiteral("Single ") + d.CorrectLabel);
    findChild<QAction *>(QStringLiteral("mnuTextLabels"))->setChecked(d.ShowButtonText);
    tbQuestion->setToolButtonStyle(d.ShowButtonText ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // Without pictures of their own the tool buttons keep their captions either way.
    if (!d.ShowButtonText)
        tbQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// --- page changes ---

void TfrmQuestionEdit::OnPageChanged(int index)
{
    // fInPageChange is set while OnLanguageTab swaps the text; page changes are ignored then,
    // since the panels and fLanguage may not belong together.
    if (fInPageChange || !fLoaded)
        return;
    // The signal comes after the tab has changed, but the panels still hold the old page's values
    // and storing goes by the active tag. So the old page is made current for a moment, with
    // signals blocked. Going from item 2 to item 3 steps back to 2, stores sheet 2, returns to 3
    // and then loads it. An fActiveIndex of -1 skips the storing.
    if (fActiveIndex >= 0 && fActiveIndex != index) {
        const int previous = MainPageControl->currentIndex();
        const bool blocked = MainPageControl->blockSignals(true);
        MainPageControl->setCurrentIndex(fActiveIndex);
        MainPageControlChanging();
        MainPageControl->setCurrentIndex(previous);
        MainPageControl->blockSignals(blocked);
    }
    MainPageControlChange();
}

void TfrmQuestionEdit::MainPageControlChanging()
{
    // Writes the shared panels back into the question for the page on show. Fixed pages have
    // negative tags and are left to StoreForm. Commands that read or rearrange fQuestion call this
    // first, or they would work on the text from before the last edits.
    if (!fLogic || !fLoaded)
        return;
    const int tag = ActiveTag();
    if (tag < 0)
        return;
    fLogic->StoreSheet(fLanguage, tag, CollectValues());
}

void TfrmQuestionEdit::ApplyLayout(const TSheetLayout &layout)
{
    // Carries out a layout that was worked out elsewhere from the style and settings. Panels are
    // hidden before others are shown, so one named in both lists ends up visible.
    pnlScore->setVisible(layout.ScoreVisible);
    if (!layout.ItemsPage.isEmpty())
        pgcItems->setCurrentWidget(findChild<QWidget *>(layout.ItemsPage));
    for (const QString &name : layout.HiddenPanels)
        if (QWidget *w = findChild<QWidget *>(name))
            w->hide();
    for (const QString &name : layout.ShownPanels)
        if (QWidget *w = findChild<QWidget *>(name))
            w->show();
    findChild<QWidget *>(QStringLiteral("pnlImage"))->setVisible(layout.ImageVisible);
    findChild<QWidget *>(QStringLiteral("pnlKeywords"))->setVisible(layout.KeywordsVisible);
    // The picture and the question text take the same role on the page, so one is hidden when the
    // other is visible.
    redQuestion->setVisible(!layout.ImageVisible);
    redQuestion->setEnabled(layout.QuestionEnabled);
    pnlFeedback->setVisible(layout.FeedbackVisible);
    findChild<QWidget *>(QStringLiteral("pnlNegFeedback"))->setVisible(layout.NegFeedbackVisible);
    findChild<QLabel *>(QStringLiteral("lblPosFeedback"))
        ->setText(layout.ModelAnswer ? QStringLiteral("Model Answer") : Defaults->PosFeedbackLabel);
    findChild<QLabel *>(QStringLiteral("lblNegFeedback"))->setText(Defaults->NegFeedbacklabel);
}

void TfrmQuestionEdit::FocusSheetEdit()
{
    if (!isVisible())
        return;
    if (redQuestion->isVisible() && redQuestion->isEnabled())
        redQuestion->setFocus();
    else if (redPosFeedback->isVisible() && redPosFeedback->isEnabled())
        redPosFeedback->setFocus();
}

void TfrmQuestionEdit::MainPageControlChange()
{
    // Loads the page that is now current: for the Question page and the items it moves the shared
    // panels there and fills them, for fixed pages it sets the focus. It does not store anything,
    // so the page left must have been stored before, or its edits are overwritten.
    if (!fLogic || !fLoaded)
        return;
    fActiveIndex = MainPageControl->currentIndex();
    QWidget *page = MainPageControl->currentWidget();
    const int tag = TagOf(page);
    for (TOvCustomRichEdit *edit : {redQuestion, redPosFeedback, redNegFeedback})
        edit->DefAttributes().Assign(Defaults->Font);
    if (tag >= 0) {
        // The Question page and every item page show the same panels.
        if (pnlMain->parentWidget() != page) {
            // Adding a widget to another page's layout takes it off the old page. The cast below
            // needs each page that hosts the panels to have a box layout.
            page->layout()->addWidget(pnlMain);
            page->layout()->addWidget(pnlScore);
            static_cast<QBoxLayout *>(page->layout())->setStretchFactor(pnlMain, 1);
            // A moved widget is shown again only from the event loop; show it now, as the page is drawn at once.
            pnlMain->show();
        }
        // Another language or person sheet can be chosen from the Question page only, which
        // OnLanguageTab also enforces.
        tabLanguage->setEnabled(tag == 0);
        // The three shared texts still belong to the page left, so they are dropped from this
        // snapshot before it is used for the new one.
        TEditorValues values = CollectValues();
        for (const QString &name :
             {QStringLiteral("redQuestion"), QStringLiteral("redPosFeedback"), QStringLiteral("redNegFeedback")})
            values.Rich.remove(name);
        // The hotspot setting and the combo box choices go in as input for LoadSheet. Both are
        // taken out again afterwards, so that they are not applied back to the controls they came
        // from.
        TEditorValues sheet;
        sheet.Checks[QStringLiteral("chkSCAHotspots")] = values.Checked(QStringLiteral("chkSCAHotspots"));
        sheet.Indexes = values.Indexes;
        fLogic->LoadSheet(fLanguage, tag, sheet);
        sheet.Indexes.clear();
        sheet.Checks.remove(QStringLiteral("chkSCAHotspots"));
        // A control the page does not load starts empty, so nothing of the previous page shows.
        for (const QString &name :
             {QStringLiteral("redQuestion"), QStringLiteral("redPosFeedback"), QStringLiteral("redNegFeedback")})
            if (!sheet.Rich.contains(name))
                sheet.Rich[name] = QByteArray();
        ApplyValues(sheet);
        // The mark is set for all three editors, also with false, because they are shared:
        // otherwise a damaged text on the page left would keep the editor locked on this one.
        const QStringList damaged = fLogic->DamagedControls(fLanguage, tag, values);
        for (TOvCustomRichEdit *edit : {redQuestion, redPosFeedback, redNegFeedback})
            MarkDamaged(edit, damaged.contains(edit->objectName()));
        const TQuestionStyle qs = CurrentStyle();
        const bool hotspots = values.Checked(QStringLiteral("chkSCAHotspots"));
        ApplyLayout(tag == 0
                        ? QuestionPageLayout(qs, Defaults->ShowFeedback, fReadOnly)
                        : ItemPageLayout(qs, Defaults->ShowFeedback, fReadOnly, hotspots, Defaults->ShowItemKeywords));
        splQuestionMoved();
        // A one-line item opens with the cursor behind its text.
        if (tag > 0 && redQuestion->Lines().Count() == 1)
            redQuestion->moveCursor(QTextCursor::End);
        if (tag > 0 && qs == qsExtended)
            if (auto *answer = findChild<QLineEdit *>(QStringLiteral("edtEMItemAnswer")))
                answer->setMaxLength(fValidKeys.MaxLength > 0 ? fValidKeys.MaxLength : 32767);
        FocusSheetEdit();
        fInAnswer = 0;
    } else if (isVisible() && !fReadOnly) {
        // Each fixed page has a control where typing starts. On the Review page it is the first
        // memo that the settings leave visible, so with only the syllabus memo shown the focus
        // goes to memSyllabusQA.
        const QString name = page->objectName();
        const char *focus = nullptr;
        if (name == QLatin1String("tbsOSCE"))
            focus = "memPersonnel";
        else if (name == QLatin1String("tbsComment"))
            focus = "memComments";
        else if (name == QLatin1String("tbsLinks"))
            focus = "lbxCategories";
        else if (name == QLatin1String("tbsStyle"))
            focus = "edtTime";
        else if (name == QLatin1String("tbsProperties"))
            focus = "edtQnTitle";
        else if (name == QLatin1String("tbsReview")) {
            for (const char *memo : {"memWriterCode", "memAccessNo", "memStage2Ref", "memProofReadingQA",
                                     "memSyllabusQA", "memStructuralQA"})
                if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(memo)); w && w->isVisibleTo(page)) {
                    focus = memo;
                    break;
                }
        } else if (name == QLatin1String("tbsOptions")) {
            // The number style may have been changed on the Style page since the rows were made,
            // so the labels are written again.
            for (int n = 1; n <= fOptionsCount; ++n)
                if (auto *label = findChild<QLabel *>(QStringLiteral("lblOption") + QString::number(n)))
                    label->setText(OptionNumberText(n));
        }
        if (focus)
            if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(focus)))
                w->setFocus();
    }
    SetCaptions();
}

bool TfrmQuestionEdit::ChangeLanguageTab(int tab)
{
    // Works from the Question page only. The result says whether the strip really ended up on the
    // wanted tab.
    if (ActiveTag() != 0 || tab < 0 || tab >= tabLanguage->count())
        return false;
    tabLanguage->setCurrentIndex(tab);
    return tabLanguage->currentIndex() == tab;
}

void TfrmQuestionEdit::OnLanguageTab(int index)
{
    // Switches the editor to another language or person sheet. Picking the tab that is already
    // open does nothing, which also stops a second round of storing.
    if (!fLoaded || index == fLanguageTab)
        return;
    if (ActiveTag() != 0) {
        // Another text's pages can only be reached from the Question page.
        const bool blocked = tabLanguage->blockSignals(true);
        tabLanguage->setCurrentIndex(fLanguageTab);
        tabLanguage->blockSignals(blocked);
        return;
    }
    // Must run while fLanguage still names the old text, or the old sheet would be written into
    // the new one.
    MainPageControlChanging();
    fInPageChange = true;
    try {
        fLanguageTab = index;
        fLanguage = fLogic->SheetLanguage(index);
        ShowItemPages();
    } catch (...) {
        // The flag has to be cleared on failure as well, since page changes would be ignored from
        // then on.
        fInPageChange = false;
        MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
        throw;
    }
    fInPageChange = false;
    MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
    MainPageControlChange();
}

// --- storing and OK ---

void TfrmQuestionEdit::StoreForm()
{
    // Stores the fixed pages only. The sheet on show needs MainPageControlChanging, which is why
    // most commands call the two one after the other.
    if (fLogic)
        fLogic->StoreFixed(CollectValues());
}

bool TfrmQuestionEdit::ReportFailure(const TValidationFailure &failure, QString &focus)
{
    // Retry gives true, which ends the check and names the control to go to. Ignore gives false,
    // so the check carries on as if this rule had been met.
    const int result = MessageDlg(failure.Message, mtInformation, 0, mbRetry | mbIgnore);
    if (result == mrRetry) {
        focus = failure.FocusControl;
        return true;
    }
    return false;
}

bool TfrmQuestionEdit::CheckPictures(const QString &caption, QString &focus)
{
    // Checks the pictures in the three shared texts against the size settings and gives true when
    // one fails. All three are looked at, so if several fail, the last one gets the focus.
    const TCompressSettings settings = TLargeContentPolicy::Get();
    if (!PictureCheckActive(settings))
        return false;
    bool failed = false;
    const std::pair<TOvCustomRichEdit *, QString> edits[] = {
        {redQuestion, caption + QStringLiteral(": ")},
        {redPosFeedback, caption + QStringLiteral(" feedback: ")},
        {redNegFeedback, caption + QStringLiteral(" negative feedback: ")}};
    for (const auto &[edit, prefix] : edits)
        if (edit->isVisibleTo(this) && !CheckRichEditPictureSize(settings, edit->RichDocument(), prefix)) {
            failed = true;
            focus = edit->objectName();
        }
    return failed;
}

bool TfrmQuestionEdit::ValidateForm()
{
    // Walks through the question as a user would: each language or person sheet, its Question page
    // and every visible item page, then the style and option rules. Page changes on the way store
    // and load the sheets, so the checks read the controls of the page on show. With checking
    // turned off the form passes as it is.
    if (!Defaults->QuestionValidate)
        return true;
    InstallPictureCheckPrompts();
    // ProcessEvents below lets the notice appear but would also deliver clicks, so the buttons and
    // the tool bar are disabled first.
    pnlButtons->setEnabled(false);
    lblButtons->setText(QStringLiteral("       Checking ") + Defaults->QuestionLabel +
                        QStringLiteral(" ... Please Wait."));
    EnableControls(tbQuestion, false);
    DialogService().ProcessEvents();
    bool failed = false;
    QString focus;
    const TQuestionStyle qs = CurrentStyle();
    for (int tab = 0; tab < tabLanguage->count() && !failed; ++tab) {
        // Each round starts here because ChangeLanguageTab refuses to work from any other page.
        ActivatePage(QStringLiteral("tbsQuestion"));
        if (tabLanguage->currentIndex() != tab)
            ChangeLanguageTab(tab);
        if (StyleHasPersonSheets(qs) && tab > 0 && RichStreamIsEmpty(redQuestion->SaveToStream()) &&
            !IsDamaged(redQuestion) && fQuestion->Text(0)) {
            // An empty person sheet starts from the candidate's text.
            redQuestion->LoadFromStream(fQuestion->Text(0)->Text());
            // The text was loaded by code, so the document is marked as changed as if the user had
            // typed it.
            redQuestion->document()->setModified(true);
        }
        while (!failed) {
            const int tag = ActiveTag();
            if (tag < 0)
                break;
            const QString caption = MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&'));
            const TEditorValues values = CollectValues();
            // A damaged text is not missing: its stored value is kept.
            const bool empty =
                RichStreamIsEmpty(values.Rich.value(QStringLiteral("redQuestion"))) && !IsDamaged(redQuestion);
            // Every page is checked once under sheet number 0, and item pages a second time under
            // their own number. The results are combined without short cut, so the picture check
            // also runs after a failure, and the later failure then decides the focus.
            if (auto f = fLogic->CheckSheet(0, caption, empty, values))
                failed |= ReportFailure(*f, focus);
            failed |= CheckPictures(caption, focus);
            if (tag > 0) {
                TValidationFailure none;
                TEditorValues answers = values;
                if (auto f = fLogic->CheckSheet(tag, caption, false, answers))
                    failed |= ReportFailure(*f, focus);
            }
            if (failed)
                break;
            // Next visible page; past the last item page the walk ends on a fixed page.
            int next = MainPageControl->currentIndex() + 1;
            // Tabs beyond the present number of items still exist but are hidden, so they have to
            // be stepped over.
            while (next < MainPageControl->count() && !MainPageControl->isTabVisible(next))
                ++next;
            if (next >= MainPageControl->count())
                break;
            // This fires OnPageChanged, which stores the page just checked and loads the next one
            // before the loop reads it.
            MainPageControl->setCurrentIndex(next);
        }
        if (failed)
            break;
        // The page with the answer or the options is opened before checking, so that after Retry
        // the faulty control is on the page in view.
        if (qs == qsSingleCA || qs == qsSingleTF)
            ActivatePage(QStringLiteral("tbsStyle"));
        else if (qs == qsExtended)
            ActivatePage(QStringLiteral("tbsOptions"));
        const TEditorValues values = CollectValues();
        if (auto f = fLogic->CheckStyle(values, fLanguage))
            failed |= ReportFailure(*f, focus);
        // A damaged option text counts as present, as for the sheets, because its stored value is
        // kept.
        if (!failed && qs == qsExtended)
            for (int n = 1; n <= fOptionsCount && !failed; ++n)
                if (auto f = fLogic->CheckOptionText(
                        n,
                        RichStreamIsEmpty(values.Rich.value(QStringLiteral("redOption") + QString::number(n))) &&
                            !IsDamaged(
                                findChild<TOvCustomRichEdit *>(QStringLiteral("redOption") + QString::number(n))),
                        values))
                    failed |= ReportFailure(*f, focus);
    }
    MainPageControl->show();
    if (failed && !focus.isEmpty()) {
        // A name starting with tbs can be a main tab or a page of the item panel. The main tabs
        // are tried first; anything else is a control that takes the focus.
        if (focus.startsWith(QLatin1String("tbs")) && Page(focus))
            ActivatePage(focus);
        else if (QWidget *w = findChild<QWidget *>(focus)) {
            if (focus.startsWith(QLatin1String("tbs")))
                pgcItems->setCurrentWidget(w);
            w->setFocus();
        }
    }
    pnlButtons->setEnabled(true);
    EnableControls(tbQuestion, true);
    lblButtons->clear();
    // Enabling the tool bar as a whole says nothing about the single commands, so their states are
    // worked out again.
    SetCaptions();
    return !failed;
}

void TfrmQuestionEdit::btnOKClick()
{
    // The sheet on show is stored first, since the option count and the checks read the question
    // as well as the controls.
    MainPageControlChanging();
    // The options follow the count asked for before anything is checked.
    SyncOptionCount();
    if (!ValidateForm())
        return;
    // The checks may have moved to another page or filled an empty person sheet, so everything is
    // stored once more. ExtendBankLists comes after that, and a failed check leaves the dialog
    // open with nothing lost.
    MainPageControlChanging();
    StoreForm();
    fLogic->ExtendBankLists();
    done(mrOK);
}

// --- read-only mode and actions ---

void TfrmQuestionEdit::SetEditable(bool editable)
{
    // Goes over the child widgets that exist now and enables or disables the editing ones. Tabs,
    // lists and labels are left alone, so a viewed question can still be paged through.
    for (QWidget *w : findChildren<QWidget *>()) {
        // The line edit inside a combo box follows its combo box and must not be set separately.
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        if (w == btnOK || w == btnCancel || w == btnHelp || w->objectName() == QLatin1String("cbxStyle"))
            continue;
        const bool editControl = qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                                 qobject_cast<TOvCustomRichEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                                 qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w) ||
                                 qobject_cast<QSpinBox *>(w) ||
                                 (qobject_cast<QToolButton *>(w) && static_cast<QToolButton *>(w)->isCheckable());
        if (editControl)
            w->setEnabled(editable);
        else if (auto *b = qobject_cast<QPushButton *>(w)) {
            // Push buttons are told apart by their exact caption, so a button renamed from Add,
            // Edit or Delete, or given a shortcut sign, is no longer switched here.
            const QString caption = b->text();
            if (caption == QLatin1String("Add") || caption == QLatin1String("Edit") ||
                caption == QLatin1String("Delete"))
                b->setEnabled(editable);
        }
    }
    auto *exam = findChild<QCheckBox *>(QStringLiteral("chkExam"));
    auto *exported = findChild<QCheckBox *>(QStringLiteral("chkExport"));
    const QString title = QString::number(fQuestion ? fQuestion->Number() : 0) + QStringLiteral(" - ") +
                          (fQuestion ? fQuestion->Title() : QString());
    // A user who may lift a lock keeps the two lock boxes, OK and Cancel although the rest is
    // read-only. Without that right a read-only form loses OK, and Cancel turns into Close.
    if (fCanUnlock) {
        exam->setEnabled(true);
        exported->setEnabled(true);
        btnOK->setVisible(true);
        btnCancel->setText(QStringLiteral("&Cancel"));
        setWindowTitle(Defaults->QuestionLabel + QLatin1Char(' ') + title);
    } else {
        exam->setEnabled(false);
        exported->setEnabled(false);
        btnOK->setVisible(editable);
        if (editable) {
            setWindowTitle(Defaults->QuestionLabel + QLatin1Char(' ') + title);
            btnCancel->setText(QStringLiteral("&Cancel"));
        } else {
            setWindowTitle(QStringLiteral("View ") + Defaults->QuestionLabel + QLatin1Char(' ') + title);
            btnCancel->setText(QStringLiteral("&Close"));
        }
    }
    // The button row says why nothing can be changed; the check of OK uses the same place while it runs.
    lblButtons->setText(editable || fCanUnlock ? QString() : ReadOnlyNotice(fReadOnlyReason));
    SetCaptions();
}

void TfrmQuestionEdit::SetCaptions()
{
    // Works out the text, visibility and state of the commands from the style, the page, the focus
    // and the read-only flag. It has no memory of its own, so it can be called after any change,
    // and has to be called after those that alter one of these.
    if (!fLoaded || !fLogic)
        return;
    const TDefaults &d = *Defaults;
    const TQuestionStyle qs = CurrentStyle();
    const int tag = ActiveTag();
    const bool options = qs == qsExtended && MainPageControl->currentWidget() == Page(QStringLiteral("tbsOptions"));
    const QString page = MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&'));
    const int items = fLogic->ItemCount(fLanguage);
    QWidget *focused = focusWidget();
    // The option meant by the option commands is the one whose text has the focus, numbered from
    // 1; 0 means none.
    const int option = focused && focused->objectName().startsWith(QLatin1String("redOption")) ? TagOf(focused) : 0;
    const QString optionText = OptionNumberText(option);
    const bool active = focused != nullptr;
    const QString view = fReadOnly ? QStringLiteral("View ") : QStringLiteral("Edit ");
    auto act = [this](const char *name) { return fActions.value(QString::fromLatin1(name)); };
    // The item, option, document and station commands come with their own dialogs: they show where they will be,
    // and tell that they are not available yet.
    auto later = [](QAction *a, bool visible, const QString &hint) {
        a->setVisible(visible);
        a->setEnabled(false);
        a->setToolTip((hint.isEmpty() ? a->text().remove(QLatin1Char('&')) : hint) + kNotYet);
    };
    QString hint;
    if (tag >= 0)
        hint = qs == qsOSCE ? QStringLiteral("Add ") + d.QuestLabel + QStringLiteral(" to ") + d.StationLabel
                            : QStringLiteral("Add ") + d.ItemLabel + QStringLiteral(" to ") + d.QuestionLabel;
    else if (options)
        hint = QStringLiteral("Add ") + d.OptionLabel + QStringLiteral(" to ") + d.QuestionLabel;
    // A hidden action is also disabled, so that its shortcut does not work while the button is
    // gone.
    auto set = [](QAction *a, bool visible, bool enabled, const QString &tip) {
        a->setVisible(visible);
        a->setEnabled(visible && enabled);
        a->setToolTip(tip);
    };
    set(act("actAddItem"), fHasItems, !fReadOnly && (tag >= 0 || options), hint);
    hint.clear();
    bool enabled = !fReadOnly && active && (tag > 0 || (options && option > 0));
    if (enabled && tag > 0)
        hint = QStringLiteral("Delete ") + page;
    else if (enabled)
        hint = QStringLiteral("Delete ") + d.OptionLabel + QLatin1Char(' ') + optionText;
    set(act("actDeleteItem"), fHasItems, enabled, hint);
    hint.clear();
    // The first item or option cannot move up, and further down the last one cannot move down.
    // With 4 items, moving left is offered on pages 2 to 4 and moving right on pages 1 to 3.
    enabled = !fReadOnly && active && (tag > 1 || (options && option > 1));
    if (enabled && tag > 1)
        hint = QStringLiteral("Move ") + page + QStringLiteral(" up the list");
    else if (enabled)
        hint = QStringLiteral("Move ") + d.OptionLabel + QLatin1Char(' ') + optionText + QStringLiteral(" up the list");
    set(act("actMoveLeft"), fHasItems, enabled, hint);
    hint.clear();
    enabled = !fReadOnly && active && ((tag > 0 && tag < items) || (options && option > 0 && option < fOptionsCount));
    if (enabled && tag > 0)
        hint = QStringLiteral("Move ") + page + QStringLiteral(" down the list");
    else if (enabled)
        hint =
            QStringLiteral("Move ") + d.OptionLabel + QLatin1Char(' ') + optionText + QStringLiteral(" down the list");
    set(act("actMoveRight"), fHasItems, enabled, hint);
    // The eighth character tells the two names apart: L in mnuMoveLeft, R in mnuMoveRight.
    for (const char *name : {"mnuMoveLeft", "mnuMoveRight"})
        findChild<QAction *>(QString::fromLatin1(name))
            ->setEnabled(act(name[7] == 'L' ? "actMoveLeft" : "actMoveRight")->isEnabled());

    QAction *edit = act("actEdit");
    const bool canEdit = !fReadOnly && (tag >= 0 || (options && option > 0));
    edit->setEnabled(canEdit);
    if (tag >= 0)
        edit->setToolTip(QStringLiteral("Edit ") + page +
                         (fInAnswer > 0 && StyleUsesModelAnswer(qs) ? QStringLiteral(" Model Answer")
                          : fInAnswer == 1                          ? QLatin1Char(' ') + d.PosFeedbackLabel
                          : fInAnswer == 2                          ? QLatin1Char(' ') + d.NegFeedbacklabel
                                                                    : QStringLiteral(" Text")));
    else if (options && option > 0)
        edit->setToolTip(QStringLiteral("Edit ") + d.OptionLabel + QLatin1Char(' ') + optionText +
                         QStringLiteral(" Text"));

    hint.clear();
    if (tag == 0)
        hint = view + d.QuestLabel + QStringLiteral(" Special ") + d.ItemLabel + QLatin1Char('s');
    else if (tag > 0)
        hint = qs == qsOSCE ? view + d.QuestLabel + QLatin1Char(' ') + d.ItemLabel + QLatin1Char('s')
                            : view + d.ItemLabel + QStringLiteral(" Responses");
    if (qs == qsExtended) {
        // Also when read-only: the responses are then only viewed.
        const bool multiple = findChild<QRadioButton *>(QStringLiteral("rbEMMultipleCorrect"))->isChecked();
        set(act("actEditResponses"), true, tag > 0 && multiple, hint);
    } else if (HigherWindows().Available(hwStationItem))
        set(act("actEditResponses"), qs == qsOSCE, tag >= 0, hint);
    else
        later(act("actEditResponses"), qs == qsOSCE, hint);
    // The border and score dialogs open read-only over a read-only editor.
    const QString bordersHint = tag >= 0 ? view + page + QStringLiteral(" Borders") : QString();
    const QString scoresHint = tag > 0 ? view + page + QStringLiteral(" Scores") : QString();
    // On the Question page the examiner's and role player's sheets have their column headings instead.
    const bool headings = tag == 0 && TQuestionEditStation::HasColumnHeadings(fLanguage);
    if (HigherWindows().Available(hwStationItem)) {
        set(act("actBorders"), qs == qsOSCE, tag >= 0, bordersHint);
        set(act("actScores"), qs == qsOSCE, tag > 0 || headings, scoresHint);
    } else {
        later(act("actBorders"), qs == qsOSCE, bordersHint);
        // The column headings are edited by this class itself, so the command is offered even
        // where the station windows are not available.
        if (headings)
            set(act("actScores"), qs == qsOSCE, true, scoresHint);
        else
            later(act("actScores"), qs == qsOSCE, scoresHint);
    }
    act("actVarel")->setVisible(false);
    set(act("actPrint"), true, true,
        QStringLiteral("Print ") + d.QuestionLabel +
            (fHasItems ? QStringLiteral(" and ") + d.ItemLabel + QStringLiteral(" Text") : QString()));
    set(act("actPreview"), true, true, QStringLiteral("Quick View"));
    // Opening and printing a document need just a selection, so they also work in a read-only
    // form; removing needs both a selection and write access.
    const bool document = !findChild<QListWidget *>(QStringLiteral("memDocuments"))->selectedItems().isEmpty();
    act("actOpenDocument")->setEnabled(document);
    act("actPrintDocument")->setEnabled(document);
    act("actRemoveDocument")->setEnabled(document && !fReadOnly);
    act("actNewDocument")->setEnabled(!fReadOnly);
    for (QAction *a : tbQuestion->actions())
        if (a->isSeparator() && a->objectName() == QLatin1String("tbs1"))
            a->setVisible(fHasItems);
    findChild<QAction *>(QStringLiteral("mnuMoveLeft"))
        ->setText(options ? QStringLiteral("&Up") : QStringLiteral("&Left"));
    findChild<QAction *>(QStringLiteral("mnuMoveRight"))
        ->setText(options ? QStringLiteral("&Down") : QStringLiteral("&Right"));
    if (auto *b = findChild<QPushButton *>(QStringLiteral("btnBorders")))
        b->setText(d.StationLabel + QStringLiteral(" Settings"));
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("chkOSCEDoubleStation")))
        c->setText(QStringLiteral("Double ") + d.StationLabel);
    redQuestion->SetEditorCaption(QStringLiteral("Edit ") + page + QStringLiteral(" Text"));
    redPosFeedback->SetEditorCaption(StyleUsesModelAnswer(qs)
                                         ? QStringLiteral("Edit ") + page + QStringLiteral(" Model Answer")
                                         : QStringLiteral("Edit ") + page + QLatin1Char(' ') + d.PosFeedbackLabel);
    redNegFeedback->SetEditorCaption(QStringLiteral("Edit ") + page + QLatin1Char(' ') + d.NegFeedbacklabel);
    // The hotspot box is hidden but still in use: btnSCALayoutClick sets it, and its state decides
    // whether an item page shows text or picture.
    for (const char *name : {"btnSCALayout", "btnMTFLayout", "btnSTFLayout", "chkSCAHotspots"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->hide();
    // The number of responses can be typed only while it is 0. After that it follows the responses
    // themselves, as edited in EditStationResponses.
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses")))
        spin->setEnabled(!fReadOnly && spin->value() == 0);
    for (const char *name : {"rbTrue", "rbFalse", "edtMarks"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->setEnabled(!fReadOnly);
    if (QWidget *item = findChild<QWidget *>(QStringLiteral("tbsOSCEItem"))) {
        // Read before EnableControls and applied again after it, because that call would open the
        // response count together with the rest of the page.
        const bool responses = !fReadOnly && findChild<QSpinBox *>(QStringLiteral("speResponses"))->value() == 0;
        EnableControls(item, !fReadOnly);
        findChild<QSpinBox *>(QStringLiteral("speResponses"))->setEnabled(responses);
    }
    if (auto *add = findChild<QPushButton *>(QStringLiteral("btnAdd"))) {
        const bool statsStyle = StatsEntryStyle();
        add->setEnabled(statsStyle && !fReadOnly);
        add->setToolTip(statsStyle ? QStringLiteral("Add statistics")
                                   : QStringLiteral("No statistics are entered for this style"));
    }
    // These handlers also set the state of their own buttons, so they are called here without a
    // click to bring those in line.
    fHistoryPage->lvHistoryClick();
    lvObjectivesClick();
    fLinksPage->UpdateLinkButtons();
    lbxItemCategoriesClick();
    rbEMMultipleCorrectClick();
}

// --- items ---

void TfrmQuestionEdit::OnAddAction()
{
    if (fReadOnly || !fLoaded)
        return;
    // The same command serves options and items; the open page decides. On a fixed page other than
    // the options page it does nothing.
    if (MainPageControl->currentWidget() == Page(QStringLiteral("tbsOptions")) && CurrentStyle() == qsExtended)
        AddOption();
    else if (ActiveTag() >= 0)
        AddItem();
}

void TfrmQuestionEdit::OnDeleteAction()
{
    if (fReadOnly || !fLoaded)
        return;
    if (MainPageControl->currentWidget() == Page(QStringLiteral("tbsOptions")) && CurrentStyle() == qsExtended) {
        if (const int n = FocusedOption(); n > 0)
            DeleteOption(n);
    } else if (ActiveTag() > 0)
        DeleteItem();
}

void TfrmQuestionEdit::OnMoveAction(bool left)
{
    if (fReadOnly || !fLoaded)
        return;
    if (MainPageControl->currentWidget() == Page(QStringLiteral("tbsOptions")) && CurrentStyle() == qsExtended) {
        if (const int n = FocusedOption(); n > 0)
            MoveOption(n, left);
    } else if (ActiveTag() > 0)
        MoveItem(left);
}

void TfrmQuestionEdit::AddItem()
{
    // The page and the fixed values are stored before the list changes, so the new item is added
    // to what the user sees. A result of 0 or less means that none was added.
    MainPageControlChanging();
    StoreForm();
    const int n = fLists->AddItem(fLanguage);
    if (n <= 0)
        return;
    ShowItemPages();
    // The new page is active and loaded; what the page left held was stored above.
    fActiveIndex = -1;
    ActivatePage(ItemPageName(n));
    // Without its page in front, loading would fill the panels for some other sheet, so the method
    // stops here.
    if (MainPageControl->currentWidget() != Page(ItemPageName(n)))
        return;
    MainPageControlChange();
}

void TfrmQuestionEdit::DeleteItem()
{
    const int n = ActiveTag();
    // The caption is taken without the shortcut sign, since the message would show it as a
    // character.
    const QString caption = MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&'));
    if (MessageDlg(QStringLiteral("Delete ") + caption + QStringLiteral("?"), mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    // The deleted page's contents are not stored; the fixed pages are, so the answer below is the one shown.
    StoreForm();
    fLists->DeleteItem(fLanguage, n);
    ShowSingleAnswer();
    ShowItemPages();
    fActiveIndex = -1;
    // Deleting item 3 opens page 2, deleting item 1 opens the Question page. The items behind the
    // deleted one move up a number, and ShowItemPages has already hidden the last page.
    ActivatePage(n > 1 ? ItemPageName(n - 1) : QStringLiteral("tbsQuestion"));
    MainPageControlChange();
}

void TfrmQuestionEdit::ShowSingleAnswer()
{
    // Deleting or moving items can change the number of the correct one, so the answer is read
    // back from the text. Only single-answer questions have this field; no answer gives an empty
    // field rather than a number.
    if (const TBaseQuestion *text = fQuestion->Text(fLanguage); text && CurrentStyle() == qsSingleCA) {
        fAnswer = text->EditorAnswer();
        findChild<QLineEdit *>(QStringLiteral("edtAnswer"))->setText(fAnswer > 0 ? ItemNumberText(fAnswer) : QString());
    }
}

void TfrmQuestionEdit::MoveItem(bool left)
{
    const int n = ActiveTag();
    // Stored under the old number before the move, so the edits travel with the item. Item 3 moved
    // left is then shown on page 2, moved right on page 4.
    MainPageControlChanging();
    StoreForm();
    if (!fLists->MoveItem(fLanguage, n, left))
        return;
    ShowSingleAnswer();
    // The moved item is shown on its new page; the page left was stored before the move.
    fActiveIndex = -1;
    ActivatePage(ItemPageName(left ? n - 1 : n + 1));
    MainPageControlChange();
}

// --- options ---

int TfrmQuestionEdit::FocusedOption() const
{
    QWidget *focused = focusWidget();
    if (focused && focused->objectName().startsWith(QLatin1String("redOption")))
        return TagOf(focused);
    return 0;
}

void TfrmQuestionEdit::AddOption()
{
    // Option texts are fixed values, so StoreForm alone saves them; options belong to the settings
    // language and not to the sheet on show.
    StoreForm();
    const int language = fLogic->SettingsLanguage();
    const int n = fLists->AddOption(language);
    if (n <= 0)
        return;
    AddOptionRow(n);
    const QString name = QStringLiteral("redOption") + QString::number(n);
    // Just the new editor is loaded, which leaves the texts and cursor positions of the other
    // options alone.
    TEditorValues empty;
    empty.Rich[name] = QByteArray();
    fOptionsPage->LoadValues(empty);
    if (auto *edit = fOptionsPage->findChild<TOvCustomRichEdit *>(name))
        edit->DefAttributes().Assign(Defaults->Font);
    SetOptionsCount(fOptionsCount + 1);
    SetCaptions();
}

void TfrmQuestionEdit::DeleteOption(int n)
{
    if (MessageDlg(QStringLiteral("Delete ") + Defaults->OptionLabel + QLatin1Char(' ') + OptionNumberText(n) +
                       QStringLiteral("?"),
                   mtConfirmation, 0, mbYes | mbNo) != mrYes) {
        SetCaptions();
        return;
    }
    // Typed texts must be in the question before the list shifts, as the rows are then thrown away
    // and filled from it.
    StoreForm();
    fLists->DeleteOption(fLogic->SettingsLanguage(), n);
    // The focus goes to the option that moved up to number n. When the last option was deleted
    // there is no such row and the focus is left alone.
    RebuildOptionRows(n);
    SetOptionsCount(fOptionsCount - 1);
    SetCaptions();
}

void TfrmQuestionEdit::MoveOption(int n, bool up)
{
    StoreForm();
    if (!fLists->MoveOption(fLogic->SettingsLanguage(), n, up))
        return;
    RebuildOptionRows(up ? n - 1 : n + 1);
    SetCaptions();
}

void TfrmQuestionEdit::RebuildOptionRows(int focus)
{
    if (!fLoaded)
        return;
    // Rows are named pnlOption and a number, and mid(9) cuts off the nine letters: pnlOption12
    // gives redOption12. The page is told to forget the loaded value before the row goes, since a
    // new editor takes the same name below.
    for (QWidget *row : pnlOptions->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^pnlOption\\d+$")),
                                                            Qt::FindDirectChildrenOnly)) {
        fOptionsPage->ForgetLoaded(QStringLiteral("redOption") + row->objectName().mid(9));
        delete row;
    }
    // The texts come from the question, so whatever was typed must have been stored by the caller;
    // the number of texts decides the number of rows.
    const TEditorValues values = fLogic->OptionTexts(fLogic->SettingsLanguage());
    for (int n = 1; n <= int(values.Rich.size()); ++n)
        AddOptionRow(n);
    ApplyValues(values);
    if (pnlOptions->isVisible())
        if (auto *edit = findChild<TOvCustomRichEdit *>(QStringLiteral("redOption") + QString::number(focus)))
            edit->setFocus();
}

void TfrmQuestionEdit::SyncOptionCount()
{
    if (!fLoaded || CurrentStyle() != qsExtended)
        return;
    // Brings the stored options to the count asked for in fOptionsCount. Storing first keeps the
    // typed texts, because the rows are rebuilt whenever the counts differ.
    StoreForm();
    const int language = fLogic->SettingsLanguage();
    if (fLogic->OptionCount(language) == fOptionsCount)
        return;
    fLists->SyncOptionCount(language, fOptionsCount);
    // There is no row 0, so the focus stays where the user is, for instance in the spin box.
    RebuildOptionRows(0);
}

void TfrmQuestionEdit::seOptionsChange(int value)
{
    if (!fLoaded || fReadOnly)
        return;
    // A negative value is taken as 0 for the count, and the stored options are left untouched.
    if (value < 0) {
        fOptionsCount = 0;
        return;
    }
    fOptionsCount = value;
    SyncOptionCount();
    SetCaptions();
}

void TfrmQuestionEdit::chkOptionsOnPictureClick()
{
    auto *check = findChild<QCheckBox *>(QStringLiteral("chkOptionsOnPicture"));
    // Visibility is asked relative to this dialog, so the check box counts as visible even when
    // its tab is not in front.
    const bool hide = check->isVisibleTo(this) && check->isChecked();
    if (hide == pnlOptions->isHidden())
        return;
    fOptionsCount = fLogic ? fLogic->OptionCount(fLogic->SettingsLanguage()) : fOptionsCount;
    pnlOptions->setVisible(!hide);
    if (hide)
        SyncOptionCount();
}

// --- categories, keywords, links ---

bool TfrmQuestionEdit::LookupCategory(int number, QString &description) const
{
    // Gives false for 0 or less, which is also how a picker closed without a choice ends up adding
    // nothing. A category table is used when one was set, otherwise the category is read from the
    // database.
    if (number <= 0)
        return false;
    TCategory category;
    const bool found = fCategoryTable ? category.FindCategory(fCategoryTable, fQuestion->BankName(), number) &&
                                            category.LoadFromFile(fCategoryTable)
                                      : category.LoadFromDatabase(MainConnection(), fQuestion->BankName(), number);
    if (!found)
        return false;
    description = category.Description();
    return true;
}

void TfrmQuestionEdit::AddCategoryTo(QListWidget *list)
{
    if (fReadOnly || !list)
        return;
    int number = 0;
    // A picker function, when set, takes the place of the dialog.
    if (fCategoryPicker)
        number = fCategoryPicker();
    else {
        TfrmCategoryChild picker(this);
        picker.SetFormPurpose(fpCategoryPicker);
        picker.SetCurrentBank(fCurrentBank);
        picker.SetCurrentUser(fCurrentUser);
        picker.SetCategoryTable(fCategoryTable);
        picker.SetEditing(false);
        picker.SetCurrentCategory(0);
        number = picker.Pick();
    }
    QString description;
    // The same description is not listed twice. The number travels with the entry in its user
    // data, because the visible text alone does not identify the category.
    if (LookupCategory(number, description) && list->findItems(description, Qt::MatchExactly).isEmpty()) {
        auto *item = new QListWidgetItem(description, list);
        item->setData(Qt::UserRole, number);
    }
    if (list->objectName() == QLatin1String("lbxItemCategories"))
        lbxItemCategoriesClick();
    else
        fLinksPage->UpdateLinkButtons();
}

void TfrmQuestionEdit::btnAddItemKeywordClick()
{
    if (fReadOnly)
        return;
    auto *list = findChild<QListWidget *>(QStringLiteral("lbxItemKeywords"));
    TfrmKeyword dialog(this);
    dialog.SetBankName(fQuestion->BankName());
    for (int i = 0; i < list->count(); ++i)
        dialog.AddKeyword(list->item(i)->text());
    // The keywords of the text's other items are offered too.
    if (const TBaseQuestion *text = fQuestion->Text(fLogic->SettingsLanguage()))
        for (int i = 0; i < int(text->Items().size()); ++i)
            if (const auto *item = dynamic_cast<const TItem *>(text->GetItem(i)))
                for (int k = 0; k < item->Keywords().Count(); ++k)
                    dialog.AddKeyword(item->Keywords()[k]);
    if (DialogService().ExecDialog(dialog) == mrOK) {
        bool listed = false;
        // Keywords that differ only in upper and lower case count as the same.
        for (int i = 0; i < list->count(); ++i)
            listed = listed || list->item(i)->text().compare(dialog.Keyword(), Qt::CaseInsensitive) == 0;
        if (!listed)
            list->addItem(dialog.Keyword());
    }
    lbxItemCategoriesClick();
}

void TfrmQuestionEdit::DeleteSelected(QListWidget *list, bool keepOne)
{
    // With keepOne, a list down to its last entry is left as it is.
    if (fReadOnly || !list || list->selectedItems().isEmpty() || (keepOne && list->count() <= 1))
        return;
    // Deleting a list item also takes it out of its list. The loop runs over a copy of the
    // selection, so it is not disturbed by that.
    for (QListWidgetItem *item : list->selectedItems())
        delete item;
    fLinksPage->UpdateLinkButtons();
}

// --- history ---

bool TfrmQuestionEdit::StatsEntryStyle() const
{
    const TQuestionStyle qs = CurrentStyle();
    return qs == qsSingleCA || qs == qsMultipleCA || qs == qsMultipleTF || qs == qsSingleTF || qs == qsExtended;
}

void TfrmQuestionEdit::btnDetailsClick(int tag)
{
    fHistoryPage->btnDetailsClick(tag);
}

void TfrmQuestionEdit::FillChangeHistory(const QStringList &lines)
{
    fHistoryPage->FillChangeHistory(lines);
}

// --- documents ---

void TfrmQuestionEdit::actOpenDocumentExecute()
{
    auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
    // The current entry can stay current after its selection is cleared, so both are tested.
    if (QListWidgetItem *item = list->currentItem(); item && item->isSelected())
        TQuestionDocuments::Open(item->text());
}

void TfrmQuestionEdit::actPrintDocumentExecute()
{
    auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
    if (QListWidgetItem *item = list->currentItem(); item && item->isSelected())
        TQuestionDocuments::Print(item->text());
}

void TfrmQuestionEdit::actNewDocumentExecute()
{
    if (fReadOnly)
        return;
    TOpenDialog dialog;
    dialog.Owner = this;
    dialog.InitialDir = GetMyDocumentsFolder(true);
    if (ExecuteOpenDialog(dialog)) {
        auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
        bool listed = false;
        // File names are compared without regard to case, so one document is not listed twice.
        for (int i = 0; i < list->count(); ++i)
            listed = listed || list->item(i)->text().compare(dialog.FileName, Qt::CaseInsensitive) == 0;
        if (!listed)
            list->addItem(dialog.FileName);
    }
    SetCaptions();
}

void TfrmQuestionEdit::actRemoveDocumentExecute()
{
    auto *list = findChild<QListWidget *>(QStringLiteral("memDocuments"));
    // Removes the entry from the list; the file itself is not touched.
    if (QListWidgetItem *item = list->currentItem(); !fReadOnly && item && item->isSelected())
        delete item;
    SetCaptions();
}

// --- objectives ---

void TfrmQuestionEdit::LoadObjectivesList()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
    list->setUpdatesEnabled(false);
    list->clear();
    // Each objective is a chain in which every node holds the next level as its first child. The
    // row shows the list entry and then the names down the chain, so a chain of three fills three
    // of the five columns. Rows keep the order of the list, which btnDeleteObjectiveClick depends
    // on.
    const TStringListOf<TCourse> &objectives = fQuestion->Objectives();
    for (int i = 0; i < objectives.Count(); ++i) {
        QStringList cells = {objectives[i]};
        for (const TCourse *node = objectives.Items(i); node && node->Items().Count() > 0;) {
            node = node->Items().Items(0);
            if (!node)
                break;
            cells << node->Name();
        }
        new QTreeWidgetItem(list, cells);
    }
    list->setUpdatesEnabled(true);
}

void TfrmQuestionEdit::lvObjectivesClick()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
    QTreeWidgetItem *row = list->currentItem();
    findChild<QPushButton *>(QStringLiteral("btnDeleteObjective"))->setEnabled(!fReadOnly && row && row->isSelected());
}

void TfrmQuestionEdit::btnAddObjectiveClick()
{
    if (fReadOnly || !fQuestion)
        return;
    // A null chain means that nothing was picked. Objectives are changed in the question at once
    // and not with OK.
    std::unique_ptr<TCourse> chain = PickCourseObjective(this, fCurrentBank, fCurrentUser);
    if (!chain)
        return;
    TStringListOf<TCourse> &objectives = fQuestion->Objectives();
    for (int i = 0; i < objectives.Count(); ++i)
        if (objectives.Items(i) && objectives.Items(i)->Compare(chain.get()))
            return;
    // The name is copied before the chain is handed over, because within one call the chain could
    // be moved away before its name is read.
    const QString name = chain->Name();
    objectives.AddObject(name, std::move(chain));
    LoadObjectivesList();
}

void TfrmQuestionEdit::btnDeleteObjectiveClick()
{
    auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
    QTreeWidgetItem *row = list->currentItem();
    if (fReadOnly || !row)
        return;
    // The position must be read while the row is still in the tree; it is also the position in the
    // question's list.
    const int index = list->indexOfTopLevelItem(row);
    delete row;
    TStringListOf<TCourse> &objectives = fQuestion->Objectives();
    if (index >= 0 && index < objectives.Count())
        objectives.Delete(index);
}

// --- item keywords and categories, extended-matching items ---

void TfrmQuestionEdit::lbxItemCategoriesClick()
{
    auto selected = [this](const char *name) {
        auto *list = findChild<QListWidget *>(QString::fromLatin1(name));
        return list && !list->selectedItems().isEmpty();
    };
    // An empty label falls back to a plain word, so the tool tips stay readable.
    const QString category = Defaults->CategoryLabel.isEmpty() ? QStringLiteral("Category") : Defaults->CategoryLabel;
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnAddItemCategory"))) {
        b->setEnabled(!fReadOnly);
        b->setToolTip(QStringLiteral("Add ") + category);
    }
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnDeleteItemCategory"))) {
        b->setEnabled(!fReadOnly && selected("lbxItemCategories"));
        b->setToolTip(QStringLiteral("Delete ") + category);
    }
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnAddItemKeyword")))
        b->setEnabled(!fReadOnly);
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnDeleteItemKeyword")))
        b->setEnabled(!fReadOnly && selected("lbxItemKeywords"));
}

void TfrmQuestionEdit::splQuestionMoved()
{
    auto *panel = findChild<QWidget *>(QStringLiteral("pnlKeywords"));
    if (!panel || !panel->isVisible())
        return;
    // Shares the panel between the two lists after 40 pixels for the rest: a height of 200 gives
    // 80 for the categories and 75 for the keywords. Neither goes below 20, however small the
    // panel.
    const int h = panel->height();
    findChild<QWidget *>(QStringLiteral("lbxItemCategories"))->setFixedHeight(std::max(20, (h - 40) / 2));
    findChild<QWidget *>(QStringLiteral("lbxItemKeywords"))->setFixedHeight(std::max(20, (h - 40) / 2 - 5));
}

void TfrmQuestionEdit::rbEMMultipleCorrectClick()
{
    auto *multiple = findChild<QRadioButton *>(QStringLiteral("rbEMMultipleCorrect"));
    if (!multiple)
        return;
    // A single correct answer is typed in a field, several are edited in the response dialog, so
    // one control replaces the other.
    const bool many = multiple->isChecked();
    findChild<QWidget *>(QStringLiteral("pnlEMSingleCorrect"))->setVisible(!many);
    findChild<QWidget *>(QStringLiteral("btnEMResponses"))->setVisible(many);
    if (fLoaded && CurrentStyle() == qsExtended)
        fActions.value(QStringLiteral("actEditResponses"))->setEnabled(many && ActiveTag() > 0);
}

void TfrmQuestionEdit::actEditResponsesExecute()
{
    // Serves two styles: stations go to EditStationResponses, also from the Question page, while
    // extended-matching questions need an item page.
    const int n = ActiveTag();
    if (fLoaded && CurrentStyle() == qsOSCE && n >= 0)
        return EditStationResponses(n);
    if (!fLoaded || CurrentStyle() != qsExtended || n <= 0)
        return;
    MainPageControlChanging();
    StoreForm();
    auto *em = dynamic_cast<TEMQuestion *>(fQuestion->Text(fLanguage));
    TEMItem *item = em ? em->Stem(n - 1) : nullptr;
    if (!item)
        return;
    if (fCurrentBank)
        em->SetQnNumbering(fCurrentBank->QnNumbering());
    TfrmEMResponses dialog(this);
    dialog.setWindowTitle(Defaults->ItemLabel + QLatin1Char(' ') + em->GetItemString(n) + QStringLiteral(" - ") +
                          Defaults->CorrectLabel + QStringLiteral("s"));
    // Item numbers count from 1 on the pages and in the dialog, but Stem counts from 0.
    item->SetItemNo(n);
    dialog.SetItemNo(n);
    dialog.SetOptionNumbering(em->ItemNumbering());
    dialog.SetOptionList(&em->Options());
    // The dialog is handed the item's own lists and not copies. The allowed number of responses is
    // the one value copied back here, after OK on an editable form.
    dialog.SetResponseList(&item->Responses());
    dialog.SetBank(fCurrentBank);
    dialog.SetMaxResponses(item->MaxAnswers());
    dialog.SetReadOnly(fReadOnly);
    if (DialogService().ExecDialog(dialog) == mrOK && !fReadOnly)
        item->SetMaxAnswers(dialog.MaxResponses());
    SetCaptions();
}

void TfrmQuestionEdit::EditStationResponses(int n)
{
    if (!HigherWindows().Available(hwStationItem))
        return;
    MainPageControlChanging();
    StoreForm();
    auto *text = dynamic_cast<TOSCEStation *>(fQuestion->Text(fLanguage));
    if (!text || (n > 0 && !text->Item(n - 1)))
        return;
    // The window works on a copy, so giving up leaves the station in the question unchanged; the
    // copy is assigned back only after it reports success.
    TOSCEStation working(fQuestion);
    working.Assign(text);
    // The border values handed over are resolved until they no longer inherit.
    const auto *settings = dynamic_cast<TOSCEStation *>(fQuestion->Text(Defaults->Language));
    if (!settings)
        settings = text;
    TStationResponsesRequest request;
    request.Station = &working;
    request.ItemNo = n;
    // The border style is looked up step by step until it is no longer the default: the item, then
    // the station in the settings language, then the bank. Line and width below start from the
    // station on show and then fall back to the bank.
    request.ResponseBorderStyle = n > 0 ? text->Item(n - 1)->RespBorderStyle() : rbsDefault;
    if (request.ResponseBorderStyle == rbsDefault)
        request.ResponseBorderStyle = settings->ResponseBorder();
    if (request.ResponseBorderStyle == rbsDefault && fCurrentBank)
        request.ResponseBorderStyle = fCurrentBank->ResponseBorder();
    request.DefaultBorderLine = text->ResponseBorderLine();
    if (request.DefaultBorderLine == blDefault && fCurrentBank)
        request.DefaultBorderLine = fCurrentBank->RespBorderLine();
    request.DefaultBorderWidth = text->ResponseBorderWidth();
    if (request.DefaultBorderWidth == blwDefault && fCurrentBank)
        request.DefaultBorderWidth = fCurrentBank->RespBorderWidth();
    request.ReadOnly = fReadOnly;
    request.ReadOnlyReason = fReadOnlyReason;
    request.Owner = this;
    if (HigherWindows().EditStationResponses(request)) {
        if (n > 0)
            if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses"))) {
                // The page's response count has to match the edited list, since the page is stored
                // from its controls later. Signals are blocked so that setting it does not count
                // as a change by the user.
                const QSignalBlocker block(spin);
                spin->setValue(int(working.Item(n - 1)->Responses().size()));
            }
        text->Assign(&working);
    }
    SetCaptions();
}

void TfrmQuestionEdit::actBordersExecute()
{
    const int n = ActiveTag();
    if (!fLoaded || CurrentStyle() != qsOSCE || n < 0 || !HigherWindows().Available(hwStationItem))
        return;
    MainPageControlChanging();
    StoreForm();
    // Item borders belong to the sheet on show, but the header border is kept with text 0,
    // whichever person sheet is open.
    auto *station = dynamic_cast<TOSCEStation *>(fQuestion->Text(n > 0 ? fLanguage : 0));
    TOSCEItem *item = station && n > 0 ? station->Item(n - 1) : nullptr;
    if (!station || (n > 0 && !item))
        return;
    TStationBordersRequest request;
    request.Caption =
        MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&')) + QStringLiteral(" Borders");
    request.ReadOnly = fReadOnly;
    request.Owner = this;
    // A border set holding just bsDefault means that nothing was chosen, so the window opens with
    // the bank's sides.
    const TBorder inherits{bsDefault};
    if (item) {
        request.Sides = item->BorderStyle();
        if (request.Sides == inherits && fCurrentBank)
            request.Sides = fCurrentBank->QuestionBorder();
        request.Line = item->BorderLine();
        request.Width = item->BorderWidth();
    } else {
        request.Sides = station->HeaderBorder();
        if (request.Sides == inherits && fCurrentBank)
            request.Sides = fCurrentBank->HeaderBorder();
        request.Line = station->HeaderBorderLine();
        request.Width = station->HeaderBorderWidth();
    }
    if (!HigherWindows().EditStationBorders(request) || fReadOnly)
        return SetCaptions();
    if (item) {
        item->SetBorderStyle(request.Sides);
        item->SetBorderLine(request.Line);
        item->SetBorderWidth(request.Width);
    } else {
        // The header's sides are converted by TQuestionEditStation before they are stored, while
        // an item takes its sides as chosen.
        station->SetHeaderBorder(TQuestionEditStation(*fQuestion, fCurrentBank).StoredHeaderBorder(request.Sides));
        station->SetHeaderBorderLine(request.Line);
        station->SetHeaderBorderWidth(request.Width);
    }
    SetCaptions();
}

void TfrmQuestionEdit::btnBordersClick()
{
    if (!fCurrentBank || !fQuestion)
        return;
    // The page's edits go into the station first, so the settings work on what the user sees.
    MainPageControlChanging();
    HigherWindows().StationSettings(*fCurrentBank, fQuestion, fReadOnly);
}

void TfrmQuestionEdit::actScoresExecute()
{
    const int n = ActiveTag();
    // The Question page has no item to score; there the same command edits the column headings.
    if (fLoaded && CurrentStyle() == qsOSCE && n == 0)
        return EditColumnHeadings();
    if (!fLoaded || CurrentStyle() != qsOSCE || n <= 0 || !HigherWindows().Available(hwStationItem))
        return;
    MainPageControlChanging();
    StoreForm();
    auto *station = dynamic_cast<TOSCEStation *>(fQuestion->Text(fLanguage));
    TOSCEItem *item = station ? station->Item(n - 1) : nullptr;
    if (!item)
        return;
    // The bank's objective list is built when it is first needed and kept for later calls.
    if (fCurrentBank && fCurrentBank->ObjectiveList().IsEmpty())
        fCurrentBank->BuildObjectiveList(true);
    // Cancel leaves the item exactly as it was, unset scores included.
    const std::unique_ptr<TCustomItem> kept = station->NewItem();
    // GetDefaultScores below fills unset scores of the item itself, so without this copy merely
    // opening the window and cancelling would leave the defaults behind as real values.
    kept->Assign(item);
    item->GetDefaultScores(fCurrentBank, *station);
    TStationScoresRequest request;
    request.Caption =
        MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&')) + QStringLiteral(" Scores");
    request.QuestionLabel = Defaults->QuestionLabel;
    request.MaxScore = item->MaxScore();
    request.BonusMarks = item->BonusMarks();
    request.Weighted = item->WeightedScore();
    request.PassMark = item->PassMark();
    request.TextList = item->GradeText();
    request.ScoreList = item->GradeScore();
    // The tick box setting depends on the sheet: TickBoxEx counts for text 1, TickBoxRP for text
    // 2, and any other text has none. It is handed over but not read back.
    request.StnTickBox = (fLanguage == 1 && station->TickBoxEx()) || (fLanguage == 2 && station->TickBoxRP());
    request.QnTickBox = item->NoTickBox();
    request.LowestScore = item->LowestScore();
    request.HighestScore = item->HighestScore();
    request.Topic = item->Topic();
    request.TopicLabel = QStringLiteral("Learning Objective");
    request.ReadOnly = fReadOnly;
    request.Owner = this;
    if (!HigherWindows().EditStationScores(request) || fReadOnly) {
        item->Assign(kept.get());
        return SetCaptions();
    }
    {
        item->SetMaxScore(request.MaxScore);
        item->SetBonusMarks(request.BonusMarks);
        item->SetWeightedScore(request.Weighted);
        item->SetPassMark(request.PassMark);
        item->SetNoTickBox(request.QnTickBox);
        item->SetTopic(request.Topic);
        item->SetGradeText(request.TextList);
        item->SetGradeScore(request.ScoreList);
    }
    // Counterpart of GetDefaultScores, run after the new values are in the item.
    item->SetDefaultScores(fCurrentBank, *station);
    SetCaptions();
}

void TfrmQuestionEdit::btnEMItemScoresClick()
{
    const int n = ActiveTag();
    if (!fLoaded || CurrentStyle() != qsExtended || n <= 0)
        return;
    MainPageControlChanging();
    // The page is stored first because the scores belong to the same item; the dialog then edits
    // its own copy, which goes back into the item only after OK on an editable form.
    auto *em = dynamic_cast<TEMQuestion *>(fQuestion->Text(fLanguage));
    TEMItem *item = em ? em->Stem(n - 1) : nullptr;
    if (!item)
        return;
    TfrmEMItemScores dialog(this);
    dialog.setWindowTitle(MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&')) +
                          QStringLiteral(" Scores"));
    dialog.SetBank(fCurrentBank);
    dialog.SetMultipleCorrect(findChild<QRadioButton *>(QStringLiteral("rbEMMultipleCorrect"))->isChecked());
    if (fReadOnly)
        dialog.SetFormReadOnly(true);
    dialog.EMItem().Assign(item);
    if (DialogService().ExecDialog(dialog) == mrOK && !fReadOnly)
        item->Assign(&dialog.EMItem());
}

// --- printing and previews ---

TQuestionPrintSource TfrmQuestionEdit::PrintSource()
{
    TQuestionPrintSource source;
    source.Question = fQuestion;
    source.CategoryTable = fCategoryTable;
    source.Bank = fCurrentBank;
    source.Owner = this;
    source.Language = fLanguage;
    source.FromExam = fFromExam;
    source.ExamQnNo = fExamQnNo;
    source.ForceRTF = fForceRTF;
    source.ForceVarel = fForceVarel;
    source.ForceExport = fForceExport;
    source.ExportFile = fExportFile;
    return source;
}

int TfrmQuestionEdit::Print()
{
    return TQuestionPrint(PrintSource()).Print();
}

void TfrmQuestionEdit::actPrintExecute()
{
    // Printing works from the question object, so what is on screen has to be stored first. This
    // changes the object but does not save it anywhere.
    MainPageControlChanging();
    StoreForm();
    try {
        Print();
    } catch (const std::exception &e) {
        ShowErrorDialog(QStringLiteral("The ") + Defaults->QuestionLabel + QStringLiteral(" could not be printed."), &e,
                        0);
    }
}

void TfrmQuestionEdit::actPreviewExecute()
{
    MainPageControlChanging();
    StoreForm();
    try {
        // Holding Shift on a station previews the mark sheet in place of the normal preview.
        if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) && CurrentStyle() == qsOSCE) {
            if (HigherWindows().Available(hwMarkSheet) && fQuestion) {
                TMarkSheetRequest request;
                request.Question = fQuestion;
                request.Bank = fCurrentBank;
                request.Language = fLanguage;
                request.ReadOnly = fReadOnly;
                request.Owner = this;
                const int before = fLogic ? fLogic->ItemCount(fLanguage) : 0;
                HigherWindows().PreviewMarkSheet(request);
                // Items inserted or deleted on the sheet get or lose their pages; the last new one is shown.
                ShowItemPages();
                // If the count goes from 4 to 6, page 6 is opened. If it falls below the page in
                // front, say to 3 with page 5 open, the Question page is shown, since that item is
                // gone.
                const int after = fLogic ? fLogic->ItemCount(fLanguage) : 0;
                if (after > before)
                    ActivatePage(ItemPageName(after));
                else if (ActiveTag() > after)
                    ActivatePage(QStringLiteral("tbsQuestion"));
            } else {
                TMessageRequest request;
                request.Text = THigherWindows::UnavailableHint(hwMarkSheet);
                request.Type = mtInformation;
                request.Buttons = mbOK;
                DialogService().MessageDlg(request);
            }
        } else {
            TQuestionPrint(PrintSource()).PreviewQuestion();
        }
    } catch (const std::exception &e) {
        ShowErrorDialog(QStringLiteral("The ") + Defaults->QuestionLabel + QStringLiteral(" could not be previewed."),
                        &e, 0);
    }
    // Loads the page again in every case, as the preview may have changed the question behind the
    // panels.
    MainPageControlChange();
}

// --- hotspots and layout ---

void TfrmQuestionEdit::btnHotspotClick()
{
    MainPageControlChanging();
    StoreForm();
    // From the Question page, where the tag is 0, the first item is used.
    TfrmHotspots::Define(fQuestion, std::max(1, ActiveTag()), fImageFileName, this);
}

void TfrmQuestionEdit::btnSCALayoutClick()
{
    MainPageControlChanging();
    StoreForm();
    TfrmVarelLayout dialog(this);
    dialog.SetQuestion(fQuestion);
    dialog.SetImageFileName(fImageFileName);
    auto *hotspots = findChild<QCheckBox *>(QStringLiteral("chkSCAHotspots"));
    dialog.LoadFromQuestion(hotspots->isChecked());
    if (DialogService().ExecDialog(dialog) == mrOK) {
        const bool on = dialog.StoreToQuestion();
        if (CurrentStyle() == qsSingleCA)
            hotspots->setChecked(on);
    }
    // Taken over after Cancel as well, so that a picture file made by the dialog is still known to
    // DeleteImageFile.
    fImageFileName = dialog.ImageFileName();
}

void TfrmQuestionEdit::DeleteImageFile()
{
    // The name is cleared after removal, so hiding the dialog again does not try to delete the
    // file a second time.
    if (!fImageFileName.isEmpty())
        QFile::remove(fImageFileName);
    fImageFileName.clear();
}

void TfrmQuestionEdit::hideEvent(QHideEvent *event)
{
    // The picture file is needed only while the dialog is open. Hiding covers OK and Cancel alike.
    DeleteImageFile();
    TfrmBaseDialog::hideEvent(event);
}

// Opens the editor for viewing and returns when it is closed. Everything is set before the dialog
// runs, because LoadForm reads it on the first show. The data tables are passed on only if the
// data module exists; without them categories are looked up in the database. The question and bank
// stay the caller's.
void ViewQuestionReadOnly(QWidget *owner, TQuestion &question, TBank *bank)
{
    TfrmQuestionEdit editor(owner);
    editor.SetReadOnly(true);
    editor.SetCurrentUser(nullptr);
    editor.SetNewQuestion(false);
    editor.SetCurrentBank(bank);
    if (dmTHData) {
        editor.SetQuestionTable(dmTHData->dsQuestion.get());
        editor.SetCategoryTable(dmTHData->dsQuestionCat.get());
    }
    editor.SetQuestion(&question);
    DialogService().ExecDialog(editor);
}
