// The program's own controls, driven with real key and mouse events offscreen.
#include "shell/BaseForm.h"
#include "shell/OvControls.h"
#include "shell/OvDBGrid.h"
#include "shell/OvNumEdit.h"
#include "shell/OvStringGrid.h"
#include "shell/OvdButtons.h"
#include "shell/RTSpin.h"
#include "shell/ScriptedDialogService.h"
#include "tests/shell/ShellTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// --- data grid -------------------------------------------------------------------------------------------------

class OvDBGridFixture : public ::testing::Test
{
protected:
    // Columns have a title to show and a field name to sort by, and the third is marked as
    // calculated. The rows are in neither name nor number order, so each sort visibly moves them.
    void SetUp() override
    {
        fModel.setColumnCount(3);
        fModel.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Bank"), QStringLiteral("Total")});
        fModel.setHeaderData(0, Qt::Horizontal, QStringLiteral("name"), TOvDBGrid::FieldNameRole);
        fModel.setHeaderData(1, Qt::Horizontal, QStringLiteral("bankno"), TOvDBGrid::FieldNameRole);
        fModel.setHeaderData(2, Qt::Horizontal, QStringLiteral("total"), TOvDBGrid::FieldNameRole);
        fModel.setHeaderData(2, Qt::Horizontal, TOvDBGrid::fkCalculated, TOvDBGrid::FieldKindRole);
        const std::vector<std::pair<const char *, int>> rows{{"beta", 2}, {"Alpha", 3}, {"gamma", 1}};
        for (const auto &[name, number] : rows) {
            auto *numberItem = new QStandardItem;
            // The number is stored as an int, so the column sorts by value and not as text.
            numberItem->setData(number, Qt::DisplayRole);
            fModel.appendRow({new QStandardItem(QString::fromLatin1(name)), numberItem,
                              new QStandardItem(QString::number(10 - number))});
        }
        fGrid.resize(400, 200);
        fGrid.SetDataModel(&fModel);
        fGrid.SetSortEnabled(true);
    }
    // Reads through the grid's own model and not fModel, so the names come in the order the grid
    // shows.
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < fGrid.model()->rowCount(); ++row)
            names << fGrid.model()->index(row, 0).data().toString();
        return names;
    }
    // The click goes to the header's viewport, which is the widget that receives the mouse events
    // of a scroll area, a few pixels inside the section.
    void ClickTitle(int column)
    {
        QHeaderView *header = fGrid.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    QStandardItemModel fModel;
    TOvDBGrid fGrid;
};

// State is the text handed in; the other members are what the grid must report afterwards.
struct TSortStateCase {
    const char *State;
    const char *Field;
    bool Descending;
    const char *Read;
};

// GoogleTest finds this overload through the type's namespace and uses it to name the failing
// case.
void PrintTo(const TSortStateCase &c, std::ostream *os)
{
    *os << '"' << c.State << '"';
}

// Joins the grid fixture with parameters, so the same set-up serves the plain and the
// parameterized tests.
class OvDBGridSortState : public OvDBGridFixture, public ::testing::WithParamInterface<TSortStateCase>
{
};

TEST_P(OvDBGridSortState, SortTextIsTakenOnlyForTheGridsOwnFields)
{
    const TSortStateCase &c = GetParam();
    // A known sort is set first, so a refused text shows by leaving "bankno DESC" in place.
    fGrid.SetSortState(QStringLiteral("bankno DESC"));
    fGrid.SetSortState(QString::fromLatin1(c.State));
    EXPECT_EQ(fGrid.SortFieldName(), QString::fromLatin1(c.Field));
    EXPECT_EQ(fGrid.SortDescending(), c.Descending);
    EXPECT_EQ(fGrid.SortState(), QString::fromLatin1(c.Read));
}

// A field name must match exactly, letter case included. A missing direction means ASC. A table
// prefix or anything behind the name makes the grid ignore the whole text.
INSTANTIATE_TEST_SUITE_P(OvDBGrid, OvDBGridSortState,
                         ::testing::Values(TSortStateCase{"name ASC", "name", false, "name ASC"},
                                           TSortStateCase{"name DESC", "name", true, "name DESC"},
                                           TSortStateCase{"name", "name", false, "name ASC"},
                                           TSortStateCase{"bankno; DROP TABLE qn", "bankno", true, "bankno DESC"},
                                           TSortStateCase{"Name ASC", "bankno", true, "bankno DESC"},
                                           TSortStateCase{"qn.name ASC", "bankno", true, "bankno DESC"}));

