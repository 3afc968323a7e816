#pragma once
// What a database's schema is, written the same way for both backends, so that two schemas can be compared as text:
// tables and views with their columns (in order, with a type class, nullability and default), primary keys, unique
// and plain indexes, foreign keys and triggers by name. Types are compared by what the program stores in them (an
// integer, text compared without case, other text or a date, a floating number, bytes), since each backend spells
// them its own way.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <string>

namespace schemadescription
{

// One line per fact, sorted within each table so that the order of creation does not matter. With definitions, the
// text of each trigger, view and function is part of it as well (comparable within one backend only).
QString Describe(const QSqlDatabase &db, bool definitions = false);

// Every row of every table as text, sorted, leaving out the columns named "table.column" (values that differ by
// their nature: times of installation, password hashes with their random salt). Floating values are rounded, so
// that the two backends' arithmetic compares equal.
QString Contents(const QSqlDatabase &db, const QStringList &tables, const QStringList &skippedColumns = {});

// The lines only one of two descriptions (or contents) has, each under its table, so that a failure reads as a
// short difference and not as two whole schemas.
std::string Difference(const QString &left, const QString &right, const char *leftName, const char *rightName);

// The names of the ordinary tables (not views), sorted.
QStringList Tables(const QSqlDatabase &db);

} // namespace schemadescription
