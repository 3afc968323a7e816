#pragma once
// One examination: its row of table exams (version -1) with name, dates, delivery settings, numbering, status and
// pass mark, and the version rules its question rows follow. The working copy is version -1 and the only one
// edited; stored versions 0, 1, 2 ... are frozen copies made by New Version, shown as version v + 2. A question
// at position p of version v is the examqn row keyed by version and position (data/ExamKey.h); its chosen items
// are examitem rows of the same version carrying the same number.
#include "util/DateTime.h"
#include "util/TLHVDefs.h"
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class IReportBuilder;
class TFormat;
class TovDataset;
class TQTIStringList;
class TRecordset;
struct TReportOptions;

enum TVarelExamType : int { weFormal, weSubject, weLuckyDip };

class TExam
{
public:
    explicit TExam(TRecordset *examTable = nullptr);
    explicit TExam(TovDataset *examTable);
    ~TExam();
    TExam(const TExam &) = delete;
    TExam &operator=(const TExam &) = delete;

    void Assign(const TExam *other);
    bool Compare(const TExam *other) const;
    // Positions the table on the examination's row (its number, version -1); false when it has none. A read
    // that fails raises.
    bool FindExam(TRecordset *table, int examNo);
    bool FindExam(int examNo) { return FindExam(fExamTable, examNo); }
    // Reads the table's current row; false without a table. A row that cannot be read raises.
    bool LoadFromFile();
    // Writes the properties into the current row of the table (put into edit or append state by the caller) and
    // posts it; nothing without a table or a number.
    void SaveToFile();
    // Posts the table's row in edit state naming the change count this examination read; the examination then
    // holds the row's new count.
    void PostVersioned();
    // Opens the data module's examination-question and examination-item tables on this examination's rows.
    bool OpenQuestionTables();
    void CloseQuestionTables();

    int GetExamQnNo(int position) const { return position + fStartQn - 1; }
    // The highest stored version; -1 when there is none.
    int LastVersion();
    // Whether the working copy holds any question: New Version is offered only then.
    bool CanMakeNewVersion();
    // The number the next stored version gets: MAX(version) + 1 over the question rows, 0 when only the
    // working copy has rows.
    int NextVersion();
    // Copies the working copy with its item rows into the next stored version, in one transaction; returns its
    // number. Raises EExamError for an examination without questions.
    int NewVersion();
    // Deletes stored version v with its question and item rows and closes the gap (later versions move down
    // by one), in one transaction; raises EExamError for a version that does not exist.
    void DeleteVersion(int version);
    // Adds the difference to the position of every question and item row of the examination, in one transaction;
    // raises EExamError before writing when a position would leave 1 to 9999.
    void Renumber(int difference);
    // Moves the examination with every dependent row (exams, examqn, examitem, manifestex) to a new number in one
    // transaction; raises EExamError when the number is below 1 or taken.
    void ChangeExamNo(int newExamNo);
    void SetExamInUse(bool inUse);

    // Counts of the working copy, all computed by one scan.
    int NoOfQuestions();
    int NoOfTestQuestions();
    int NoOfResponses();
    int NoOfRestStns();
    int ItemsPerQn();
    int LastExamQuestionNo();
    float MaxScore();
    // Writes the heading block (number and name, date, description, instructions) as the options ask; true
    // when anything was written.
    bool PrintToFile(IReportBuilder &target, const TReportOptions &options);
    // The web delivery product's QTI file: the document and assessment head, left open for the sections, and
    // the closing tags.
    void PrintToExport(TQTIStringList &out, const TReportOptions &options);
    void CloseExport(TQTIStringList &out, const TReportOptions &options);

    TRecordset *ExamTable() const { return fExamTable; }
    void SetExamTable(TRecordset *table) { fExamTable = table; }
    void SetExamTable(TovDataset *table);
    // Binds the examination to a table it owns (the store's row of it).
    void OwnExamTable(std::unique_ptr<TRecordset> table);
    const TFormat *Format() const { return fFormat.get(); }

