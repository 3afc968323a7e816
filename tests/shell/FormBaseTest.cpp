// Help contexts, read-only mode, message boxes, embedding and closing of the form base classes.
#include "shell/BaseChildForm.h"
#include "shell/BaseDialogForm.h"
#include "shell/Options.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/shell/ShellTestSupport.h"
#include "util/StringUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A dialog keyed like the options dialog, whose help context the documents give.
class TfrmOptionsLike : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmOptionsLike(QWidget *owner = nullptr) : TfrmBaseDialog(owner)
    {
        auto *layout = new QVBoxLayout(this);
        edtName = new QLineEdit(this);
        edtName->setObjectName(QStringLiteral("edtName"));
        layout->addWidget(edtName);
        fraButtons = new TfraButtons(this);
        layout->addWidget(fraButtons);
    }
    // Gives the options dialog's key instead of this class's own name, so the form hashes to the
    // same number, 284189666, as the class-level case for TfrmOptions.
    QString GetFormKey() const override { return QStringLiteral("TfrmOptions"); }
    QLineEdit *edtName;
    TfraButtons *fraButtons;
};

namespace
{

// Collects the requested help contexts while it is in scope. The handler captures this, so the
// destructor has to take it out before Contexts goes away. It clears the handler and does not
// bring back one that was set earlier.
struct THelpRecorder {
    THelpRecorder()
    {
        SetHelpHandler([this](int context) { Contexts.push_back(context); });
    }
    ~THelpRecorder() { SetHelpHandler(nullptr); }
    std::vector<int> Contexts;
};

// --- help contexts ---------------------------------------------------------------------------------------------

struct THashCase {
    // May be null, which stands for a message box that belongs to no form class; the hash base is
    // then the sub-context alone.
    const QMetaObject *FormClass;
    // Must not be null, since PrintTo reads its first character; an empty string means no
    // sub-context.
    const char *SubContext;
    // Class name and sub-context are joined by an underscore only when both are there:
    // "TfrmOptions" with "abc" gives "TfrmOptions_abc", while "abc" without a class stays "abc".
    const char *HashBase;
    int Context;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter, for
// example as TfrmOptions_none or NoClass_abc.
void PrintTo(const THashCase &c, std::ostream *os)
{
    *os << (c.FormClass ? c.FormClass->className() : "NoClass") << '_' << (*c.SubContext ? c.SubContext : "none");
}

class HelpContextCases : public ::testing::TestWithParam<THashCase>
{
};

// Uses the static MessageDlg, which has no form to ask, so the context can come only from the
// class and sub-context passed in. The hash base is checked apart from the number, which shows
// whether a failure lies in the joining or in the hashing.
TEST_P(HelpContextCases, ClassMessageBoxCarriesTheHashOfClassAndSubContext)
{
    const THashCase &c = GetParam();
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    EXPECT_EQ(TfrmBase::GetHelpContextHashBase(c.FormClass, QString::fromLatin1(c.SubContext)),
              QString::fromLatin1(c.HashBase));
    EXPECT_EQ(
        TfrmBase::MessageDlg(QStringLiteral("x"), mtWarning, QString::fromLatin1(c.SubContext), c.FormClass, mbOK),
        mrOK);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().HelpContext, c.Context);
}

// The first three numbers are fixed values that pin the hash itself; the last case computes its
// number with HashString and so tests only the joining. Without class and sub-context the base is
// empty, yet the context is still a hash, 18652613, and not 0.
INSTANTIATE_TEST_SUITE_P(HelpContext, HelpContextCases,
                         ::testing::Values(THashCase{&TfrmOptions::staticMetaObject, "", "TfrmOptions", 284189666},
                                           THashCase{nullptr, "", "", 18652613},
                                           THashCase{nullptr, "abc", "abc", 1134309195},
                                           THashCase{&TfrmOptions::staticMetaObject, "abc", "TfrmOptions_abc",
                                                     HashString(QStringLiteral("TfrmOptions_abc"))}));

TEST(HelpContext, FormKeyAndPurposeMakeTheFormsContext)
{
    TfrmOptionsLike form;
    EXPECT_EQ(form.GetFormKey(), QStringLiteral("TfrmOptions"));
    EXPECT_EQ(form.GetHelpContext(nullptr), 284189666);
    // A purpose is added to the form key with an underscore, so one form class can have a help
    // topic for each purpose.
    form.SetPurpose(QStringLiteral("EDIT"));
    EXPECT_EQ(form.GetHashBase(nullptr), QStringLiteral("TfrmOptions_EDIT"));
    EXPECT_EQ(form.GetHelpContext(nullptr), HashString(QStringLiteral("TfrmOptions_EDIT")));
}

// Both 0 and the negative -5 count as no context and are replaced by the form's own; the positive
// 77 is passed on unchanged.
TEST(HelpContext, MessageBoxOfAFormTakesTheFormsContextOnlyWhenNoneIsGiven)
{
    TfrmOptionsLike form;
    TScriptedDialogService dialogs;
    // The answers are used up in the order of the three calls below.
    dialogs.AnswerMessage(mrYes).AnswerMessage(mrNo).AnswerMessage(mrNo);
    EXPECT_EQ(form.MessageDlg(QStringLiteral("a"), mtConfirmation, 0, TMsgDlgButtons(mbYes) | mbNo), mrYes);
    EXPECT_EQ(form.MessageDlg(QStringLiteral("b"), mtConfirmation, -5, TMsgDlgButtons(mbYes) | mbNo), mrNo);
    // This overload takes the default button before the help context, so mbNo and 77 must not
    // change places.
    EXPECT_EQ(form.MessageDlg(QStringLiteral("c"), mtConfirmation, mbNo, 77, TMsgDlgButtons(mbYes) | mbNo), mrNo);
    const auto &asked = dialogs.Requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].HelpContext, 284189666);
    EXPECT_EQ(asked[1].HelpContext, 284189666);
    EXPECT_EQ(asked[2].HelpContext, 77);
    EXPECT_EQ(asked[0].DefaultButton, mbYes); // the class library's choice without a default
    EXPECT_EQ(asked[2].DefaultButton, mbNo);
    EXPECT_EQ(asked[2].Type, mtConfirmation);
}

