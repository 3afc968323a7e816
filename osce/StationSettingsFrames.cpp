/*
 * Implements the group boxes of the station settings dialog: a border picker, a text and score
 * grid, the question scores, the response box style and the importance groups. Each frame is
 * loaded through its setters and read back through its getters or Read, and its buttons change
 * only the controls in between. The two grid frames share the row helpers at the top, where row 0
 * is the heading and data row n is entry n. The importance frame also records how its groups are
 * renumbered, in a list owned by the caller.
 */
#include "osce/StationSettingsFrames.h"

#include "bankui/NumberKeyFilter.h"
#include "data/TupleList.h"
#include "document/ScoreValidation.h"
#include "shell/FormBuilder.h"
#include "shell/OvStringGrid.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <cmath>

namespace
{

// The score column takes only the keys of a number.
class TScoreDelegate : public QStyledItemDelegate
{
public:
    // The column is passed in because the delegate serves the whole grid and has to tell score
    // cells from text cells.
    TScoreDelegate(int scoreColumn, QObject *parent) : QStyledItemDelegate(parent), fScoreColumn(scoreColumn) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class may return no editor, so the pointer is tested before the filter is
        // installed.
        if (index.column() == fScoreColumn && editor)
            TNumberKeyFilter::Install(editor, TNumberKeyFilter::nkFloat);
        return editor;
    }

private:
    int fScoreColumn;
};

