/*
 * Runs the question editor dialog: it builds the pages, moves values between their controls and
 * the question, and reacts to page, language and focus changes. The caller sets the question, bank
 * and mode first; the first showEvent then calls LoadForm. One sheet panel and one item panel
 * serve the Question page and the item pages, so MainPageControlChanging stores the sheet being
 * left and MainPageControlChange loads the one being entered. Values of the fixed pages are stored
 * separately by StoreForm. fLoaded holds back the change handlers while the form is being filled,
 * and SetCaptions brings actions and buttons up to date after most events.
 */
#include "bankui/editor/QuestionEdit.h"
#include "bankui/HigherWindows.h"

#include "bankui/CategoryChild.h"
#include "bankui/NumberKeyFilter.h"
#include "bankui/QuestionList.h"
#include "bankui/editor/Comments.h"
#include "bankui/editor/History.h"
#include "bankui/editor/Items.h"
#include "bankui/editor/Links.h"
#include "bankui/editor/Lists.h"
#include "bankui/editor/Options.h"
#include "bankui/editor/Properties.h"
#include "bankui/editor/Sheet.h"
#include "bankui/editor/Station.h"
#include "bankui/editor/Style.h"

#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "document/OvCustomRichEdit.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/RichTextFieldHelpers.h"
#include "shell/DialogService.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmQuestionEdit::TfrmQuestionEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmQuestionEdit"));
    setSizeGripEnabled(true);
    resize(820, 640);
    const TFormBuilder b(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    // BuildActions creates tbQuestion, so it has to run before the tool bar can be added to the
    // layout.
    BuildActions();
    root->addWidget(tbQuestion);

    MainPageControl = TFormBuilder::Add(root, b.Make<QTabWidget>(QStringLiteral("MainPageControl")));
    root->setStretchFactor(MainPageControl, 1);
    MainPageControl->setUsesScrollButtons(true);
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
    // Direct pointers to controls that the pages and panels have built, so they can be set only
    // after those exist. The handlers below use them in place of a search by name.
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
    auto *question = TFormBuilder::Named(new QWidget, QStringLiteral("tbsQuestion"));
    auto *questionBox = new QVBoxLayout(question);
    questionBox->setContentsMargins(2, 2, 2, 2);
    // The two panels start on the Question page. MainPageControlChange later moves them to the
    // layout of whichever item page is shown, and back again.
    questionBox->addWidget(fSheetPanel, 1);
    questionBox->addWidget(fItemPanel);
    // In the order of the fixed page table, which gives each page its caption and Tag.
    const QList<QWidget *> pages = {fPropertiesPage, fStylePage,     fCommentsPage, fLinksPage,   fReviewPage,
                                    fFlagsPage,      fMaterialsPage, fHistoryPage,  fOptionsPage, question};
    // Page and table row are paired by index, so a page added to one list but not to the same
    // place in the other shifts the captions and tags of those after it.
    for (int i = 0; i < pages.size(); ++i) {
        const TEditorPage &page = EditorPages()[std::size_t(i)];
        MainPageControl->addTab(pages[i], QString::fromLatin1(page.Caption));
        pages[i]->setProperty(kEditorTag, page.Tag);
    }

    pnlButtons = TFormBuilder::Add(root, b.Make<QWidget>(QStringLiteral("pnlButtons")));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    const TFormBuilder row = b.In(pnlButtons);
    lblButtons = TFormBuilder::Add(buttons, row.Label(QStringLiteral("lblButtons")));
    buttons->setStretchFactor(lblButtons, 1);
    btnOK = row.AddButton(buttons, QStringLiteral("btnOK"), QStringLiteral("&OK"), TFormBuilder::adOnFocus);
    btnCancel = row.AddButton(buttons, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), TFormBuilder::adOnFocus);
    btnCancel->setProperty("cancelButton", true);
    btnHelp = row.AddButton(buttons, QStringLiteral("btnHelp"), QStringLiteral("&Help"), TFormBuilder::adOnFocus);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmQuestionEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this]() { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this]() { ShowHelpForForm(); });
    // Connected after the tabs are in place, because adding the first tab to a QTabWidget already
    // emits currentChanged.
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TfrmQuestionEdit::OnPageChanged);
    // Save where the user would save a document: OK's checks, then the caller saves.
    auto *save = new QShortcut(QKeySequence::Save, this);
    save->setObjectName(QStringLiteral("scSave"));
    connect(save, &QShortcut::activated, this, [this] {
        // The shortcut follows the OK button: when OK is hidden or greyed, or the button row is
        // disabled while a check runs, the key does nothing.
        if (btnOK->isVisible() && btnOK->isEnabled() && pnlButtons->isEnabled())
            btnOKClick();
    });
}

TfrmQuestionEdit::~TfrmQuestionEdit() = default;

QString TfrmQuestionEdit::GetFormKey() const
{
    return QStringLiteral("TfrmQuestionEdit");
}

// --- building ---