    int ExamNo() const { return fExamNo; }
    // The change count of the examination's row as it was read (-1: not read from a row); a save names it, so a
    // row someone else saved since is not replaced.
    qint64 RowVersion() const { return fRowVersion; }
    void SetRowVersion(qint64 v) { fRowVersion = v; }
    void SetExamNo(int v) { fExamNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    const QString &Name() const { return fName; }
    void SetName(const QString &v) { fName = v; }
    TDateTime ExamDate() const { return fExamDate; }
    void SetExamDate(TDateTime v) { fExamDate = v; }
    TDateTime LastDate() const { return fLastDate; }
    void SetLastDate(TDateTime v) { fLastDate = v; }
    TDateTime FirstTime() const { return fFirstTime; }
    void SetFirstTime(TDateTime v) { fFirstTime = v; }
    TDateTime LastTime() const { return fLastTime; }
    void SetLastTime(TDateTime v) { fLastTime = v; }
    const QString &Description() const { return fDescription; }
    void SetDescription(const QString &v) { fDescription = v; }
    // The folder with a trailing separator; empty when none is set, and never a place to write then.
    const QString &Directory() const { return fDirectory; }
    void SetDirectory(const QString &v) { fDirectory = v; }
    const QString &Rubric() const { return fRubric; }
    void SetRubric(const QString &v) { fRubric = v; }
    TQuestionStyle Style() const { return fStyle; }
    void SetStyle(TQuestionStyle v) { fStyle = v; }
    TExamStatus Status() const { return fStatus; }
    void SetStatus(TExamStatus v) { fStatus = v; }
    int ExamDuration() const { return fExamDuration; }
    void SetExamDuration(int v) { fExamDuration = v; }
    int QuestionDuration() const { return fQuestionDuration; }
    void SetQuestionDuration(int v) { fQuestionDuration = v; }
    TDateTime CreateDate() const { return fCreateDate; }
    void SetCreateDate(TDateTime v) { fCreateDate = v; }
    const QString &Creator() const { return fCreator; }
    void SetCreator(const QString &v) { fCreator = v; }
    TDateTime ChangeDate() const { return fChangeDate; }
    void SetChangeDate(TDateTime v) { fChangeDate = v; }
    const QString &Changer() const { return fChanger; }
    void SetChanger(const QString &v) { fChanger = v; }
    bool Audit() const { return fAudit; }
    void SetAudit(bool v) { fAudit = v; }
    const QString &AuditFile() const { return fAuditFile; }
    void SetAuditFile(const QString &v) { fAuditFile = v; }
    bool KeepOldVersions() const { return fKeepOldVersions; }
    void SetKeepOldVersions(bool v) { fKeepOldVersions = v; }
    int StartQn() const { return fStartQn; }
    void SetStartQn(int v) { fStartQn = v; }
    TNumberStyle QnNumbering() const { return fQnNumbering; }
    void SetQnNumbering(TNumberStyle v) { fQnNumbering = v; }
    const QString &QnSeparator() const { return fQnSeparator; }
    void SetQnSeparator(const QString &v) { fQnSeparator = v; }
    TNumberStyle ItemNumbering() const { return fItemNumbering; }
    void SetItemNumbering(TNumberStyle v) { fItemNumbering = v; }
    const QString &ItemSeparator() const { return fItemSeparator; }
    void SetItemSeparator(const QString &v) { fItemSeparator = v; }
    bool OneAttemptExam() const { return fOneAttemptExam; }
    void SetOneAttemptExam(bool v) { fOneAttemptExam = v; }
    bool OneAttemptQuestion() const { return fOneAttemptQuestion; }
    void SetOneAttemptQuestion(bool v) { fOneAttemptQuestion = v; }
    bool ShuffleQuestions() const { return fShuffleQuestions; }
    void SetShuffleQuestions(bool v) { fShuffleQuestions = v; }
    bool ShuffleItems() const { return fShuffleItems; }
    void SetShuffleItems(bool v) { fShuffleItems = v; }
    bool AllowNavigation() const { return fAllowNavigation; }
    void SetAllowNavigation(bool v) { fAllowNavigation = v; }
    bool KOBAL() const { return fKOBAL; }
    void SetKOBAL(bool v) { fKOBAL = v; }
    bool Feedback() const { return fFeedback; }
    void SetFeedback(bool v) { fFeedback = v; }
    TVarelExamType VarelStyle() const { return fVarelStyle; }
    void SetVarelStyle(TVarelExamType v) { fVarelStyle = v; }
    bool IgnoreDates() const { return fIgnoreDates; }
    void SetIgnoreDates(bool v) { fIgnoreDates = v; }
    // The stored values (0: not fixed); NoOfQuestions and NoOfTestQuestions answer the computed ones then.
    int StoredNoOfQuestions() const { return fNoOfQuestions; }
    void SetNoOfQuestions(int v) { fNoOfQuestions = v; }
    int StoredNoOfTestQuestions() const { return fNoOfTestQuestions; }
    void SetNoOfTestQuestions(int v) { fNoOfTestQuestions = v; }
    int TestQuestionStart() const { return fTestQuestionStart; }
    void SetTestQuestionStart(int v) { fTestQuestionStart = v; }
    const QString &ExamWeek() const { return fExamWeek; }
    void SetExamWeek(const QString &v) { fExamWeek = v; }
    float Passmark() const { return fPassmark; }
    void SetPassmark(float v) { fPassmark = v; }
    bool InUse() const { return fInUse; }

private:
    friend class TExamStore;
    struct TColumn;
    static const std::vector<TColumn> &Columns();
    // Writes the properties into the current row of the table (in edit or append state) without posting.
    void WriteColumns(TRecordset &table) const;
    // The six computed counts, recomputed together from the working copy's rows. With questionsOnly only the
    // question and test question counts, which read the bank questions only where an examination sets each
    // statement of a true/false question as a question of its own; the other counts are left to be scanned
    // again when asked for.
    void ScanCounts(bool questionsOnly = false);
    QSqlDatabase &Db() const;

    TRecordset *fExamTable = nullptr;
    std::unique_ptr<TRecordset> fOwnTable;
    std::shared_ptr<const TFormat> fFormat;

    std::int32_t fExamNo = 0;
    std::int32_t fVersion = -1;
    QString fName;
    TDateTime fExamDate = 0, fLastDate = 0, fFirstTime = 0, fLastTime = 0;
    QString fDescription;
    QString fDirectory;
    QString fRubric;
    TQuestionStyle fStyle = qsNone;
    TExamStatus fStatus = esInactive;
    std::int32_t fExamDuration = 0;
    std::int32_t fQuestionDuration = 0;
    TDateTime fCreateDate = 0;
    QString fCreator;
    TDateTime fChangeDate = 0;
    QString fChanger;
    qint64 fRowVersion = -1;
    bool fAudit = false;
    QString fAuditFile;
    bool fKeepOldVersions = false;
    std::int32_t fStartQn = 0;
    TNumberStyle fQnNumbering = nsNumeric;
    QString fQnSeparator = QStringLiteral(".");
    TNumberStyle fItemNumbering = nsUpperCase;
    QString fItemSeparator = QStringLiteral(".");
    bool fOneAttemptExam = false;
    bool fOneAttemptQuestion = false;
    bool fShuffleQuestions = false;
    bool fShuffleItems = false;
    bool fAllowNavigation = true;
    bool fKOBAL = false;
    bool fFeedback = false;
    TVarelExamType fVarelStyle = weFormal;
    bool fIgnoreDates = false;
    std::int32_t fNoOfQuestions = 0;
    std::int32_t fNoOfTestQuestions = 0;
    std::int32_t fTestQuestionStart = 0;
    QString fExamWeek;
    float fPassmark = 0;
    bool fInUse = false;

    // Computed counts.
    std::int32_t fCountQuestions = 0, fCountResponses = 0, fCountTestQuestions = 0, fItemsPerQn = 0, fRestStations = 0,
                 fLastPosition = 0;
};
