// The question editor's OK: every language or person-sheet tab and page walked with a Retry or Ignore message
// for each check that fails, the picture sizes checked, then everything stored.
#include "bankui/editor/Layout.h"
#include "bankui/editor/Page.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/Defaults.h"
#include "document/OvCustomRichEdit.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/RichTextFieldHelpers.h"
#include "shell/DialogService.h"
#include "shell/UIHelpers.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

// Returns true only for Retry, which makes the caller stop the walk, and only then sets focus.
// Ignore, or any other way of closing the message, counts as passed.
bool TfrmQuestionEdit::ReportFailure(const TValidationFailure &failure, QString &focus)
{
    const int result = MessageDlg(failure.Message, mtInformation, 0, mbRetry | mbIgnore);
    if (result == mrRetry) {
        focus = failure.FocusControl;
        return true;
    }
    return false;
}

bool TfrmQuestionEdit::CheckPictures(const QString &caption, QString &focus)
{
    const TCompressSettings settings = TLargeContentPolicy::Get();
    if (!PictureCheckActive(settings))
        return false;
    bool failed = false;
    const std::pair<TOvCustomRichEdit *, QString> edits[] = {
        {redQuestion, caption + QStringLiteral(": ")},
        {redPosFeedback, caption + QStringLiteral(" feedback: ")},
        {redNegFeedback, caption + QStringLiteral(" negative feedback: ")}};
    // isVisibleTo leaves out edits that are hidden or on a page not in front, so this checks the
    // current page only. The loop goes on after a failure, so focus ends at the last edit that
    // failed: with both question and feedback too large, the feedback.
    for (const auto &[edit, prefix] : edits)
        if (edit->isVisibleTo(this) && !CheckRichEditPictureSize(settings, edit->RichDocument(), prefix)) {
            failed = true;
            focus = edit->objectName();
        }
    return failed;
}

bool TfrmQuestionEdit::ValidateForm()
{
    if (!Defaults->QuestionValidate)
        return true;
    InstallPictureCheckPrompts();
    // Buttons and toolbar are locked because ProcessEvents below handles waiting clicks, which
    // could otherwise start a second OK during the walk. They are unlocked only at the end, so a
    // return added in between would leave the editor locked.
    pnlButtons->setEnabled(false);
    lblButtons->setText(QStringLiteral("       Checking ") + Defaults->QuestionLabel +
                        QStringLiteral(" ... Please Wait."));
    EnableControls(tbQuestion, false);
    DialogService().ProcessEvents();
    bool failed = false;
    QString focus;
    const TQuestionStyle qs = CurrentStyle();
    for (int tab = 0; tab < tabLanguage->count() && !failed; ++tab) {
        ActivatePage(QStringLiteral("tbsQuestion"));
        // Each tab starts on the question page, and the tab is changed only when it is not the
        // current one already.
        if (tabLanguage->currentIndex() != tab)
            ChangeLanguageTab(tab);
        if (StyleHasPersonSheets(qs) && tab > 0 && RichStreamIsEmpty(redQuestion->SaveToStream()) &&
            !IsDamaged(redQuestion) && fQuestion->Text(0)) {
            // An empty person sheet starts from the candidate's text.
            redQuestion->LoadFromStream(fQuestion->Text(0)->Text());
            // Marks the copied text as an edit of this sheet.
            redQuestion->document()->setModified(true);
        }
        while (!failed) {
            // A negative tag ends the walk of this tab. Tag 0 gets the general sheet check only; a
            // positive tag gets a second check of its own below.
            const int tag = ActiveTag();
            if (tag < 0)
                break;
            const QString caption = PageCaption();
            const TEditorValues values = CollectValues();
            // A damaged text is not missing: its stored value is kept.
            const bool empty =
                RichStreamIsEmpty(values.Rich.value(QStringLiteral("redQuestion"))) && !IsDamaged(redQuestion);
            if (auto f = fLogic->CheckSheet(0, caption, empty, values))
                failed |= ReportFailure(*f, focus);
            // The |= runs the picture check even after a failed sheet check, so the user may see
            // both messages for one page. The later failure then decides the focus.
            failed |= CheckPictures(caption, focus);
            if (tag > 0) {
                TValidationFailure none;
                TEditorValues answers = values;
                // Passed as not empty, because the check with 0 above has already dealt with a
                // missing text.
                if (auto f = fLogic->CheckSheet(tag, caption, false, answers))
                    failed |= ReportFailure(*f, focus);
            }
            if (failed)
                break;
            // Next visible page; past the last item page the walk ends on a fixed page.
            int next = MainPageControl->currentIndex() + 1;
            // Skips hidden tabs: from page 2, with 3 and 4 hidden, the walk goes on at 5.
            while (next < MainPageControl->count() && !MainPageControl->isTabVisible(next))
                ++next;
            if (next >= MainPageControl->count())
                break;
            MainPageControl->setCurrentIndex(next);
        }
        if (failed)
            break;
        if (const char *page = StyleEditor(qs).AnswerPage)
            ActivatePage(QString::fromLatin1(page));
        // Collected again, since the values gathered in the loop were local to each page and the
        // answer page may have come to the front since.
        const TEditorValues values = CollectValues();
        if (auto f = fLogic->CheckStyle(values, fLanguage))
            failed |= ReportFailure(*f, focus);
        // Options count from 1, as in the names redOption1, redOption2 and so on. A damaged option
        // is not reported as empty, and the first Retry ends the loop.
        if (!failed && QuestionStyleTraits(qs).HasOptions)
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
        // focus names either a page or a control. A page the editor knows is activated; another
        // "tbs" name is a page inside pgcItems, which has to be raised before it can take the
        // focus.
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
    SetCaptions();
    return !failed;
}

void TfrmQuestionEdit::btnOKClick()
{
    // Called here and again after validation, because the walk has moved the editor through other
    // pages and tabs in the meantime.
    MainPageControlChanging();
    // The options follow the count asked for before anything is checked.
    SyncOptionCount();
    // After a Retry the dialog stays open and StoreForm is not reached.
    if (!ValidateForm())
        return;
    MainPageControlChanging();
    StoreForm();
    fLogic->ExtendBankLists();
    done(mrOK);
}