TEST(HelpContext, HelpButtonAndF1AskForTheFormsTopic)
{
    // Declared before the form, so it is destroyed after it and the handler stays in place for the
    // form's whole life.
    THelpRecorder help;
    TfrmOptionsLike form;
    form.show();
    form.fraButtons->btnHelp->click();
    QTest::keyClick(&form, Qt::Key_F1);
    // One entry for the click and one for F1: both ways lead to the same context, and neither
    // reports it twice.
    EXPECT_EQ(help.Contexts, (std::vector<int>{284189666, 284189666}));
}

struct TSwitchCase {
    // The whole command line, with the program name as the first entry.
    QStringList Arguments;
    bool Designer;
};

void PrintTo(const TSwitchCase &c, std::ostream *os)
{
    *os << '"' << c.Arguments.join(QLatin1Char(' ')).toStdString() << '"';
}

class ShellCommandLine : public ::testing::TestWithParam<TSwitchCase>
{
};

TEST_P(ShellCommandLine, HelpDesignerSwitchIsAnArgumentOfItsOwn)
{
    EXPECT_EQ(CommandLineHasHelpDesignerSwitch(GetParam().Arguments), GetParam().Designer);
}

// The switch must equal a whole argument, in lower case, at any place after the first.
// "/home/user/bank.udl" merely begins with it, "x /h" merely contains it, and a lone "/h" stands
// where the program name belongs.
INSTANTIATE_TEST_SUITE_P(Shell, ShellCommandLine,
                         ::testing::Values(TSwitchCase{{"tollhaven", "/h"}, true},
                                           TSwitchCase{{"tollhaven", "/d", "log.txt", "/h"}, true},
                                           TSwitchCase{{"tollhaven", "/home/user/bank.udl"}, false},
                                           TSwitchCase{{"tollhaven", "x /h"}, false}, TSwitchCase{{"/h"}, false},
                                           TSwitchCase{{"tollhaven", "/H"}, false}));

// --- read-only mode --------------------------------------------------------------------------------------------

