#pragma once
// What the examination-questions view decides and writes without a widget: where a move puts the selected rows,
// and adding bank questions to the working copy, removing them and moving them, each in one transaction with
// its audit lines written once it is committed.
#include "data/Defaults.h"
#include "exam/ExamChildLogic.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

class QRandomGenerator;
class TExam;
class TExamQnList;
class TQuestion;

// The part of a list row a move looks at.
struct TExamQnRowKey {
    QString BankName;
    int BankQnNo = 0;
    int BankItemNo = 0;
    // Bank name, bank number and bank item number joined by backslashes: how a row is found again after a move.
    QString Key() const;
    // Whether both rows come from one bank question (the bank name ignoring case).
    bool SameQuestion(const TExamQnRowKey &other) const;
};

// The rows (in list order, position = index + 1) rearranged so that the selected block's first row lands at the
// one-based target; neighbouring rows of one bank question move as a unit. The result holds row indexes; it is
// empty when nothing is selected or the new order would not hold every row exactly once. Reselect receives the
// keys of the rows to select afterwards.
std::vector<int> MovedOrder(const std::vector<TExamQnRowKey> &rows, const std::vector<int> &selected, int target,
                            QStringList *reselect = nullptr);

// The targets of the move commands. Up and Down give 0 when there is no place to go.
int MoveUpTarget(int firstSelectedPosition);
int MoveDownTarget(int firstSelectedPosition, int rows);
// The move dialog returns a displayed number ("after n"; StartQn - 1 for the beginning of the list). A drop
// offers the displayed number of the row before the one dropped on, read back by the same rule, so the block
// takes the place of the row dropped on whatever the first number is.
int MoveDialogTarget(int toQuestion, int startQn);
int DropDialogDefault(int droppedOnPosition, int startQn);

// One question chosen in the selector, as the adding order sees it.
struct TChosenQuestion {
    bool InExam = false; // the examination already holds it
    QString UserStatus;  // the name of its user status
    int Capacity = 1;    // places it takes (its item capacity)
};
struct TAddingStep {
    int Index = 0;     // into the chosen questions
    bool Test = false; // to be placed as a test question
};
// The order in which chosen questions are added: ordinary ones fill the places before the examination's first
// test position, then questions in the test status fill the missing test places, then the rest in selector
// order. firstPosition is where the first one goes; testPlaces the test questions still missing.
std::vector<TAddingStep> AddingOrder(const std::vector<TChosenQuestion> &chosen, int firstPosition, int testPlaces,
                                     int testQuestionStart, const QString &testStatus);

// What the enabling rules of the view look at.
struct TExamQnViewState {
    int Rows = 0;         // rows listed
    int Selected = 0;     // rows selected
    bool Current = false; // a focused examination question exists
    int Position = 0;     // its position
    TQuestionStyle CurrentStyle = qsNone;
    bool CurrentTest = false; // it is a test question
    bool CanModifyExam = false;
    bool CanViewExam = false;
    int ExamStatus = 0;      // esActive locks the examination's content
    int Versions = 0;        // distinct versions in examqn, working copy included
    int CurrentVersion = -1; // -1 the working copy
    bool ShowButtons = true; // false while one sub-test is listed
    bool TestColumnShown = false;
    TDatabaseType DatabaseType = dtMSDE;
};

// The enabling table of the view's commands. Reordering (rule R) is open in a stored version even while the
// examination is locked; an examination with stored versions gains or loses no questions in any version.
class TExamQnActionRules
{
public:
    explicit TExamQnActionRules(const TExamQnViewState &view);
    // By the shared action's name.
    const std::map<QString, TExamActionState> &States() const { return fStates; }
    TExamActionState State(const QString &name) const;
    // The check mark of Test Question.
    bool TestChecked() const { return fTestChecked; }

private:
    std::map<QString, TExamActionState> fStates;
    bool fTestChecked = false;
};

class TExamQuestionsLogic
{
public:
    // The version shown: -1 the working copy, 0, 1, ... a stored version.
    TExamQuestionsLogic(QSqlDatabase &db, TExam &exam, int version);

    struct TMoveResult {
        bool Written = false; // false: the order did not change or did not cover every row
        int RowsChanged = 0;  // question rows given a new number
        QStringList Reselect; // keys of the rows to select afterwards
    };
    // Moves the selected rows (indexes into the list, ascending) of the list read for this version. The question
    // and item rows get their new numbers in one transaction; on an error nothing is changed and it is raised.
    TMoveResult Move(const TExamQnList &list, const std::vector<int> &selected, int target);

    // Removes the bank question from every version (with its item rows) and closes the gap, in one transaction.
    // With rowOnly only the row at that position goes (one chosen item of an extended-matching question). False
    // when the working copy no longer holds it: nothing is written.
    bool Remove(const QString &bankName, int bankQnNo, int position, bool rowOnly = false);

    // Appends the bank questions after the working copy's last position, one row set per version, in one
    // transaction; a question the examination already holds is left out and named in the returned lines. On an
    // error nothing is added and it is raised.
    QStringList Add(const std::vector<TQuestion *> &questions);

    // Replaces the chosen items of the row at that position (item indexes of its bank question) in one
    // transaction, with its audit line after the commit; raises on an error, nothing changed then.
    void SetChosenItems(int position, const QList<int> &items, const QString &bankName, int bankQnNo,
                        qint64 loadedVersion = -1);

    struct TTestResult {
        bool Found = false; // the version holds a row at that position
        bool Test = false;  // its flag afterwards
        bool StatusChanged = false;
        QString HeldBy; // why the bank question's status was left alone: someone else is editing it
    };
    // Inverts the test flag of the row at the position of the version shown and moves the bank question into or
    // out of the test status. The status is changed under the question's edit lock, taken for the write; when
    // someone else holds it, the flag still changes and HeldBy tells who holds it.
    TTestResult ToggleTest(int position, const QString &userName);

    // Puts the version in random order on the server, the rows of one bank question kept together.
    void Randomise(QRandomGenerator *random = nullptr);

    // Whether the examination's row is still there and not deleted (another user may have deleted it).
    bool ExamExists() const;
    // Stamps the examination's row with the changer and today's date, and with the style while it has none;
    // the examination object takes the same values. False when the row is gone.
    bool StampExam(const QString &changer, TQuestionStyle style);

private:
    // Gives the rows of a version the new stored numbers of the pairs (old, new); item rows first. The number of
    // question rows changed.
    int Remap(int version, const std::vector<std::pair<int, int>> &numbers);
    void Audit(const QString &text, const QString &bankName);

    QSqlDatabase &fDb;
    TExam &fExam;
    int fVersion;
};
