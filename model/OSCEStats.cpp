#include "model/OSCEStats.h"

#include "data/Recordset.h"
#include "util/StringUtils.h"

namespace
{

void OpenRows(TRecordset &rs, const TRecordset *like, const QString &table, const QString &where,
              const TSqlParams &params, const QString &order = QString())
{
    if (like)
        rs.SetConnectionName(like->ConnectionName());
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                          .arg(table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs.SetParams(params);
    rs.SetUpdateTable(table);
    rs.Open();
}

QSqlDatabase ConnectionOf(const TRecordset *table)
{
    return table->Connection();
}

} // namespace

// --- TOSCERespStats ---

void TOSCERespStats::Assign(const TOSCERespStats *source)
{
    if (!source || source == this)
        return;
    TRecordset *table = fTable;
    *this = *source;
    fTable = table;
}

bool TOSCERespStats::Compare(const TOSCERespStats *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fItemNo == other->fItemNo && fRespNo == other->fRespNo && fTestNo == other->fTestNo &&
           fSubject == other->fSubject && fFilter == other->fFilter && fCandCount == other->fCandCount &&
           fNoPassed == other->fNoPassed && fSheetNo == other->fSheetNo && SameFloat(fMean, other->fMean) &&
           SameFloat(fStdDev, other->fStdDev) && SameFloat(fFacility, other->fFacility) &&
           SameFloat(fCorrCoeff, other->fCorrCoeff);
}

bool TOSCERespStats::FindRespStats(int number, int version, int testNo, int sheetNo, int itemNo, int respNo,
                                   const QString &subject, const QString &filter)
{
    if (!fTable)
        return false;
    try {
        // An empty subject or filter is stored as NULL or as an empty text, depending on who wrote the row;
        // both forms are the same key.
        const QString fields = QStringLiteral("qnnumber;version;testno;sheetno;itemnumber;respnumber;subject;filter");
        auto forms = [](const QString &v) {
            return v.isEmpty() ? QVariantList{QVariant(QMetaType::fromType<QString>()), QStringLiteral("")}
                               : QVariantList{v};
        };
        for (const QVariant &s : forms(subject))
            for (const QVariant &f : forms(filter))
                if (fTable->Locate(fields, {number, version, testNo, sheetNo, itemNo, respNo, s, f}))
                    return true;
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

bool TOSCERespStats::LoadFromFile()
{
    if (!fTable)
        return false;
    const TRecordset &t = *fTable;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    fBankName = f("bank")->AsString();
    fNumber = f("qnnumber")->AsInteger();
    fVersion = f("version")->AsInteger();
    fItemNo = f("itemnumber")->AsInteger();
    fRespNo = f("respnumber")->AsInteger();
    fTestNo = f("testno")->AsInteger();
    fSubject = f("subject")->AsString().trimmed();
    fFilter = f("filter")->AsString().trimmed();
    fCandCount = f("cands")->AsInteger();
    fNoPassed = f("passed")->AsInteger();
    fMean = ReadStatFloat(t, QStringLiteral("mean"));
    fFacility = ReadStatFloat(t, QStringLiteral("facility"));
    fStdDev = ReadStatFloat(t, QStringLiteral("stddev"));
    fCorrCoeff = ReadStatFloat(t, QStringLiteral("corrcoeff"));
    fSheetNo = f("sheetno")->AsInteger();
    return true;
}

void TOSCERespStats::SaveToFile()
{
    if (!fTable)
        return;
    TRecordset &t = *fTable;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    f("bank")->SetAsString(fBankName.trimmed());
    f("qnnumber")->SetAsInteger(fNumber);
    f("version")->SetAsInteger(fVersion);
    f("itemnumber")->SetAsInteger(fItemNo);
    f("respnumber")->SetAsInteger(fRespNo);
    f("testno")->SetAsInteger(fTestNo);
    f("subject")->SetAsString(fSubject.trimmed());
    f("filter")->SetAsString(fFilter.trimmed());
    f("cands")->SetAsInteger(fCandCount);
    f("passed")->SetAsInteger(fNoPassed);
    WriteStatFloat(t, QStringLiteral("mean"), fMean);
    WriteStatFloat(t, QStringLiteral("facility"), fFacility);
    WriteStatFloat(t, QStringLiteral("stddev"), fStdDev);
    WriteStatFloat(t, QStringLiteral("corrcoeff"), fCorrCoeff);
    f("sheetno")->SetAsInteger(fSheetNo);
}

// --- TOSCEItemStats ---

TOSCEItemStats::TOSCEItemStats(const QString &bankName, TRecordset *table) : TItemStats(table)
{
    fBankName = bankName;
}

bool TOSCEItemStats::Compare(const TItemStats *other) const
{
    const auto *o = dynamic_cast<const TOSCEItemStats *>(other);
    if (!o || !TItemStats::Compare(other))
        return false;
    if (fNoPassed != o->fNoPassed || fSheetNo != o->fSheetNo || !SameFloat(fMean, o->fMean) ||
        !SameFloat(fStdDev, o->fStdDev) || !SameFloat(fFacility, o->fFacility) ||
        !SameFloat(fCorrCoeff, o->fCorrCoeff) || fResps.size() != o->fResps.size())
        return false;
    for (std::size_t i = 0; i < fResps.size(); ++i)
        if (!fResps[i]->Compare(o->fResps[i].get()))
            return false;
    return true;
}

void TOSCEItemStats::Assign(const TItemStats *other)
{
    if (!other || other == this)
        return;
    TItemStats::Assign(other);
    const auto *o = dynamic_cast<const TOSCEItemStats *>(other);
    if (!o)
        return;
    fNoPassed = o->fNoPassed;
    fMean = o->fMean;
    fStdDev = o->fStdDev;
    fFacility = o->fFacility;
    fCorrCoeff = o->fCorrCoeff;
    fSheetNo = o->fSheetNo;
    fResps.clear();
    for (const auto &r : o->fResps) {
        auto copy = std::make_unique<TOSCERespStats>();
        copy->Assign(r.get());
        fResps.push_back(std::move(copy));
    }
}

QString TOSCEItemStats::RespWhere(TSqlParams &params) const
{
    params = {{QStringLiteral(":n"), fNumber},
              {QStringLiteral(":v"), fVersion},
              {QStringLiteral(":t"), fTestNo},
              {QStringLiteral(":i"), fItemNo},
              {QStringLiteral(":b"), fBankName.trimmed()},
              {QStringLiteral(":sh"), fSheetNo}};
    return QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [itemnumber] = :i AND "
                          "[bank] = :b AND COALESCE([sheetno], 0) = :sh AND %1 AND %2")
        .arg(StatsKeyCondition(QStringLiteral("subject"), fSubject.trimmed(), QStringLiteral(":s"), params),
             StatsKeyCondition(QStringLiteral("filter"), fFilter.trimmed(), QStringLiteral(":f"), params));
}

bool TOSCEItemStats::LoadFromFile()
{
    if (!fTable || !TItemStats::LoadFromFile())
        return false;
    const TRecordset &t = *fTable;
    fNoPassed = t.FieldByName(QStringLiteral("passed"))->AsInteger();
    fMean = ReadStatFloat(t, QStringLiteral("mean"));
    fFacility = ReadStatFloat(t, QStringLiteral("facility"));
    fStdDev = ReadStatFloat(t, QStringLiteral("stddev"));
    fCorrCoeff = ReadStatFloat(t, QStringLiteral("corrcoeff"));
    fSheetNo = t.FieldByName(QStringLiteral("sheetno"))->AsInteger();
    fResps.clear();
    TSqlParams params;
    const QString where = RespWhere(params);
    TRecordset rows;
    OpenRows(rows, fTable, QStringLiteral("oscerespst"), where, params, QStringLiteral("[respnumber], [id]"));
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto r = std::make_unique<TOSCERespStats>(&rows);
        r->LoadFromFile();
        r->SetTable(nullptr);
        fResps.push_back(std::move(r));
    }
    return true;
}

void TOSCEItemStats::SaveToFile()
{
    if (!fTable)
        return;
    TItemStats::SaveToFile();
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("passed"))->SetAsInteger(fNoPassed);
    WriteStatFloat(t, QStringLiteral("mean"), fMean);
    WriteStatFloat(t, QStringLiteral("facility"), fFacility);
    WriteStatFloat(t, QStringLiteral("stddev"), fStdDev);
    WriteStatFloat(t, QStringLiteral("corrcoeff"), fCorrCoeff);
    t.FieldByName(QStringLiteral("sheetno"))->SetAsInteger(fSheetNo);
    TSqlParams params;
    const QString where = RespWhere(params);
    ExecSql(ConnectionOf(fTable), QStringLiteral("DELETE FROM [dbo].[oscerespst] WHERE ") + where, params);
    if (fResps.empty())
        return;
    TRecordset rows;
    OpenRows(rows, fTable, QStringLiteral("oscerespst"), where, params);
    for (auto &r : fResps) {
        rows.Append();
        r->SetTable(&rows);
        r->SetBankName(fBankName);
        r->SetNumber(fNumber);
        r->SetVersion(fVersion);
        r->SetTestNo(fTestNo);
        r->SetSheetNo(fSheetNo);
        r->SetItemNo(fItemNo);
        r->SetSubject(fSubject);
        r->SetFilter(fFilter);
        r->SaveToFile();
        r->SetTable(nullptr);
        rows.Post();
    }
}

