#pragma once
// Printing and exporting one version of an examination, with no window of its own: the examinations view's
// Print and Print-version items run it through the print command (ExamPrintCommand.h), which asks for the
// output, and so does the export dispatcher with its forced modes. The walk asks nothing: what it wrote, what
// it left out and why, and the report to show come back in its outcome.
#include "document/PrintDefs.h"
#include "model/Prompts.h"

#include <QString>
#include <QStringList>

#include <memory>

class TExam;
class TOvRichEdit;

struct TExamPrintRequest {
    int ExamNo = 0;
    int Version = -1; // -1 the working copy
    bool ForceRTF = false, ForceVarel = false, ForceExport = false, ForceVUE = false;
    QString OutputFile; // the save dialog's file when a switch is set or the device is sodExcel
    bool HideCompletedDialog = false;
    QStringList *ExportedFiles = nullptr; // every CSV written is added; handed to the QTI item writer
    bool LastPrintCancelled = false;      // out
};

// What a print or export of examination questions did. Notes: why nothing or less was written, in the order it
// arose.
struct TPrintOutcome : TWorkOutcome {
    TOvOutputDevice Device = sodPreview;
    // The report made for the preview or the printer, for the window to show.
    std::unique_ptr<TOvRichEdit> Report;
    // The one document written, which the user may open now.
    QString OfferToOpen;
    // The closing message of an export, after the offer.
    QString Completed;

    TPrintOutcome();
    ~TPrintOutcome();
    TPrintOutcome(TPrintOutcome &&) noexcept;
    TPrintOutcome &operator=(TPrintOutcome &&) noexcept;
};

class TExamVersionPrint
{
public:
    explicit TExamVersionPrint(TExamPrintRequest &request);
    ~TExamVersionPrint();
    TExamVersionPrint(const TExamVersionPrint &) = delete;
    TExamVersionPrint &operator=(const TExamVersionPrint &) = delete;

    // Loads the examination; false, with the reason in the outcome, when it cannot be printed now.
    bool Open();
    // The examination opened, whose settings the output options start from; only after Open succeeded.
    const TExam &Exam() const { return *fExam; }
    // Walks the version into the output the options name; false when nothing was written or shown (the outcome
    // says why).
    bool Run(const TReportOptions &options);

    TPrintOutcome &Outcome() { return fOutcome; }

private:
    class TWalk;
    TExamPrintRequest &fRequest;
    std::unique_ptr<TExam> fExam;
    TPrintOutcome fOutcome;
};
