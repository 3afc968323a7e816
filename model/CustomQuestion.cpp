#include "model/CustomQuestion.h"
#include "model/ModelError.h"

#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "util/SysUtils.h"

#include <QSqlQuery>

namespace
{

void WriteDate(TField *field, TDateTime value)
{
    if (value == 0)
        field->Clear();
    else
        field->SetAsDateTime(value);
}

// A bank's question numbers: taking one and checking a shown one hold the same number lock.
const QString kNumberTable = QStringLiteral("qn");
const QString kNumberScope = QStringLiteral("[bank] = :bank");

} // namespace

TCustomQuestion::TCustomQuestion() = default;
TCustomQuestion::~TCustomQuestion() = default;

bool TCustomQuestion::Compare(const TCustomQuestion *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fStatus == other->fStatus && fTitle == other->fTitle && fSynopsis == other->fSynopsis &&
           fComments == other->fComments && fCreator == other->fCreator && fCreatedDate == other->fCreatedDate &&
           fChanger == other->fChanger && fChangedDate == other->fChangedDate && fCourse == other->fCourse &&
           fSkill == other->fSkill && fSubject == other->fSubject && fObjective == other->fObjective &&
           fDomainNo == other->fDomainNo && fCourseNo == other->fCourseNo && fSkillNo == other->fSkillNo &&
           fSubjectNo == other->fSubjectNo && fObjectiveNo == other->fObjectiveNo && fPersonnel == other->fPersonnel &&
           fEquipment == other->fEquipment && fQnTime == other->fQnTime && fDocuments == other->fDocuments;
}

void TCustomQuestion::AssignHeader(const TCustomQuestion &o)
{
    AssignIndex(&o);
    fStatus = o.fStatus;
    fTitle = o.fTitle;
    fSynopsis = o.fSynopsis;
    fComments = o.fComments;
    fCreator = o.fCreator;
    fCreatedDate = o.fCreatedDate;
    fChanger = o.fChanger;
    fChangedDate = o.fChangedDate;
    fCourse = o.fCourse;
    fSkill = o.fSkill;
    fSubject = o.fSubject;
    fObjective = o.fObjective;
    fDomainNo = o.fDomainNo;
    fCourseNo = o.fCourseNo;
    fSkillNo = o.fSkillNo;
    fSubjectNo = o.fSubjectNo;
    fObjectiveNo = o.fObjectiveNo;
    fPersonnel = o.fPersonnel;
    fEquipment = o.fEquipment;
    fQnTime = o.fQnTime;
    fDocuments = o.fDocuments;
    fRowVersion = o.fRowVersion;
    fDatabaseType = o.fDatabaseType;
    fDatabaseName = o.fDatabaseName;
    fTableName = o.fTableName;
}

