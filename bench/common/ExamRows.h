#pragma once
// The rows of one examination in one of its tables, open for the model objects to read and write.
#include "data/Recordset.h"

#include <memory>

inline std::unique_ptr<TRecordset> ExamTableRows(const QString &table, int examNo)
{
    auto rs = std::make_unique<TRecordset>();
    rs->SetCommandType(cmdText);
    rs->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE [examno] = :e").arg(table));
    rs->SetParams({{QStringLiteral(":e"), examNo}});
    rs->SetUpdateTable(table);
    rs->Open();
    return rs;
}
