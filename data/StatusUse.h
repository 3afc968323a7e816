#pragma once
// Which questions carry a user-defined status.
#include <QSqlDatabase>

// How many questions of any bank carry the status (deleted questions aside): every bank shares the one status
// list, so a status in use anywhere must not go unnoticed.
int CountQuestionsWithStatus(const QSqlDatabase &db, int statusNumber);