// A two-column grid whose first row holds the headings; the data rows start at 1.
TOvStringGrid *NewGrid(QWidget *parent, const QString &name, const QString &first, const QString &second)
{
    auto *grid = TFormBuilder::Named(new TOvStringGrid(2, 2, parent), name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setTabKeyNavigation(true);
    // Parented to the grid, which deletes it; the view does not take ownership of a delegate.
    grid->setItemDelegate(new TScoreDelegate(1, grid));
    grid->SetCells(0, 0, first);
    grid->SetCells(1, 0, second);
    for (int col = 0; col < 2; ++col)
        if (QTableWidgetItem *heading = grid->item(0, col)) {
            // Without the editable and selectable flags the headings cannot be changed or picked
            // as data.
            heading->setFlags(Qt::ItemIsEnabled);
            heading->setBackground(grid->palette().button());
        }
    return grid;
}

// Keeps the heading and at least one data row: a count of 0 gives 2 grid rows, a count of 3 gives
// 4.
void SetDataRows(TOvStringGrid *grid, int count)
{
    grid->setRowCount(1 + std::max(count, 1));
}

// The grid is resized to this list, so the column loaded last decides the row count; the text and
// score lists are expected to have the same length.
void LoadColumn(TOvStringGrid *grid, int col, const TStringList &list, bool scores)
{
    SetDataRows(grid, list.Count());
    for (int row = 1; row < grid->rowCount(); ++row) {
        // Grid row 1 takes entry 0; rows past the end of the list are blanked, which also clears
        // the single row of an empty list.
        const QString value = row - 1 < list.Count() ? list[row - 1] : QString();
        // The flag true converts towards the display form; ScoreToStored passes false for the way
        // back.
        grid->SetCells(col, row, scores ? ConvertDecimalSeparator(value, true) : value);
    }
}

// The current row is -1 with no selection and 0 on the heading; both count as data row 1.
int CurrentDataRow(const TOvStringGrid *grid)
{
    return std::max(grid->currentRow(), 1);
}

void FocusRow(TOvStringGrid *grid, int row)
{
    // The clamp matters after a deletion: when row 4 of a five-row grid goes, the last row is 3
    // and the focus moves there.
    grid->setCurrentCell(std::clamp(row, 1, grid->rowCount() - 1), 0);
    grid->setFocus();
}

void AddRow(TOvStringGrid *grid)
{
    // Row numbers start at 0, so the row count is the position just after the last row.
    grid->insertRow(grid->rowCount());
    FocusRow(grid, grid->rowCount() - 1);
}

void InsertRow(TOvStringGrid *grid)
{
    // Taken before the insertion, which can shift the current cell; the new row gets this number
    // and then the focus.
    const int row = CurrentDataRow(grid);
    grid->insertRow(row);
    FocusRow(grid, row);
}

void DeleteRow(TOvStringGrid *grid)
{
    const int row = CurrentDataRow(grid);
    // The heading and one data row are the minimum, so the last data row is emptied and stays.
    if (grid->rowCount() <= 2) {
        grid->SetCells(0, 1, QString());
        grid->SetCells(1, 1, QString());
    } else {
        grid->removeRow(row);
    }
    FocusRow(grid, row);
}

// The Add / Insert / Delete column beside a grid.
QVBoxLayout *GridButtons(QWidget *parent, QPushButton *&add, QPushButton *&insert, QPushButton *&del)
{
    // The buttons are returned through the reference parameters; the caller places the column and
    // connects the clicks.
    auto *column = new QVBoxLayout;
    const TFormBuilder b(parent);
    add = b.AddButton(column, QStringLiteral("btnAdd"), QStringLiteral("Add"));
    insert = b.AddButton(column, QStringLiteral("btnInsert"), QStringLiteral("Insert"));
    del = b.AddButton(column, QStringLiteral("btnDelete"), QStringLiteral("Delete"));
    column->addStretch();
    return column;
}

// The score column takes its percentage of the client width (less what is kept for a scroll bar), the text
// column the rest. Also on show: a frame on a page not yet shown was sized while hidden.
void SizeColumns(TOvStringGrid *grid, int scorePercent, int reserved)
{
    // The floor of 40 keeps both columns at a usable width while the viewport is tiny or not laid
    // out yet.
    const int width = std::max(grid->viewport()->width() - reserved, 40);
    grid->setColumnWidth(1, width * scorePercent / 100);
    // Subtracting the same rounded figure makes the columns fill the width exactly: 205 at 25
    // percent gives 51 for scores and 154 for text.
    grid->setColumnWidth(0, width - width * scorePercent / 100);
}

QString ScoreToStored(const QString &text)
{
    return ConvertDecimalSeparator(text.trimmed(), false);
}

float EditValue(const QLineEdit *edit, float fallback)
{
    double value = 0;
    // Text that is no number, including an empty box, gives the fallback.
    return TryStrToFloat(edit->text().trimmed(), value) ? float(value) : fallback;
}

QToolButton *NewToolButton(const QString &text, const QString &hint, const QString &name, QWidget *parent)
{
    auto *button = TFormBuilder(parent).Make<QToolButton>(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// --- border picker ---

TfraBorderPicker::TfraBorderPicker(QWidget *parent) : QGroupBox(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *buttons = new QGridLayout;
    const struct {
        TBorderStyle Side;
        const char *Text, *Hint, *Name;
    } sides[] = {{bsTop, "\u2594", "Top Border", "btnTop"},
                 {bsBottom, "\u2581", "Bottom Border", "btnBottom"},
                 {bsLeft, "\u258f", "Left Border", "btnLeft"},
                 {bsRight, "\u2595", "Right Border", "btnRight"}};
    int index = 0;
    for (const auto &s : sides) {
        QToolButton *button =
            NewToolButton(QString::fromUtf8(s.Text), QString::fromLatin1(s.Hint), QString::fromLatin1(s.Name), this);
        button->setCheckable(true);
        // Redraws the sample on every change of state, whether it comes from a click, a preset or
        // a click on the sample's line.
        connect(button, &QToolButton::toggled, this, [this] { ShowLines(); });
        // The enum value is the array index, so code elsewhere in this class can go from a side to
        // its button directly.
        fSides[s.Side] = button;
        buttons->addWidget(button, 0, index++);
    }
    const struct {
        TBorder Set;
        const char *Text, *Hint, *Name;
    } sets[] = {{{bsLeft, bsTop, bsRight}, "\u2293", "Left, Top and Right Borders", "btnLeftTopRight"},
                {{bsLeft, bsBottom, bsRight}, "\u2294", "Left, Bottom and Right Borders", "btnLeftBottomRight"},
                {{bsLeft, bsRight}, "\u2225", "Left and Right Borders", "btnLeftRight"},
                {{bsLeft, bsRight, bsTop, bsBottom}, "\u25a1", "All Borders", "btnAll"},
                {{}, "\u2237", "No Borders", "btnNone"}};
    index = 0;
    for (const auto &s : sets) {
        QToolButton *button =
            NewToolButton(QString::fromUtf8(s.Text), QString::fromLatin1(s.Hint), QString::fromLatin1(s.Name), this);
        // Copied into the handler, because the loop variable and the table are gone when the
        // button is clicked.
        const TBorder set = s.Set;
        connect(button, &QToolButton::clicked, this, [this, set] { SetAll(set); });
        // Row 0 holds the side buttons, so the presets start at row 1, three to a row: index 4
        // lands in row 2, column 1.
        buttons->addWidget(button, 1 + index / 3, index % 3);
        ++index;
    }
    layout->addLayout(buttons);

    // The sample: a text in the info-tip colour with a thin line along each side.
    auto *sample = new QFrame(this);
    sample->setObjectName(QStringLiteral("pnlSample"));
    sample->setMinimumSize(110, 60);
    auto *grid = new QGridLayout(sample);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(QStringLiteral("Text"), sample);
    text->setObjectName(QStringLiteral("pnlText"));
    text->setAlignment(Qt::AlignCenter);
    text->setAutoFillBackground(true);
    text->setBackgroundRole(QPalette::ToolTipBase);
    // The text is watched as well, so that moving from a line onto it ends the hover colours.
    text->installEventFilter(this);
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom}) {
        auto *line = new QFrame(sample);
        line->setObjectName(QStringLiteral("pnlLine%1").arg(int(side)));
        line->setAutoFillBackground(true);
        line->setMouseTracking(true);
        line->installEventFilter(this);
        if (side == bsLeft || side == bsRight)
            line->setFixedWidth(4);
        else
            line->setFixedHeight(4);
        // Indexed by side like the buttons, which lets the event filter pair a line with its
        // button.
        fLines[side] = line;
    }
    // The lines surround the text in a three by three grid whose corner cells stay empty.
    grid->addWidget(fLines[bsTop], 0, 1);
    grid->addWidget(fLines[bsLeft], 1, 0);
    grid->addWidget(text, 1, 1);
    grid->addWidget(fLines[bsRight], 1, 2);
    grid->addWidget(fLines[bsBottom], 2, 1);
    layout->addWidget(sample, 1);
    // No button has changed state yet, so the first colours have to be set here.
    ShowLines();
}

// Built from the four side buttons only, so the result never holds bsDefault; the inherit marker
// has to be put back by the caller.
TBorder TfraBorderPicker::Border() const
{
    TBorder border;
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom})
        if (fSides[side]->isChecked())
            border.Include(side);
    return border;
}

