#pragma once
// A manifest: a named, ordered list of locked examinations delivered together (one bundle for the delivery
// product, one statistics import). Its header is a row of table manifests (always version -1); each examination
// is a row of manifestex, a copy of the examination's values when it was added, kept in delivery order by
// examorder 1..n. Every save rewrites the header and all examination rows in one transaction, and a failure
// leaves the stored manifest as it was and reaches the caller.
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/TLHVDefs.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

TH_DECLARE_EXCEPTION(EManifestError, Exception)

class TExam;

class TManifestExam
{
public:
    explicit TManifestExam(int manifestNo = 0) : ManifestNo(manifestNo) {}
    // Copies the examination's values as they are now (the counts through its getters).
    void TakeExam(TExam &exam);
    void Assign(const TManifestExam &other) { *this = other; }
    bool Compare(const TManifestExam &other) const;

    int ManifestNo = 0;
    int ExamNo = 0;
    int ExamOrder = 0; // position in the manifest, from 1
    int ExamVersion = -1;
    QString ExamName;
    TDateTime ExamDate = 0;
    QString ExamDescription;
    TQuestionStyle ExamStyle = qsNone;
    int NoOfQuestions = 0;
    int NoOfTestQuestions = 0;
};

class TManifest
{
public:
    explicit TManifest(const QSqlDatabase &db);
    ~TManifest();
    TManifest(const TManifest &) = delete;
    TManifest &operator=(const TManifest &) = delete;

    // Whether the manifest of that number exists; remembers it for LoadFromFile. False below 1; a read that fails
    // raises.
    bool FindManifest(int manifestNo);
    // Reads the found manifest's header and, unless Loading is set, its examinations in delivery order; false
    // (the manifest as it was) when there is none. A read that fails raises.
    bool LoadFromFile();
    // Writes the header and rewrites every examination row in list order (examorder 1..n) in one transaction.
    // A manifest without a number, or with the proposed number when proposedNumber is true, takes the next
    // free number inside that transaction, so two workstations saving new manifests at once get two numbers;
    // a number typed for a new manifest that another has meanwhile raises EManifestError. Raises on any
    // failure, leaving the stored manifest unchanged.
    void SaveToFile(bool isNew = false, bool proposedNumber = false);
    // Removes the manifest's header and examination rows together.
    static void DeleteManifest(const QSqlDatabase &db, int manifestNo);
    // Every manifest's header (Loading set, no examinations), by number.
    static std::vector<std::unique_ptr<TManifest>> ListManifests(const QSqlDatabase &db);
    // The number a new manifest is offered: MAX + 1 (1 for none).
    static int ProposedNumber(const QSqlDatabase &db);

    const QSqlDatabase &Connection() const { return fDb; }
    bool FindExam(int examNo) const;
    // Appends an examination at the end, adding its counts to the manifest's.
    TManifestExam &AddExam(std::unique_ptr<TManifestExam> exam);
    // Removes the entry at index, taking its counts off the manifest's.
    void RemoveExam(int index);
    void MoveExam(int from, int to);
    // The manifest's question counts, summed again from its examinations.
    void SumCounts();

    void Assign(const TManifest &other);
    bool Compare(const TManifest &other) const;

    int ManifestNo = 0;
    int ManifestVersion = -1;
    QString ManifestName;
    TDateTime ExamDate = 0;
    QString ManifestDescription;
    // With a trailing separator once loaded, unless empty.
    QString Directory;
    TQuestionStyle ManifestStyle = qsNone;
    TExamStatus ManifestStatus = esNone;
    TDateTime CreateDate = 0;
    QString Creator;
    TDateTime ChangeDate = 0;
    QString Changer;
    QString Comments;
    int NoOfExams = 0;
    int NoOfQuestions = 0;
    int NoOfTestQuestions = 0;
    // The change count of the stored header as it was read (-1: not read); a save names it, so a header someone
    // else saved since is not replaced (EChangedByOther).
    qint64 RowVersion = -1;
    // When set, LoadFromFile reads the header only and leaves the examination list alone.
    bool Loading = false;
    // Whether the examinations have been read (or set) since the header was.
    bool ExamsRead = false;
    // The examinations in delivery order; the manifest owns them.
    std::vector<std::unique_ptr<TManifestExam>> ExamList;

private:
    QSqlDatabase fDb;
    int fFound = 0;
};