// Sorting moves beta from row 0 to row 1, and the current index has to follow the record and not
// stay on the row number.
TEST_F(OvDBGridFixture, SortStateSortsTheRowsAndKeepsTheCurrentRecord)
{
    fGrid.setCurrentIndex(fGrid.model()->index(0, 0)); // beta
    fGrid.SetSortState(QStringLiteral("name ASC"));
    EXPECT_EQ(Names(), QStringList({"Alpha", "beta", "gamma"})) << "text sorts without case";
    EXPECT_EQ(fGrid.currentIndex().data().toString(), QStringLiteral("beta"));
    fGrid.SetSortState(QStringLiteral("bankno DESC"));
    // The bank numbers are Alpha 3, beta 2 and gamma 1, so descending by number gives the same
    // order as ascending by name. The change of direction that follows is what proves the sort
    // column.
    EXPECT_EQ(Names(), QStringList({"Alpha", "beta", "gamma"}));
    fGrid.SetSortDescending(false);
    EXPECT_EQ(Names(), QStringList({"gamma", "beta", "Alpha"}));
    EXPECT_EQ(fGrid.currentIndex().data().toString(), QStringLiteral("beta"));
}

// The first click on a column sorts ascending and a second one flips the direction. A click on the
// calculated column is still reported to OnTitleClick, although it changes neither the sort nor
// the bold title.
TEST_F(OvDBGridFixture, TitleClicksSortFlipAndMarkTheColumn)
{
    std::vector<int> titleClicks;
    fGrid.OnTitleClick = [&](TOvDBGrid &, int column) { titleClicks.push_back(column); };
    fGrid.show();
    ClickTitle(0);
    EXPECT_EQ(fGrid.SortState(), QStringLiteral("name ASC"));
    EXPECT_EQ(Names(), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(fGrid.IsTitleBold(0));
    ClickTitle(0);
    EXPECT_EQ(fGrid.SortState(), QStringLiteral("name DESC"));
    EXPECT_EQ(Names(), QStringList({"gamma", "beta", "Alpha"}));
    ClickTitle(1);
    EXPECT_EQ(fGrid.SortState(), QStringLiteral("bankno DESC")) << "another column keeps the direction";
    EXPECT_EQ(Names(), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(fGrid.IsTitleBold(1));
    EXPECT_FALSE(fGrid.IsTitleBold(0));
    ClickTitle(2);
    EXPECT_EQ(fGrid.SortState(), QStringLiteral("bankno DESC")) << "a calculated field neither sorts nor marks";
    EXPECT_FALSE(fGrid.IsTitleBold(2));
    EXPECT_EQ(titleClicks, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_TRUE(shelltest::SaveScreenshot(fGrid, QStringLiteral("OvDBGrid")));
}

// With sorting off no sort field is set and the rows keep the order in which they were added.
TEST_F(OvDBGridFixture, TitleClicksDoNothingWhileSortingIsOff)
{
    fGrid.SetSortEnabled(false);
    fGrid.show();
    ClickTitle(0);
    EXPECT_TRUE(fGrid.SortFieldName().isEmpty());
    EXPECT_EQ(Names(), QStringList({"beta", "Alpha", "gamma"}));
}

TEST_F(OvDBGridFixture, SortMarkerIsDrawnOnTheSortColumnOnly)
{
    fGrid.show();
    fGrid.SetSortState(QStringLiteral("name ASC"));
    QHeaderView *header = fGrid.horizontalHeader();
    const QImage image = header->grab().toImage();
    const QColor shadow = header->palette().color(QPalette::Dark);
    // Picks a pixel in the middle of the marker's lower part. With a header 24 high, h is 6, the
    // marker starts 14 left of the section's right edge, and the pixel lies at right - 8 and y =
    // 16.
    auto markerPixel = [&](int column) {
        const int left = header->sectionViewportPosition(column);
        const int right = left + header->sectionSize(column);
        const int h = header->height() / 4;
        const int x = right - 2 * h - 2;
        return image.pixelColor(x + h, header->height() - h - 2);
    };
    EXPECT_EQ(markerPixel(0).rgb(), shadow.rgb());
    // The same spot in the next column must have another colour, or the first check could pass on
    // a plain header background.
    EXPECT_NE(markerPixel(1).rgb(), shadow.rgb());
}

TEST_F(OvDBGridFixture, OwnerStylesCellsAndHearsDoubleClicks)
{
    std::vector<std::pair<int, int>> drawn;
    // The hook gets the style option by reference and may change it before the cell is drawn.
    fGrid.BeforeDrawCell = [&](TOvDBGrid &, int col, int row, const QModelIndex &, QStyleOptionViewItem &option) {
        drawn.emplace_back(col, row);
        option.palette.setColor(QPalette::Text, Qt::red);
    };
    std::vector<std::pair<int, int>> clicks;
    fGrid.OnDoubleClick = [&](TOvDBGrid &, int col, int row) { clicks.emplace_back(col, row); };
    fGrid.show();
    // Grabbing the widget paints it at once, so the hook has run before the list is checked.
    fGrid.grab();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::pair{0, 1}), drawn.end()) << "data rows count from 1";
    const QRect cell = fGrid.visualRect(fGrid.model()->index(1, 1));
    // Model row 1 is reported as row 2, because the title row counts as 0.
    QTest::mouseDClick(fGrid.viewport(), Qt::LeftButton, {}, cell.center());
    QHeaderView *header = fGrid.horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 4, 4));
    ASSERT_GE(clicks.size(), 2u);
    EXPECT_EQ(clicks.front(), (std::pair{1, 2}));
    EXPECT_EQ(clicks.back(), (std::pair{2, 0})) << "row 0 is the title row";
}