void TfraBorderPicker::SetBorder(TBorder value)
{
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom})
        if (value.Contains(side))
            fSides[side]->setChecked(true);
    ShowLines();
}

// Sides outside the set are switched off, so the empty preset clears the border.
void TfraBorderPicker::SetAll(TBorder sides)
{
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom})
        fSides[side]->setChecked(sides.Contains(side));
    ShowLines();
}

// Colours the four lines from the buttons' state. Hovering uses Dark for a set side and Light for
// an unset one; otherwise the pair is ButtonText and Button.
void TfraBorderPicker::ShowLines(bool hover)
{
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom}) {
        const bool set = fSides[side]->isChecked();
        QPalette::ColorRole role = set ? QPalette::ButtonText : QPalette::Button;
        if (hover)
            role = set ? QPalette::Dark : QPalette::Light;
        fLines[side]->setBackgroundRole(role);
    }
}

bool TfraBorderPicker::eventFilter(QObject *watched, QEvent *event)
{
    for (TBorderStyle side : {bsLeft, bsRight, bsTop, bsBottom}) {
        if (watched != fLines[side])
            continue;
        // Works through the button, so the sample and the button cannot disagree and the toggled
        // signal does the redrawing.
        if (event->type() == QEvent::MouseButtonRelease)
            fSides[side]->toggle();
        else if (event->type() == QEvent::Enter)
            ShowLines(true);
        // The event is passed on to the base class, so the line still gets its normal handling.
        return QGroupBox::eventFilter(watched, event);
    }
    // Reached when the object is not one of the lines, which here means the sample text.
    if (event->type() == QEvent::Enter)
        ShowLines();
    return QGroupBox::eventFilter(watched, event);
}

// --- text/score grid ---

