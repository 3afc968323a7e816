// Enter in any single-line control of a dialog presses the dialog's default button, in every dialog that has
// one, as the user expects from a dialog: typed into an edit, on a check box, a choice list or a spin box. The
// log-on and password dialogs have no default button: Enter there is one attempt from the last edit, as their
// own tests show; the file viewer holds its text only.
#include "bankui/BankEdit.h"
#include "bankui/BankOverviewOptions.h"
#include "bankui/BankSave.h"
#include "bankui/Columns.h"
#include "bankui/EMResponses.h"
#include "bankui/FindQuestion.h"
#include "bankui/QuestionList.h"
#include "bankui/QuestionNew.h"
#include "bankui/ReplaceText.h"
#include "bankui/editor/EMItemScores.h"
#include "bankui/editor/ExamStats.h"
#include "bankui/editor/Keyword.h"
#include "bankui/editor/VarelLayout.h"
#include "data/User.h"
#include "document/Formatting.h"
#include "document/OvRichEdit.h"
#include "document/Paragraph.h"
#include "document/PrintOptions.h"
#include "document/PrintSetup.h"
#include "document/Reports.h"
#include "document/RichEditFindDialog.h"
#include "shell/Options.h"
#include "shell/ScriptedDialogService.h"
#include "shell/UserEditor.h"
#include "shell/YesNoToAll.h"
#include "tests/bankui/BankUiTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace
{

using TDialogMaker = std::function<std::unique_ptr<QDialog>()>;

// A dialog of type T: `setUp` gives it what it shows, then it is shown and `prepare` brings it into a state
// where its default button may run.
template <class T> TDialogMaker Make(std::function<void(T &)> prepare = {}, std::function<void(T &)> setUp = {})
{
    return [prepare, setUp] {
        auto dialog = std::make_unique<T>();
        if (setUp)
            setUp(*dialog);
        dialog->show();
        if (prepare)
            prepare(*dialog);
        return std::unique_ptr<QDialog>(std::move(dialog));
    };
}

// The controls where Enter is no key of the control's own: single-line edits (not those inside a spin or combo
// box, which count as that box), spin boxes, check and radio buttons, choice lists and lists.
QList<QWidget *> EnterControls(QDialog &dialog)
{
    QList<QWidget *> controls;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&dialog) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
            continue;
        const bool inBox =
            qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget());
        if ((qobject_cast<QLineEdit *>(w) && !inBox) || qobject_cast<QAbstractSpinBox *>(w) ||
            qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractItemView *>(w))
            controls << w;
    }
    return controls;
}

QPushButton *DefaultButton(QDialog &dialog)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisibleTo(&dialog))
            return b;
    return nullptr;
}

class DialogEnterKey : public BankUiDbTest
{
};

TEST_P(DialogEnterKey, EnterInASingleLineControlPressesTheDefaultButton)
{
    TScriptedDialogService dialogs;
    TTestMainForm mainForm;
    TOvRichEdit edit;
    TBank bank;
    TUser admin;
    admin.SetUserLevel(ulAdministrator);
    admin.SetPrivileges(DefaultUserPrivs(ulAdministrator));
    const struct {
        const char *Name;
        TDialogMaker Build;
    } cases[] = {
        // The question number search first: its number edit took Enter as a refused key.
        {"TfrmFindQuestion", Make<TfrmFindQuestion>()},
        {"TfrmQuestionNew", Make<TfrmQuestionNew>()},
        {"TfrmBankEdit", Make<TfrmBankEdit>({},
                                            [&](TfrmBankEdit &d) {
                                                d.SetBank(&bank);
                                                d.SetCurrentUser(&admin);
                                                d.SetNewBank(true);
                                            })},
        {"TfrmBankSave", Make<TfrmBankSave>()},
        {"TfrmBankOverviewOptions", Make<TfrmBankOverviewOptions>()},
        {"TfrmColumns", Make<TfrmColumns>({}, [](TfrmColumns &d) { d.SetCalledFrom(cfQnChild); })},
        {"TfrmEMItemScores", Make<TfrmEMItemScores>()},
        {"TfrmEMResponses", Make<TfrmEMResponses>()},
        {"TfrmExamStats", Make<TfrmExamStats>({}, [](TfrmExamStats &d) { d.SetExam(-1); })},
        {"TfrmKeyword", Make<TfrmKeyword>()},
        {"TfrmQuestionList", Make<TfrmQuestionList>()},
        {"TfrmReplaceText", Make<TfrmReplaceText>([](TfrmReplaceText &d) {
             d.edFind->setText("heart");
             if (!d.cbTitle->isChecked())
                 d.cbTitle->click();
         })},
        {"TfrmVarelLayout", Make<TfrmVarelLayout>()},
        {"TfrmFormatting", Make<TfrmFormatting>()},
        {"TfrmParagraph", Make<TfrmParagraph>()},
        {"TfrmPrintOptions", Make<TfrmPrintOptions>()},
        {"TfrmPrintSetup", Make<TfrmPrintSetup>()},
        {"TfrmReports", Make<TfrmReports>([](TfrmReports &d) { d.chkQuestionsInExams->setChecked(true); })},
        {"TRichEditFindDialog",
         [&] {
             auto d = std::make_unique<TRichEditFindDialog>(edit, true);
             d->show();
             d->findChild<QLineEdit *>("edtFind")->setText("heart");
             return std::unique_ptr<QDialog>(std::move(d));
         }},
        {"TfrmOptions", Make<TfrmOptions>()},
        {"TfrmUserEdit", Make<TfrmUserEdit>()},
        {"TfrmYesNoToAll", Make<TfrmYesNoToAll>()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh dialog for each control: the press is checked as it starts (the button goes down and says
        // so), and the dialog goes before the click would run its command.
        int count = 0;
        {
            auto dialog = c.Build();
            ASSERT_NE(DefaultButton(*dialog), nullptr) << "no default button";
            count = int(EnterControls(*dialog).size());
        }
        int tried = 0;
        for (int i = 0; i < count; ++i) {
            auto dialog = c.Build();
            QWidget *control = EnterControls(*dialog).value(i);
            ASSERT_NE(control, nullptr);
            control->setFocus();
            // A default button that the control's state leaves off has nothing to run.
            QPushButton *button = DefaultButton(*dialog);
            if (!button->isEnabled())
                continue;
            ++tried;
            QSignalSpy pressed(button, &QPushButton::pressed);
            QTest::keyClick(control, Qt::Key_Return);
            EXPECT_EQ(pressed.count(), 1)
                << control->objectName().toStdString() << " (" << control->metaObject()->className() << ")";
        }
        EXPECT_GT(tried, 0) << "no control to type Enter into";
    }
}

TH_INSTANTIATE_DB_TEST(DialogEnterKey);

} // namespace