bool TCustomQuestion::PartialLoadFromFile(TRecordset *table, int level)
{
    bool result = false;
    try {
        if (table && level != 0) {
            SetTable(table);
            const TRecordset &t = *table;
            fNumber = t.FieldByName(t.FindField(QStringLiteral("qnnumber")) ? QStringLiteral("qnnumber")
                                                                            : QStringLiteral("number"))
                          ->AsInteger();
            fVersion = t.FieldByName(QStringLiteral("version"))->AsInteger();
            fBankName = t.FieldByName(QStringLiteral("bank"))->AsString();
            fBankNumber = fNumber;
            const TField *rowVersion = t.FindField(kRowVersionColumn);
            fRowVersion = rowVersion ? rowVersion->AsInteger() : -1;
            const TField *status = t.FindField(QStringLiteral("status"));
            fStatus = static_cast<TQuestionStatus>(status ? status->AsInteger() : 0);
            if (level != llExamination) {
                fTitle = LeftWhole(t.FieldByName(QStringLiteral("title"))->AsString(), 100);
                fSynopsis = t.FieldByName(QStringLiteral("synopsis"))->AsString();
                fComments = t.FieldByName(QStringLiteral("comments"))->AsString();
                fCreator = t.FieldByName(QStringLiteral("createdby"))->AsString();
                fCreatedDate = t.FieldByName(QStringLiteral("created"))->AsDateTime();
                fChanger = t.FieldByName(QStringLiteral("changedby"))->AsString();
                fChangedDate = t.FieldByName(QStringLiteral("changed"))->AsDateTime();
                fCourse = t.FieldByName(QStringLiteral("course"))->AsString();
                fSkill = t.FieldByName(QStringLiteral("skill"))->AsString();
                fSubject = t.FieldByName(QStringLiteral("subject_memo"))->AsString();
                fObjective = t.FieldByName(QStringLiteral("objective"))->AsString();
                fDomainNo = t.FieldByName(QStringLiteral("domain_no"))->AsInteger();
                fCourseNo = t.FieldByName(QStringLiteral("course_no"))->AsInteger();
                fSkillNo = t.FieldByName(QStringLiteral("skill_no"))->AsInteger();
                fSubjectNo = t.FieldByName(QStringLiteral("subject_no"))->AsInteger();
                fObjectiveNo = t.FieldByName(QStringLiteral("objective_no"))->AsInteger();
                fPersonnel = t.FieldByName(QStringLiteral("personnel"))->AsString();
                fEquipment = t.FieldByName(QStringLiteral("equipment"))->AsString();
                fQnTime = t.FieldByName(t.FindField(QStringLiteral("stntime")) ? QStringLiteral("stntime")
                                                                               : QStringLiteral("qntime"))
                              ->AsInteger();
                fDocuments = t.FieldByName(QStringLiteral("documents"))->AsString();
            }
            result = true;
        }
    } catch (const std::exception &e) {
        result = Failed("TCustomQuestion::PartialLoadFromFile", e);
    }
    fIsLoaded = result;
    return result;
}

void TCustomQuestion::AssignIndex(const TCustomQuestion *other)
{
    if (!other)
        return;
    fBankName = other->fBankName;
    fNumber = other->fNumber;
    fBankNumber = other->fBankNumber;
    fVersion = other->fVersion;
}

void TCustomQuestion::PartialSaveToFile(TRecordset *table, int level)
{
    if (static_cast<std::int16_t>(level) == 0)
        return;
    if (table)
        SetTable(table);
    if (!fTable)
        return;
    TRecordset &t = *fTable;
    t.FieldByName(t.FindField(QStringLiteral("qnnumber")) ? QStringLiteral("qnnumber") : QStringLiteral("number"))
        ->SetAsInteger(fNumber);
    const QString bank = fBankName.trimmed();
    if (bank.isEmpty())
        t.FieldByName(QStringLiteral("bank"))->Clear();
    else
        t.FieldByName(QStringLiteral("bank"))->SetAsString(bank);
    t.FieldByName(QStringLiteral("version"))->SetAsInteger(fVersion);
    if (TField *status = t.FindField(QStringLiteral("status")))
        status->SetAsInteger(fStatus);
    t.FieldByName(QStringLiteral("title"))->SetAsString(LeftWhole(fTitle, 100));
    t.FieldByName(QStringLiteral("synopsis"))->SetAsString(fSynopsis);
    t.FieldByName(QStringLiteral("comments"))->SetAsString(fComments);
    t.FieldByName(QStringLiteral("createdby"))->SetAsString(LeftWhole(fCreator, 50));
    WriteDate(t.FieldByName(QStringLiteral("created")), fCreatedDate);
    t.FieldByName(QStringLiteral("changedby"))->SetAsString(LeftWhole(fChanger, 50));
    WriteDate(t.FieldByName(QStringLiteral("changed")), fChangedDate);
    t.FieldByName(QStringLiteral("personnel"))->SetAsString(fPersonnel);
    t.FieldByName(QStringLiteral("equipment"))->SetAsString(fEquipment);
    t.FieldByName(QStringLiteral("course"))->SetAsString(fCourse);
    t.FieldByName(QStringLiteral("skill"))->SetAsString(LeftWhole(fSkill, 100));
    t.FieldByName(QStringLiteral("subject_memo"))->SetAsString(fSubject);
    t.FieldByName(QStringLiteral("objective"))->SetAsString(fObjective);
    t.FieldByName(QStringLiteral("domain_no"))->SetAsInteger(fDomainNo);
    t.FieldByName(QStringLiteral("course_no"))->SetAsInteger(fCourseNo);
    t.FieldByName(QStringLiteral("skill_no"))->SetAsInteger(fSkillNo);
    t.FieldByName(QStringLiteral("subject_no"))->SetAsInteger(fSubjectNo);
    t.FieldByName(QStringLiteral("objective_no"))->SetAsInteger(fObjectiveNo);
    t.FieldByName(t.FindField(QStringLiteral("stntime")) ? QStringLiteral("stntime") : QStringLiteral("qntime"))
        ->SetAsInteger(fQnTime);
    t.FieldByName(QStringLiteral("documents"))->SetAsString(fDocuments);
}

