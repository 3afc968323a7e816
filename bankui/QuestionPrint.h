#pragma once
// Printing, previewing and exporting the question the editor holds, without saving it: the report through the
// print-options dialog to the screen preview, the printer, an RTF, HTML or CSV file, with its linked questions
// when asked, and the quick preview with the user's saved preview options. Everything is produced from a copy,
// so that the defaults and selections a report needs never reach the question the user may still save. Files
// are written into a staging folder beside the target and moved into place only when complete. A report with
// linked questions shows its progress in the please-wait window, whose Cancel ends it without any output.
#include "document/PrintDefs.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TBank;
class TBaseQuestion;
class TOvRichEdit;
class TQuestion;
class TQuestionStyleList;
class TovDataset;

// What a print takes from the editor; none of it is owned.
struct TQuestionPrintSource {
    TQuestion *Question = nullptr;
    TovDataset *CategoryTable = nullptr;
    TBank *Bank = nullptr;
    QWidget *Owner = nullptr;
    int Language = 0;
    bool FromExam = false;
    int ExamQnNo = 0;
    bool ForceRTF = false;
    bool ForceVarel = false;
    bool ForceExport = false;
    QString ExportFile;
};

class TQuestionPrint
{
public:
    explicit TQuestionPrint(const TQuestionPrintSource &source) : fSource(source) {}

    // The print-options dialog, then the output it asks for; its modal result.
    int Print();
    // The report with the saved preview options, straight into the preview.
    void PreviewQuestion();

    // Told before each linked question (from 0, of count, its number); false stops the report.
    using TLinkedProgress = std::function<bool(int index, int count, int number)>;
    // Appends the question's linked questions to the report (print kinds) or to the CSV lists; false when the
    // progress stopped it.
    static bool PrintLinkedQuestions(const TQuestion &question, TOvRichEdit &report, const TReportOptions &options,
                                     TQuestionStyleList *lists, const TLinkedProgress &progress = {});

    // Whether any item of the text is selected for an examination.
    static bool AnyItemSelected(const TBaseQuestion *text);

    // "Export complete." with the files, and opens the first when the user says Yes.
    static void ConfirmExport(const QStringList &files);

private:
    // The copy the output is made from, with the bank's default scores in every text.
    void PrepareCopy(TQuestion &copy) const;
    void Deliver(TOvRichEdit &report, const TReportOptions &options, TQuestionStyleList &lists);
    void SaveRtf(TOvRichEdit &report, const TReportOptions &options);
    void SaveHtml(TOvRichEdit &report, const TReportOptions &options);
    void SaveCsv(const TQuestionStyleList &lists, const TReportOptions &options);

    TQuestionPrintSource fSource;
};
