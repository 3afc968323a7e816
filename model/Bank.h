#pragma once
// A bank: one row of table banks, known everywhere by its file name. TCustomBank holds the row (identity, the
// defaults new questions take, numbering, default scores and, in two owned objects, the station defaults) and
// opens the bank's question tables; TBank adds the settings link (loading or opening a bank makes it the current
// bank of the settings object) and the objective lists.
#include "data/Defaults.h"
#include "model/Course.h"
#include "model/OSCEBorderDetail.h"
#include "model/OSCEScoreDetail.h"
#include "model/Objective.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"
#include "util/TypedStringList.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include <memory>

class TovDataset;
class TRecordset;

class TCustomBank
{
public:
    explicit TCustomBank(TovDataset *dataset = nullptr);
    TCustomBank(const TCustomBank &) = delete;
    TCustomBank &operator=(const TCustomBank &) = delete;
    virtual ~TCustomBank();

    virtual void Assign(const TCustomBank *source);
    // There are no per-bank table files to pack on the SQL back ends.
    virtual void PackQuestionTable(TovDataset *table, const QString &suffix);
    void PackQuestionTables();
    virtual bool OpenObjectiveTables() { return true; }
    virtual QString GetSkillName(int index);
    virtual void CloseObjectiveTables() {}
    // Opens one table restricted to this bank; True for no table, False for a dataset that is not a table.
    virtual bool OpenQuestionTable(TovDataset *table, const QString &name);
    virtual bool Compare(const TCustomBank *other) const;
    // Reads the current row; False only for no dataset.
    virtual bool LoadFromFile(TovDataset *dataset);
    virtual bool OpenQuestionTables();
    virtual void CloseQuestionTable(TovDataset *table);
    virtual void CloseQuestionTables();
    // Writes the current row (the caller has put it into Edit or Append) and posts; nothing without a file name.
    virtual void SaveToFile(TovDataset *dataset);

    // Loads the row of that file name through a query of its own, which the bank then keeps as its Dataset.
    bool LoadFromDatabase(const QSqlDatabase &connection, const QString &fileName);
    bool ContainsMultipleStyles() const { return true; }

    TovDataset *Dataset() const { return fDataset; }
    void SetDataset(TovDataset *value);
    TDatabaseType DatabaseType() const { return fDatabaseType; }
    void SetDatabaseType(TDatabaseType value) { fDatabaseType = value; }
    const QString &Directory() const { return fDirectory; }
    void SetDirectory(const QString &value) { fDirectory = value; }
    TovDataset *QuestionTable() const { return fQuestionTable; }
    void SetQuestionTable(TovDataset *value) { fQuestionTable = value; }

