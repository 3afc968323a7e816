#pragma once
// Printing and exporting one version of an examination, usable without the examinations view's widgets: the
// view's Print and Print-version items call it, and so does the export dispatcher with its forced modes.
#include <QString>
#include <QStringList>

class QWidget;
class TQuestionStyleList;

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

// Writes every non-empty list of a CSV export (none for qsNone and qsMultipleCA): under the chosen name when it is
// the only one, else under the name with the style's caption. The files are built beside the target and moved in
// once written, and the style files an earlier export of that name left are removed then; a file that cannot be
// written is reported with failText and its name. Gives the files written.
QStringList WriteStyleFiles(const TQuestionStyleList &lists, const QString &fileName, const QString &failText);
