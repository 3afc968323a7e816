#pragma once
// What the statistics window shows and decides, without widgets: the page each kind of record uses, the values of
// its boxes, the rows of its lists, the data of its charts, which controls show and are enabled, the answers a
// typed use may give, and the reading and checking of what was typed. The window applies the screens this class
// gives it, by the object names of its controls, and hands it the texts of its boxes to store.
#include "util/TLHVDefs.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TBank;
class TBaseQuestion;
class TEMQuestion;
class TQnStats;
class TQuestion;

// The state the window's controls take, by object name; a control not named is left as it is. A box's label is
// named after the box ("lbl" in place of "edt").
struct TStatsScreen {
    // Stacked widgets: the page each shows; applied first, so a page's own controls can then be hidden.
    std::map<QString, QString> Pages;
    // Tab bars rebuilt with these captions, the first tab current.
    std::map<QString, QStringList> Tabs;
    std::map<QString, QString> Texts;                                  // boxes, labels and buttons
    std::map<QString, std::vector<QStringList>> Rows;                  // lists: the rows replace the old ones
    std::map<std::pair<QString, int>, QString> Headings;               // list and column
    std::map<QString, std::array<float, 5>> Pentiles;                  // bar charts
    std::map<QString, std::vector<std::pair<QString, double>>> Slices; // pie charts: name and percentage
    std::map<QString, bool> Visible;
    std::map<QString, bool> Enabled;
    // Boxes that take one letter, made upper case (true) or lower case (false) as it is typed.
    std::map<QString, bool> OneLetter;
    std::optional<bool> SCACounts; // the single-answer tables: counts (true) or discrimination
    std::optional<bool> MTFCharts; // the item tables' switch: charts (true) or tables
    bool RecheckAnswer = false;    // the item's correct response decides which boxes take values
    QString Focus;
};

// What was typed: the boxes' texts and their labels' captions (which name the boxes in messages), by box name.
struct TStatsInput {
    std::map<QString, QString> Texts;
    std::map<QString, QString> Captions;
    QString Text(const QString &box) const;
    QString Caption(const QString &box) const;
};

// The outcome of storing what was typed: the messages of what was refused, the box to go to, and what the
// window shows after.
struct TStatsCheck {
    QStringList Messages;
    TStatsScreen Screen;
    bool Ok() const { return Messages.isEmpty(); }
    void Invalid(const QString &box, const QString &message);
};

class TStatsPage;

class TExamStatsLogic
{
public:
    TExamStatsLogic();
    ~TExamStatsLogic();

    // rows: the history's records in its order (row 0 the latest use); exam -1 types a new use in.
    void Start(TQuestion *question, TBank *bank, std::vector<TQnStats *> rows, int exam, bool editing);

    bool IsEntry() const { return fExam < 0; }
    bool IsEditable() const { return fExam < 0 || fEditing; }
    int Exam() const { return fExam; }
    int RowCount() const { return int(fRows.size()); }
    // The record on screen: the one being typed in (entry), the working copy (edit), or row Exam's (view).
    TQnStats *Shown() const;
    // Entry mode: the record being typed in, until a save hands it to the question.
    TQnStats *NewRecord() const { return fNew.get(); }
    // The response marked correct in the discrimination lists.
    const QString &CorrectAnswer() const { return fCorrectAnswer; }
    const QStringList &CorrectAnswers() const { return fCorrectAnswers; }
    QString WindowTitle() const;

    // The window's first look, in its mode.
    TStatsScreen Opening();
    // Row Exam's use (nothing in entry mode).
    TStatsScreen Use();
    TStatsScreen Navigate(int exam);
    TStatsScreen Summary() const;
    // The current tab of the item (or station item) tab bar, and what it shows.
    int ItemTab() const { return fItemTab; }
    void SetItemTab(int index) { fItemTab = index; }
    TStatsScreen Item();
    TStatsScreen StationItem();
    // Which item boxes take values for a typed correct response; nothing while only viewing.
    TStatsScreen AnswerChanged(const QString &answer) const;

    // Stores the boxes of the current item tab into its record before the tab is left.
    TStatsCheck LeaveItem(const TStatsInput &input);
    // Stores the boxes into the record being typed in or edited and checks it against the other uses.
    TStatsCheck Store(const TStatsInput &input);
    // Whether there is a record to store into.
    bool CanSave() const;
    // After a successful Store: the new record, handed to the question's text (none without a text), or row
    // Exam's record with the edit taken over.
    TQnStats *AddNewRecord();
    TQnStats *CommitEdit();
    // The history row's cells of a record: date, number, name, and subject and filter where they show.
    static QStringList RowCells(const TQnStats &record);

    // --- what the pages ask of the window's question and state ---
    QString ItemLabel(int number) const;
    QString OptionLabel(int number) const;
    int OptionCount() const;
    TNumberStyle ResponseNumbering() const;
    TBaseQuestion *Text() const;
    TBank *Bank() const { return fBank; }
    TEMQuestion *Matching() const { return fMatching; }
    void SetCorrectAnswer(const QString &answer) { fCorrectAnswer = answer; }
    QStringList &Answers() { return fCorrectAnswers; }
    float ReadFloatBox(const TStatsInput &input, TStatsCheck &check, const QString &box) const;
    void ItemInto(TStatsScreen &screen);

private:
    TQuestionStyle Style() const;
    std::unique_ptr<TStatsPage> PageOf(TQnStats &record);
    std::unique_ptr<TStatsPage> ShownPage();
    TQnStats *Row(int row) const;
    void UseInto(TStatsScreen &screen);
    // Rebuilds the item tabs when the record has another number of items than the bar shows.
    void ItemTabs(TQnStats &record, TStatsScreen &screen);

    TQuestion *fQuestion = nullptr;
    TBank *fBank = nullptr;
    TEMQuestion *fMatching = nullptr;
    std::vector<TQnStats *> fRows;
    int fExam = 0;
    bool fEditing = false;
    // A record of the question's style and its page, which decide the layout whatever use is shown.
    std::unique_ptr<TQnStats> fStyleRecord;
    std::unique_ptr<TStatsPage> fStylePage;
    std::unique_ptr<TQnStats> fNew;
    // Edit mode: the copy the boxes are read into; row Exam's record takes it over only when the save succeeds.
    std::unique_ptr<TQnStats> fWork;
    QStringList fCorrectAnswers;
    QString fCorrectAnswer;
    int fItemTab = 0;
    int fTabCount = 0;
};

// A record of the style, or none for a style that keeps no statistics.
std::unique_ptr<TQnStats> NewStatsRecordOfStyle(TQuestionStyle style, const QString &bankName);