class TfrmEditor : public TfrmBaseDialog
{
    Q_OBJECT
public:
    TfrmEditor()
    {
        auto *layout = new QVBoxLayout(this);
        // Each entry creates a child, stores it in its field and yields the pointer. A braced list
        // is evaluated from left to right, so the layout follows the written order. The form is
        // the parent of them all and deletes them.
        for (QWidget *w : std::initializer_list<QWidget *>{edit = new QLineEdit(this), memo = new QPlainTextEdit(this),
                                                        spin = new QSpinBox(this), check = new QCheckBox(this),
                                                        combo = new QComboBox(this), table = new QTableView(this),
                                                        tree = new QTreeView(this), button = new QPushButton(this),
                                                        label = new QLabel(this), keep = new QLineEdit(this)})
            layout->addWidget(w);
        // An action is no widget and cannot go into the layout; having the form as parent is what
        // ties it to the form.
        action = new QAction(QStringLiteral("Menu item"), this);
        fraButtons = new TfraButtons(this);
        layout->addWidget(fraButtons);
    }
    QString GetFormKey() const override { return QStringLiteral("TfrmEditor"); }
    // Setting handled to true claims the component for the form, so keep stays editable in a
    // read-only form. Every other component goes on to the base class, which decides between
    // read-only and disabled.
    void HandleComponentReadOnly(QObject *component, bool readOnly, bool &handled) override
    {
        if (component == keep)
            handled = true;
        else
            TfrmBaseDialog::HandleComponentReadOnly(component, readOnly, handled);
    }
    QLineEdit *edit;
    QPlainTextEdit *memo;
    QSpinBox *spin;
    QCheckBox *check;
    QComboBox *combo;
    QTableView *table;
    QTreeView *tree;
    QPushButton *button;
    QLabel *label;
    QLineEdit *keep;
    QAction *action;
    TfraButtons *fraButtons;
};

// Switches the form to read-only and back, because the second half must undo the first. Widgets
// with a read-only state of their own use it, while check box, combo box, views, button and action
// are disabled.
TEST(FormBase, ReadOnlyMakesEditsReadOnlyAndDisablesTheRest)
{
    TfrmEditor form;
    form.SetFormReadOnly(true);
    EXPECT_TRUE(form.FormReadOnly());
    EXPECT_TRUE(form.edit->isReadOnly());
    EXPECT_TRUE(form.memo->isReadOnly());
    EXPECT_TRUE(form.spin->isReadOnly());
    EXPECT_TRUE(form.edit->isEnabled()); // read-only, not disabled: the text can still be selected and copied
    EXPECT_FALSE(form.check->isEnabled());
    EXPECT_FALSE(form.combo->isEnabled());
    EXPECT_FALSE(form.table->isEnabled());
    EXPECT_FALSE(form.tree->isEnabled());
    EXPECT_FALSE(form.button->isEnabled());
    EXPECT_FALSE(form.action->isEnabled());
    // A label offers nothing to change, so it is not greyed out.
    EXPECT_TRUE(form.label->isEnabled());
    EXPECT_FALSE(form.keep->isReadOnly()) << "a component the form handles itself is left alone";
    // Only Cancel, captioned Close, and Help are left of the button row.
    EXPECT_TRUE(form.fraButtons->btnOK->isHidden());
    EXPECT_TRUE(form.fraButtons->btnCancel->isEnabled());
    EXPECT_EQ(form.fraButtons->btnCancel->text(), QStringLiteral("&Close"));
    // The form is never shown, so isVisible would be false for every child; isHidden tells whether
    // the button itself was hidden.
    EXPECT_FALSE(form.fraButtons->btnHelp->isHidden());

    // Going back has to restore the button row too: OK reappears and the caption changes from
    // Close to Cancel.
    form.SetFormReadOnly(false);
    EXPECT_FALSE(form.edit->isReadOnly());
    EXPECT_TRUE(form.check->isEnabled());
    EXPECT_TRUE(form.table->isEnabled());
    EXPECT_TRUE(form.action->isEnabled());
    EXPECT_FALSE(form.fraButtons->btnOK->isHidden());
    EXPECT_EQ(form.fraButtons->btnCancel->text(), QStringLiteral("&Cancel"));
}

