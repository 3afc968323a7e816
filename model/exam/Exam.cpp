#include "model/exam/Exam.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Format.h"
#include "data/Recordset.h"
#include "data/ShowType.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/BaseQuestion.h"
#include "model/EMQuestion.h"
#include "model/ModelError.h"
#include "model/Question.h"
#include "model/ReportBuilder.h"
#include "model/exam/ExamError.h"
#include "model/exam/ExamQn.h"
#include "richtext/RichDocument.h"
#include "util/SysUtils.h"
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace
{

QString Flag(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

bool SameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void SetDate(TField *field, TDateTime value)
{
    if (IsNullDate(value))
        field->Clear();
    else
        field->SetAsDateTime(value);
}

int IntValue(QSqlDatabase &db, const QString &bracketSql, const QVariantList &values, int whenNull)
{
    QSqlQuery q = ExecSqlValues(db, bracketSql, values);
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : whenNull;
}

} // namespace

TExam::TExam(TRecordset *examTable) : fExamTable(examTable) {}

TExam::TExam(TovDataset *examTable)
{
    SetExamTable(examTable);
}

TExam::~TExam() = default;

void TExam::SetExamTable(TovDataset *table)
{
    if (TRecordset *rs = GetUnderlyingDataset(table))
        fExamTable = rs;
}

QSqlDatabase &TExam::Db() const
{
    return MainConnection();
}

void TExam::Assign(const TExam *other)
{
    if (!other)
        return;
    auto *source = const_cast<TExam *>(other);
    fExamNo = other->fExamNo;
    fVersion = other->fVersion;
    fName = other->fName;
    fExamDate = other->fExamDate;
    fLastDate = other->fLastDate;
    fFirstTime = other->fFirstTime;
    fLastTime = other->fLastTime;
    fDescription = other->fDescription;
    fDirectory = other->fDirectory;
    fRubric = other->fRubric;
    fStyle = other->fStyle;
    fStatus = other->fStatus;
    fExamDuration = other->fExamDuration;
    fQuestionDuration = other->fQuestionDuration;
    fCreateDate = other->fCreateDate;
    fCreator = other->fCreator;
    fChangeDate = other->fChangeDate;
    fChanger = other->fChanger;
    fAudit = other->fAudit;
    fAuditFile = other->fAuditFile;
    fKeepOldVersions = other->fKeepOldVersions;
    fStartQn = other->fStartQn;
    fQnNumbering = other->fQnNumbering;
    fQnSeparator = other->fQnSeparator;
    fItemNumbering = other->fItemNumbering;
    fItemSeparator = other->fItemSeparator;
    fOneAttemptExam = other->fOneAttemptExam;
    fOneAttemptQuestion = other->fOneAttemptQuestion;
    fShuffleQuestions = other->fShuffleQuestions;
    fShuffleItems = other->fShuffleItems;
    fAllowNavigation = other->fAllowNavigation;
    fKOBAL = other->fKOBAL;
    fFeedback = other->fFeedback;
    fVarelStyle = other->fVarelStyle;
    fIgnoreDates = other->fIgnoreDates;
    // Through the getters, so an examination without fixed counts hands on what it holds.
    fNoOfQuestions = source->NoOfQuestions();
    fNoOfTestQuestions = source->NoOfTestQuestions();
    fTestQuestionStart = other->fTestQuestionStart;
    fExamWeek = other->fExamWeek;
    fPassmark = other->fPassmark;
    fInUse = other->fInUse;
}

bool TExam::Compare(const TExam *other) const
{
    if (!other)
        return false;
    auto *source = const_cast<TExam *>(other);
    return fExamNo == other->fExamNo && fVersion == other->fVersion && fName == other->fName &&
           SameNumber(fExamDate, other->fExamDate) && SameNumber(fLastDate, other->fLastDate) &&
           SameNumber(fFirstTime, other->fFirstTime) && SameNumber(fLastTime, other->fLastTime) &&
           fDescription == other->fDescription && fDirectory == other->fDirectory && fRubric == other->fRubric &&
           fStyle == other->fStyle && fStatus == other->fStatus && fExamDuration == other->fExamDuration &&
           fQuestionDuration == other->fQuestionDuration && SameNumber(fCreateDate, other->fCreateDate) &&
           fCreator == other->fCreator && SameNumber(fChangeDate, other->fChangeDate) && fChanger == other->fChanger &&
           fAudit == other->fAudit && fAuditFile == other->fAuditFile && fKeepOldVersions == other->fKeepOldVersions &&
           fStartQn == other->fStartQn && fQnNumbering == other->fQnNumbering && fQnSeparator == other->fQnSeparator &&
           fItemNumbering == other->fItemNumbering && fItemSeparator == other->fItemSeparator &&
           fOneAttemptExam == other->fOneAttemptExam && fOneAttemptQuestion == other->fOneAttemptQuestion &&
           fShuffleQuestions == other->fShuffleQuestions && fShuffleItems == other->fShuffleItems &&
           fAllowNavigation == other->fAllowNavigation && fKOBAL == other->fKOBAL && fFeedback == other->fFeedback &&
           fVarelStyle == other->fVarelStyle && fIgnoreDates == other->fIgnoreDates &&
           fNoOfQuestions == source->NoOfQuestions() && fNoOfTestQuestions == source->NoOfTestQuestions() &&
           fTestQuestionStart == other->fTestQuestionStart && fExamWeek == other->fExamWeek &&
           SameNumber(fPassmark, other->fPassmark) && fInUse == other->fInUse;
}

bool TExam::FindExam(TRecordset *table, int examNo)
{
    if (!table || examNo < 1)
        return false;
    try {
        if (!table->Active())
            table->Open();
        return table->Locate(QStringLiteral("examno;version"), {examNo, -1});
    } catch (const std::exception &e) {
        return Failed("TExam::FindExam", e);
    }
}

bool TExam::LoadFromFile()
{
    if (!fExamTable)
        return false;
    try {
        const TRecordset &t = *fExamTable;
        auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
        auto flag = [&f](const char *name) { return ExamFlag(f(name)->AsString()); };
        fExamNo = f("examno")->AsInteger();
        fVersion = f("version")->IsNull() ? -1 : f("version")->AsInteger();
        fName = f("examname")->AsString();
        fExamDate = f("examdate")->AsDateTime();
        fLastDate = f("lastdate")->AsDateTime();
        fFirstTime = f("firsttime")->AsDateTime();
        fLastTime = f("lasttime")->AsDateTime();
        fDescription = f("description")->AsString();
        fDirectory = f("directory")->AsString();
        // An empty folder stays empty: a lone separator would make the root a place to write.
        if (!fDirectory.isEmpty() && !fDirectory.endsWith(u'/'))
            fDirectory += u'/';
        fRubric = f("rubric")->AsString();
        fStyle = static_cast<TQuestionStyle>(f("style")->AsInteger());
        fStatus = static_cast<TExamStatus>(f("status")->AsInteger());
        fExamDuration = f("examduration")->AsInteger();
        fQuestionDuration = f("qnduration")->AsInteger();
        fCreateDate = f("createdate")->AsDateTime();
        fCreator = f("createdby")->AsString();
        fChangeDate = f("changedate")->AsDateTime();
        fChanger = f("changedby")->AsString();
        fAudit = flag("audit");
        fAuditFile = f("auditlog")->AsString();
        fKeepOldVersions = flag("keepold");
        fStartQn = f("startqn")->AsInteger();
        fQnNumbering = static_cast<TNumberStyle>(f("qnnostyle")->AsInteger());
        fQnSeparator = f("qnsep")->AsString();
        fItemNumbering = static_cast<TNumberStyle>(f("itemnostyle")->AsInteger());
        fItemSeparator = f("itemsep")->AsString();
        fOneAttemptExam = flag("oneattexam");
        fOneAttemptQuestion = flag("oneattqn");
        fShuffleQuestions = flag("qnorder");
        fShuffleItems = flag("itemorder");
        fAllowNavigation = flag("qnnavig");
        fKOBAL = flag("kobal");
        fFeedback = flag("feedback");
        fVarelStyle = static_cast<TVarelExamType>(f("varelstyle")->AsInteger());
        fIgnoreDates = flag("ignoredates");
        fNoOfQuestions = f("noofquestions")->AsInteger();
        fNoOfTestQuestions = f("noofvalidation")->AsInteger();
        fTestQuestionStart = f("validationstart")->AsInteger();
        fExamWeek = f("examweek")->AsString();
        fPassmark = f("passmark")->IsNull() ? NAN : float(f("passmark")->AsFloat());
        fInUse = (f("inuse")->AsInteger() & 1) != 0;
        return true;
    } catch (const std::exception &e) {
        return Failed("TExam::LoadFromFile", e);
    }
}

void TExam::SaveToFile()
{
    if (!fExamTable || fExamNo < 1)
        return;
    TRecordset &t = *fExamTable;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    f("examno")->SetAsInteger(fExamNo);
    f("version")->SetAsInteger(fVersion);
    f("examname")->SetAsString(fName.left(250));
    SetDate(f("examdate"), fExamDate);
    SetDate(f("lastdate"), fLastDate);
    SetDate(f("firsttime"), fFirstTime);
    SetDate(f("lasttime"), fLastTime);
    f("description")->SetAsString(fDescription);
    f("directory")->SetAsString(fDirectory.left(250));
    f("rubric")->SetAsString(fRubric);
    f("style")->SetAsInteger(fStyle);
    f("status")->SetAsInteger(fStatus);
    f("examduration")->SetAsInteger(fExamDuration);
    f("qnduration")->SetAsInteger(fQuestionDuration);
    SetDate(f("createdate"), fCreateDate);
    f("createdby")->SetAsString(fCreator.left(50));
    SetDate(f("changedate"), fChangeDate);
    f("changedby")->SetAsString(fChanger.left(50));
    f("audit")->SetAsString(Flag(fAudit));
    f("auditlog")->SetAsString(fAuditFile.left(250));
    f("keepold")->SetAsString(Flag(fKeepOldVersions));
    f("startqn")->SetAsInteger(fStartQn);
    f("qnnostyle")->SetAsInteger(fQnNumbering);
    f("qnsep")->SetAsString(fQnSeparator.left(10));
    f("itemnostyle")->SetAsInteger(fItemNumbering);
    f("itemsep")->SetAsString(fItemSeparator.left(10));
    f("oneattexam")->SetAsString(Flag(fOneAttemptExam));
    f("oneattqn")->SetAsString(Flag(fOneAttemptQuestion));
    f("qnorder")->SetAsString(Flag(fShuffleQuestions));
    f("itemorder")->SetAsString(Flag(fShuffleItems));
    f("qnnavig")->SetAsString(Flag(fAllowNavigation));
    f("kobal")->SetAsString(Flag(fKOBAL));
    f("feedback")->SetAsString(Flag(fFeedback));
    f("varelstyle")->SetAsInteger(fVarelStyle);
    f("ignoredates")->SetAsString(Flag(fIgnoreDates));
    f("noofquestions")->SetAsInteger(fNoOfQuestions);
    f("noofvalidation")->SetAsInteger(fNoOfTestQuestions);
    f("validationstart")->SetAsInteger(fTestQuestionStart);
    f("examweek")->SetAsString(fExamWeek.left(50));
    f("passmark")->SetAsFloat(fPassmark);
    f("inuse")->SetAsInteger(fInUse ? 1 : 0);
    t.Post();
}

bool TExam::OpenQuestionTables()
{
    if (fExamNo < 1)
        return true;
    if (!dmTHData)
        return false;
    try {
        const TSqlParams params = {{QStringLiteral(":examno"), fExamNo}};
        for (const auto &[table, name] :
             {std::pair{dmTHData->dsExamQn.get(), "examqn"}, std::pair{dmTHData->dsExamItem.get(), "examitem"}}) {
            if (!table)
                return false;
            if (table->Active())
                table->Close();
            table->SetTableName(QLatin1String(name));
            table->SetFilter(QStringLiteral("[examno] = :examno"), params);
            table->SetFiltered(true);
            table->Open();
        }
        return true;
    } catch (const std::exception &e) {
        return Failed("TExam::OpenQuestionTables", e);
    }
}

void TExam::CloseQuestionTables()
{
    if (!dmTHData)
        return;
    for (TovTable *table : {dmTHData->dsExamQn.get(), dmTHData->dsExamItem.get()})
        if (table && table->Active())
            table->Close();
}

int TExam::LastVersion()
{
    return IntValue(Db(), "SELECT MAX([version]) FROM [dbo].[examqn] WHERE [examno] = ?", {fExamNo}, -1);
}

bool TExam::CanMakeNewVersion()
{
    return fExamNo >= 1 && IntValue(Db(), "SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = -1",
                                    {fExamNo}, 0) > 0;
}

int TExam::NextVersion()
{
    // With working-copy rows MAX is at least -1, so the first stored version is 0 and none is skipped.
    return std::max(LastVersion(), -1) + 1;
}

int TExam::NewVersion()
{
    QSqlDatabase &db = Db();
    TTransaction transaction(db);
    // Two workstations making a version of the same examination take their numbers one after the other.
    LockNextId(db, QStringLiteral("examqn"), QStringLiteral("[examno] = :examno"),
               {{QStringLiteral(":examno"), fExamNo}});
    if (!CanMakeNewVersion())
        throw EExamError(QStringLiteral("%1 %2 has no questions, so no new version can be made of it.")
                             .arg(Defaults->ExamLabel)
                             .arg(fExamNo));
    const int version = NextVersion();
    sp_ExamCopy(db, fExamNo, -1, fExamNo, version);
    transaction.Commit();
    return version;
}

void TExam::DeleteVersion(int version)
{
    QSqlDatabase &db = Db();
    TTransaction transaction(db);
    if (version < 0 || version > LastVersion())
        throw EExamError(QStringLiteral("Version %1 of %2 %3 does not exist.")
                             .arg(version + 2)
                             .arg(Defaults->ExamLabel)
                             .arg(fExamNo));
    sp_ExamDeleteVersion(db, fExamNo, version);
    // The later versions move down by one, so stored versions stay numbered without gaps.
    ExecSqlValues(db,
                  "UPDATE [dbo].[examqn] SET [version] = [version] - 1, [examqnno] = [examqnno] - 10000 "
                  "WHERE [examno] = ? AND [version] > ?",
                  {fExamNo, version});
    ExecSqlValues(db,
                  "UPDATE [dbo].[examitem] SET [version] = [version] - 1, [examqnno] = [examqnno] - 10000 "
                  "WHERE [examno] = ? AND [version] > ?",
                  {fExamNo, version});
    ExecSqlValues(db, "UPDATE [dbo].[exams] SET [version] = [version] - 1 WHERE [examno] = ? AND [version] > ?",
                  {fExamNo, version});
    transaction.Commit();
}

void TExam::Renumber(int difference)
{
    if (difference == 0 || fExamNo < 1)
        return;
    QSqlDatabase &db = Db();
    TTransaction transaction(db);
    for (const char *table : {"examqn", "examitem"}) {
        QSqlQuery q = ExecSqlValues(db,
                                    QStringLiteral("SELECT MIN([examqnno] % 10000), MAX([examqnno] % 10000) FROM "
                                                   "[dbo].[%1] WHERE [examno] = ?")
                                        .arg(QLatin1String(table)),
                                    {fExamNo});
        if (q.next() && !q.value(0).isNull() &&
            (q.value(0).toInt() + difference < 1 || q.value(1).toInt() + difference > 9999))
            throw EExamError(QStringLiteral("Moving the questions of %1 %2 by %3 would take them outside the "
                                            "positions 1 to 9999.")
                                 .arg(Defaults->ExamLabel)
                                 .arg(fExamNo)
                                 .arg(difference));
    }
    ExecSqlValues(db, "UPDATE [dbo].[examitem] SET [examqnno] = [examqnno] + ? WHERE [examno] = ?",
                  {difference, fExamNo});
    // exqnno holds the position alone and moves with it.
    ExecSqlValues(db,
                  "UPDATE [dbo].[examqn] SET [examqnno] = [examqnno] + ?, [exqnno] = [exqnno] + ? WHERE [examno] = ?",
                  {difference, difference, fExamNo});
    transaction.Commit();
}

void TExam::ChangeExamNo(int newExamNo)
{
    if (newExamNo == fExamNo)
        return;
    if (newExamNo < 1)
        throw EExamError(QStringLiteral("%1 number %2 is not valid.").arg(Defaults->ExamLabel).arg(newExamNo));
    if (fExamNo < 1) {
        fExamNo = newExamNo;
        return;
    }
    QSqlDatabase &db = Db();
    TTransaction transaction(db);
    LockNextId(db, QStringLiteral("exams"));
    // Rows left under the new number would become this examination's questions.
    for (const char *table : {"exams", "examqn", "examitem"})
        if (IntValue(db, QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [examno] = ?").arg(QLatin1String(table)),
                     {newExamNo}, 0) > 0)
            throw EExamError(QStringLiteral("%1 %2 already exists.").arg(Defaults->ExamLabel).arg(newExamNo));
    for (const char *table : {"exams", "examqn", "examitem", "manifestex"})
        ExecSqlValues(db,
                      QStringLiteral("UPDATE [dbo].[%1] SET [examno] = ? WHERE [examno] = ?").arg(QLatin1String(table)),
                      {newExamNo, fExamNo});
    transaction.Commit();
    fExamNo = newExamNo;
}

void TExam::SetExamInUse(bool inUse)
{
    if (!fExamTable || fExamNo < 1)
        return;
    // The flag belongs to this examination's row, wherever the table stood.
    if (!FindExam(fExamNo))
        throw EExamError(QStringLiteral("%1 %2 was not found.").arg(Defaults->ExamLabel).arg(fExamNo));
    fExamTable->Edit();
    fExamTable->FieldByName(QStringLiteral("inuse"))->SetAsInteger(inUse ? 1 : 0);
    fExamTable->Post();
    fInUse = inUse;
}

void TExam::ScanCounts()
{
    fCountQuestions = fCountResponses = fCountTestQuestions = fItemsPerQn = fRestStations = fLastPosition = 0;
    if (fExamNo < 1 || !IsConnected(Db()))
        return;
    TReadTransaction reads(Db());
    // The chosen items of every working-copy question, read at once.
    QHash<int, int> chosen;
    {
        QSqlQuery q = ExecSqlValues(Db(),
                                    "SELECT [examqnno], COUNT(*) FROM [dbo].[examitem] WHERE [examno] = ? AND "
                                    "[version] = -1 GROUP BY [examqnno]",
                                    {fExamNo});
        while (q.next())
            chosen.insert(q.value(0).toInt(), q.value(1).toInt());
    }
    TRecordset rows;
    rows.SetCommandType(cmdText);
    rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] < 0"));
    rows.SetParams({{QStringLiteral(":e"), fExamNo}});
    rows.Open();
    TCustomBank bank;
    TExamQn qn(&rows);
    qn.SetCurrentBank(&bank);
    auto same = [this](int n) {
        if (fItemsPerQn == 0)
            fItemsPerQn = n;
        else if (fItemsPerQn != n)
            fItemsPerQn = -1;
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        qn.SetCurrentExam(this);
        if (!qn.LoadFromFile())
            throw EExamError(QStringLiteral("A question row of %1 %2 does not hold a position of its version.")
                                 .arg(Defaults->ExamLabel)
                                 .arg(fExamNo));
        const int test = qn.TestQn() ? 1 : 0;
        switch (qn.Style()) {
        case qsSingleCA:
        case qsSingleTF:
            ++fCountQuestions;
            ++fCountResponses;
            fCountTestQuestions += test;
            same(1);
            break;
        case qsMultipleTF: {
            const int n = chosen.value(qn.ExamQnNo(), 0) > 0 ? chosen.value(qn.ExamQnNo()) : qn.GetItemCount();
            same(n);
            if (fStyle == qsSingleTF) {
                fCountQuestions += n;
                fCountResponses += n;
                fCountTestQuestions += test * n;
            } else {
                ++fCountQuestions;
                fCountResponses += n;
                fCountTestQuestions += test;
            }
            break;
        }
        case qsExtended:
            same(qn.GetItemCount());
            ++fCountQuestions;
            ++fCountResponses;
            fCountTestQuestions += test;
            break;
        case qsOSCE: {
            ++fCountQuestions;
            fCountTestQuestions += test;
            const TOSCEStnStyle style = qn.OSCEStnStyle();
            if (style != ossWritten && style != ossInteractive && style != ossRolePlay)
                ++fRestStations;
            break;
        }
        default:
            break;
        }
        ++fLastPosition;
    }
}