void TfrmQuestionEdit::BuildActions()
{
    const TFormBuilder b(this);
    tbQuestion = b.Make<QToolBar>(QStringLiteral("tbQuestion"));
    tbQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto &spec : TQuestionEditActionRules::Actions()) {
        const QString name = QString::fromLatin1(spec.Name);
        // The name serves twice: as the key in fActions and as the object name. ApplyCommand uses
        // the same names to find the action a command is for.
        fActions[name] = TFormBuilder::Named(new QAction(QString::fromLatin1(spec.Caption), this), name);
    }
    // Gives null for a name that is not in the action table. The lines below use the result
    // unchecked, so each name written here has to exist in TQuestionEditActionRules::Actions().
    auto act = [this](const char *name) { return fActions.value(QString::fromLatin1(name)); };
    // Tool bar captions differ from the actions' own; a tool button takes its caption from the action's icon
    // text again whenever the action changes. A row without an action is a separator.
    const std::pair<const char *, const char *> bar[] = {{"actMoveLeft", "&Left"},       {"actMoveRight", "Ri&ght"},
                                                         {"actAddItem", "&Add"},         {"actDeleteItem", "&Delete"},
                                                         {"actEditResponses", "&Resps"}, {nullptr, "tbs1"},
                                                         {"actEdit", "&Edit"},           {"actBorders", "&Borders"},
                                                         {"actScores", "&Scores"},       {nullptr, ""},
                                                         {"actPrint", "&Print"},         {"actPreview", "Pre&view"}};
    for (const auto &[name, caption] : bar) {
        if (!name) {
            // For a separator the second value of the pair is its object name, not a caption.
            tbQuestion->addSeparator()->setObjectName(QString::fromLatin1(caption));
            continue;
        }
        act(name)->setIconText(QString::fromLatin1(caption));
        tbQuestion->addAction(act(name));
    }
    tbQuestion->addAction(act("actVarel"));
    // The tool button exists only once the action has been added to the bar, so it is named here
    // and not with the action.
    if (QWidget *w = tbQuestion->widgetForAction(act("actVarel")))
        w->setObjectName(QStringLiteral("tbbVarel"));
    act("actVarel")->setVisible(false);
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"actEdit", [this] { OnEditAction(); }},
        {"actPrint", [this] { actPrintExecute(); }},
        {"actPreview", [this] { actPreviewExecute(); }},
        {"actAddItem", [this] { OnListAction(laAdd); }},
        {"actDeleteItem", [this] { OnListAction(laDelete); }},
        {"actMoveLeft", [this] { OnListAction(laMoveLeft); }},
        {"actMoveRight", [this] { OnListAction(laMoveRight); }},
        {"actEditResponses", [this] { actEditResponsesExecute(); }},
        {"actBorders", [this] { actBordersExecute(); }},
        {"actScores", [this] { actScoresExecute(); }}};
    for (const auto &[name, command] : commands)
        connect(act(name), &QAction::triggered, this, command);
    act("actOpenDocument")->setToolTip(QStringLiteral("Open Document"));
    act("actPrintDocument")->setToolTip(QStringLiteral("Print Document"));
    act("actNewDocument")->setToolTip(QStringLiteral("Add New Document"));
    act("actRemoveDocument")->setToolTip(QStringLiteral("Remove Document"));

    pupItems = b.Make<QMenu>(QStringLiteral("pupItems"));
    // The two move entries of the menu are actions of their own and are not in fActions. A command
    // for mnuMoveLeft or mnuMoveRight reaches them through the second lookup of ApplyCommand, by
    // object name.
    QAction *mnuLeft =
        TFormBuilder::Named(new QAction(QStringLiteral("Move &Left"), this), QStringLiteral("mnuMoveLeft"));
    QAction *mnuRight =
        TFormBuilder::Named(new QAction(QStringLiteral("Move &Right"), this), QStringLiteral("mnuMoveRight"));
    connect(mnuLeft, &QAction::triggered, this, [this] { OnListAction(laMoveLeft); });
    connect(mnuRight, &QAction::triggered, this, [this] { OnListAction(laMoveRight); });
    pupItems->addActions({mnuLeft, mnuRight, act("actAddItem"), act("actDeleteItem")});
    pupItems->addSeparator();
    pupItems->addAction(act("actEditResponses"));
    pupItems->addSeparator();
    pupItems->addActions({act("actEdit"), act("actPrint"), act("actPreview")});
    auto *pupToolbar = b.Make<QMenu>(QStringLiteral("pupToolbar"));
    QAction *labels =
        TFormBuilder::Named(new QAction(QStringLiteral("Text &Labels"), this), QStringLiteral("mnuTextLabels"));
    labels->setCheckable(true);
    labels->setChecked(true);
    pupToolbar->addAction(labels);
    tbQuestion->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbQuestion, &QWidget::customContextMenuRequested, this,
            [this, pupToolbar](const QPoint &at) { pupToolbar->popup(tbQuestion->mapToGlobal(at)); });
    connect(labels, &QAction::toggled, this, [this](bool on) {
        tbQuestion->setToolButtonStyle(on ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        SetCaptions();
    });
}

// --- pages ---

QWidget *TfrmQuestionEdit::Page(const QString &name) const
{
    // Pages are looked up by object name because captions change with the vocabulary and the
    // style. The result is null when no page has the name.
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (MainPageControl->widget(i)->objectName() == name)
            return MainPageControl->widget(i);
    return nullptr;
}

void TfrmQuestionEdit::SetPageVisible(const QString &name, bool visible)
{
    // Hiding only takes the tab away. The page stays in the tab widget, and its controls still
    // take part in ApplyValues and CollectValues.
    if (QWidget *w = Page(name))
        MainPageControl->setTabVisible(MainPageControl->indexOf(w), visible);
}

void TfrmQuestionEdit::ActivatePage(const QString &name)
{
    if (QWidget *w = Page(name))
        MainPageControl->setCurrentWidget(w);
}

QString TfrmQuestionEdit::PageCaption() const
{
    // The ampersand that marks the shortcut letter is taken out, so the caption can be used inside
    // other texts.
    return MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&'));
}

int TfrmQuestionEdit::ActiveTag() const
{
    // The tag tells the kinds of page apart: below 0 is a fixed page without a sheet, 0 is the
    // Question page, and above 0 is an item page. Tags of items count from 1 and GetItem counts
    // from 0, so the page with tag 3 shows item 2 of the text.
    return EditorTag(MainPageControl->currentWidget());
}

TPageKind TfrmQuestionEdit::TabSheetToPageKind(QWidget *sheet) const
{
    return PageKindOfName(sheet ? sheet->objectName() : QString());
}

// The control passed in is ignored, as the help topic depends on the style and the page. The page
// control is tested for null, so a call before the pages are built gives an empty topic.
QString TfrmQuestionEdit::GetHelpSubContext(QWidget *) const
{
    QWidget *page = MainPageControl ? MainPageControl->currentWidget() : nullptr;
    if (!page)
        return QString();
    return HelpSubContext(CurrentStyle(), TabSheetToPageKind(page));
}

// --- values in and out ---

void TfrmQuestionEdit::AddOptionRow(int number)
{
    fOptionsPage->AddOptionRow(number, OptionNumberText(number));
}

