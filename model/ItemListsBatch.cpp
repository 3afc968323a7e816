#include "model/ItemListsBatch.h"

#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"

#include <QSqlQuery>

TItemListsBatch::TItemListsBatch(const QString &bank, int number, int version)
    : fBank(bank), fNumber(number), fVersion(version)
{
}

bool TItemListsBatch::Covers(const QString &bank, int number, int version) const
{
    // The bank compares without case, as its column does.
    return number == fNumber && version == fVersion && bank.compare(fBank, Qt::CaseInsensitive) == 0;
}

void TItemListsBatch::Read()
{
    if (fRead)
        return;
    const TSqlParams key{
        {QStringLiteral(":n"), fNumber}, {QStringLiteral(":v"), fVersion}, {QStringLiteral(":b"), fBank}};
    const auto read = [&](const QString &sql, QHash<int, QStringList> &into, bool numbers) {
        QSqlQuery q = ExecKeptSql(MainConnection(), sql, key);
        while (q.next())
            into[q.value(0).toInt()].append(numbers ? QString::number(q.value(1).toInt()) : q.value(1).toString());
        q.finish();
    };
    read(QStringLiteral("SELECT [itemnumber], [catnumber] FROM [dbo].[qncat] WHERE [qnnumber] = :n AND [qnversion] = "
                        ":v AND [bank] = :b AND [itemnumber] >= 0 ORDER BY [id]"),
         fCategories, true);
    read(QStringLiteral("SELECT [itemnumber], [keyword] FROM [dbo].[kwd] WHERE [qnnumber] = :n AND [qnversion] = :v "
                        "AND [bank] = :b AND [itemnumber] >= 0 ORDER BY [id]"),
         fKeywords, false);
    fRead = true;
}

const QStringList &TItemListsBatch::Categories(int itemNo)
{
    Read();
    static const QStringList none;
    const auto it = fCategories.constFind(itemNo);
    return it == fCategories.constEnd() ? none : *it;
}

const QStringList &TItemListsBatch::Keywords(int itemNo)
{
    Read();
    static const QStringList none;
    const auto it = fKeywords.constFind(itemNo);
    return it == fKeywords.constEnd() ? none : *it;
}