    const QString &Name() const { return fName; }
    void SetName(const QString &v) { fName = v; }
    const QString &Description() const { return fDescription; }
    void SetDescription(const QString &v) { fDescription = v; }
    TQuestionStyle DefaultQnStyle() const { return fDefaultQnStyle; }
    void SetDefaultQnStyle(TQuestionStyle v) { fDefaultQnStyle = v; }
    TBankStatus Status() const { return fStatus; }
    void SetStatus(TBankStatus v) { fStatus = v; }
    double CreateDate() const { return fCreateDate; }
    void SetCreateDate(double v) { fCreateDate = v; }
    const QString &Creator() const { return fCreator; }
    void SetCreator(const QString &v) { fCreator = v; }
    double ChangedDate() const { return fChangedDate; }
    void SetChangedDate(double v) { fChangedDate = v; }
    const QString &Changer() const { return fChanger; }
    void SetChanger(const QString &v) { fChanger = v; }
    TNumberStyle QnNumbering() const { return fQnNumbering; }
    void SetQnNumbering(TNumberStyle v) { fQnNumbering = v; }
    TNumberStyle ItemNumbering() const { return fItemNumbering; }
    void SetItemNumbering(TNumberStyle v) { fItemNumbering = v; }
    const QString &QnSeparator() const { return fQnSeparator; }
    void SetQnSeparator(const QString &v) { fQnSeparator = v; }
    const QString &ItemSeparator() const { return fItemSeparator; }
    void SetItemSeparator(const QString &v) { fItemSeparator = v; }
    int DefaultNoItems() const { return fDefaultNoItems; }
    void SetDefaultNoItems(int v) { fDefaultNoItems = v; }
    int DefaultNoOptions() const { return fDefaultNoOptions; }
    void SetDefaultNoOptions(int v) { fDefaultNoOptions = v; }
    bool KeepOldVersions() const { return fKeepOldVersions; }
    void SetKeepOldVersions(bool v) { fKeepOldVersions = v; }
    float CorrectScore() const { return fCorrectScore; }
    void SetCorrectScore(float v) { fCorrectScore = v; }
    float IncorrectScore() const { return fIncorrectScore; }
    void SetIncorrectScore(float v) { fIncorrectScore = v; }
    float VoidScore() const { return fVoidScore; }
    void SetVoidScore(float v) { fVoidScore = v; }
    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &v) { fFileName = v; }

    TOSCEBorderDetail *BorderDetail() const { return fBorderDetail.get(); }
    TOSCEScoreDetail *ScoreDetail() const { return fScoreDetail.get(); }

    // Station defaults, straight through to the owned details.
    TBorder HeaderBorder() const { return fBorderDetail->HeaderBorder(); }
    void SetHeaderBorder(TBorder v) { fBorderDetail->SetHeaderBorder(v); }
    TBorder QuestionBorder() const { return fBorderDetail->QuestionBorder(); }
    void SetQuestionBorder(TBorder v) { fBorderDetail->SetQuestionBorder(v); }
    TBorderLine HeaderBorderLine() const { return fBorderDetail->HeaderBorderLine(); }
    void SetHeaderBorderLine(TBorderLine v) { fBorderDetail->SetHeaderBorderLine(v); }
    TBorderLine RespBorderLine() const { return fBorderDetail->RespBorderLine(); }
    void SetRespBorderLine(TBorderLine v) { fBorderDetail->SetRespBorderLine(v); }
    TBorderLineWidth HeaderBorderWidth() const { return fBorderDetail->HeaderBorderWidth(); }
    void SetHeaderBorderWidth(TBorderLineWidth v) { fBorderDetail->SetHeaderBorderWidth(v); }
    TBorderLineWidth RespBorderWidth() const { return fBorderDetail->RespBorderWidth(); }
    void SetRespBorderWidth(TBorderLineWidth v) { fBorderDetail->SetRespBorderWidth(v); }
    TResponseBorderStyle ResponseBorder() const { return fBorderDetail->ResponseBorder(); }
    void SetResponseBorder(TResponseBorderStyle v) { fBorderDetail->SetResponseBorder(v); }
    float MaxScore() const { return fScoreDetail->MaxScore(); }
    void SetMaxScore(float v) { fScoreDetail->SetMaxScore(v); }
    float PassMark() const { return fScoreDetail->PassMark(); }
    void SetPassMark(float v) { fScoreDetail->SetPassMark(v); }
    float WeightedScore() const { return fScoreDetail->WeightedScore(); }
    void SetWeightedScore(float v) { fScoreDetail->SetWeightedScore(v); }
    float BonusMarks() const { return fScoreDetail->BonusMarks(); }
    void SetBonusMarks(float v) { fScoreDetail->SetBonusMarks(v); }
    float QnMaxScore() const { return fScoreDetail->QnMaxScore(); }
    void SetQnMaxScore(float v) { fScoreDetail->SetQnMaxScore(v); }
    float QnPassMark() const { return fScoreDetail->QnPassMark(); }
    void SetQnPassMark(float v) { fScoreDetail->SetQnPassMark(v); }
    float QnWeightedScore() const { return fScoreDetail->QnWeightedScore(); }
    void SetQnWeightedScore(float v) { fScoreDetail->SetQnWeightedScore(v); }
    TStringList &GradeScore() { return fScoreDetail->GradeScore(); }
    void SetGradeScore(const TStringList &v) { fScoreDetail->SetGradeScore(v); }
    TStringList &GradeText() { return fScoreDetail->GradeText(); }
    void SetGradeText(const TStringList &v) { fScoreDetail->SetGradeText(v); }
    TStringList &ResponseScore() { return fScoreDetail->ResponseScore(); }
    void SetResponseScore(const TStringList &v) { fScoreDetail->SetResponseScore(v); }
    TStringList &ResponseText() { return fScoreDetail->ResponseText(); }
    void SetResponseText(const TStringList &v) { fScoreDetail->SetResponseText(v); }
    TStringList &StationScore() { return fScoreDetail->StationScore(); }
    void SetStationScore(const TStringList &v) { fScoreDetail->SetStationScore(v); }
    TStringList &StationText() { return fScoreDetail->StationText(); }
    void SetStationText(const TStringList &v) { fScoreDetail->SetStationText(v); }
    TStringList &ImportanceScore() { return fScoreDetail->ImportanceScore(); }
    void SetImportanceScore(const TStringList &v) { fScoreDetail->SetImportanceScore(v); }
    TStringList &ImportanceText() { return fScoreDetail->ImportanceText(); }
    void SetImportanceText(const TStringList &v) { fScoreDetail->SetImportanceText(v); }
    int ImportanceDefault() const { return fScoreDetail->ImportanceDefault(); }
    void SetImportanceDefault(int v) { fScoreDetail->SetImportanceDefault(v); }
    bool PrintGrade() const { return fScoreDetail->PrintGrade(); }
    void SetPrintGrade(bool v) { fScoreDetail->SetPrintGrade(v); }
    bool PrintResponse() const { return fScoreDetail->PrintResponse(); }
    void SetPrintResponse(bool v) { fScoreDetail->SetPrintResponse(v); }
    bool PrintStation() const { return fScoreDetail->PrintStation(); }
    void SetPrintStation(bool v) { fScoreDetail->SetPrintStation(v); }
    bool PrintGradeScore() const { return fScoreDetail->PrintGradeScore(); }
    void SetPrintGradeScore(bool v) { fScoreDetail->SetPrintGradeScore(v); }
    bool PrintRespScore() const { return fScoreDetail->PrintRespScore(); }
    void SetPrintRespScore(bool v) { fScoreDetail->SetPrintRespScore(v); }
    bool PrintStationScore() const { return fScoreDetail->PrintStationScore(); }
    void SetPrintStationScore(bool v) { fScoreDetail->SetPrintStationScore(v); }
    bool GradeFirstOnly() const { return fScoreDetail->GradeFirstOnly(); }
    void SetGradeFirstOnly(bool v) { fScoreDetail->SetGradeFirstOnly(v); }
    bool RespFirstOnly() const { return fScoreDetail->RespFirstOnly(); }
    void SetRespFirstOnly(bool v) { fScoreDetail->SetRespFirstOnly(v); }
    bool StationFirstOnly() const { return fScoreDetail->StationFirstOnly(); }
    void SetStationFirstOnly(bool v) { fScoreDetail->SetStationFirstOnly(v); }