// With a class list only objects of the listed classes are changed. The memo is a QPlainTextEdit
// and no QLineEdit, so it stays editable, and the button and check box stay enabled.
TEST(FormBase, ClassListLimitsTheWalkToThoseClasses)
{
    TfrmEditor form;
    form.SetComponentsReadOnly(&form, true, {&QLineEdit::staticMetaObject});
    EXPECT_TRUE(form.edit->isReadOnly());
    EXPECT_FALSE(form.memo->isReadOnly());
    EXPECT_TRUE(form.button->isEnabled());
    EXPECT_TRUE(form.check->isEnabled());
}

TEST(FormBase, EmbedPutsTheFormInsideThePanel)
{
    QWidget window;
    auto *panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("pnlDock"));
    // Declared after window so that it is destroyed first and leaves its parent. The other way
    // round, the panel would delete its child, which lives on the stack.
    TfrmBaseChild view;
    view.Embed(panel, 0);
    EXPECT_EQ(view.parentWidget(), panel);
    EXPECT_FALSE(view.isWindow());
    // The panel was given no layout above, so the one found here comes from Embed.
    ASSERT_NE(panel->layout(), nullptr);
    // indexOf gives -1 for a widget that is not in the layout.
    EXPECT_GE(panel->layout()->indexOf(&view), 0);
    EXPECT_EQ(panel->layout()->contentsMargins(), QMargins());
    TfrmBaseChild loose;
    loose.Embed(nullptr, 0);
    EXPECT_TRUE(loose.isWindow()) << "no dock site, nothing to dock into";
}

TEST(FormBase, LockCounterNeverFallsBelowZero)
{
    TfrmBaseChild view;
    // An EndLock without a BeginLock must leave the counter at 0. Had it dropped to -1, the
    // BeginLock below would only bring it back to 0 instead of 1.
    view.EndLock();
    EXPECT_FALSE(view.IsLocked());
    view.BeginLock();
    EXPECT_TRUE(view.IsLocked());
    view.EndLock();
    EXPECT_FALSE(view.IsLocked()) << "the earlier EndLock must not have left the counter at -1";
}

struct TNumberCase {
    bool Ok;
    const char *Typed;
    bool Result;
    // What the caller's variable holds afterwards: the typed number on success, otherwise the 5 it
    // started with.
    int Value;
};

void PrintTo(const TNumberCase &c, std::ostream *os)
{
    *os << (c.Ok ? "OK_" : "Cancel_") << '"' << c.Typed << '"';
}

class FormBaseInputNumber : public ::testing::TestWithParam<TNumberCase>
{
};

// The variable serves both ways: its value 5 is offered as the input's starting text, and it is
// overwritten only when the call succeeds.
TEST_P(FormBaseInputNumber, OnlyAnIntegerConfirmedWithOkIsTaken)
{
    const TNumberCase &c = GetParam();
    TfrmOptionsLike form;
    TScriptedDialogService dialogs;
    dialogs.AnswerInput(c.Ok, QString::fromLatin1(c.Typed));
    int value = 5;
    EXPECT_EQ(form.InputNumber(QStringLiteral("Number"), QStringLiteral("How many?"), value), c.Result);
    EXPECT_EQ(value, c.Value);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    // DigitsOnly is a request to the input dialog, but the scripted answer "4x" comes back all the
    // same, so InputNumber has to check the text itself.
    EXPECT_TRUE(dialogs.Last().DigitsOnly);
    EXPECT_EQ(dialogs.Last().InputText, QStringLiteral("5"));
}

// The last case types a valid 42 but cancels, which shows that the button counts and not only the
// text. Empty text confirmed with OK is refused and not taken as 0.
INSTANTIATE_TEST_SUITE_P(FormBase, FormBaseInputNumber,
                         ::testing::Values(TNumberCase{true, "42", true, 42}, TNumberCase{true, "4x", false, 5},
                                           TNumberCase{true, "", false, 5}, TNumberCase{false, "42", false, 5}));

// --- closing ---------------------------------------------------------------------------------------------------

