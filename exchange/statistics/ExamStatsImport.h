#pragma once
// The Import Statistics command of the examinations view, and of the manifests pane in manifest mode: asks for
// the statistics file, shows the differences and offers the discrepancy report before anything is written, and
// imports the statistics into the bank questions of the examination (or of every examination of the manifest).
#include "exchange/statistics/StatsImport.h"

#include <QString>

class QWidget;

struct TExamImportRequest {
    QWidget *Owner = nullptr;
    // The selected examination and whether its row is marked in use.
    int ExamNo = 0;
    bool InUse = false;
    // Manifest mode: the manifest stands for the examination, its examinations give the questions.
    bool Manifest = false;
    TStatsTarget ManifestTarget;
    QString UserName;
};

// Runs the whole command; true when statistics were stored.
bool RunExamStatsImport(const TExamImportRequest &request);

// The manifests pane's entry: the import in manifest mode for a manifest's number, name, date, question count
// and examinations.
bool RunManifestStatsImport(QWidget *owner, const TStatsTarget &manifest, const QString &userName);