// The hook gets the new sort column and the one before it, with -1 when there was none. With the
// default style off the grid makes no title bold, so marking the column is left to the hook.
TEST_F(OvDBGridFixture, OwnerStylesTitlesWhenTheDefaultStyleIsOff)
{
    std::vector<std::pair<int, int>> styled;
    fGrid.SetSortDefaultStyle(false);
    fGrid.OnSetSortStyle = [&](TOvDBGrid &, int column, int last) { styled.emplace_back(column, last); };
    fGrid.SetSortState(QStringLiteral("name ASC"));
    fGrid.SetSortState(QStringLiteral("bankno ASC"));
    EXPECT_EQ(styled, (std::vector<std::pair<int, int>>{{0, -1}, {1, 0}}));
    EXPECT_FALSE(fGrid.IsTitleBold(0));
    EXPECT_FALSE(fGrid.IsTitleBold(1));
}

// --- float edit ------------------------------------------------------------------------------------------------

struct TTypingCase {
    // The text in the box before typing starts; the typed characters are added behind it.
    const char *Start;
    const char *Typed;
    const char *Text;
};

void PrintTo(const TTypingCase &c, std::ostream *os)
{
    *os << '"' << c.Start << "\"+\"" << c.Typed << '"';
}

class FloatEditTyping : public ::testing::TestWithParam<TTypingCase>
{
};

// Typing as the keyboard does it, also for characters QTest has no key for.
void Type(QWidget &widget, const QString &text)
{
    for (const QChar ch : text) {
        // For ASCII letters, digits and signs the Qt key code equals the upper-case character
        // code. Other characters have no such key and travel as the event's text alone.
        const int key = ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent handles the event before it returns, so an event on the stack is fine here.
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &release);
    }
}

TEST_P(FloatEditTyping, RefusesWhatNoNumberHolds)
{
    TOvFloatEdit edit;
    // A new box holds "0", so the start text is set even when it is empty.
    edit.setText(QString::fromLatin1(GetParam().Start));
    edit.end(false);
    Type(edit, QString::fromUtf8(GetParam().Typed));
    EXPECT_EQ(edit.text(), QString::fromUtf8(GetParam().Text));
}

// Refused characters are dropped one at a time and typing goes on: the second point of "1.2.3" is
// lost and leaves "1.23", and without its "e" the text "-7e3" becomes "-73". A leading plus or
// minus is kept, a comma is not.
INSTANTIATE_TEST_SUITE_P(FloatEdit, FloatEditTyping,
                         ::testing::Values(TTypingCase{"", "12.5", "12.5"}, TTypingCase{"", "1.2.3", "1.23"},
                                           TTypingCase{"3.1", ".4", "3.14"}, TTypingCase{"", "-7e3", "-73"},
                                           TTypingCase{"", "+1,5", "+15"}, TTypingCase{"", "abc", ""},
                                           TTypingCase{"", "4\u00BD\u20AC", "4"}));

