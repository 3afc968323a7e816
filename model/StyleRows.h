#pragma once
// Row helpers the question styles share: plain floats (NULL reads as 0 and is never written), selections on the
// main connection whose rows can be written back, and the keys of text, item and statistics rows.
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "model/QnStats.h"

#include <cmath>

namespace stylerows
{

inline float ReadPlainFloat(const TRecordset &t, const QString &column)
{
    const TField *f = t.FieldByName(column);
    if (f->IsNull())
        return 0.0f;
    const double v = f->AsFloat();
    return std::isnan(v) ? 0.0f : static_cast<float>(v);
}

inline void WritePlainFloat(TRecordset &t, const QString &column, float value)
{
    t.FieldByName(column)->SetAsFloat(std::isnan(value) ? 0.0 : double(value));
}

inline void OpenSelection(TRecordset &rs, const QString &table, const QString &where, const TSqlParams &params,
                          const QString &order = QString())
{
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                          .arg(table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs.SetParams(params);
    rs.SetUpdateTable(table);
    rs.Open();
}

// number, version, bank
inline TSqlParams VersionKey(int number, int version, const QString &bank)
{
    return {{QStringLiteral(":n"), number}, {QStringLiteral(":v"), version}, {QStringLiteral(":b"), bank.trimmed()}};
}
inline const QString &VersionWhere()
{
    static const QString w = QStringLiteral("[qnnumber] = :n AND [version] = :v AND [bank] = :b");
    return w;
}

// number, version, language, bank
inline TSqlParams LanguageKey(int number, int version, int language, const QString &bank)
{
    return VersionKey(number, version, bank) + TSqlParams{{QStringLiteral(":l"), language}};
}
inline const QString &LanguageWhere()
{
    static const QString w = QStringLiteral("[qnnumber] = :n AND [version] = :v AND [language] = :l AND [bank] = :b");
    return w;
}

// The rows below a statistics record: its number, version, test and bank, and its subject and filter (a
// non-empty value equal, an empty one matching empty or NULL).
inline QString StatsRowsWhere(const TQnStats &s, TSqlParams &params)
{
    params = {{QStringLiteral(":n"), s.Number()},
              {QStringLiteral(":v"), s.Version()},
              {QStringLiteral(":t"), s.TestNo()},
              {QStringLiteral(":b"), s.BankName().trimmed()}};
    return QStringLiteral("[qnnumber] = :n AND [version] = :v AND [testno] = :t AND [bank] = :b AND %1 AND %2")
        .arg(StatsKeyCondition(QStringLiteral("subject"), s.Subject().trimmed(), QStringLiteral(":s"), params),
             StatsKeyCondition(QStringLiteral("filter"), s.Filter().trimmed(), QStringLiteral(":f"), params));
}

// Whether a text load at this level reads the protocol columns (text, feedback, numbering).
inline bool LevelReadsProtocolTexts(unsigned level)
{
    switch (level) {
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 20:
    case 30:
        return false;
    default:
        return true;
    }
}

} // namespace stylerows