struct TCloseCase {
    bool AskBeforeClose;
    bool ReadOnly;
    // Object name of the button to click, as used by findChild.
    const char *Button;
    int Answer; // what the close question is answered, mrNone when it must not be asked
    // Whether the dialog is gone right after the click.
    bool Closed;
};

void PrintTo(const TCloseCase &c, std::ostream *os)
{
    *os << (c.AskBeforeClose ? "Ask_" : "NoAsk_") << (c.ReadOnly ? "ReadOnly_" : "") << c.Button << "_answer"
        << c.Answer;
}

class BaseDialogClose : public ::testing::TestWithParam<TCloseCase>
{
};

// The handler runs inside ExecDialog, clicks the button and notes at once whether the dialog is
// still visible. A close question is asked and answered during that click, so the noted state
// already includes its outcome.
TEST_P(BaseDialogClose, AsksBeforeClosingWithoutOkOnlyWhenItShould)
{
    const TCloseCase &c = GetParam();
    TfrmOptionsLike form;
    form.SetAskBeforeClose(c.AskBeforeClose);
    form.SetFormReadOnly(c.ReadOnly);
    TScriptedDialogService dialogs;
    bool stillOpen = false;
    dialogs.DriveDialog([&](QDialog &dialog) {
        dialog.findChild<QPushButton *>(QString::fromLatin1(c.Button))->click();
        stillOpen = dialog.isVisible();
    });
    // An answer is scripted only when a question is expected.
    if (c.Answer != mrNone)
        dialogs.AnswerMessage(c.Answer);
    DialogService().ExecDialog(form);
    EXPECT_EQ(!stillOpen, c.Closed);
    const auto questions = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    // Checked in both directions: exactly one question when an answer is given in the case, none
    // for mrNone.
    ASSERT_EQ(questions.size(), c.Answer == mrNone ? 0u : 1u);
    if (!questions.empty()) {
        EXPECT_EQ(questions[0].Text, QStringLiteral("Do you want to close without saving changes ?"));
        EXPECT_EQ(questions[0].Buttons, TMsgDlgButtons(mbYes) | mbNo);
        EXPECT_EQ(questions[0].Type, mtConfirmation);
    }
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('\n')).toStdString();
}

// The question comes only when asking is switched on, the form is editable and the button is not
// OK. Of the two answers, mrNo keeps the dialog open and mrYes lets it close. In read-only mode
// there is nothing to lose, so Cancel closes without a question.
INSTANTIATE_TEST_SUITE_P(BaseDialog, BaseDialogClose,
                         ::testing::Values(TCloseCase{true, false, "btnCancel", mrNo, false},
                                           TCloseCase{true, false, "btnCancel", mrYes, true},
                                           TCloseCase{true, false, "btnOK", mrNone, true},
                                           TCloseCase{true, true, "btnCancel", mrNone, true},
                                           TCloseCase{false, false, "btnCancel", mrNone, true}));

// The same form is run three times, so the result of one run must not leak into the next. The
// handlers are used in the order they are queued: OK, Cancel, then Escape, which has to count as
// Cancel.
TEST(BaseDialog, ButtonsGiveTheirModalResults)
{
    TfrmOptionsLike form;
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click(); });
    dialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click(); });
    dialogs.DriveDialog([](QDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(DialogService().ExecDialog(form), mrOK);
    EXPECT_EQ(DialogService().ExecDialog(form), mrCancel);
    EXPECT_EQ(DialogService().ExecDialog(form), mrCancel);
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

// Takes one picture of the editable state and one of the read-only state, where the button row
// looks different. The test checks only that both pictures could be saved, not what they show.
TEST(BaseDialog, ScreenshotOfADialogWithTheButtonRow)
{
    TfrmOptionsLike form;
    form.setWindowTitle(QStringLiteral("Options"));
    form.resize(451, 120);
    form.show();
    EXPECT_TRUE(shelltest::SaveScreenshot(form, QStringLiteral("BaseDialog")));
    form.SetFormReadOnly(true);
    EXPECT_TRUE(shelltest::SaveScreenshot(form, QStringLiteral("BaseDialog-readonly")));
}

} // namespace

#include "FormBaseTest.moc"
