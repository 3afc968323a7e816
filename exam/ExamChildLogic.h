#pragma once
// What the examinations view decides without a widget: the rows of its list, which of its commands are offered
// for the selected row and user, and the marking of an examination's bank questions when it is locked or
// unlocked.
#include "util/DateTime.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TUser;

// One row of the list: an examination's working-copy row of table exams, with the bank of its first question
// and its question and version counts.
struct TExamRow {
    int ExamNo = 0;
    TDateTime ExamDate = 0;
    QString Name;
    int Status = 0;
    bool InUse = false;
    int Style = 0;
    QString Bank;      // the name of the first question's bank; empty when there is none
    int Questions = 0; // questions of the working copy
    int Versions = 0;  // distinct versions among its question rows, working copy included; 0 shows empty
    // The highest stored version; below 0 when there is none.
    int HighestVersion() const { return ExamNo == 0 ? -1 : Versions - 2; }
    bool Stored() const { return HighestVersion() >= 0; }
    bool Deleted() const;
};

// Every examination in number order; deleted ones only when they are to be shown.
std::vector<TExamRow> ReadExamRows(const QSqlDatabase &db, bool deletedVisible);
// Whether the examination is in use as its row says now, which may have changed since the list was read.
bool ExamInUseNow(const QSqlDatabase &db, int examNo);

struct TExamActionState {
    bool Visible = true;
    bool Enabled = false;
};

// The enabling table of the view's commands for the selected row (nullptr: the list is empty).
class TExamActionRules
{
public:
    TExamActionRules(const TExamRow *row, bool hasBank, const TUser &user, bool auditEnabled, bool forceLogon);

    // By the shared action's name; also "mnuExamDeleteVersion", "mnuExamOpenVersion" and "mnuExamPrintVersion"
    // for the version sub-menus.
    const std::map<QString, TExamActionState> &States() const { return fStates; }
    TExamActionState State(const QString &name) const;
    // Edit reads "&Edit" when the user may change the free examination, else "&View"; its hint follows.
    bool EditMode() const { return fEditMode; }
    // The stored versions the sub-menus offer: Delete Version 0 .. highest, Open and Print -1 .. highest.
    std::vector<int> DeletableVersions() const;
    std::vector<int> OpenableVersions() const;

private:
    const TExamRow *fRow;
    bool fEditMode = false;
    std::map<QString, TExamActionState> fStates;
};

// Whether the text of the user's statement is a whole number in the column's range: the number boxes of the
// examination dialogs refuse anything else.
bool ParseWholeNumber(const QString &text, int &value, int low = 1, int high = 2147483647);

// Marks the bank questions of an examination (every version) when it is locked or unlocked. Questions another
// user holds in the editor are skipped and named in Skipped; the others are taken for the write and given back.
class TExamQuestionMarking
{
public:
    TExamQuestionMarking(QSqlDatabase &db, int examNo, const QString &userName, const QString &changer);

    // exam = 1 when lockQuestions (else the mark stays as it is); the change line goes in front of the question's
    // history; userStatus < 0 leaves the status alone. Returns the number of questions written.
    int Lock(bool lockQuestions, const QString &changeLine, int userStatus);
    // exam = 0; the history gains the line only where the question was marked; with changeStatus the status
    // becomes testStatus for test questions and userStatus for the others (0 when the status text was blank);
    // clearExport puts export back to 0.
    int Unlock(const QString &changeLine, bool changeStatus, int userStatus, int testStatus, bool clearExport);
    // "bank number (held by user)" of each question left out, in the order met.
    const QStringList &Skipped() const { return fSkipped; }

private:
    struct TBankQn {
        QString Bank;
        int Number = 0;
        bool Test = false;
    };
    std::vector<TBankQn> Questions() const;
    int Write(bool locking, bool lockQuestions, const QString &changeLine, bool changeStatus, int userStatus,
              int testStatus, bool clearExport);

    QSqlDatabase &fDb;
    int fExamNo;
    QString fUserName;
    QString fChanger;
    QStringList fSkipped;
};

// The number proposed for a new examination: the highest of every row (deleted ones included) + 1; 1 for none.
int ProposedExamNo(const QSqlDatabase &db);
// The status of the examination of that number; esNone when there is none.
int StoredExamStatus(const QSqlDatabase &db, int examNo);
// Whether the test questions fit: the last one (first position + count - 1) is not after the last question.
bool TestQuestionsFit(int questions, int firstTestPosition, int testQuestions);
// Gives every row of the examination's number the status; the number of rows changed.
int SetStoredExamStatus(const QSqlDatabase &db, int examNo, int status);
// The bank file name of the working copy's first question; empty when there is none.
QString FirstQuestionBank(const QSqlDatabase &db, int examNo);
// The numbers of that bank's questions that any version of the examination places, ascending.
QList<int> PlacedBankQuestions(const QSqlDatabase &db, int examNo, const QString &bank);