QList<TQuestionEditPage *> TfrmQuestionEdit::ValuePages() const
{
    // Every part that holds values, in the order in which they are loaded and stored. The Question
    // page itself is a plain container, so its two panels stand in the list instead.
    return {fPropertiesPage, fStylePage,   fCommentsPage, fLinksPage,  fReviewPage, fFlagsPage,
            fMaterialsPage,  fHistoryPage, fOptionsPage,  fSheetPanel, fItemPanel};
}

// The set may be partial: OnEditAction passes a single picture, for example, and
// MainPageControlChange passes one sheet. A control whose value is not in the set keeps what it
// shows, which is why a caller that wants a control emptied has to put an empty value in.
void TfrmQuestionEdit::ApplyValues(const TEditorValues &values)
{
    for (TQuestionEditPage *page : ValuePages())
        page->LoadValues(values);
    // Only option rows that exist can be marked, so LoadForm adds the rows before it applies the
    // values.
    for (auto it = values.Rich.cbegin(); it != values.Rich.cend(); ++it)
        if (it.key().startsWith(QLatin1String("redOption")))
            if (auto *edit = fOptionsPage->findChild<TOvCustomRichEdit *>(it.key()))
                MarkDamaged(edit, fLogic && fLogic->DamagedOptionControls().contains(it.key()));
}

// Reads the controls and leaves the question as it is. Writing to the question is a second step,
// done by StoreSheet for the current sheet and by StoreFixed for the rest.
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
    // The combo box comes first because it holds a choice the user has made but not saved. When it
    // has no selection, or its entry is qsNone, the style comes from the logic, and before a
    // question is loaded from the bank's default.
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
    // The form's current values are collected for each call, so the numbering follows settings
    // that have been changed but not yet stored. The two functions below work the same way.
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
    // Zero stands for no valid answer, and OnAnswerExit relies on that.
    return fLogic ? fLogic->AnswerFromText(text, fLanguage, CollectValues()) : 0;
}

void TfrmQuestionEdit::SetAnswerKeys()
{
    fValidKeys = AnswerKeysFor(AnswerNumberStyle(), fValidKeys);
    // Both answer fields share one key set. A MaxLength of 0 sets no limit of its own, and the
    // field then gets 32767, the default of QLineEdit.
    for (const char *name : {"edtAnswer", "edtEMItemAnswer"})
        if (auto *edit = findChild<QLineEdit *>(QString::fromLatin1(name)))
            edit->setMaxLength(fValidKeys.MaxLength > 0 ? fValidKeys.MaxLength : 32767);
}

