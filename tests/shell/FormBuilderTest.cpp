// The form builder: each control carries its parent and object name, rows land where a form expects them, and
// buttons behave as a dialog's buttons should with the Enter key.
#include "shell/FormBuilder.h"
#include "tests/shell/ShellTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{

// Controls are made both directly on the form and, through In(group), inside a group box. They are
// then looked up again with findChild, which succeeds only if the parent chain and the object name
// were both set.
TEST(FormBuilder, ControlsCarryParentNameAndCaption)
{
    QWidget form;
    const TFormBuilder b(&form);
    QGroupBox *group = b.VGroup(QStringLiteral("gbOptions"), QStringLiteral("Options"));
    // In(group) gives a builder whose controls get the group as parent instead of the form.
    // group->layout() must already exist here, so VGroup has to install the layout itself.
    QCheckBox *check = b.In(group).AddCheck(group->layout(), QStringLiteral("chkShow"), QStringLiteral("&Show"));
    QLineEdit *edit = b.Edit(QStringLiteral("edtName"), 30);
    QLineEdit *free = b.Edit(QStringLiteral("edtFree"));

    EXPECT_EQ(form.findChild<QGroupBox *>(QStringLiteral("gbOptions")), group);
    EXPECT_EQ(group->title(), QStringLiteral("Options"));
    EXPECT_EQ(check->parentWidget(), group) << "a control made In(group) belongs to the group";
    // findChild searches through all levels by default, so the form finds the check box although
    // its direct parent is the group.
    EXPECT_EQ(form.findChild<QCheckBox *>(QStringLiteral("chkShow")), check);
    EXPECT_EQ(check->text(), QStringLiteral("&Show"));
    EXPECT_EQ(group->layout()->indexOf(check), 0);
    EXPECT_EQ(edit->maxLength(), 30);
    // A fresh QLineEdit supplies the expected limit, so no Qt default is written into the test as
    // a number.
    EXPECT_EQ(free->maxLength(), QLineEdit().maxLength()) << "no length given leaves Qt's own limit";

    QGroupBox *radios = b.RadioGroup(QStringLiteral("rgOrder"), QStringLiteral("Order"),
                                     {QStringLiteral("Up"), QStringLiteral("Down")});
    const auto buttons = radios->findChildren<QRadioButton *>();
    // This has to be an ASSERT, because the lines below index the list and would read past its end
    // if a button were missing. The names are the group's name plus an underscore and an index
    // from zero.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("rgOrder_0"));
    EXPECT_EQ(buttons[1]->objectName(), QStringLiteral("rgOrder_1"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Down"));
    EXPECT_EQ(radios->layout()->indexOf(buttons[1]), 1);

    // Make takes the object name first and passes what follows it to the constructor. Vertical is
    // used because a QSplitter is horizontal by default, so a dropped argument would show.
    auto *splitter = b.Make<QSplitter>(QStringLiteral("splMain"), Qt::Vertical);
    EXPECT_EQ(splitter->parentWidget(), &form);
    EXPECT_EQ(splitter->objectName(), QStringLiteral("splMain"));
    EXPECT_EQ(splitter->orientation(), Qt::Vertical) << "the arguments reach the control's constructor";
}

TEST(FormBuilder, RowsPlaceLabelBesideControlAndBuddyOnlyWhenAsked)
{
    QWidget form;
    const TFormBuilder b(&form);
    auto *layout = new QFormLayout(&form);
    QLineEdit *first = b.Edit(QStringLiteral("edtFirst"));
    QLineEdit *second = b.Edit(QStringLiteral("edtSecond"));
    // Neither a label name nor a buddy is asked for here, so this row shows what the default
    // arguments give. The second row passes both.
    QLabel *plain = b.AddRow(layout, QStringLiteral("&First"), first);
    QLabel *named =
        b.AddRow(layout, QStringLiteral("&Second"), second, QStringLiteral("lblSecond"), TFormBuilder::bdControl);

    EXPECT_EQ(layout->labelForField(first), plain);
    EXPECT_EQ(layout->labelForField(second), named);
    EXPECT_EQ(named->objectName(), QStringLiteral("lblSecond"));
    EXPECT_EQ(plain->buddy(), nullptr);
    EXPECT_EQ(named->buddy(), second);

    QWidget gridForm;
    auto *grid = new QGridLayout(&gridForm);
    const TFormBuilder g(&gridForm);
    QLineEdit *cell = g.Edit(QStringLiteral("edtCell"));
    // The 2 is the row and the last argument is the label's column. The control goes one column to
    // the right: 3 + 1 = 4.
    QLabel *label = g.AddRow(grid, 2, QStringLiteral("Cell"), cell, QStringLiteral("lblCell"), TFormBuilder::bdNone, 3);
    // getItemPosition leaves its outputs alone when the index is not in the layout, so starting at
    // -1 keeps a missing item from matching the expected cell.
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    EXPECT_EQ(std::pair(row, column), std::pair(2, 3));
    grid->getItemPosition(grid->indexOf(cell), &row, &column, &rows, &columns);
    EXPECT_EQ(std::pair(row, column), std::pair(2, 4));
}

// Enter in a dialog presses the default button; a builder button with the focus must not take it over, a button
// made adOnFocus does, as Qt's dialog buttons do.
TEST(FormBuilder, EnterGoesToOkUnlessTheFocusedButtonTakesIt)
{
    for (const auto autoDefault : {TFormBuilder::adNever, TFormBuilder::adOnFocus}) {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        const TFormBuilder b(&dialog);
        // Qt makes a push button inside a QDialog auto-default by itself, so adNever has to turn
        // that off for the first pass to succeed.
        QPushButton *browse = b.AddButton(layout, QStringLiteral("btnBrowse"), QStringLiteral("Browse"), autoDefault);
        QPushButton *ok = nullptr;
        QPushButton *cancel = nullptr;
        // ok and cancel are output arguments that the call fills in, which is why they start as
        // nullptr and are checked before use.
        QHBoxLayout *row = b.AddOkCancelRow(layout, QStringLiteral("OK"), QStringLiteral("Cancel"), ok, cancel);
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->objectName(), QStringLiteral("btnOK"));
        EXPECT_EQ(cancel->objectName(), QStringLiteral("btnCancel"));
        EXPECT_TRUE(cancel->property("cancelButton").toBool());
        EXPECT_TRUE(row->itemAt(0)->spacerItem()) << "the row is pushed to the right";
        EXPECT_EQ(row->indexOf(ok), 1);
        EXPECT_EQ(row->indexOf(cancel), 2);

        int browsed = 0, accepted = 0;
        QObject::connect(browse, &QPushButton::clicked, [&] { ++browsed; });
        QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
        dialog.show();
        // The dialog has to be on screen, because QDialog passes Enter on to its default button
        // only while that button is visible.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        browse->setFocus();
        // Without auto-default the focused button ignores the key, it travels up to the dialog and
        // OK is clicked, giving (0, 1). With adOnFocus the button clicks itself and the key stops
        // there, giving (1, 0).
        QTest::keyClick(browse, Qt::Key_Return);
        if (autoDefault == TFormBuilder::adNever)
            EXPECT_EQ(std::pair(browsed, accepted), std::pair(0, 1));
        else
            EXPECT_EQ(std::pair(browsed, accepted), std::pair(1, 0));
    }
}

TEST(FormBuilder, ButtonRowKeepsOrderAndLooksRight)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    const TFormBuilder b(&dialog);
    QGroupBox *group = b.VGroup(QStringLiteral("gbPrint"), QStringLiteral("Print"));
    layout->addWidget(group);
    TFormBuilder::MakeBold(
        b.In(group).AddCheck(group->layout(), QStringLiteral("chkBold"), QStringLiteral("Bold one")));
    // The plain box is made in the same group after the bold one, so it would turn bold too if
    // MakeBold changed the group's font instead of the one control's.
    b.In(group).AddCheck(group->layout(), QStringLiteral("chkPlain"), QStringLiteral("Plain one"));
    QPushButton *a = b.Button(QStringLiteral("btnA"), QStringLiteral("&Add"));
    QPushButton *d = b.Button(QStringLiteral("btnD"), QStringLiteral("&Delete"));
    QHBoxLayout *row = b.AddButtonRow(layout, {a, d});
    // Position 0 is taken up by something other than a button, so the first button of the list
    // sits at 1 and the second at 2.
    EXPECT_EQ(row->indexOf(a), 1);
    EXPECT_EQ(row->indexOf(d), 2);
    EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("chkBold"))->font().bold());
    EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("chkPlain"))->font().bold());
    dialog.resize(320, 160);
    EXPECT_TRUE(shelltest::SaveScreenshot(dialog, QStringLiteral("FormBuilder")));
}

} // namespace