// --- TOSCEQnStats ---

TOSCEQnStats::TOSCEQnStats(const QString &bankName, TRecordset *table) : TQnStats(bankName, table) {}

bool TOSCEQnStats::Compare(const TQnStats *other) const
{
    const auto *o = dynamic_cast<const TOSCEQnStats *>(other);
    return o && TQnStats::Compare(other) && fNoPassed == o->fNoPassed && SameFloat(fFacility, o->fFacility) &&
           SameFloat(fCorrCoeff, o->fCorrCoeff) && SameFloat(fPassMark, o->fPassMark);
}

void TOSCEQnStats::Assign(const TQnStats *other)
{
    if (!other || other == this)
        return;
    TQnStats::Assign(other);
    const auto *o = dynamic_cast<const TOSCEQnStats *>(other);
    if (!o)
        return;
    fNoPassed = o->fNoPassed;
    fFacility = o->fFacility;
    fCorrCoeff = o->fCorrCoeff;
    fPassMark = o->fPassMark;
    for (const auto &item : o->fItems) {
        auto copy = std::make_unique<TOSCEItemStats>(fBankName);
        copy->Assign(item.get());
        fItems.push_back(std::move(copy));
    }
}

bool TOSCEQnStats::PartialLoadFromFile(int level)
{
    if (!fTable || !TQnStats::PartialLoadFromFile(level))
        return false;
    const TRecordset &t = *fTable;
    fNoPassed = t.FieldByName(QStringLiteral("passed"))->AsInteger();
    fFacility = ReadStatFloat(t, QStringLiteral("facility"));
    fCorrCoeff = ReadStatFloat(t, QStringLiteral("corrcoeff"));
    if (t.FindField(QStringLiteral("passmark")))
        fPassMark = ReadStatFloat(t, QStringLiteral("passmark"));
    fItems.clear();
    if (static_cast<std::uint16_t>(level) <= 30)
        return true;
    TSqlParams params{{QStringLiteral(":n"), fNumber},
                      {QStringLiteral(":v"), fVersion},
                      {QStringLiteral(":t"), fTestNo},
                      {QStringLiteral(":b"), fBankName.trimmed()}};
    const QString where =
        QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [bank] = :b AND %1 AND %2")
            .arg(StatsKeyCondition(QStringLiteral("subject"), fSubject.trimmed(), QStringLiteral(":s"), params),
                 StatsKeyCondition(QStringLiteral("filter"), fFilter.trimmed(), QStringLiteral(":f"), params));
    TRecordset rows;
    OpenRows(rows, fTable, QStringLiteral("osceitst"), where, params, QStringLiteral("[sheetno], [itemnumber]"));
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto item = std::make_unique<TOSCEItemStats>(fBankName, &rows);
        const bool ok = item->LoadFromFile();
        item->SetTable(nullptr);
        if (!ok)
            return false;
        fItems.push_back(std::move(item));
    }
    return true;
}