TEST(FloatEdit, ValueReadsDefaultsAndReportsWhatItCannotRead)
{
    TScriptedDialogService dialogs;
    TOvFloatEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0")) << "a new box shows its default";
    edit.SetDefaultValue(2.5);
    for (const char *text : {"", "-"}) {
        edit.setText(QString::fromLatin1(text));
        EXPECT_EQ(edit.Value(), 2.5) << '"' << text << '"';
    }
    EXPECT_TRUE(dialogs.Requests().empty()) << "an empty box or a lone minus is no error";
    edit.setText(QStringLiteral("1.5"));
    EXPECT_EQ(edit.Value(), 1.5);
    // The answer is queued beforehand because the message appears inside the Value() call below.
    dialogs.AnswerMessage(mrOK);
    // setText takes text that typing would refuse, so Value() must cope with it: it returns the
    // default and shows one message that quotes the text.
    edit.setText(QStringLiteral("1.2.3"));
    EXPECT_EQ(edit.Value(), 2.5);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("EConvertError\r\n")));
    EXPECT_TRUE(dialogs.Last().Text.contains(QStringLiteral("1.2.3")));
}

TEST(FloatEdit, WritingFormatsAndNanEmpties)
{
    TOvFloatEdit edit;
    const std::vector<std::pair<double, const char *>> cases{{2.5, "2.5"}, {3, "3"}, {1.257, "1.26"}, {-0.5, "-0.5"}};
    for (const auto &[value, text] : cases) {
        edit.SetValue(value);
        EXPECT_EQ(edit.text(), QString::fromLatin1(text));
    }
    // NaN stands for no value and empties the box.
    edit.SetValue(std::nan(""));
    EXPECT_TRUE(edit.text().isEmpty());
    edit.SetFormat(QStringLiteral("0.000"));
    edit.SetValue(2);
    EXPECT_EQ(edit.text(), QStringLiteral("2.000"));
}

// --- combo box and tree view ------------------------------------------------------------------------------------

TEST(OvComboBox, DropDownWidensToTheLongestItem)
{
    const QString longItem = QStringLiteral("A rather long category name that does not fit the box");
    // Each pair holds a margin and the factor expected on the text width. If the text is 300 wide,
    // margin 10 asks for at least 310, margin 0 for 301, and -200 for twice the text plus one
    // pixel, 601.
    for (const auto &[margin, scale] : {std::pair{10, 1.0}, std::pair{0, 1.0}, std::pair{-200, 2.0}}) {
        TOvComboBox combo;
        combo.resize(80, 24);
        combo.addItems({QStringLiteral("Short"), longItem});
        combo.SetAutoDropDownWidth(true);
        combo.SetAutoDropDownMargin(margin);
        combo.show();
        combo.showPopup();
        const int advance = QFontMetrics(combo.view()->font()).horizontalAdvance(longItem);
        EXPECT_GE(combo.DropDownWidth(), int(advance * scale) + std::max(margin, 1)) << "margin " << margin;
        // The width takes effect as the minimum width of the popup's view.
        EXPECT_EQ(combo.view()->minimumWidth(), combo.DropDownWidth());
        combo.hidePopup();
    }
    TOvComboBox plain;
    plain.resize(80, 24);
    plain.addItem(longItem);
    plain.show();
    plain.showPopup();
    // A width of 0 means that none was set.
    EXPECT_EQ(plain.DropDownWidth(), 0) << "without AutoDropDownWidth the list keeps its width";
    plain.hidePopup();
    // A width set by hand reaches the view without the automatic mode and with the popup closed.
    plain.SetDropDownWidth(333);
    EXPECT_EQ(plain.view()->minimumWidth(), 333);
}