TfraScoreGrid::TfraScoreGrid(QWidget *parent) : QGroupBox(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    fGrid = NewGrid(this, QStringLiteral("grdScores"), QStringLiteral("Text"), QStringLiteral("Score"));
    row->addWidget(fGrid, 1);
    row->addLayout(GridButtons(this, btnAdd, btnInsert, btnDelete));
    layout->addLayout(row);
    const TFormBuilder form(this);
    chkPrintText = form.Check(QStringLiteral("chkPrintText"), QStringLiteral("Print Text on Sheet"));
    chkPrintScore = form.Check(QStringLiteral("chkPrintScore"), QStringLiteral("Print Score on Sheet"));
    chkFirstOnly = form.Check(QStringLiteral("chkFirstOnly"), QStringLiteral("Print First Character Only"));
    // Matches the unticked text box: printing the first character only makes sense while text is
    // printed.
    chkFirstOnly->setEnabled(false);
    for (QCheckBox *box : {chkPrintText, chkPrintScore, chkFirstOnly})
        layout->addWidget(box);
    // Text and score exclude each other, and the first-character option depends on text. Turning
    // text off therefore clears and disables that option, while turning it on clears the score
    // box.
    connect(chkPrintText, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkPrintScore->setChecked(false);
        else
            chkFirstOnly->setChecked(false);
        chkFirstOnly->setEnabled(on);
    });
    // Ticking score while text is on unticks text, and the handler above then clears the
    // first-character box as well. The two do not loop, because setting a box to the state it
    // already has emits no signal.
    connect(chkPrintScore, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkPrintText->setChecked(false);
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddRow(fGrid); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { InsertRow(fGrid); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteRow(fGrid); });
}

void TfraScoreGrid::SetText(const TStringList &texts)
{
    LoadColumn(fGrid, 0, texts, false);
}

void TfraScoreGrid::SetScore(const TStringList &scores)
{
    LoadColumn(fGrid, 1, scores, true);
}

// Refills both lists with matching entries, completing half-filled rows. A row with only "Good" in
// grid row 1 gets score 1, and a row with only the score 2 gets the text "2". The grid is changed
// too, so it shows what was stored.
void TfraScoreGrid::Read(TStringList &texts, TStringList &scores)
{
    texts.Clear();
    scores.Clear();
    for (int row = 1; row < fGrid->rowCount(); ++row) {
        QString text = fGrid->Cells(0, row).trimmed();
        QString score = fGrid->Cells(1, row).trimmed();
        // Blank rows are dropped, so list positions can be lower than grid rows.
        if (text.isEmpty() && score.isEmpty())
            continue;
        if (score.isEmpty()) {
            // This is the grid row and not the list position: after a blank row 1, a text in row 2
            // gets the score 2.
            score = QString::number(row);
            fGrid->SetCells(1, row, score);
        } else if (text.isEmpty()) {
            text = score;
            fGrid->SetCells(0, row, text);
        }
        texts.Add(text);
        // The list gets the stored decimal form while the cell keeps the displayed one.
        scores.Add(ScoreToStored(score));
    }
}

bool TfraScoreGrid::PrintText() const
{
    return chkPrintText->isChecked();
}

// Goes through the toggled handler, so switching text on also clears the score box; loading sets
// text, then score, then first only.
void TfraScoreGrid::SetPrintText(bool v)
{
    chkPrintText->setChecked(v);
}

bool TfraScoreGrid::PrintScore() const
{
    return chkPrintScore->isChecked();
}

void TfraScoreGrid::SetPrintScore(bool v)
{
    chkPrintScore->setChecked(v);
}

bool TfraScoreGrid::FirstOnly() const
{
    return chkFirstOnly->isChecked();
}

void TfraScoreGrid::SetFirstOnly(bool v)
{
    chkFirstOnly->setChecked(v);
}

// Hidden boxes keep their state, so the getters still return what was loaded.
void TfraScoreGrid::SetPrintOptionsVisible(bool visible)
{
    for (QCheckBox *box : {chkPrintText, chkPrintScore, chkFirstOnly})
        box->setVisible(visible);
}

void TfraScoreGrid::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    // Room for the scroll bar is kept from the start, so the columns need not change when the rows
    // begin to overflow.
    SizeColumns(fGrid, 25, fGrid->verticalScrollBar()->sizeHint().width());
}

