#include "model/EMStats.h"

#include "data/dmTHADOData.h"
#include "model/StyleRows.h"
#include "util/StringUtils.h"

using namespace stylerows;

// --- TEMOptionStats ---

void TEMOptionStats::Assign(const TEMOptionStats *other)
{
    if (!other)
        return;
    TRecordset *table = fTable;
    *this = *other;
    fTable = table;
}

bool TEMOptionStats::Compare(const TEMOptionStats *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fTestNo == other->fTestNo && fItemNo == other->fItemNo && fOptionNo == other->fOptionNo &&
           fSubject == other->fSubject && fFilter == other->fFilter && fCandCount == other->fCandCount &&
           fThisResp == other->fThisResp && fLowThird == other->fLowThird && fMidThird == other->fMidThird &&
           fTopThird == other->fTopThird && SameFloat(fTestMean, other->fTestMean) &&
           SameFloat(fTestPCMean, other->fTestPCMean) && SameFloat(fItemDisc, other->fItemDisc) &&
           fCorrect == other->fCorrect && fMarkedScore == other->fMarkedScore &&
           fNotMarkedScore == other->fNotMarkedScore;
}

bool TEMOptionStats::FindOptionStats(int questionNo, int version, int testNo, int itemNo, int optionNo,
                                     const QString &subject, const QString &filter)
{
    if (!fTable)
        return false;
    try {
        return fTable->Locate(QStringLiteral("qnnumber;version;testno;itemnumber;optnumber;subject;filter"),
                              {questionNo, version, testNo, itemNo, optionNo, subject, filter});
    } catch (const std::exception &) {
        return false;
    }
}

namespace
{
// The one-character Boolean columns: T, t, Y or y is true.
bool ReadFlagColumn(const TRecordset &t, const QString &column)
{
    const QString v = t.FieldByName(column)->AsString();
    return !v.isEmpty() && QStringLiteral("TtYy").contains(v.at(0));
}
} // namespace

bool TEMOptionStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        const TRecordset &t = *fTable;
        fBankName = t.FieldByName(QStringLiteral("bank"))->AsString();
        fNumber = t.FieldByName(QStringLiteral("qnnumber"))->AsInteger();
        fVersion = t.FieldByName(QStringLiteral("version"))->AsInteger();
        fItemNo = t.FieldByName(QStringLiteral("itemnumber"))->AsInteger();
        fOptionNo = t.FieldByName(QStringLiteral("optnumber"))->AsInteger();
        fTestNo = t.FieldByName(QStringLiteral("testno"))->AsInteger();
        fSubject = t.FieldByName(QStringLiteral("subject"))->AsString().trimmed();
        fFilter = t.FieldByName(QStringLiteral("filter"))->AsString().trimmed();
        fCandCount = t.FieldByName(QStringLiteral("cands"))->AsInteger();
        fLowThird = t.FieldByName(QStringLiteral("lowthird"))->AsInteger();
        fMidThird = t.FieldByName(QStringLiteral("midthird"))->AsInteger();
        fTopThird = t.FieldByName(QStringLiteral("topthird"))->AsInteger();
        fThisResp = t.FieldByName(QStringLiteral("thisresp"))->AsInteger();
        fTestMean = ReadStatFloat(t, QStringLiteral("testmean"));
        fTestPCMean = ReadStatFloat(t, QStringLiteral("testpcmean"));
        fItemDisc = ReadStatFloat(t, QStringLiteral("itemdisc"));
        fCorrect = ReadFlagColumn(t, QStringLiteral("correct"));
        fMarkedScore = ReadPlainFloat(t, QStringLiteral("marked"));
        fNotMarkedScore = ReadPlainFloat(t, QStringLiteral("notmarked"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TEMOptionStats::SaveToFile()
{
    if (!fTable)
        return;
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("bank"))->SetAsString(fBankName.trimmed());
    t.FieldByName(QStringLiteral("qnnumber"))->SetAsInteger(fNumber);
    t.FieldByName(QStringLiteral("version"))->SetAsInteger(fVersion);
    t.FieldByName(QStringLiteral("itemnumber"))->SetAsInteger(fItemNo);
    t.FieldByName(QStringLiteral("optnumber"))->SetAsInteger(fOptionNo);
    t.FieldByName(QStringLiteral("testno"))->SetAsInteger(fTestNo);
    t.FieldByName(QStringLiteral("subject"))->SetAsString(fSubject.trimmed());
    t.FieldByName(QStringLiteral("filter"))->SetAsString(fFilter.trimmed());
    t.FieldByName(QStringLiteral("cands"))->SetAsInteger(fCandCount);
    t.FieldByName(QStringLiteral("lowthird"))->SetAsInteger(fLowThird);
    t.FieldByName(QStringLiteral("midthird"))->SetAsInteger(fMidThird);
    t.FieldByName(QStringLiteral("topthird"))->SetAsInteger(fTopThird);
    t.FieldByName(QStringLiteral("thisresp"))->SetAsInteger(fThisResp);
    WriteStatFloat(t, QStringLiteral("testmean"), fTestMean);
    WriteStatFloat(t, QStringLiteral("testpcmean"), fTestPCMean);
    WriteStatFloat(t, QStringLiteral("itemdisc"), fItemDisc);
    t.FieldByName(QStringLiteral("correct"))->SetAsString(fCorrect ? QStringLiteral("T") : QStringLiteral("F"));
    WritePlainFloat(t, QStringLiteral("marked"), fMarkedScore);
    WritePlainFloat(t, QStringLiteral("notmarked"), fNotMarkedScore);
}

// --- TEMItemStats ---

TEMItemStats::TEMItemStats(TRecordset *statsTable) : TItemStats(statsTable) {}

namespace
{
// The option rows of one stem record: its number, version, test, stem and bank, its subject and filter.
QString OptionRowsWhere(const TItemStats &s, TSqlParams &params)
{
    params = {{QStringLiteral(":n"), s.Number()},
              {QStringLiteral(":v"), s.Version()},
              {QStringLiteral(":t"), s.TestNo()},
              {QStringLiteral(":i"), s.ItemNo()},
              {QStringLiteral(":b"), s.BankName().trimmed()}};
    return QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [itemnumber] = :i AND "
                          "[bank] = :b AND %1 AND %2")
        .arg(StatsKeyCondition(QStringLiteral("subject"), s.Subject().trimmed(), QStringLiteral(":s"), params),
             StatsKeyCondition(QStringLiteral("filter"), s.Filter().trimmed(), QStringLiteral(":f"), params));
}
} // namespace