// Tab, Return and Escape normally belong to the dialog: they move the focus or close it. With
// WantAllKeys the tree takes them, so the focus stays and the dialog remains open.
TEST(OvTreeView, DialogKeysStayWithTheTree)
{
    for (bool wantAll : {true, false}) {
        TfrmBase form;
        auto *layout = new QVBoxLayout(&form);
        auto *tree = new TOvTreeView(&form);
        tree->SetWantAllKeys(wantAll);
        auto *buttons = new TfraButtons(&form);
        layout->addWidget(tree);
        layout->addWidget(buttons);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Root")));
        tree->setModel(&model);
        TScriptedDialogService dialogs;
        bool openAfterKeys = false;
        QWidget *focusAfterTab = nullptr;
        dialogs.DriveDialog([&](QDialog &d) {
            tree->setFocus();
            // Tab comes first because Return or Escape may close the dialog, after which the focus
            // would tell nothing.
            QTest::keyClick(tree, Qt::Key_Tab);
            focusAfterTab = d.focusWidget();
            QTest::keyClick(tree, Qt::Key_Return);
            QTest::keyClick(tree, Qt::Key_Escape);
            openAfterKeys = d.isVisible();
        });
        DialogService().ExecDialog(form);
        EXPECT_EQ(openAfterKeys, wantAll) << "WantAllKeys " << wantAll;
        if (wantAll) {
            EXPECT_EQ(focusAfterTab, tree);
        }
    }
}

// --- string grid -----------------------------------------------------------------------------------------------

class StringGridFixture : public ::testing::Test
{
protected:
    // Each cell holds its own column and row as text, column first, so cell (1, 2) holds "1,2".
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&fWindow);
        fGrid = new TOvStringGrid(3, 3, &fWindow);
        fOther = new QPushButton(QStringLiteral("Other"), &fWindow);
        layout->addWidget(fGrid);
        layout->addWidget(fOther);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                fGrid->SetCells(col, row, QStringLiteral("%1,%2").arg(col).arg(row));
        // The hook is set after the cells are filled, so the filling does not end up in fChanged.
        fGrid->OnCellChanged = [this](TOvStringGrid &, int col, int row) { fChanged.emplace_back(col, row); };
        fWindow.show();
        // The window is made active because a widget gets the keyboard focus only in an active
        // window.
        QApplication::setActiveWindow(&fWindow);
        fGrid->setFocus();
        fGrid->setCurrentCell(0, 0);
    }
    QWidget fWindow;
    // Grid and button are children of fWindow, which deletes them.
    TOvStringGrid *fGrid = nullptr;
    QPushButton *fOther = nullptr;
    std::vector<std::pair<int, int>> fChanged;
};

// The report waits until the selection leaves the cell; writing the text alone does not call the
// hook.
TEST_F(StringGridFixture, ReportsAnEditedCellWhenTheSelectionMoves)
{
    fGrid->SetCells(0, 0, QStringLiteral("edited"));
    fGrid->setCurrentCell(1, 0);
    EXPECT_EQ(fChanged, (std::vector<std::pair<int, int>>{{0, 0}}));
    fGrid->setCurrentCell(1, 1);
    EXPECT_EQ(fChanged.size(), 1u) << "a cell left as it was is not reported";
}

// The text is compared with what the cell held before the edits, so two writes that cancel out are
// not reported.
TEST_F(StringGridFixture, ChangedAndChangedBackIsNoChange)
{
    fGrid->SetCells(0, 0, QStringLiteral("edited"));
    fGrid->SetCells(0, 0, QStringLiteral("0,0"));
    fGrid->setCurrentCell(2, 2);
    EXPECT_TRUE(fChanged.empty());
}

