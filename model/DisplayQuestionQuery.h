#pragma once
// The one statement that fills a question list, for the backend of the connection. Every per-question detail
// is a column of it: single values as plain columns, lists of detail rows as one JSON array per question
// (each row an array of values in a fixed order), so a list of any size is read in one round trip.
#include "data/SqlDialect.h"
#include "data/SqlUtils.h"
#include "model/DisplayQuestion.h"

#include <QString>

struct TDisplayQuestionQueryInput {
    TDisplayQuestionOptions Options;
    TDisplayQuestionCondition Condition;
    TDisplayQuestionFilter StatsFilter;
    QString BankName;
    int Language = 0;
    bool ShowOmit = false;
    bool DeletedVisible = false;
    bool ObjectivesTable = false;
};

struct TDisplayQuestionQuery {
    QString Sql; // bracketed form
    TSqlParams Params;
};

TDisplayQuestionQuery BuildDisplayQuestionQuery(TSqlBackend backend, const TDisplayQuestionQueryInput &input);

// A value for LIKE that matches itself only: the escape character, % and _ are escaped with "\".
QString EscapeLikeValue(const QString &text);

// Column names of the query, per style table (base, statistics or item table name as prefix).
namespace DisplayQuestionColumns
{
inline QString Languages(const QString &base)
{
    return base + QStringLiteral("languages");
}
inline QString Feedback(const QString &base)
{
    return base + QStringLiteral("feedback");
}
inline QString PassMark(const QString &base)
{
    return base + QStringLiteral("passmark");
}
inline QString EbelScore(const QString &base)
{
    return base + QStringLiteral("ebelscore");
}
inline QString CCTScore(const QString &base)
{
    return base + QStringLiteral("cctscore");
}
inline QString LastUsed(const QString &stats)
{
    return stats + QStringLiteral("lastused");
}
inline QString LastTestDate(const QString &stats)
{
    return stats + QStringLiteral("lasttestdate");
}
inline QString LastFacility(const QString &stats)
{
    return stats + QStringLiteral("lastfacility");
}
inline QString LastPointBiser(const QString &stats)
{
    return stats + QStringLiteral("lastpointbiser");
}
inline QString LastItemDisc(const QString &stats)
{
    return stats + QStringLiteral("lastitemdisc");
}
inline QString LastItemStats(const QString &stats)
{
    return stats + QStringLiteral("lastitemstats");
}
// [count, weighted facility mean, mean point-biserial, mean discrimination]
inline QString Means(const QString &stats)
{
    return stats + QStringLiteral("means");
}
inline QString ItemStats(const QString &stats)
{
    return stats + QStringLiteral("itemstats");
}
inline QString ItemCount(const QString &items)
{
    return items + QStringLiteral("count");
}
inline QString ItemMultiple(const QString &items)
{
    return items + QStringLiteral("multiple");
}
inline QString ItemRows(const QString &items)
{
    return items + QStringLiteral("items");
}
} // namespace DisplayQuestionColumns