bool TCustomQuestion::FindQuestion(TRecordset *table, int number, int version, const QString &bankName)
{
    if (!table)
        return false;
    try {
        SetTable(table);
        if (!table->Active())
            table->Open();
        QString bank = bankName;
        if (bank.isEmpty())
            bank = fBankName;
        if (bank.isEmpty() && !table->IsEmpty())
            bank = table->FieldByName(QStringLiteral("bank"))->AsString();
        return table->Locate(QStringLiteral("bank;number;version"), {bank, number == 0 ? fNumber : number, version});
    } catch (const std::exception &e) {
        return Failed("TCustomQuestion::FindQuestion", e);
    }
}

void TCustomQuestion::SetQuestionTable(TRecordset *table)
{
    if (table)
        SetTable(table);
}

void TCustomQuestion::SetTable(TRecordset *table)
{
    if (table == fTable)
        return;
    if (fOwnsTable && fOwnedTable.get() != table) {
        fOwnedTable.reset();
        fOwnsTable = false;
    }
    fTable = table;
    if (table) {
        fTableName = table->UpdateTable();
        fDatabaseName = table->ConnectionName();
        fDatabaseType = dtMSDE;
    }
}

void TCustomQuestion::SetOwnedTable(std::unique_ptr<TRecordset> table)
{
    fOwnedTable.reset();
    fOwnsTable = false;
    fTable = nullptr;
    SetTable(table.get());
    fOwnedTable = std::move(table);
    fOwnsTable = true;
}

int TCustomQuestion::GetNextNumber(TRecordset *) const
{
    return GetNextId(MainConnection(), kNumberTable, QStringLiteral("number"), kNumberScope,
                     {{QStringLiteral(":bank"), fBankName.trimmed()}});
}

void TCustomQuestion::LockNumbers() const
{
    LockNextId(MainConnection(), kNumberTable, kNumberScope, {{QStringLiteral(":bank"), fBankName.trimmed()}});
}

int TCustomQuestion::GetStatus(TRecordset *, int number) const
{
    QSqlQuery q = ExecSql(MainConnection(),
                          QStringLiteral("SELECT [status] FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND "
                                         "[version] = -1"),
                          {{QStringLiteral(":b"), fBankName.trimmed()}, {QStringLiteral(":n"), number}});
    return q.next() ? q.value(0).toInt() : 0;
}

QString TCustomQuestion::GetTitle(const QString &bankName, int number, int version)
{
    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND "
                                     "[version] = :v"));
    rs.SetParams({{QStringLiteral(":b"), bankName}, {QStringLiteral(":n"), number}, {QStringLiteral(":v"), version}});
    try {
        rs.Open();
        if (rs.IsEmpty())
            return QString();
        TCustomQuestion q;
        q.PartialLoadFromFile(&rs, llTitle);
        q.SetTable(nullptr);
        return q.Title();
    } catch (const std::exception &e) {
        Failed("TCustomQuestion::GetTitle", e);
        return QString();
    }
}

QString TCustomQuestion::Index() const
{
    return Format(QStringLiteral("%s\\%10.10d"), {fBankName, fNumber});
}

void TCustomQuestion::SetIndex(const QString &value)
{
    const int slash = value.indexOf(QLatin1Char('\\'));
    if (slash < 0)
        return;
    fBankName = value.left(slash);
    bool ok = false;
    const int number = value.mid(slash + 1).toInt(&ok);
    if (ok)
        fNumber = number;
}

QString TCustomQuestion::ShortIndex() const
{
    return Format(QStringLiteral("%s\\%d"), {fBankName, fNumber});
}

QString TCustomQuestion::LockObject() const
{
    return fBankName + QLatin1Char('_') + QString::number(fNumber);
}