bool TEMItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TEMItemStats *>(other);
    if (!o || !TItemStats::Compare(other))
        return false;
    if (fAnswer != o->fAnswer || fTestQnNo != o->fTestQnNo || !SameFloat(fFacility, o->fFacility) ||
        !SameFloat(fItemDisc, o->fItemDisc) || !SameFloat(fPointBiser, o->fPointBiser) ||
        !(fPentiles == o->fPentiles) || fOptions.size() != o->fOptions.size())
        return false;
    for (std::size_t i = 0; i < fOptions.size(); ++i)
        if (!fOptions[i]->Compare(o->fOptions[i].get()))
            return false;
    return true;
}

bool TEMItemStats::LoadFromFile()
{
    if (!fTable)
        return false;
    try {
        if (!TItemStats::LoadFromFile())
            return false;
        const TRecordset &t = *fTable;
        fAnswer = t.FieldByName(QStringLiteral("correct"))->AsInteger();
        fTestQnNo = t.FieldByName(QStringLiteral("testqnno"))->AsInteger();
        fItemDisc = ReadStatFloat(t, QStringLiteral("itemdisc"));
        fPointBiser = ReadStatFloat(t, QStringLiteral("pointbiser"));
        fFacility = ReadStatFloat(t, QStringLiteral("facility"));
        for (int i = 1; i <= 5; ++i)
            fPentiles[i] = ReadStatFloat(t, QStringLiteral("pentile%1").arg(i));
        fOptions.clear();
        TSqlParams params;
        const QString where = OptionRowsWhere(*this, params);
        TRecordset rs;
        rs.SetConnectionName(fTable->ConnectionName());
        OpenSelection(rs, QStringLiteral("emopst"), where, params, QStringLiteral("[id]"));
        for (rs.First(); !rs.Eof(); rs.Next()) {
            auto option = std::make_unique<TEMOptionStats>(&rs);
            const bool ok = option->LoadFromFile();
            option->SetTable(nullptr);
            if (!ok)
                return false;
            fOptions.push_back(std::move(option));
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TEMItemStats::Assign(const TItemStats *other)
{
    TItemStats::Assign(other);
    const auto *o = dynamic_cast<const TEMItemStats *>(other);
    if (!o)
        return;
    fAnswer = o->fAnswer;
    fTestQnNo = o->fTestQnNo;
    fFacility = o->fFacility;
    fItemDisc = o->fItemDisc;
    fPointBiser = o->fPointBiser;
    fPentiles = o->fPentiles;
    fOptions.clear();
    for (const auto &option : o->fOptions) {
        auto copy = std::make_unique<TEMOptionStats>();
        copy->Assign(option.get());
        fOptions.push_back(std::move(copy));
    }
}

void TEMItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("correct"))->SetAsInteger(fAnswer);
    t.FieldByName(QStringLiteral("testqnno"))->SetAsInteger(fTestQnNo);
    WriteStatFloat(t, QStringLiteral("itemdisc"), fItemDisc);
    WriteStatFloat(t, QStringLiteral("pointbiser"), fPointBiser);
    WriteStatFloat(t, QStringLiteral("facility"), fFacility);
    for (int i = 1; i <= 5; ++i)
        WriteStatFloat(t, QStringLiteral("pentile%1").arg(i), fPentiles[i]);
    TSqlParams params;
    const QString where = OptionRowsWhere(*this, params);
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[emopst] WHERE ") + where, params);
    if (fOptions.empty())
        return;
    TRecordset rs;
    OpenSelection(rs, QStringLiteral("emopst"), where, params);
    for (auto &option : fOptions) {
        rs.Append();
        option->SetTable(&rs);
        option->SetBankName(fBankName);
        option->SetNumber(fNumber);
        option->SetVersion(fVersion);
        option->SetTestNo(fTestNo);
        option->SetItemNo(fItemNo);
        option->SetSubject(fSubject);
        option->SetFilter(fFilter);
        option->SaveToFile();
        option->SetTable(nullptr);
        rs.Post();
    }
}

// --- TEMQnStats ---

TEMItemStats *TEMQnStats::Stem(int index) const
{
    if (index < 0 || index >= int(fItems.size()))
        return nullptr;
    return dynamic_cast<TEMItemStats *>(fItems[std::size_t(index)].get());
}

bool TEMQnStats::Compare(const TQnStats *other) const
{
    return dynamic_cast<const TEMQnStats *>(other) && TQnStats::Compare(other);
}

bool TEMQnStats::LoadFromFile()
{
    if (!fTable)
        return false;
    TQnStats::PartialLoadFromFile(999);
    try {
        fItems.clear();
        TSqlParams params;
        const QString where = StatsRowsWhere(*this, params);
        const auto loadRows = [&](const QString &condition, const TSqlParams &values) {
            TRecordset rs;
            rs.SetConnectionName(fTable->ConnectionName());
            OpenSelection(rs, QStringLiteral("emitst"), condition, values, QStringLiteral("[id]"));
            for (rs.First(); !rs.Eof(); rs.Next()) {
                auto stem = std::make_unique<TEMItemStats>(&rs);
                stem->SetBankName(fBankName);
                const bool ok = stem->LoadFromFile();
                stem->SetTable(nullptr);
                if (!ok)
                    return false;
                fItems.push_back(std::move(stem));
            }
            return true;
        };
        if (fItemList && fItemList->Count() > 0) {
            for (int i = 0; i < fItemList->Count(); ++i) {
                bool isNumber = false;
                const int stem = (*fItemList)[i].trimmed().toInt(&isNumber);
                if (!isNumber)
                    continue;
                if (!loadRows(where + QStringLiteral(" AND [itemnumber] = :i"),
                              params + TSqlParams{{QStringLiteral(":i"), stem}}))
                    return false;
            }
        } else if (!loadRows(where, params)) {
            return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TEMQnStats::Assign(const TQnStats *other)
{
    TQnStats::Assign(other);
    if (!dynamic_cast<const TEMQnStats *>(other))
        return;
    for (const auto &stem : other->Items()) {
        auto copy = std::make_unique<TEMItemStats>();
        copy->Assign(stem.get());
        fItems.push_back(std::move(copy));
    }
}

void TEMQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    TSqlParams params;
    const QString where = StatsRowsWhere(*this, params);
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[emitst] WHERE ") + where, params);
    if (fItems.empty())
        return;
    TRecordset rs;
    OpenSelection(rs, QStringLiteral("emitst"), where, params);
    for (std::size_t j = 0; j < fItems.size(); ++j) {
        TItemStats *stem = fItems[j].get();
        rs.Append();
        stem->SetTable(&rs);
        stem->SetBankName(fBankName);
        stem->SetNumber(fNumber);
        stem->SetVersion(fVersion);
        stem->SetTestNo(fTestNo);
        stem->SetItemNo(int(j));
        stem->SetSubject(fSubject);
        stem->SetFilter(fFilter);
        stem->SaveToFile();
        stem->SetTable(nullptr);
        rs.Post();
    }
}
