// The question editor's item pages: one page a run-time item of the text being edited, captioned by the item
// label and number style, and the commands that add, delete and move items and keep the single answer on its item.
#include "bankui/editor/Lists.h"
#include "bankui/editor/Options.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "shell/FormBuilder.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

void TfrmQuestionEdit::ShowItemPages()
{
    const int count = fLogic ? fLogic->ItemCount(fLanguage) : 0;
    const bool blocked = MainPageControl->blockSignals(true);
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (EditorTag(MainPageControl->widget(i)) > 0)
            MainPageControl->setTabVisible(i, false);
    const QString label = QuestionStyleTraits(CurrentStyle()).Station ? Defaults->QuestLabel : Defaults->ItemLabel;
    for (int n = 1; n <= count; ++n) {
        QWidget *page = Page(ItemPageName(n));
        if (!page) {
            page = TFormBuilder::Named(new QWidget, ItemPageName(n));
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

void TfrmQuestionEdit::OnListAction(TListAction action)
{
    if (fReadOnly || !fLoaded)
        return;
    const TEditorCommandState state = CommandState();
    const TEditorListTarget target =
        action == laAdd ? TQuestionEditActionRules::AddTarget(state) : TQuestionEditActionRules::ChangeTarget(state);
    if (target == ltOptions) {
        if (action == laAdd)
            fOptionsPage->AddOption();
        else if (action == laDelete)
            fOptionsPage->DeleteOption(state.FocusedOption);
        else
            fOptionsPage->MoveOption(state.FocusedOption, action == laMoveLeft);
    } else if (target == ltItems) {
        if (action == laAdd)
            AddItem();
        else if (action == laDelete)
            DeleteItem();
        else
            MoveItem(action == laMoveLeft);
    }
}

void TfrmQuestionEdit::AddItem()
{
    MainPageControlChanging();
    StoreForm();
    const int n = fLists->AddItem(fLanguage);
    if (n <= 0)
        return;
    ShowItemPages();
    // The new page is active and loaded; what the page left held was stored above.
    fActiveIndex = -1;
    ActivatePage(ItemPageName(n));
    if (MainPageControl->currentWidget() != Page(ItemPageName(n)))
        return;
    MainPageControlChange();
}

void TfrmQuestionEdit::DeleteItem()
{
    const int n = ActiveTag();
    const QString caption = PageCaption();
    if (MessageDlg(QStringLiteral("Delete ") + caption + QStringLiteral("?"), mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    // The deleted page's contents are not stored; the fixed pages are, so the answer below is the one shown.
    StoreForm();
    fLists->DeleteItem(fLanguage, n);
    ShowSingleAnswer();
    ShowItemPages();
    fActiveIndex = -1;
    ActivatePage(n > 1 ? ItemPageName(n - 1) : QStringLiteral("tbsQuestion"));
    MainPageControlChange();
}

void TfrmQuestionEdit::ShowSingleAnswer()
{
    const TBaseQuestion *text = fQuestion->Text(fLanguage);
    if (!text)
        return;
    // Only the single-answer page has the answer's box.
    VisitEveryStyleClass(
        CurrentStyle(),
        [&](TStyleClass<TSCAQuestion>) {
            fAnswer = text->EditorAnswer();
            findChild<QLineEdit *>(QStringLiteral("edtAnswer"))
                ->setText(fAnswer > 0 ? ItemNumberText(fAnswer) : QString());
        },
        TNothingFor<TStyleClass<TMTFQuestion>, TStyleClass<TSTFQuestion>, TStyleClass<TEMQuestion>,
                    TStyleClass<TEssayQuestion>, TStyleClass<TSWAQuestion>, TStyleClass<TOSCEStation>>{});
}

void TfrmQuestionEdit::MoveItem(bool left)
{
    const int n = ActiveTag();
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