// The written cell (1, 2) is not the current one (2, 1), and the report must name the cell that
// changed. Moving the focus to another widget is enough to send it.
TEST_F(StringGridFixture, LeavingTheGridReportsTheCell)
{
    fGrid->setCurrentCell(2, 1);
    fGrid->SetCells(1, 2, QStringLiteral("new"));
    fOther->setFocus();
    EXPECT_EQ(fChanged, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(StringGridFixture, BackgroundHooksRunAroundThePainting)
{
    std::vector<std::string> calls;
    // The colour comes by reference, and what the hook leaves in it is used to fill the cell.
    fGrid->BeforeDrawBackground = [&](TOvStringGrid &, QPainter &, const QRect &, QColor &colour, QStyle::State,
                                      int col, int row) {
        if (col == 1 && row == 1)
            colour = Qt::yellow;
        calls.push_back("before");
    };
    fGrid->AfterDrawBackground = [&](TOvStringGrid &, QPainter &, const QRect &, QColor &, QStyle::State, int, int) {
        calls.push_back("after");
    };
    int paints = 0;
    fGrid->AfterPaint = [&](TOvStringGrid &) { ++paints; };
    // Grabbing the viewport forces a paint, so the hooks have been called when their traces are
    // checked.
    const QImage image = fGrid->viewport()->grab().toImage();
    EXPECT_GT(paints, 0);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "before");
    EXPECT_EQ(calls.back(), "after");
    const QRect cell = fGrid->visualRect(fGrid->model()->index(1, 1));
    // The sample lies two pixels inside the cell's corner, beside the grid lines and the text.
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), QColor(Qt::yellow));

    // This hook takes the place of the grid's own fill: the cell is blue although
    // BeforeDrawBackground still asks for yellow.
    fGrid->OnDrawBackground = [&](TOvStringGrid &, QPainter &painter, const QRect &rect, QColor &, QStyle::State, int,
                                  int) { painter.fillRect(rect, Qt::blue); };
    const QImage replaced = fGrid->viewport()->grab().toImage();
    EXPECT_EQ(replaced.pixelColor(cell.left() + 2, cell.top() + 2), QColor(Qt::blue));
}

// --- spin edit -------------------------------------------------------------------------------------------------

struct TSpinCase {
    // When both limits are 0 there is no range, so 123456 and -40 pass unchanged.
    double Min, Max;
    int Decimals;
    const char *Typed;
    const char *Shown;
};

void PrintTo(const TSpinCase &c, std::ostream *os)
{
    *os << c.Min << "_" << c.Max << "_dp" << c.Decimals << "_" << c.Typed;
}

class SpinEditLeaving : public ::testing::TestWithParam<TSpinCase>
{
};

// Text is corrected when the focus leaves the box, not while it is typed: 150 can be entered with
// a maximum of 99 and turns into 99 afterwards.
TEST_P(SpinEditLeaving, LeavingTheBoxClampsAndFormats)
{
    const TSpinCase &c = GetParam();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *spin = new TRTSpinEdit(&window);
    auto *other = new QPushButton(&window);
    layout->addWidget(spin);
    layout->addWidget(other);
    spin->SetMinValue(c.Min);
    spin->SetMaxValue(c.Max);
    spin->SetDecimalPlaces(c.Decimals);
    window.show();
    QApplication::setActiveWindow(&window);
    spin->setFocus();
    // With everything selected, the first accepted key replaces the text the box started with.
    spin->selectAll();
    QTest::keyClicks(spin, QString::fromLatin1(c.Typed));
    other->setFocus();
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.Shown));
}

INSTANTIATE_TEST_SUITE_P(SpinEdit, SpinEditLeaving,
                         ::testing::Values(TSpinCase{1, 99, 0, "150", "99"}, TSpinCase{1, 99, 0, "0", "1"},
                                           TSpinCase{0, 0, 0, "123456", "123456"}, TSpinCase{0, 0, 0, "-40", "-40"},
                                           TSpinCase{0, 10, 1, "2", "2.0"}, TSpinCase{0, 10, 2, "2.345", "2.35"},
                                           TSpinCase{5, 10, 0, "x", "5"}));

TEST(SpinEdit, ArrowsAndButtonsStepByTheIncrement)
{
    TRTSpinEdit spin;
    spin.SetMinValue(0);
    spin.SetMaxValue(10);
    spin.SetIncrement(2.5);
    spin.SetDecimalPlaces(1);
    std::vector<bool> clicks;
    // The flag is true for down. Arrow keys raise the same event as the buttons, so the list below
    // starts with the three key presses.
    spin.OnButtonClick = [&](TRTSpinEdit &, bool down) { clicks.push_back(down); };
    EXPECT_EQ(spin.text(), QStringLiteral("0.0"));
    QTest::keyClick(&spin, Qt::Key_Up);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.text(), QStringLiteral("5.0"));
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.Value(), 2.5);
    spin.Button()->UpButton()->click();
    spin.Button()->UpButton()->click();
    spin.Button()->UpButton()->click();
    spin.Button()->UpButton()->click();
    EXPECT_EQ(spin.Value(), 10) << "clamped at MaxValue";
    spin.setReadOnly(true);
    spin.Button()->DownButton()->click();
    EXPECT_EQ(spin.Value(), 10) << "read-only does not step";
    EXPECT_EQ(clicks, (std::vector<bool>{false, false, true, false, false, false, false, true}))
        << "the button event comes also when read-only";
    // Holding the button down repeats the step, first after 400 ms and then every 100 ms.
    EXPECT_EQ(spin.Button()->UpButton()->autoRepeatDelay(), 400);
    EXPECT_EQ(spin.Button()->UpButton()->autoRepeatInterval(), 100);
}