void TOSCEQnStats::SaveToFile()
{
    if (!fTable)
        return;
    TQnStats::SaveToFile();
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("passed"))->SetAsInteger(fNoPassed);
    WriteStatFloat(t, QStringLiteral("facility"), fFacility);
    WriteStatFloat(t, QStringLiteral("corrcoeff"), fCorrCoeff);
    if (t.FindField(QStringLiteral("passmark")))
        WriteStatFloat(t, QStringLiteral("passmark"), fPassMark);
    TSqlParams params{{QStringLiteral(":n"), fNumber},
                      {QStringLiteral(":v"), fVersion},
                      {QStringLiteral(":t"), fTestNo},
                      {QStringLiteral(":b"), fBankName.trimmed()}};
    const QString where =
        QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [bank] = :b AND %1 AND %2")
            .arg(StatsKeyCondition(QStringLiteral("subject"), fSubject.trimmed(), QStringLiteral(":s"), params),
                 StatsKeyCondition(QStringLiteral("filter"), fFilter.trimmed(), QStringLiteral(":f"), params));
    ExecSql(ConnectionOf(fTable), QStringLiteral("DELETE FROM [dbo].[osceitst] WHERE ") + where, params);
    if (fItems.empty())
        return;
    TRecordset rows;
    OpenRows(rows, fTable, QStringLiteral("osceitst"), where, params);
    for (auto &entry : fItems) {
        rows.Append();
        entry->SetTable(&rows);
        entry->SetBankName(fBankName);
        entry->SetNumber(fNumber);
        entry->SetVersion(fVersion);
        entry->SetTestNo(fTestNo);
        entry->SetSubject(fSubject);
        entry->SetFilter(fFilter);
        entry->SaveToFile();
        entry->SetTable(nullptr);
        rows.Post();
    }
}
