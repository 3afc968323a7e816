#pragma once
// The examinations the examination benchmarks work on: rows of a table of one examination, and an examination
// whose working copy holds every seventh question of a generated bank (so the styles take turns), placed through
// the model with the first three items of each question chosen.
#include "bench/common/ExamRows.h"
#include "data/Recordset.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class TExam;

// Stores the examination's row and places `questions` bank questions in its working copy, in one transaction;
// throws EDatabaseError when a bank question does not load.
void PlaceGeneratedExam(QSqlDatabase &db, TExam &exam, TRecordset &examRows, const QString &bank, int bankSize,
                        int questions);
