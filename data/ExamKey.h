#pragma once
// How an examination row is keyed: a question at position p (1 to 9999) of version v (-1 the working copy,
// 0, 1, ... stored versions) is numbered (v + 1) * 10000 + p in examqnno, and its chosen items carry the same
// number. Every reader and writer of examination rows, the stored procedures included, goes through these, so
// the rule is written once.
#include <QString>

namespace ExamKey
{

// The size of a version's block of numbers; the highest position is one below it.
inline constexpr int Block = 10000;
inline constexpr int LastPosition = Block - 1;

// The number stored for a position of a version.
constexpr int StoredNumber(int version, int position)
{
    return (version + 1) * Block + position % Block;
}
// The position and the version a stored number names.
constexpr int Position(int stored)
{
    return stored % Block;
}
constexpr int Version(int stored)
{
    return stored / Block - 1;
}
// The first number of a version's block, which names no position.
constexpr int BlockStart(int version)
{
    return (version + 1) * Block;
}
// Whether a stored number names a position of the version (a NULL version is taken from the number).
constexpr bool HoldsPosition(int stored, int version)
{
    return stored >= 1 && Position(stored) != 0 && Version(stored) == version;
}

// The position of the stored number in a column, as an SQL expression (the column is a bracketed name).
inline QString PositionSql(const QString &column)
{
    return QStringLiteral("(%1 % %2)").arg(column).arg(Block);
}

} // namespace ExamKey