void TfraScoreGrid::showEvent(QShowEvent *event)
{
    // Sized again here because the viewport may get its real width only when the page is first
    // shown.
    QGroupBox::showEvent(event);
    SizeColumns(fGrid, 25, fGrid->verticalScrollBar()->sizeHint().width());
}

// --- item scores ---

TfraQuestionScores::TfraQuestionScores(QWidget *parent) : QGroupBox(parent)
{
    auto *form = new QFormLayout(this);
    const auto edit = [this](const char *name) {
        QLineEdit *e = TFormBuilder(this).Edit(QString::fromLatin1(name));
        e->setMaximumWidth(90);
        TNumberKeyFilter::Install(e, TNumberKeyFilter::nkFloat);
        return e;
    };
    edtMaxScore = edit("edtMaxScore");
    edtWeightedScore = edit("edtWeightedScore");
    edtPassMark = edit("edtPassMark");
    form->addRow(QStringLiteral("Default Maximum Score"), edtMaxScore);
    form->addRow(QStringLiteral("Default Weighted Score"), edtWeightedScore);
    form->addRow(QStringLiteral("Default Pass Mark"), edtPassMark);
}

// An empty or unreadable box counts as 0.
float TfraQuestionScores::MaxScore() const
{
    return EditValue(edtMaxScore, 0);
}

void TfraQuestionScores::SetMaxScore(float v)
{
    edtMaxScore->setText(FloatToDisplayText(v, 4));
}

// An empty or unreadable box counts as 100, unlike the other two scores, which fall back to 0.
float TfraQuestionScores::WeightedScore() const
{
    return EditValue(edtWeightedScore, 100);
}

void TfraQuestionScores::SetWeightedScore(float v)
{
    edtWeightedScore->setText(FloatToDisplayText(v, 4));
}

float TfraQuestionScores::PassMark() const
{
    return EditValue(edtPassMark, 0);
}

void TfraQuestionScores::SetPassMark(float v)
{
    edtPassMark->setText(FloatToDisplayText(v, 4));
}

// --- response box ---

TfraResponseBox::TfraResponseBox(QWidget *parent) : QGroupBox(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *styles = new QGridLayout;
    const TFormBuilder box(this);
    rbEach = box.Radio(QStringLiteral("rbEach"), QStringLiteral("&Each Boxed"));
    rbAll = box.Radio(QStringLiteral("rbAll"), QStringLiteral("&All Boxed"));
    rbNone = box.Radio(QStringLiteral("rbNone"), QStringLiteral("N&one Boxed"));
    rbUnderline = box.Radio(QStringLiteral("rbUnderline"), QStringLiteral("&Underlined"));
    rbEach->setChecked(true);
    const char *pictures[] = {"\u2610 \u2610 \u2610", "[\u2002\u2002\u2002\u2002]", "\u2002\u2002\u2002", "_ _ _"};
    int row = 0;
    // The pictures are taken by position, so this list and the pictures array must keep the same
    // order.
    for (QRadioButton *r : {rbEach, rbAll, rbNone, rbUnderline}) {
        styles->addWidget(r, row, 0);
        styles->addWidget(new QLabel(QString::fromUtf8(pictures[row]), this), row, 1);
        ++row;
    }
    layout->addLayout(styles);

    // Width and line buttons share one panel, so that both can be hidden with a single call.
    pnlLineStyle = new QWidget(this);
    pnlLineStyle->setObjectName(QStringLiteral("pnlLineStyle"));
    auto *lines = new QGridLayout(pnlLineStyle);
    lines->addWidget(new QLabel(QStringLiteral("Border Width"), pnlLineStyle), 0, 0, 1, 4);
    lines->addWidget(new QLabel(QStringLiteral("Border Style"), pnlLineStyle), 2, 0, 1, 4);
    // Generic in the first parameter because the two button arrays differ in length. Hints and
    // texts are walked side by side and need the same number of entries, which must also fit the
    // array.
    const auto group = [this](auto &buttons, const std::initializer_list<const char *> hints,
                              const std::initializer_list<const char *> texts, int gridRow, QGridLayout *grid) {
        // Makes the buttons exclusive; checkable tool buttons on their own could all be down at
        // once.
        auto *exclusive = new QButtonGroup(pnlLineStyle);
        int i = 0;
        auto text = texts.begin();
        for (const char *hint : hints) {
            QToolButton *b = NewToolButton(QString::fromUtf8(*text++), QString::fromLatin1(hint),
                                           QStringLiteral("btn") + QString::fromLatin1(hint), pnlLineStyle);
            b->setCheckable(true);
            exclusive->addButton(b);
            // The position in the array carries the meaning: BorderWidth and BorderLine translate
            // it to an enum value.
            buttons[i] = b;
            grid->addWidget(b, gridRow, i++);
        }
    };
    group(WidthButtons, {"Hairline", "Thin", "Medium", "Thick"}, {"\u2500", "\u2500", "\u2501", "\u2588"}, 1, lines);
    group(LineButtons, {"Continuous", "Dot", "Dash"}, {"\u2500", "\u2508", "\u2504"}, 3, lines);
    // Thin and Continuous start checked, matching the values the getters and setters fall back to.
    WidthButtons[1]->setChecked(true);
    LineButtons[0]->setChecked(true);
    layout->addWidget(pnlLineStyle);
    layout->addStretch();
}

