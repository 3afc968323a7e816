#pragma once
// Locking an examination marks its bank questions; unlocking takes the mark away again.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// The bank questions of an examination (every version), marked when it is locked or unlocked. Questions another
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
