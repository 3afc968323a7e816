#pragma once
// The header of a question: its key (bank, number, version) and the descriptive columns of its row in table qn,
// with the dataset it was read from. TQuestion adds the style, links and texts.
#include "data/Defaults.h"
#include "model/LoadLevels.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"
#include "util/TLHVDefs.h"

#include <QString>
#include <cstdint>
#include <memory>

class TRecordset;

class TCustomQuestion
{
public:
    TCustomQuestion();
    virtual ~TCustomQuestion();
    TCustomQuestion(const TCustomQuestion &) = delete;
    TCustomQuestion &operator=(const TCustomQuestion &) = delete;

    virtual void SetDatabaseType(TDatabaseType value) { fDatabaseType = value; }
    virtual bool Compare(const TCustomQuestion *other) const;
    virtual bool LoadFromFile(TRecordset *table) { return PartialLoadFromFile(table, llAll); }
    virtual bool PartialLoadFromFile(TRecordset *table, int level);
    virtual void AssignIndex(const TCustomQuestion *other);
    virtual void PartialSaveToFile(TRecordset *table, int level);
    virtual void SaveToFile(TRecordset *table) { PartialSaveToFile(table, llAll); }

    // Opens the table when needed and positions it on the row bank;number;version. A zero number means the
    // question's own; an empty bank the question's own, else the bank column of the current row.
    bool FindQuestion(TRecordset *table, int number, int version, const QString &bankName);
    void PartialSaveToDatabase(int level) { PartialSaveToFile(fTable, level); }
    void SetQuestionTable(TRecordset *table);
    // The next free number of the bank of this question (the highest plus one, 1 for an empty bank).
    int GetNextNumber(TRecordset *questionTable = nullptr) const;
    // Inside a write transaction: holds the bank's number lock (the one GetNextNumber takes) until the
    // transaction ends, so a number checked as free stays free.
    void LockNumbers() const;
    // The status of the current version of a number of this question's bank; 0 when there is none.
    int GetStatus(TRecordset *questionTable, int number) const;
    static QString GetTitle(const QString &bankName, int number, int version);

    // "bank\0000000042": the key lists, the clipboard and examinations find a question by.
    QString Index() const;
    void SetIndex(const QString &value);
    QString ShortIndex() const;
    // The key of the question's record lock ("bank_number").
    QString LockObject() const;

    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    int BankNumber() const { return fBankNumber; }
    void SetBankNumber(int v) { fBankNumber = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    TDateTime ChangedDate() const { return fChangedDate; }
    void SetChangedDate(TDateTime v) { fChangedDate = v; }
    const QString &Changer() const { return fChanger; }
    void SetChanger(const QString &v) { fChanger = v; }
    const QString &Comments() const { return fComments; }
    void SetComments(const QString &v) { fComments = v; }
    const QString &Course() const { return fCourse; }
    void SetCourse(const QString &v) { fCourse = v; }
    int CourseNo() const { return fCourseNo; }
    void SetCourseNo(int v) { fCourseNo = v; }
    TDateTime CreatedDate() const { return fCreatedDate; }
    void SetCreatedDate(TDateTime v) { fCreatedDate = v; }
    const QString &Creator() const { return fCreator; }
    void SetCreator(const QString &v) { fCreator = v; }
    const QString &DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString &v) { fDatabaseName = v; }
    TDatabaseType DatabaseType() const { return fDatabaseType; }
    const QString &Documents() const { return fDocuments; }
    void SetDocuments(const QString &v) { fDocuments = v; }
    int DomainNo() const { return fDomainNo; }
    void SetDomainNo(int v) { fDomainNo = v; }
    const QString &Equipment() const { return fEquipment; }
    void SetEquipment(const QString &v) { fEquipment = v; }
    bool IsLoaded() const { return fIsLoaded; }
    const QString &Objective() const { return fObjective; }
    void SetObjective(const QString &v) { fObjective = v; }
    int ObjectiveNo() const { return fObjectiveNo; }
    void SetObjectiveNo(int v) { fObjectiveNo = v; }
    bool OwnsTable() const { return fOwnsTable; }
    const QString &Personnel() const { return fPersonnel; }
    void SetPersonnel(const QString &v) { fPersonnel = v; }
    int QnTime() const { return fQnTime; }
    void SetQnTime(int v) { fQnTime = v; }
    const QString &Skill() const { return fSkill; }
    void SetSkill(const QString &v) { fSkill = v; }
    int SkillNo() const { return fSkillNo; }
    void SetSkillNo(int v) { fSkillNo = v; }
    TQuestionStatus Status() const { return fStatus; }
    void SetStatus(TQuestionStatus v) { fStatus = v; }
    const QString &Subject() const { return fSubject; }
    void SetSubject(const QString &v) { fSubject = v; }
    int SubjectNo() const { return fSubjectNo; }
    void SetSubjectNo(int v) { fSubjectNo = v; }
    const QString &Synopsis() const { return fSynopsis; }
    void SetSynopsis(const QString &v) { fSynopsis = v; }
    TRecordset *Table() const { return fTable; }
    // Another table frees the one the question owned.
    void SetTable(TRecordset *table);
    const QString &TableName() const { return fTableName; }
    const QString &Title() const { return fTitle; }
    void SetTitle(const QString &v) { fTitle = LeftWhole(v, 100); }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    // The change count of the stored row as it was read (-1: not read from a row), which a save names so that it
    // never replaces a row someone else saved since.
    qint64 RowVersion() const { return fRowVersion; }
    void SetRowVersion(qint64 v) { fRowVersion = v; }

protected:
    // Hands the question a table it created itself and frees with it.
    void SetOwnedTable(std::unique_ptr<TRecordset> table);
    void AssignHeader(const TCustomQuestion &other);

    QString fBankName;
    std::int32_t fBankNumber = 0;
    std::int32_t fNumber = -1;
    TDateTime fChangedDate = 0;
    QString fChanger;
    QString fComments;
    QString fCourse;
    std::int32_t fCourseNo = 0;
    TDateTime fCreatedDate = 0;
    QString fCreator;
    QString fDatabaseName;
    TDatabaseType fDatabaseType = dtMSDE;
    QString fDocuments;
    std::int32_t fDomainNo = 0;
    QString fEquipment;
    bool fIsLoaded = false;
    qint64 fRowVersion = -1;
    // Lives as long as the question: what is told later about a save (the end of a caller's transaction) is
    // dropped once the question has gone.
    std::shared_ptr<int> fAlive = std::make_shared<int>(0);
    QString fObjective;
    std::int32_t fObjectiveNo = 0;
    bool fOwnsTable = false;
    QString fPersonnel;
    std::int32_t fQnTime = 0;
    QString fSkill;
    std::int32_t fSkillNo = 0;
    TQuestionStatus fStatus = qstNone;
    QString fSubject;
    std::int32_t fSubjectNo = 0;
    QString fSynopsis;
    TRecordset *fTable = nullptr;
    std::unique_ptr<TRecordset> fOwnedTable;
    QString fTableName;
    QString fTitle;
    std::int32_t fVersion = -1;
};