TResponseBorderStyle TfraResponseBox::Border() const
{
    if (rbUnderline->isChecked())
        return rbsBottom;
    if (rbNone->isChecked())
        return rbsNone;
    if (rbAll->isChecked())
        return rbsAll;
    if (rbEach->isChecked())
        return rbsEach;
    return rbsNone;
}

// Values without a radio button of their own, rbsDefault among them, select None, so inherited
// styles must be resolved before they are shown.
void TfraResponseBox::SetBorder(TResponseBorderStyle v)
{
    switch (v) {
    case rbsAll:
        rbAll->setChecked(true);
        break;
    case rbsEach:
        rbEach->setChecked(true);
        break;
    case rbsBottom:
        rbUnderline->setChecked(true);
        break;
    default:
        rbNone->setChecked(true);
        break;
    }
}

TBorderLineWidth TfraResponseBox::BorderWidth() const
{
    // Same order as the width buttons created in the constructor.
    const TBorderLineWidth widths[] = {blwHairline, blwThin, blwMedium, blwThick};
    for (int i = 0; i < 4; ++i)
        if (WidthButtons[i]->isChecked())
            return widths[i];
    return blwThin;
}

void TfraResponseBox::SetBorderWidth(TBorderLineWidth v)
{
    // Hairline, medium and thick map to 0, 2 and 3; anything else, such as blwDefault, selects
    // Thin at 1.
    const int index = v == blwHairline ? 0 : v == blwMedium ? 2 : v == blwThick ? 3 : 1;
    WidthButtons[index]->setChecked(true);
}

TBorderLine TfraResponseBox::BorderLine() const
{
    if (LineButtons[1]->isChecked())
        return blDot;
    if (LineButtons[2]->isChecked())
        return blDash;
    // Continuous is the answer whenever neither Dot nor Dash is down.
    return blContinuous;
}

void TfraResponseBox::SetBorderLine(TBorderLine v)
{
    LineButtons[v == blDot ? 1 : v == blDash ? 2 : 0]->setChecked(true);
}

// The buttons keep their state while hidden, so the width and line loaded before are still
// returned on write-back.
void TfraResponseBox::SetLineStyleVisible(bool visible)
{
    pnlLineStyle->setVisible(visible);
}

// --- importance groups ---