TEST(SpinEdit, TypingAndChangeEvents)
{
    TRTSpinEdit spin;
    int changes = 0;
    spin.OnChange = [&](TRTSpinEdit &) { ++changes; };
    spin.selectAll();
    // The letter is refused and raises no event, so three keys make two changes.
    QTest::keyClicks(&spin, QStringLiteral("1a2"));
    EXPECT_EQ(spin.text(), QStringLiteral("12"));
    EXPECT_EQ(changes, 2);
    spin.clear();
    EXPECT_EQ(changes, 2) << "an empty text is no change";
    EXPECT_EQ(spin.Value(), 12) << "an empty box reads as the last text";
    // The box was empty, but the new text is compared with the last one that was not, so nothing
    // is reported.
    spin.setText(QStringLiteral("12"));
    EXPECT_EQ(changes, 2) << "the same text again is no change";
    QTest::keyClick(&spin, Qt::Key_Return);
    EXPECT_EQ(spin.text(), QStringLiteral("12"));

    // With the editor off the box takes neither characters nor Backspace.
    spin.SetEditorEnabled(false);
    spin.selectAll();
    QTest::keyClicks(&spin, QStringLiteral("7"));
    QTest::keyClick(&spin, Qt::Key_Backspace);
    EXPECT_EQ(spin.text(), QStringLiteral("12")) << "with the editor off only the buttons change the value";

    TRTSpinEdit hooked;
    // The two hooks must undo each other: OnSetValue adds the unit to the shown text and
    // OnGetValue removes it before the number is read, so "4 MB" reads as 4.
    hooked.OnGetValue = [](TRTSpinEdit &, QString &text) { text.remove(QStringLiteral(" MB")); };
    hooked.OnSetValue = [](TRTSpinEdit &, QString &text) { text += QStringLiteral(" MB"); };
    hooked.SetValue(4);
    EXPECT_EQ(hooked.text(), QStringLiteral("4 MB"));
    EXPECT_EQ(hooked.Value(), 4);
}

TEST(SpinEdit, ButtonPairSplitsItsHeightAndShowsTheDefaultGlyphs)
{
    TRTSpinButton pair;
    EXPECT_EQ(pair.size(), QSize(20, 25));
    // An odd height gives the spare pixel to the lower button: 25 splits into 12 and 13.
    EXPECT_EQ(pair.UpButton()->geometry(), QRect(0, 0, 20, 12));
    EXPECT_EQ(pair.DownButton()->geometry(), QRect(0, 12, 20, 13));
    pair.resize(10, 30);
    EXPECT_EQ(pair.width(), 15) << "never narrower than 15";
    const QImage up = DefaultSpinGlyph(true).toImage();
    const QImage down = DefaultSpinGlyph(false).toImage();
    ASSERT_EQ(up.size(), QSize(5, 4));
    // The up glyph has its tip in the middle of the top row and its base in row 2; the corner
    // beside the tip is transparent. The down glyph is the same shape upside down, with the base
    // in row 0.
    EXPECT_EQ(up.pixelColor(2, 0), QColor(Qt::black));
    EXPECT_EQ(up.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(up.pixelColor(0, 2), QColor(Qt::black));
    EXPECT_EQ(down.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(down.pixelColor(0, 2).alpha(), 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(up.pixelColor(x, 3).alpha(), 0) << "the bottom row is empty";

    TRTSpinEdit spin;
    spin.resize(80, 24);
    spin.show();
    // The button ends just inside the frame. QRect::right() is the last column within the
    // rectangle, hence the 1: a box 80 wide with a frame of 2 gives 77.
    EXPECT_EQ(spin.Button()->geometry().right(),
              spin.width() - 1 - spin.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &spin));
    EXPECT_TRUE(shelltest::SaveScreenshot(spin, QStringLiteral("SpinEdit")));
}

} // namespace
