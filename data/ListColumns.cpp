/*
 * Looks columns up by field name and keeps one bank's column settings, both on top of a single
 * static vector of descriptions built on first use. The name index and Index() rely on addresses
 * inside that vector, and TColumnSettings finds its entries through Index().
 */
#include "data/ListColumns.h"

#include "data/ListColumnTable.h"

#include <QHash>

int TListColumn::Index() const
{
    // Pointer distance from the table's start, so this must be an element of ListColumns() itself;
    // a copied TListColumn has no valid index.
    return int(this - ListColumns().data());
}

QString TListColumn::FieldName(int n) const
{
    return IsFamily() ? QLatin1String(Field) + QString::number(n) : QString::fromLatin1(Field);
}

std::unique_ptr<TShowType> TListColumn::NewSetting(int n) const
{
    return std::make_unique<TShowType>(FieldName(n), Type);
}

const std::vector<TListColumn> &ListColumns()
{
    // The descriptions alone: the getters are for the question layer to make.
    static const std::vector<TListColumn> columns =
        listcolumntable::Rows([](const TListColumn &column, auto &&, auto &&) { return column; });
    return columns;
}

const TListColumn *ListColumnOf(const QString &fieldName, int *n)
{
    // Grids and exports ask this for every column they take, and most names are a row's own field as the
    // table spells it.
    static const QHash<QString, const TListColumn *> byField = [] {
        QHash<QString, const TListColumn *> fields;
        for (const TListColumn &column : ListColumns())
            if (!column.IsFamily())
                fields.insert(QString::fromLatin1(column.Field), &column);
        return fields;
    }();
    const TListColumn *found = byField.value(fieldName);
    // Lower case is tried only after an exact miss. This finds "Title" because the table spells
    // its fields in lower case, which a new row must do too.
    const QString name = found ? QString() : fieldName.toLower();
    if (!found)
        found = byField.value(name);
    if (found) {
        if (n)
            *n = 0;
        return found;
    }
    for (const TListColumn &column : ListColumns()) {
        if (!column.IsFamily())
            continue;
        const QLatin1String field(column.Field);
        bool ok = false;
        // "flag12" gives 12, while "flag" or "flagged" leaves ok false and the search goes on. The
        // number is not checked against the family's size here.
        const int number = name.startsWith(field) ? name.mid(field.size()).toInt(&ok) : 0;
        if (ok) {
            if (n)
                *n = number;
            return &column;
        }
    }
    return nullptr;
}

const TListColumn *ListColumnNamed(QLatin1String field)
{
    for (const TListColumn &column : ListColumns())
        if (field == QLatin1String(column.Field))
            return &column;
    return nullptr;
}

TColumnLoad ListColumnLoad(const QString &fieldName)
{
    const TListColumn *column = ListColumnOf(fieldName);
    return column ? column->Load : TColumnLoad::Row;
}

TColumnSettings::TColumnSettings() : fEntries(ListColumns().size())
{
    for (const TListColumn &column : ListColumns())
        if (!column.IsFamily()) {
            auto setting = column.NewSetting(0);
            setting->sCalledFrom = column.OfferedTo;
            Members(column).push_back(std::move(setting));
        }
}

TColumnSettings::~TColumnSettings() = default;

TShowType *TColumnSettings::Of(const TListColumn &column, int n) const
{
    const TMembers &members = Members(column);
    // Rejects numbers ListColumnOf let through, such as flag99 in a family of 8; a negative n must
    // be stopped before the cast to an unsigned index.
    return n >= 0 && n < int(members.size()) ? members[std::size_t(n)].get() : nullptr;
}

TShowType *TColumnSettings::Of(const QString &fieldName) const
{
    int n = 0;
    const TListColumn *column = ListColumnOf(fieldName, &n);
    return column ? Of(*column, n) : nullptr;
}