void TfrmQuestionEdit::SetOptionsCount(int count)
{
    // Set before the spin box, because setValue emits valueChanged at once when the number
    // differs, and whatever is connected to it should find the new count.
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

// The answer is kept as a number in fAnswer, so a change of numbering style only changes how it is
// written. The valid keys and the length limit are renewed first, so the new text is not cut to
// the limit of the old style.
void TfrmQuestionEdit::OnNumberingChanged()
{
    if (!fLoaded)
        return;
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
    // fAnswer is updated even if the text is not valid; it is then 0. The message is left out for
    // a new question, for an empty field and while the form is hidden.
    fAnswer = AnswerFromText(edit->text());
    if (fAnswer != 0 || fNewQuestion || edit->text().isEmpty() || !isVisible())
        return;
    const int result = MessageDlg(Defaults->CorrectLabel + QStringLiteral(" Invalid."), mtError, 0, mbCancel | mbRetry);
    // Retry returns to the field with its text kept. Any other reply clears it, which agrees with
    // the 0 already in fAnswer.
    if (result == mrRetry)
        edit->setFocus();
    else
        edit->clear();
}

// --- events ---

bool TfrmQuestionEdit::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only a single printable character is filtered. Backspace, arrow keys and shortcuts have
        // no printable text and pass on to the control.
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0];
            switch (KeyFilterOf(name)) {
            case kfTime:
                // Returning true swallows the key, so the result of the accept function is turned
                // round.
                return !AcceptTimeKey(c);
            case kfScore:
                return !AcceptScoreKey(c);
            case kfAnswer:
                // The filter gives the character to use. The same character goes on as typed, a
                // null one is dropped, and a different one is inserted in its place: if the filter
                // gives B for a typed b, B is inserted and the b is swallowed.
                if (const QChar kept = FilterAnswerKey(fValidKeys, c); kept != c) {
                    if (!kept.isNull())
                        static_cast<QLineEdit *>(watched)->insert(QString(kept));
                    return true;
                }
                return false;
            case kfNone:
                break;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The answer is checked when the field is left. The focus event is not swallowed but goes
        // on to the base class below.
        if (KeyFilterOf(name) == kfAnswer)
            OnAnswerExit(static_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == redQuestion) {
            // fInAnswer records which text the commands refer to: 0 for the question text, or the
            // tag of the feedback field that has the focus. SetCaptions has to follow, as the
            // commands depend on it.
            fInAnswer = 0;
            SetCaptions();
        } else if (watched == redPosFeedback || watched == redNegFeedback) {
            fInAnswer = EditorTag(static_cast<QWidget *>(watched));
            SetCaptions();
        } else if (name.startsWith(QLatin1String("redOption"))) {
            // fInAnswer stays as it is here; the row number comes from FocusedOption when the
            // command state is built.
            SetCaptions();
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmQuestionEdit::showEvent(QShowEvent *event)
{
    // LoadForm sets fLoaded, so showing the form again after it was hidden keeps what the user has
    // entered. Without a question fLoaded stays false and the next show tries again.
    const bool opening = !fLoaded;
    if (opening) {
        LoadForm();
        // What the form holds as it opens, stored as OK would store it, is what a change is told from.
        fOpened.reset();
        if (fLoaded && !fReadOnly) {
            // Loading and storing can by themselves alter a value, for instance where a control
            // cannot show it exactly. The copy is therefore taken after one full store, so such
            // differences do not count as changes by the user. A read-only question is not written
            // to at all.
            MainPageControlChanging();
            StoreForm();
            fOpened = std::make_unique<TQuestion>();
            fOpened->Assign(fQuestion);
        }
    }
    TfrmBaseDialog::showEvent(event);
    // Said once, as the editor opens, so the user knows why those fields are empty before editing the rest.
    if (opening && fLogic)
        if (const QString message = fLogic->DamagedMessage(CollectValues()); !message.isEmpty())
            MessageDlg(message, mtWarning, 0, mbOK);
}

// Not a plain query: it writes the form's values into fQuestion so that they can be compared with
// the copy taken at opening. The two store steps are the same as in showEvent and have to stay so,
// or an untouched question would look changed. Compare gives true for equal questions.
bool TfrmQuestionEdit::HasChanges()
{
    if (!fOpened || fReadOnly || !fLogic)
        return false;
    MainPageControlChanging();
    StoreForm();
    return !fOpened->Compare(fQuestion);
}

bool TfrmQuestionEdit::CloseQuery()
{
    // After OK there is nothing to ask. Without changes the base class decides, which may still
    // ask its own question before closing.
    if (ModalResult() == mrOK || !HasChanges())
        return TfrmBaseDialog::CloseQuery();
    TMessageRequest request;
    request.Text = QStringLiteral("%1 %2 has changes that are not saved.\n\nSave them before closing?")
                       .arg(Defaults->QuestionLabel)
                       .arg(fQuestion->Number());
    request.Type = mtConfirmation;
    request.Buttons = TMsgDlgButtons(mbYes) | mbNo | mbCancel;
    request.DefaultButton = mbYes;
    request.Captions = {{mbYes, QStringLiteral("&Save")}, {mbNo, QStringLiteral("&Discard")}};
    request.HelpContext = GetHelpContext(nullptr);
    request.Owner = this;
    switch (DialogService().MessageDlg(request)) {
    case mrYes:
        // OK's checks decide: the form closes with OK when they pass and stays open on what they found.
        btnOKClick();
        return false;
    case mrNo:
        // Closes without calling the base class, so the user is not asked a second time. The
        // question object still holds the typed values, because HasChanges has stored them there;
        // they are merely not saved.
        return true;
    default:
        return false;
    }
}

void TfrmQuestionEdit::resizeEvent(QResizeEvent *event)
{
    TfrmBaseDialog::resizeEvent(event);
    fSheetPanel->splQuestionMoved();
    // Keeps at least 60 pixels for each part of the splitter. When one has become smaller, the
    // feedback part is set to a quarter of the height, but not below 60: with 400 in all and 50
    // for feedback, the sizes become 300 and 100.
    if (splQuestion && splQuestion->sizes().size() == 2 && pnlFeedback->isVisible()) {
        QList<int> sizes = splQuestion->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[1] < 60 || sizes[1] > total - 60)
            splQuestion->setSizes({total - std::max(60, total / 4), std::max(60, total / 4)});
    }
}

void TfrmQuestionEdit::OnEditAction()
{
    // focusWidget gives the last child of the form that had the focus, so the field is still known
    // when the command comes from the tool bar or a menu. If that is not a rich text field, the
    // question text is taken, provided it is visible.
    auto *edit = qobject_cast<TOvCustomRichEdit *>(focusWidget());
    if (!edit && redQuestion->isVisible())
        edit = redQuestion;
    if (edit && !fReadOnly) {
        // A damaged field is not opened for editing directly. ReplaceDamaged asks first and lifts
        // the mark; the next Edit then opens the field.
        if (IsDamaged(edit))
            ReplaceDamaged(edit);
        else
            edit->Execute();
        return;
    }
    // A hotspot option shows the picture part instead of a text: Edit draws its rectangle.
    const bool hotspots = findChild<QCheckBox *>(QStringLiteral("chkSCAHotspots"))->isChecked();
    // Reached only when no text field could be found, which is the case on a hotspot item because
    // ApplyLayout hides the question text there. Only item pages qualify, so the tag is above 0
    // and ActiveTag() - 1 below is a valid position from 0.
    if (!edit && !fReadOnly && QuestionStyleTraits(CurrentStyle()).Hotspots && hotspots && ActiveTag() > 0) {
        fItemPanel->btnHotspotClick();
        if (const TCustomItem *item = fQuestion->Text(fLanguage)->GetItem(ActiveTag() - 1);
            item && !item->Text().isEmpty()) {
            TEditorValues values;
            // The item's text holds the picture. It is passed on as a set of one value, so the
            // picture is refreshed and the other controls keep their contents.
            values.Rich[QStringLiteral("imgHotspot")] = item->Text();
            ApplyValues(values);
        }
    }
}

void TfrmQuestionEdit::ReplaceDamaged(TOvCustomRichEdit *edit)
{
    if (MessageDlg(QStringLiteral("The stored value of this field is damaged. Type a new value in its place?\n\nThe "
                                  "damaged value is then replaced when the %1 is saved.")
                       .arg(Defaults->QuestionLabel.toLower()),
                   mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    const bool option = edit->objectName().startsWith(QLatin1String("redOption"));
    // Option texts belong to no single sheet, so they are reported with -1 in place of the page's
    // tag. The logic is told before the mark goes, and with any reply but Yes neither happens and
    // the field stays marked.
    fLogic->ReplaceDamaged(fLanguage, option ? -1 : ActiveTag(), edit->objectName(), CollectValues());
    MarkDamaged(edit, false);
    edit->setFocus();
}

// --- loading ---

void TfrmQuestionEdit::LoadForm()
{
    if (!fQuestion)
        return;
    // Filling the controls raises the same signals as a user's change. With fLoaded off, the
    // handlers for pages, languages, numbering and captions return at once and do not store
    // half-loaded values.
    fLoaded = false;
    fInAnswer = 0;
    fLogic = std::make_unique<TQuestionEditLogic>(*fQuestion, fCurrentBank);
    fLists = std::make_unique<TQuestionEditLists>(*fQuestion);
    fLogic->SetNewQuestion(fNewQuestion);
    fLogic->SetCurrentUser(fCurrentUser);
    if (fCategoryTable)
        fLogic->SetCategoryLookup(
            [this](int number, QString &description) { return LookupCategory(number, description); });
    // CurrentStyle asks the combo box first, so the question's style has to be shown before the
    // first call below.
    fStylePage->ShowStyle(fQuestion->Style());

    // A question without any text is set up like a new one, since the steps below need a text to
    // show.
    if (fNewQuestion || fQuestion->Texts().empty())
        fLogic->CreateNewQuestion();
    const TQuestionStyle qs = CurrentStyle();
    fHasItems = StyleHasItems(qs);

    fPropertiesPage->LoadObjectives();

    TEditorValues values;
    fLogic->LoadFixed(values);
    // The flag boxes are made before ApplyValues so that the flags have controls to go to. A count
    // of 0 hides the page.
    SetPageVisible(QStringLiteral("tbsFlags"), fFlagsPage->BuildFlagBoxes() > 0);
    SetPageVisible(QStringLiteral("tbsOptions"), false);
    if (QuestionStyleTraits(qs).HasOptions) {
        const int options = values.Index(QStringLiteral("seOptions"), 0);
        // One row for each option, numbered from 1, made before ApplyValues. With a stored count
        // of 4 the controls for options 1 to 4 exist when their texts arrive.
        for (int n = 1; n <= options; ++n)
            AddOptionRow(n);
    }
    ApplyValues(values);
    // The caller's wish goes in and the decision comes back: a locked question can become
    // read-only even if the caller did not ask for it. The result is needed by the layout and
    // SetEditable below and by showEvent, which stores nothing in read-only mode.
    fLogic->DecideReadOnly(fReadOnly, values);
    fReadOnly = fLogic->ReadOnly();
    fCanUnlock = fLogic->CanUnlock();
    SetAskBeforeClose(TQuestionEditActionRules::AskBeforeClose(Defaults->AskBeforeClose, fLogic->Locked(), fReadOnly));
    const TBaseQuestion *settings = fQuestion->Text(fLogic->SettingsLanguage());
    // Only a text whose answer is one of its items (single correct answer) gives one.
    fAnswer = settings ? settings->EditorAnswer() : 0;

    fStylePage->ShowStylePage(qs);
    if (QuestionStyleTraits(qs).HasOptions) {
        SetOptionsCount(values.Index(QStringLiteral("seOptions"), 0));
        // When the options are on the picture, their text rows are hidden but the page keeps its
        // tab for the other settings.
        pnlOptions->setVisible(!values.Checked(QStringLiteral("chkOptionsOnPicture")));
        SetPageVisible(QStringLiteral("tbsOptions"), true);
    }
    SetAnswerKeys();

    // Pages shown by the settings and the style.
    const std::vector<TReviewField> review = ReviewFields(*Defaults);
    SetPageVisible(QStringLiteral("tbsReview"),
                   std::any_of(review.begin(), review.end(), [](const TReviewField &f) { return f.Shown; }));
    SetPageVisible(QStringLiteral("tbsOSCE"), QuestionStyleTraits(qs).Station);
    FillChangeHistory(fQuestion->GetChanges().ToQStringList());
    if (Defaults->ObjectivesTable)
        fPropertiesPage->LoadObjectivesList();

    // Language or person-sheet tabs.
    QStringList sheets;
    // Styles with person sheets get one tab for each text of the question, so three texts give
    // three tabs. Other styles start from a single caption, and ShowSheetTabs is told whether
    // there is more than one language.
    for (int k = 0; k < (StyleHasPersonSheets(qs) ? int(fQuestion->Texts().size()) : 1); ++k)
        sheets << PersonSheetCaption(k);
    fSheetPanel->ShowSheetTabs(sheets, StyleHasPersonSheets(qs) || Defaults->Languages > 1);
    fLanguages = tabLanguage->count();
    fLanguageTab = 0;
    // Tab position and language are separate numbers, and SheetLanguage translates one into the
    // other. fLanguage has to be set before a sheet is loaded or stored.
    fLanguage = fLogic->SheetLanguage(0);
    ApplyVocabulary();
    fHistoryPage->LoadHistory();
    // From here on the handlers work again. This has to come before MainPageControlChange, which
    // would otherwise return without loading the sheet.
    fLoaded = true;
    ShowItemPages();

    // The Question page is where the editor opens.
    fActiveIndex = -1;
    // The page is switched without a signal and the change handler is then called directly. It so
    // runs exactly once, even if the Question page was already current and no signal would have
    // come. With fActiveIndex at -1 there is no earlier page to store.
    const bool blocked = MainPageControl->blockSignals(true);
    MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
    MainPageControl->blockSignals(blocked);
    MainPageControlChange();
    // Comes after the first sheet is laid out, and ends with SetCaptions, so the rules for single
    // commands are applied on top of the general state.
    SetEditable(!fReadOnly);
    if (Defaults->FeedbackHeight > 0 && splQuestion->sizes().size() == 2) {
        const int total = splQuestion->sizes()[0] + splQuestion->sizes()[1];
        const int height = std::max(60, Defaults->FeedbackHeight);
        // The height from the settings is used, with at least 60 for each part: of 400 in all, a
        // setting of 150 gives 250 and 150. If the two sizes add up to more than there is, the
        // splitter shares the space in proportion.
        splQuestion->setSizes({std::max(60, total - height), height});
    }
}

void TfrmQuestionEdit::ApplyVocabulary()
{
    const TDefaults &d = *Defaults;
    // A name is tried as a label first and then as a button. Names that match neither are passed
    // over.
    for (const auto &[name, caption] : EditorVocabulary(d)) {
        if (auto *label = findChild<QLabel *>(name))
            label->setText(caption);
        else if (auto *button = findChild<QAbstractButton *>(name))
            button->setText(caption);
    }
    MainPageControl->setTabText(MainPageControl->indexOf(Page(QStringLiteral("tbsQuestion"))),
                                QuestionStyleTraits(CurrentStyle()).Station ? QStringLiteral("Header")
                                                                            : d.QuestionLabel);
    // The Options tab takes its text from lblOptions, so this has to follow the loop that sets the
    // label.
    MainPageControl->setTabText(MainPageControl->indexOf(Page(QStringLiteral("tbsOptions"))),
                                findChild<QLabel *>(QStringLiteral("lblOptions"))->text());
    setWindowTitle(d.QuestionLabel + QLatin1Char(' ') + QString::number(fQuestion->Number()) + QStringLiteral(" - ") +
                   fQuestion->Title());
    auto *created = findChild<QLabel *>(QStringLiteral("lblCreated"));
    created->setText(
        ChangeLine(d.QuestionLabel + QStringLiteral(" entered"), fQuestion->Creator(), fQuestion->CreatedDate()));
    created->setVisible(!fNewQuestion);
    auto *changed = findChild<QLabel *>(QStringLiteral("lblChanged"));
    changed->setText(ChangeLine(QStringLiteral("Last changed"), fQuestion->Changer(), fQuestion->ChangedDate()));
    changed->setVisible(!fNewQuestion);
    for (const char *name : {"chkQnOmit", "chkMTFOmit"})
        findChild<QWidget *>(QString::fromLatin1(name))->setVisible(!d.OmitLabel.isEmpty());
    for (const TReviewField &field : ReviewFields(d)) {
        // Each review field needs a control named mem plus the field's name, placed in a layout;
        // it is used without a test for null.
        QWidget *memo = findChild<QWidget *>(QStringLiteral("mem") + field.Name);
        // Hiding the whole row takes the field's label away together with the memo.
        if (auto *form = qobject_cast<QFormLayout *>(memo->parentWidget()->layout()))
            form->setRowVisible(memo, field.Shown);
    }
    // setChecked can emit toggled, whose handler changes the tool button style. The style is
    // therefore set after it and not before.
    findChild<QAction *>(QStringLiteral("mnuTextLabels"))->setChecked(d.ShowButtonText);
    // Without pictures of their own the tool buttons keep their captions either way.
    tbQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// --- page changes ---

void TfrmQuestionEdit::OnPageChanged(int index)
{
    // fInPageChange is set while OnLanguageTab rebuilds the item pages. Tabs that come and go then
    // would otherwise store or load sheets of the wrong language.
    if (fInPageChange || !fLoaded)
        return;
    if (fActiveIndex >= 0 && fActiveIndex != index) {
        // Qt reports a page change only after it has happened, but the sheet must be stored under
        // the tag of the page being left. The old page is made current for a moment, with signals
        // blocked so that this handler is not entered again. Going from tab 9 to tab 10,
        // fActiveIndex is 9 and previous holds 10, the page to return to.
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
    if (!fLogic || !fLoaded)
        return;
    // Only pages with a sheet store here. Values on the fixed pages stay in their controls until
    // StoreForm takes them.
    const int tag = ActiveTag();
    if (tag < 0)
        return;
    // The shared panels must still hold the contents of this tag, so the call has to come before
    // they are loaded with another sheet.
    fLogic->StoreSheet(fLanguage, tag, CollectValues());
}

void TfrmQuestionEdit::ApplyLayout(const TSheetLayout &layout)
{
    pnlScore->setVisible(layout.ScoreVisible);
    if (!layout.ItemsPage.isEmpty())
        pgcItems->setCurrentWidget(findChild<QWidget *>(layout.ItemsPage));
    // Hidden panels are dealt with before shown ones, so a panel that is in both lists ends up
    // visible.
    for (const QString &name : layout.HiddenPanels)
        if (QWidget *w = findChild<QWidget *>(name))
            w->hide();
    for (const QString &name : layout.ShownPanels)
        if (QWidget *w = findChild<QWidget *>(name))
            w->show();
    findChild<QWidget *>(QStringLiteral("pnlImage"))->setVisible(layout.ImageVisible);
    findChild<QWidget *>(QStringLiteral("pnlKeywords"))->setVisible(layout.KeywordsVisible);
    // The picture and the question text take turns: when one is shown the other is hidden.
    // OnEditAction relies on this to recognise a hotspot item.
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
    // The question text has priority, and the feedback gets the focus when the text is hidden or
    // disabled. If neither can take it, the focus stays where it is.
    if (redQuestion->isVisible() && redQuestion->isEnabled())
        redQuestion->setFocus();
    else if (redPosFeedback->isVisible() && redPosFeedback->isEnabled())
        redPosFeedback->setFocus();
}

void TfrmQuestionEdit::MainPageControlChange()
{
    if (!fLogic || !fLoaded)
        return;
    // Remembered for OnPageChanged, which needs to know the page being left the next time.
    fActiveIndex = MainPageControl->currentIndex();
    QWidget *page = MainPageControl->currentWidget();
    const int tag = EditorTag(page);
    for (TOvCustomRichEdit *edit : {redQuestion, redPosFeedback, redNegFeedback})
        edit->DefAttributes().Assign(Defaults->Font);
    if (tag >= 0) {
        // The Question page and every item page show the same panels.
        if (pnlMain->parentWidget() != page) {
            // addWidget takes the panels out of their former page, as a widget has one parent. The
            // stretch factor belongs to the layout and so is set again for each page; the cast
            // below requires that the page has a box layout.
            page->layout()->addWidget(pnlMain);
            page->layout()->addWidget(pnlScore);
            static_cast<QBoxLayout *>(page->layout())->setStretchFactor(pnlMain, 1);
            // A moved widget is shown again only from the event loop; show it now, as the page is drawn at once.
            pnlMain->show();
        }
        // Another language or person sheet can be chosen only on the Question page. OnLanguageTab
        // enforces the same rule for changes made by code.
        tabLanguage->setEnabled(tag == 0);
        // At this point the three texts in the panels are still those of the previous sheet. They
        // are taken out so that they cannot be mistaken for values of the new one when the damaged
        // fields are worked out below.
        TEditorValues values = CollectValues();
        for (const QString &name :
             {QStringLiteral("redQuestion"), QStringLiteral("redPosFeedback"), QStringLiteral("redNegFeedback")})
            values.Rich.remove(name);
        TEditorValues sheet;
        // The hotspot setting and the indexes are given to LoadSheet as input, because they are
        // set on other pages. They are removed again afterwards so that ApplyValues does not write
        // them back to their controls.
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
        const QStringList damaged = fLogic->DamagedControls(fLanguage, tag, values);
        // All three fields are set, not only the damaged ones, because the same controals served
        // the previous page and may still carry its marks.
        for (TOvCustomRichEdit *edit : {redQuestion, redPosFeedback, redNegFeedback})
            MarkDamaged(edit, damaged.contains(edit->objectName()));
        const TQuestionStyle qs = CurrentStyle();
        const bool hotspots = values.Checked(QStringLiteral("chkSCAHotspots"));
        ApplyLayout(tag == 0
                        ? QuestionPageLayout(qs, Defaults->ShowFeedback, fReadOnly)
                        : ItemPageLayout(qs, Defaults->ShowFeedback, fReadOnly, hotspots, Defaults->ShowItemKeywords));
        fSheetPanel->splQuestionMoved();
        // A one-line item text gets the cursor at its end, ready for more typing.
        if (tag > 0 && redQuestion->Lines().Count() == 1)
            redQuestion->moveCursor(QTextCursor::End);
        if (tag > 0 && QuestionStyleTraits(qs).HasOptions)
            if (auto *answer = findChild<QLineEdit *>(QStringLiteral("edtEMItemAnswer")))
                answer->setMaxLength(fValidKeys.MaxLength > 0 ? fValidKeys.MaxLength : 32767);
        FocusSheetEdit();
        // Reset after the focus is set, because focusing a feedback field puts its tag in
        // fInAnswer. Each sheet so starts with the commands referring to the question text.
        fInAnswer = 0;
    } else if (isVisible() && !fReadOnly) {
        // The numbering style may have been changed on another page, so the option labels are
        // written anew on entry.
        if (page == Page(QStringLiteral("tbsOptions")))
            for (int n = 1; n <= fOptionsCount; ++n)
                if (auto *label = findChild<QLabel *>(QStringLiteral("lblOption") + QString::number(n)))
                    label->setText(OptionNumberText(n));
        const QStringList focus = FixedPageFocus(page->objectName());
        // The first control that is visible on the page gets the focus. A single candidate is
        // taken without that test. isVisibleTo asks about the page alone, so the result does not
        // depend on the page itself being on screen yet.
        for (const QString &name : focus)
            if (QWidget *w = findChild<QWidget *>(name); w && (focus.size() == 1 || w->isVisibleTo(page))) {
                w->setFocus();
                break;
            }
    }
    SetCaptions();
}

bool TfrmQuestionEdit::ChangeLanguageTab(int tab)
{
    if (ActiveTag() != 0 || tab < 0 || tab >= tabLanguage->count())
        return false;
    // Setting the index runs OnLanguageTab through the signal. The index is read back because that
    // handler may put the old tab in place again.
    tabLanguage->setCurrentIndex(tab);
    return tabLanguage->currentIndex() == tab;
}

void TfrmQuestionEdit::OnLanguageTab(int index)
{
    if (!fLoaded || index == fLanguageTab)
        return;
    if (ActiveTag() != 0) {
        // Another text's pages can only be reached from the Question page.
        const bool blocked = tabLanguage->blockSignals(true);
        tabLanguage->setCurrentIndex(fLanguageTab);
        tabLanguage->blockSignals(blocked);
        return;
    }
    // The sheet is stored while fLanguage still names the old text; after the next lines it would
    // go to the new one.
    MainPageControlChanging();
    fInPageChange = true;
    try {
        fLanguageTab = index;
        fLanguage = fLogic->SheetLanguage(index);
        ShowItemPages();
    } catch (...) {
        // The flag has to be cleared on failure too, or OnPageChanged would ignore every later
        // page change. The error then goes on to the caller.
        fInPageChange = false;
        MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
        throw;
    }
    fInPageChange = false;
    MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
    // Called directly because the Question page is usually current already, and setCurrentWidget
    // then gives no signal. This is what loads the new language's sheet.
    MainPageControlChange();
}

// --- storing and OK ---

void TfrmQuestionEdit::StoreForm()
{
    // Stores the values outside the sheets. To get everything into the question,
    // MainPageControlChanging has to be called as well, as showEvent and HasChanges do.
    if (fLogic)
        fLogic->StoreFixed(CollectValues());
}

// --- read-only mode and actions ---

void TfrmQuestionEdit::SetEditable(bool editable)
{
    // Goes through the child controls by type. The line edit inside a combo box is left to the
    // combo box, and the three buttons of the bottom row and the style box are not touched here.
    for (QWidget *w : findChildren<QWidget *>()) {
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
            const QString caption = b->text();
            // Push buttons are recognised by their exact caption, so a button that changes data
            // under another caption has to be handled by the command rules or by its page.
            if (caption == QLatin1String("Add") || caption == QLatin1String("Edit") ||
                caption == QLatin1String("Delete"))
                b->setEnabled(editable);
        }
    }
    const TEditorButtons buttons =
        TQuestionEditActionRules::Buttons(editable, fCanUnlock, Defaults->QuestionLabel,
                                          QString::number(fQuestion ? fQuestion->Number() : 0) + QStringLiteral(" - ") +
                                              (fQuestion ? fQuestion->Title() : QString()));
    // The loop above has just given the two lock boxes the general state. They get their own here,
    // which also depends on whether the user may unlock the question.
    for (const char *name : {"chkExam", "chkExport"})
        findChild<QCheckBox *>(QString::fromLatin1(name))->setEnabled(buttons.LocksEnabled);
    btnOK->setVisible(buttons.OKVisible);
    btnCancel->setText(buttons.CancelCaption);
    setWindowTitle(buttons.Title);
    // The button row says why nothing can be changed, under every page: the lock boxes that make a question read
    // only are on the Properties page, far from the greyed page the editor opens on. The check of OK uses the same
    // place while it runs.
    QStringList locks;
    if (fLogic && fLogic->Locked())
        for (const char *name : {"chkExam", "chkExport"})
            if (const auto *box = findChild<QCheckBox *>(QString::fromLatin1(name)); box && box->isChecked())
                locks << box->text();
    QString reason = fReadOnlyReason;
    // The caller's reason and the captions of the checked locks are joined with semicolons: a
    // reason X with locks A and B gives X; A; B.
    if (!locks.isEmpty())
        reason += (reason.isEmpty() ? QString() : QStringLiteral("; ")) + locks.join(QStringLiteral("; "));
    // Three cases: the read-only notice with its reasons, nothing when there is no lock, or just
    // the locks with a full stop when the question is locked but no notice is due.
    lblButtons->setText(buttons.ShowsNotice ? ReadOnlyNotice(reason)
                        : locks.isEmpty()   ? QString()
                                            : locks.join(QStringLiteral("; ")) + QLatin1Char('.'));
    SetCaptions();
}

TEditorCommandState TfrmQuestionEdit::CommandState() const
{
    // Gathers what the command rules need to know, so that Compute works from this state and the
    // settings and does not touch the form. Parts that may be absent keep the default of the
    // struct.
    TEditorCommandState s;
    s.Style = CurrentStyle();
    s.Tag = ActiveTag();
    s.OptionsPage = QuestionStyleTraits(s.Style).HasOptions &&
                    MainPageControl->currentWidget() == Page(QStringLiteral("tbsOptions"));
    s.PageCaption = PageCaption();
    s.ItemCount = fLogic ? fLogic->ItemCount(fLanguage) : 0;
    s.OptionCount = fOptionsCount;
    s.FocusedOption = FocusedOption();
    s.FocusedOptionText = OptionNumberText(s.FocusedOption);
    s.HasFocus = focusWidget() != nullptr;
    s.ReadOnly = fReadOnly;
    s.InAnswer = fInAnswer;
    if (auto *multiple = findChild<QRadioButton *>(QStringLiteral("rbEMMultipleCorrect")))
        s.MultipleCorrect = multiple->isChecked();
    s.StationWindows = HigherWindows().Available(hwStationItem);
    s.ColumnHeadings = TQuestionEditStation::HasColumnHeadings(fLanguage);
    s.DocumentSelected = !findChild<QListWidget *>(QStringLiteral("memDocuments"))->selectedItems().isEmpty();
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses")))
        s.Responses = spin->value();
    return s;
}

void TfrmQuestionEdit::ApplyCommand(const QString &name, const TEditorCommand &command)
{
    // Actions and widgets share the parts every control has.
    const auto apply = [&command](auto *control) {
        // A command holds only what it wants to change; a part without a value leaves the control
        // as it is.
        if (command.Visible)
            control->setVisible(*command.Visible);
        if (command.Enabled)
            control->setEnabled(*command.Enabled);
        if (command.Hint)
            control->setToolTip(*command.Hint);
    };
    // The search goes from the action table to other actions of the form and last to widgets. A
    // name found as an action is therefore not looked for among the widgets.
    QAction *action = fActions.value(name);
    if (!action)
        action = findChild<QAction *>(name);
    if (action) {
        apply(action);
        if (command.Caption)
            action->setText(*command.Caption);
    } else if (QWidget *w = findChild<QWidget *>(name)) {
        apply(w);
        if (!command.Caption)
            return;
        // For a rich text field the caption is that of its editor window, not its contents.
        // Widgets that are neither such a field nor a button ignore a caption.
        if (auto *edit = qobject_cast<TOvCustomRichEdit *>(w))
            edit->SetEditorCaption(*command.Caption);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            button->setText(*command.Caption);
    }
}

void TfrmQuestionEdit::SetCaptions()
{
    if (!fLoaded || !fLogic)
        return;
    // A station item's controls follow the mode; its response count then follows its own rule.
    if (QWidget *item = findChild<QWidget *>(QStringLiteral("tbsOSCEItem")))
        EnableControls(item, !fReadOnly);
    for (const auto &[name, command] : TQuestionEditActionRules::Compute(CommandState(), *Defaults))
        ApplyCommand(name, command);
    // The click handlers are called directly to bring the pages' own buttons in line with the
    // current selection. They come after the commands, so their decision stands where both concern
    // the same control.
    fHistoryPage->lvHistoryClick();
    fPropertiesPage->lvObjectivesClick();
    fLinksPage->UpdateLinkButtons();
    fSheetPanel->lbxItemCategoriesClick();
    fItemPanel->rbEMMultipleCorrectClick();
}

// --- options ---

int TfrmQuestionEdit::FocusedOption() const
{
    QWidget *focused = focusWidget();
    // Option rows count from 1, so 0 means that no option has the focus.
    if (focused && focused->objectName().startsWith(QLatin1String("redOption")))
        return EditorTag(focused);
    return 0;
}

void TfrmQuestionEdit::RebuildOptionRows(int focus)
{
    fOptionsPage->RebuildOptionRows(focus);
}

void TfrmQuestionEdit::SyncOptionCount()
{
    fOptionsPage->SyncOptionCount();
}

// --- categories, keywords, links ---

bool TfrmQuestionEdit::LookupCategory(int number, QString &description) const
{
    if (number <= 0)
        return false;
    TCategory category;
    // With a table, FindCategory has to succeed before LoadFromFile reads the record; without one,
    // the category comes straight from the database. If nothing is found, the description is left
    // unchanged.
    const bool found = fCategoryTable ? category.FindCategory(fCategoryTable, fQuestion->BankName(), number) &&
                                            category.LoadFromFile(fCategoryTable)
                                      : category.LoadFromDatabase(MainConnection(), fQuestion->BankName(), number);
    if (!found)
        return false;
    description = category.Description();
    return true;
}

// --- history ---

void TfrmQuestionEdit::btnDetailsClick(int tag)
{
    fHistoryPage->btnDetailsClick(tag);
}

void TfrmQuestionEdit::FillChangeHistory(const QStringList &lines)
{
    fHistoryPage->FillChangeHistory(lines);
}

void TfrmQuestionEdit::DeleteImageFile()
{
    // The name is cleared after the file is removed, so a second call does nothing.
    if (!fImageFileName.isEmpty())
        QFile::remove(fImageFileName);
    fImageFileName.clear();
}

void TfrmQuestionEdit::hideEvent(QHideEvent *event)
{
    // Bound to hiding, so the image file is removed however the form is closed.
    DeleteImageFile();
    TfrmBaseDialog::hideEvent(event);
}

// Shows a question without letting it be changed. The settings have to be made before ExecDialog,
// because showing the form loads it. The editor works on the caller's question and lives only for
// this call. Without dmTHData no tables are set, and LookupCategory then reads from the main
// connection.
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