int TExam::NoOfQuestions()
{
    if (fNoOfQuestions != 0)
        return fNoOfQuestions;
    ScanCounts();
    return fCountQuestions;
}

int TExam::NoOfTestQuestions()
{
    if (!Defaults->ShowTestQns() || fNoOfTestQuestions != 0)
        return fNoOfTestQuestions;
    ScanCounts();
    return fCountTestQuestions;
}

int TExam::NoOfResponses()
{
    ScanCounts();
    return fCountResponses;
}

int TExam::NoOfRestStns()
{
    if (fRestStations == 0)
        ScanCounts();
    return fRestStations;
}

int TExam::ItemsPerQn()
{
    if (fItemsPerQn == 0)
        ScanCounts();
    return fItemsPerQn;
}

int TExam::LastExamQuestionNo()
{
    ScanCounts();
    return fLastPosition;
}

float TExam::MaxScore()
{
    float total = 0;
    if (fExamNo < 1)
        return total;
    TRecordset rows;
    rows.SetCommandType(cmdText);
    rows.SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] = :v ORDER BY [examqnno]"));
    rows.SetParams({{QStringLiteral(":e"), fExamNo}, {QStringLiteral(":v"), fVersion}});
    rows.Open();
    TCustomBank bank;
    TExamQn qn(&rows);
    qn.SetCurrentBank(&bank);
    std::unique_ptr<TQuestion> question;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (!qn.LoadFromFile())
            continue;
        // The rows of an extended-matching question placed item by item share one load.
        if (!question || question->BankName().compare(qn.BankName(), Qt::CaseInsensitive) != 0 ||
            question->Number() != qn.BankQnNo()) {
            question = std::make_unique<TQuestion>(qn.BankName(), -1, qn.BankQnNo());
            if (!qn.GetPartialQn(question.get(), 8)) {
                question.reset();
                continue;
            }
            if (TBaseQuestion *text = question->Text(Defaults->Language))
                if (TCustomBank *own = qn.CurrentBank())
                    text->GetDefaultScores(QuestionBankDefaults(*own));
        } else if (qn.Style() != qsExtended) {
            continue;
        }
        const TBaseQuestion *text = question->Text(Defaults->Language);
        if (!text)
            continue;
        if (const auto *em = dynamic_cast<const TEMQuestion *>(text); em && qn.BankItemNo() > 0) {
            // One row stands for one stem only.
            if (const TEMItem *stem = em->Stem(qn.BankItemNo() - 1); stem && !std::isnan(stem->Correct()))
                total += stem->Correct();
        } else {
            total += text->GetMaxScore();
        }
    }
    return total;
}