protected:
    QString fName;
    QString fDescription;
    TQuestionStyle fDefaultQnStyle = qsSingleCA;
    TBankStatus fStatus = bsActive;
    double fCreateDate = 0;
    QString fCreator;
    double fChangedDate = 0;
    QString fChanger;
    TNumberStyle fQnNumbering = nsNumeric;
    TNumberStyle fItemNumbering = nsUpperCase;
    QString fQnSeparator;
    QString fItemSeparator;
    int fDefaultNoItems = 4;
    int fDefaultNoOptions = 6;
    bool fKeepOldVersions = false;
    float fCorrectScore = 1;
    float fIncorrectScore = 0;
    float fVoidScore = 0;
    std::unique_ptr<TOSCEBorderDetail> fBorderDetail;
    std::unique_ptr<TOSCEScoreDetail> fScoreDetail;
    TovDataset *fDataset = nullptr;
    TDatabaseType fDatabaseType;
    QString fDirectory;
    QString fFileName;
    TovDataset *fQuestionTable = nullptr;

private:
    // The query LoadFromDatabase made: the bank frees it when it is freed or bound to another dataset.
    std::unique_ptr<TRecordset> fOwnRecordset;
    std::unique_ptr<TovDataset> fOwnDataset;
    bool OwnsDataset() const { return fOwnDataset != nullptr; }
};

