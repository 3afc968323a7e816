#include "model/QnStats.h"

#include "data/Recordset.h"
#include "util/StringUtils.h"

bool TPentiles::operator==(const TPentiles &other) const
{
    for (std::size_t i = 0; i < fValues.size(); ++i)
        if (!SameFloat(fValues[i], other.fValues[i]))
            return false;
    return true;
}

std::size_t TPentiles::Slot(int index)
{
    if (index < 1 || index > 5)
        throw ERangeError(QStringLiteral("Range check error"));
    return static_cast<std::size_t>(index - 1);
}

float ReadStatFloat(const TRecordset &table, const QString &column)
{
    const TField *f = table.FieldByName(column);
    return f->IsNull() ? NAN : static_cast<float>(f->AsFloat());
}

void WriteStatFloat(TRecordset &table, const QString &column, float value)
{
    TField *f = table.FieldByName(column);
    if (std::isnan(value))
        f->Clear();
    else
        f->SetAsFloat(value);
}

QString StatsKeyCondition(const QString &column, const QString &value, const QString &param, TSqlParams &params)
{
    const QString col = QStringLiteral("[%1]").arg(column);
    if (value.isEmpty())
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
    params.append({param, value});
    return QStringLiteral("%1 = %2").arg(col, param);
}

// --- TItemStats ---

TItemStats::TItemStats(TRecordset *statsTable) : fTable(statsTable) {}

bool TItemStats::Compare(const TItemStats *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fVersion == other->fVersion && fBankName == other->fBankName &&
           fItemNo == other->fItemNo && fTestNo == other->fTestNo && fSubject == other->fSubject &&
           fFilter == other->fFilter && fCandCount == other->fCandCount;
}

bool TItemStats::FindItemStats(int number, int version, int testNo, int itemNo, const QString &subject,
                               const QString &filter)
{
    if (!fTable)
        return false;
    try {
        return fTable->Locate(QStringLiteral("qnnumber;version;testno;itemnumber;subject;filter"),
                              {number, version, testNo, itemNo, subject, filter});
    } catch (const std::exception &) {
        return false;
    }
}

bool TItemStats::LoadFromFile()
{
    if (!fTable)
        return false;
    const TRecordset &t = *fTable;
    fBankName = t.FieldByName(QStringLiteral("bank"))->AsString();
    fNumber = t.FieldByName(QStringLiteral("qnnumber"))->AsInteger();
    fVersion = t.FieldByName(QStringLiteral("version"))->AsInteger();
    fItemNo = t.FieldByName(QStringLiteral("itemnumber"))->AsInteger();
    fTestNo = t.FieldByName(QStringLiteral("testno"))->AsInteger();
    fSubject = t.FieldByName(QStringLiteral("subject"))->AsString().trimmed();
    fFilter = t.FieldByName(QStringLiteral("filter"))->AsString().trimmed();
    fCandCount = t.FieldByName(QStringLiteral("cands"))->AsInteger();
    return true;
}

void TItemStats::Assign(const TItemStats *other)
{
    if (!other)
        return;
    fBankName = other->fBankName;
    fNumber = other->fNumber;
    fVersion = other->fVersion;
    fItemNo = other->fItemNo;
    fTestNo = other->fTestNo;
    fSubject = other->fSubject;
    fFilter = other->fFilter;
    fCandCount = other->fCandCount;
}

void TItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("bank"))->SetAsString(fBankName.trimmed());
    t.FieldByName(QStringLiteral("qnnumber"))->SetAsInteger(fNumber);
    t.FieldByName(QStringLiteral("version"))->SetAsInteger(fVersion);
    t.FieldByName(QStringLiteral("itemnumber"))->SetAsInteger(fItemNo);
    t.FieldByName(QStringLiteral("testno"))->SetAsInteger(fTestNo);
    // Keys are trimmed on the way in as well, so the record is found again by the value it was loaded with.
    t.FieldByName(QStringLiteral("subject"))->SetAsString(fSubject.trimmed());
    t.FieldByName(QStringLiteral("filter"))->SetAsString(fFilter.trimmed());
    t.FieldByName(QStringLiteral("cands"))->SetAsInteger(fCandCount);
}

// --- TQnStats ---

TQnStats::TQnStats(const QString &bankName, TRecordset *statsTable) : fBankName(bankName), fTable(statsTable) {}