TfraResponseGroup::TfraResponseGroup(QWidget *parent) : QGroupBox(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    fGrid = NewGrid(this, QStringLiteral("grdGroups"), QStringLiteral("Description"), QStringLiteral("Proportion"));
    row->addWidget(fGrid, 1);
    row->addLayout(GridButtons(this, btnAdd, btnInsert, btnDelete));
    layout->addLayout(row);
    auto *defaults = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Default Group"), this);
    cbxDefault = new QComboBox(this);
    cbxDefault->setObjectName(QStringLiteral("cbxDefault"));
    // Watched for focus, so that the list can be refreshed from the grid just before it is used.
    cbxDefault->installEventFilter(this);
    label->setBuddy(cbxDefault);
    defaults->addWidget(label);
    defaults->addWidget(cbxDefault, 1);
    layout->addLayout(defaults);
    // Appending shifts no existing group, so no move is recorded, unlike Insert and Delete.
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddRow(fGrid); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { Insert(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
}

// Loading makes the present numbering the new starting point, so recorded moves are discarded.
// SetChanges has to be called first for this to reach the right list.
void TfraResponseGroup::SetText(const TStringList &texts)
{
    if (fChanges)
        fChanges->Clear();
    LoadColumn(fGrid, 0, texts, false);
}

void TfraResponseGroup::SetScore(const TStringList &scores)
{
    LoadColumn(fGrid, 1, scores, true);
}

// Keeps only rows with both a description and a proportion; half-filled rows are left out and not
// completed as in the score grid.
void TfraResponseGroup::Read(TStringList &texts, TStringList &scores) const
{
    texts.Clear();
    scores.Clear();
    for (int row = 1; row < fGrid->rowCount(); ++row) {
        const QString text = fGrid->Cells(0, row).trimmed();
        const QString score = fGrid->Cells(1, row).trimmed();
        if (text.isEmpty() || score.isEmpty())
            continue;
        texts.Add(text);
        scores.Add(ScoreToStored(score));
    }
}

// Groups are numbered from 1, so 0 means that no default is chosen.
int TfraResponseGroup::Default() const
{
    return cbxDefault->currentIndex() + 1;
}

// The choices are rebuilt first, since the range check needs the current number of groups. With
// three groups, 2 selects index 1, while 0 or 4 selects nothing.
void TfraResponseGroup::SetDefault(int v)
{
    RebuildDefaults();
    cbxDefault->setCurrentIndex(v >= 1 && v <= cbxDefault->count() ? v - 1 : -1);
}

void TfraResponseGroup::RebuildDefaults()
{
    // Saved before clear(), which resets the selection.
    const int selected = cbxDefault->currentIndex();
    cbxDefault->clear();
    for (int row = 1; row < fGrid->rowCount(); ++row)
        cbxDefault->addItem(fGrid->Cells(0, row));
    // The position is kept, not the description. If index 2 was selected and only two rows remain,
    // the selection becomes empty.
    cbxDefault->setCurrentIndex(selected < cbxDefault->count() ? selected : -1);
}

// Notes that the group now numbered from becomes number to. An entry pairs the group's earlier
// number, in Items, with its present one, in Values, so successive moves are folded into one
// entry.
void TfraResponseGroup::RecordMove(int from, int to)
{
    if (!fChanges)
        return;
    for (int i = 0; i < fChanges->Count(); ++i) {
        if (fChanges->Values(i) != from)
            continue;
        // A group that is back at its earlier number needs no entry: after 3 to 4, a move from 4
        // to 3 removes it.
        if (fChanges->Items(i) == to)
            fChanges->Delete(i);
        else
            fChanges->PutValue(i, to);
        return;
    }
    // No entry has this present number, so from is taken as the earlier number.
    fChanges->Add(from, to);
}

void TfraResponseGroup::Insert()
{
    const int row = CurrentDataRow(fGrid);
    // Goes from the bottom up. Inserting at 2 with three groups records 3 to 4, then 2 to 3; the
    // other way round, the move from 3 would find the fresh entry for group 2 and send it on to 4.
    for (int r = fGrid->rowCount() - 1; r >= row; --r)
        RecordMove(r, r + 1);
    // Done after the loop, which counts the rows as they were before the insertion.
    InsertRow(fGrid);
    RebuildDefaults();
}

void TfraResponseGroup::Delete()
{
    const int row = CurrentDataRow(fGrid);
    // A single remaining row is emptied and not removed, so no number changes.
    if (fGrid->rowCount() > 2)
        for (int r = row + 1; r < fGrid->rowCount(); ++r)
            RecordMove(r, r - 1);
    DeleteRow(fGrid);
    // Refreshes the choices at once, so the default list matches the rows that are left.
    RebuildDefaults();
}

bool TfraResponseGroup::eventFilter(QObject *watched, QEvent *event)
{
    // Descriptions typed into cells do not update the list themselves, so it is rebuilt when the
    // box gets the focus.
    if (watched == cbxDefault && event->type() == QEvent::FocusIn)
        RebuildDefaults();
    return QGroupBox::eventFilter(watched, event);
}

void TfraResponseGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    // The proportion column gets 40 percent, and no room is kept for a scroll bar.
    SizeColumns(fGrid, 40, 0);
}

void TfraResponseGroup::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    SizeColumns(fGrid, 40, 0);
}