class TBank : public TCustomBank
{
public:
    explicit TBank(TovDataset *dataset = nullptr);
    ~TBank() override;

    void Assign(const TCustomBank *source) override;
    bool OpenObjectiveTables() override;
    QString GetSkillName(int index) override;
    void CloseObjectiveTables() override;
    bool Compare(const TCustomBank *other) const override;
    bool LoadFromFile(TovDataset *dataset) override;
    bool OpenQuestionTables() override;
    void CloseQuestionTables() override;
    void SaveToFile(TovDataset *dataset) override;

    // Positions the dataset on the bank's row (the name is upper-cased).
    bool FindBank(TovDataset *dataset, const QString &fileName);
    // Edits the bank's row, or appends one, and writes it.
    void SaveBank(TovDataset *dataset);
    bool LoadConfiguration(TovDataset *dataset);
    void SaveConfiguration(TovDataset *dataset);
    // Makes this bank the current bank of the settings object.
    void GetBankDefaults();
    // Copies this bank's categories into the new bank and converts every question into it (question by question,
    // each in its own transaction); True when every question converted, the failures in failures.
    // progress is told how many questions are done out of how many, for the window's please-wait form.
    bool Convert(TBank *newBank, TQuestionStyle oldStyle, TQuestionStyle newStyle, QStringList *failures = nullptr,
                 const std::function<void(int done, int count)> &progress = {});

    // Objective bookkeeping: the tree of the objectives table, or the distinct texts of the bank's questions.
    void BuildObjectiveList(bool force);
    void BuildSkillList() { BuildObjectiveList(false); }
    // Files the numbers of the bank's active questions at the deepest objective node each one names.
    void AddQuestions();
    // The four-level hierarchy of the older back end: its tables do not exist here, so the list stays empty.
    void BuildDomainList();
    void BuildSubjectList(const class TObjectiveElement *element);
    void AddQuestionToObjective(int number, const QString &skill, const QString &subject);

    TStringList &CourseList() { return fCourseList; }
    TDomain *Domain() const { return fDomain; }
    TStringListOf<TDomain> &DomainList() { return *fDomainList; }
    TStringList &ExamList() { return fExamList; }
    int NextDomainNo() const { return fNextDomainNo; }
    void SetNextDomainNo(int v) { fNextDomainNo = v; }
    int NextExamNo() const { return fNextExamNo; }
    void SetNextExamNo(int v) { fNextExamNo = v; }
    int NextObjectiveNo() const { return fNextObjectiveNo; }
    void SetNextObjectiveNo(int v) { fNextObjectiveNo = v; }
    int NextSubjectNo() const { return fNextSubjectNo; }
    void SetNextSubjectNo(int v) { fNextSubjectNo = v; }
    // Level-0 nodes (TCourse) under their names when the objectives table is used, else plain objective texts.
    const TStringListOf<TCourse> &ObjectiveList() const { return *fObjectiveList; }
    TStringListOf<TCourse> &ObjectiveList() { return *fObjectiveList; }
    bool SaveDefaults() const { return fSaveDefaults; }
    void SetSaveDefaults(bool v) { fSaveDefaults = v; }
    TStringList &SkillList() { return fSkillList; }
    TStringList &SubjectList() { return fSubjectList; }

private:
    void FileQuestion(int number, const int path[5]);

    TStringList fCourseList;
    TDomain *fDomain = nullptr;
    std::unique_ptr<TStringListOf<TDomain>> fDomainList;
    TStringList fExamList;
    int fNextDomainNo = 1;
    int fNextExamNo = 1;
    int fNextObjectiveNo = 1;
    int fNextSubjectNo = 1;
    std::unique_ptr<TStringListOf<TCourse>> fObjectiveList;
    bool fSaveDefaults = false;
    TStringList fSkillList;
    TStringList fSubjectList;
};
