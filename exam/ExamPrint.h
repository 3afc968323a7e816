#pragma once
// Printing and exporting one version of an examination, usable without the examinations view's widgets: the
// view's Print and Print-version items call it, and so does the export dispatcher with its forced modes.
#include <QString>
#include <QStringList>

class QWidget;

struct TExamPrintRequest {
    int ExamNo = 0;
    int Version = -1; // -1 the working copy
    bool ForceRTF = false, ForceVarel = false, ForceExport = false, ForceVUE = false;
    QString OutputFile; // the save dialog's file when a switch is set or the device is sodExcel
    bool HideCompletedDialog = false;
    QStringList *ExportedFiles = nullptr; // every CSV written is added; handed to the QTI item writer
    bool LastPrintCancelled = false;      // out
};

// Prints or exports one version of an examination as the examinations view's Print does; false when
// nothing was written (the reason shown to the user).
bool PrintExamVersion(QWidget *parent, const QString &userName, TExamPrintRequest &request);