bool TQnStats::Compare(const TQnStats *other) const
{
    if (!other)
        return false;
    if (fNumber != other->fNumber || fVersion != other->fVersion || fTestNo != other->fTestNo ||
        fTestDate != other->fTestDate || fTestName != other->fTestName || fSubject != other->fSubject ||
        fFilter != other->fFilter || fTestQnNo != other->fTestQnNo || fNoOfCands != other->fNoOfCands ||
        !SameFloat(fMean, other->fMean) || !SameFloat(fStdDev, other->fStdDev) || fItems.size() != other->fItems.size())
        return false;
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (!fItems[i]->Compare(other->fItems[i].get()))
            return false;
    return true;
}

bool TQnStats::FindQnStats(const QString &bankName, int number, int version, int testNo, const QString &subject,
                           const QString &filter)
{
    if (!fTable)
        return false;
    try {
        if (fTable->FindField(QStringLiteral("subject")))
            return fTable->Locate(QStringLiteral("bank;qnnumber;version;testno;subject;filter"),
                                  {bankName, number, version, testNo, subject, filter});
        return fTable->Locate(QStringLiteral("bank;qnnumber;version;testno"), {bankName, number, version, testNo});
    } catch (const std::exception &) {
        return false;
    }
}

bool TQnStats::PartialLoadFromFile(int)
{
    if (!fTable)
        return false;
    const TRecordset &t = *fTable;
    fBankName = t.FieldByName(QStringLiteral("bank"))->AsString();
    fNumber = t.FieldByName(QStringLiteral("qnnumber"))->AsInteger();
    fVersion = t.FieldByName(QStringLiteral("version"))->AsInteger();
    fTestNo = t.FieldByName(QStringLiteral("testno"))->AsInteger();
    fTestDate = t.FieldByName(QStringLiteral("testdate"))->AsDateTime();
    fTestName = t.FieldByName(QStringLiteral("testname"))->AsString().trimmed();
    fSubject = t.FieldByName(QStringLiteral("subject"))->AsString().trimmed();
    fFilter = t.FieldByName(QStringLiteral("filter"))->AsString().trimmed();
    fTestQnNo = t.FieldByName(QStringLiteral("testqnno"))->AsInteger();
    fNoOfCands = t.FieldByName(QStringLiteral("cands"))->AsInteger();
    fMean = ReadStatFloat(t, QStringLiteral("mean"));
    fStdDev = ReadStatFloat(t, QStringLiteral("stddev"));
    fItems.clear();
    return true;
}

void TQnStats::Assign(const TQnStats *other)
{
    if (!other)
        return;
    fNumber = other->fNumber;
    fVersion = other->fVersion;
    fTestNo = other->fTestNo;
    fTestDate = other->fTestDate;
    fTestName = other->fTestName;
    fTestQnNo = other->fTestQnNo;
    fSubject = other->fSubject;
    fFilter = other->fFilter;
    fNoOfCands = other->fNoOfCands;
    fMean = other->fMean;
    fStdDev = other->fStdDev;
    fItems.clear();
}

void TQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("bank"))->SetAsString(fBankName.trimmed());
    t.FieldByName(QStringLiteral("qnnumber"))->SetAsInteger(fNumber);
    t.FieldByName(QStringLiteral("version"))->SetAsInteger(fVersion);
    t.FieldByName(QStringLiteral("testno"))->SetAsInteger(fTestNo);
    if (fTestDate == 0)
        t.FieldByName(QStringLiteral("testdate"))->Clear();
    else
        t.FieldByName(QStringLiteral("testdate"))->SetAsDateTime(fTestDate);
    t.FieldByName(QStringLiteral("testname"))->SetAsString(fTestName);
    t.FieldByName(QStringLiteral("subject"))->SetAsString(fSubject.trimmed());
    t.FieldByName(QStringLiteral("filter"))->SetAsString(fFilter.trimmed());
    t.FieldByName(QStringLiteral("testqnno"))->SetAsInteger(fTestQnNo);
    t.FieldByName(QStringLiteral("cands"))->SetAsInteger(fNoOfCands);
    WriteStatFloat(t, QStringLiteral("mean"), fMean);
    WriteStatFloat(t, QStringLiteral("stddev"), fStdDev);
}
