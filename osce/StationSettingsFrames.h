#pragma once
// The frames of the station settings dialog: border pickers, text/score grids, the item score edits, the
// response box style and the importance groups, which record how groups move while rows are inserted or deleted.
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TOvStringGrid;
class TOvTupleList;

// The sides of a box, picked with one button per side or per common set, and shown around a sample text.
class TfraBorderPicker : public QGroupBox
{
    Q_OBJECT
public:
    explicit TfraBorderPicker(QWidget *parent = nullptr);

    TBorder Border() const;
    // Presses the buttons of the sides in the set; the other sides are left as they are.
    void SetBorder(TBorder value);

    QToolButton *SideButton(TBorderStyle side) const { return fSides[side]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetAll(TBorder sides);
    void ShowLines(bool hover = false);

    std::array<QToolButton *, 4> fSides{};
    std::array<QFrame *, 4> fLines{};
};

// Rows of a text and a score, with the check boxes that say how they are printed.
class TfraScoreGrid : public QGroupBox
{
    Q_OBJECT
public:
    explicit TfraScoreGrid(QWidget *parent = nullptr);

    // Loading the texts sets one row per text; loading the scores afterwards sets the rows to the scores.
    void SetText(const TStringList &texts);
    void SetScore(const TStringList &scores);
    // Walks the rows: empty rows are dropped, a missing score becomes the row's number and a missing text the
    // score; the scores come back with "." as separator.
    void Read(TStringList &texts, TStringList &scores);

    bool PrintText() const;
    void SetPrintText(bool v);
    bool PrintScore() const;
    void SetPrintScore(bool v);
    bool FirstOnly() const;
    void SetFirstOnly(bool v);
    void SetPrintOptionsVisible(bool visible);

    TOvStringGrid *Grid() const { return fGrid; }
    QPushButton *btnAdd = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnDelete = nullptr;
    QCheckBox *chkPrintText = nullptr;
    QCheckBox *chkPrintScore = nullptr;
    QCheckBox *chkFirstOnly = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TOvStringGrid *fGrid;
};

// The defaults of a checklist item: maximum score, weighted score and pass mark.
class TfraQuestionScores : public QGroupBox
{
    Q_OBJECT
public:
    explicit TfraQuestionScores(QWidget *parent = nullptr);

    // Text that is not a number reads as 0 (maximum score, pass mark) or 100 (weighted score).
    float MaxScore() const;
    void SetMaxScore(float v);
    float WeightedScore() const;
    void SetWeightedScore(float v);
    float PassMark() const;
    void SetPassMark(float v);

    QLineEdit *edtMaxScore;
    QLineEdit *edtWeightedScore;
    QLineEdit *edtPassMark;
};

// How the response boxes are drawn: the box style, and for a station the line width and line style.
class TfraResponseBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TfraResponseBox(QWidget *parent = nullptr);

    TResponseBorderStyle Border() const;
    void SetBorder(TResponseBorderStyle v);
    TBorderLineWidth BorderWidth() const;
    void SetBorderWidth(TBorderLineWidth v);
    TBorderLine BorderLine() const;
    void SetBorderLine(TBorderLine v);
    void SetLineStyleVisible(bool visible);

    QRadioButton *rbEach;
    QRadioButton *rbAll;
    QRadioButton *rbNone;
    QRadioButton *rbUnderline;
    QWidget *pnlLineStyle;
    std::array<QToolButton *, 4> WidthButtons{}; // hairline, thin, medium, thick
    std::array<QToolButton *, 3> LineButtons{};  // continuous, dot, dash
};

// The importance groups with their proportions and the default group. Inserting and deleting rows moves the
// groups below; each move is recorded in Changes as (row when shown, row now).
class TfraResponseGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TfraResponseGroup(QWidget *parent = nullptr);

    void SetChanges(TOvTupleList *changes) { fChanges = changes; }
    // Empties Changes.
    void SetText(const TStringList &texts);
    void SetScore(const TStringList &scores);
    // Only the rows with both a description and a proportion.
    void Read(TStringList &texts, TStringList &scores) const;
    int Default() const;
    void SetDefault(int v);

    TOvStringGrid *Grid() const { return fGrid; }
    QPushButton *btnAdd = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnDelete = nullptr;
    QComboBox *cbxDefault = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Insert();
    void Delete();
    void RecordMove(int from, int to);
    void RebuildDefaults();

    TOvStringGrid *fGrid;
    TOvTupleList *fChanges = nullptr;
};
