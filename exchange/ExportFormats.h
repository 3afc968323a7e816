#pragma once
// The outputs of the export dialog, each described once: its button and caption, the extension and file filter of
// its file, when the dialog offers it and why not, what Configure and the lock box do for it, and its writer. The
// dialog lists these descriptions and the export dispatcher calls the chosen one's writer; adding an output is
// adding its description (and its identifier in TExportChoice, which orders the buttons) and its writer.
#include "document/PrintDefs.h"
#include "model/Prompts.h"
#include "util/TLHVDefs.h"
#include "util/TypedStringList.h"

#include <QString>

#include <functional>

class QWidget;
class TBank;
class TExam;
class TQuestion;

// Which delivery-product export an examination allows.
enum TExamType { exsNone, exsFerncast, exsOSCE, exsEMI };

// The outputs in the order of their buttons.
enum TExportChoice { ecRichText, ecQTI, ecCSV, ecVarel, ecFerncast, ecChoiceCount };

struct TExportChoiceState {
    bool Visible = false;
    bool Enabled = false;
};

// What the dialog knows of its questions when it shows.
struct TQTIExportSetup {
    bool FromExam = false;
    int QuestionCount = 0;
    bool AllowQTI = false;
    TExamType ExamType = exsNone;
    bool MultipleQuestions = false;
    // The opener writes the CSV of several questions, one file per style.
    bool CsvOfSeveral = false;
};

// Why an output cannot take the questions; empty while it can.
struct TExportReasons {
    QString NoQTIReason, NoExchangeReason, NoRichTextReason, NoCSVReason;
};

// What the dialog's settings panel does for an output.
struct TExportOptionsPage {
    // The panel (Configure and the lock box) is enabled.
    bool Panel = false;
    // The lock box applies.
    bool Lock = false;
    // The panels of the options dialog's export page that Configure leaves enabled.
    bool ExchangeSettings = true;
    bool QTISettings = true;
};

// What a writer writes from: the dialog's questions and the file chosen, and the print of those questions.
struct TExportRequest {
    QString FileName;
    bool FromExam = false;
    TExamType ExamType = exsNone;
    TBank *Bank = nullptr;
    TExam *Exam = nullptr;
    int ExamNo = 0;
    // The examination's first question's style, stored for an examination that has none yet.
    TQuestionStyle Reference = qsNone;
    // Keyed as the dialog's list is; not owned.
    const TStringListOf<TQuestion> *Questions = nullptr;
    // The package marks the questions as locked for export.
    bool Lock = false;
    // The opener holds the questions' locks.
    bool LocksHeld = false;
    // The window messages and the exchange-file viewer stand over.
    QWidget *Owner = nullptr;
    // The questions printed into a forced output at file (each CSV written added to exported when given): the
    // questions view's print of its question, or the examination print of the working copy. Done when written,
    // Cancelled when the user cancelled the print. Unset: the questions cannot be printed from where they came.
    using TPrint = std::function<TWorkOutcome(TForcedOutput output, const QString &file, QStringList *exported)>;
    TPrint Print;
};

// The button's caption and the file's extension (with its dot) and save-dialog filter.
struct TExportFileKind {
    const char *Caption, *Extension, *Filter;
};

struct TExportFormat {
    TExportChoice Choice;
    // The radio button's object name.
    const char *Button;
    // The caption the button has before the dialog shows, and the file for every examination type
    TExportFileKind File;
    // For an output whose file follows the examination's type, the file of a type; nullptr: File for every type.
    TExportFileKind (*FileFor)(TExamType type) = nullptr;
    // 1 first: the order in which the dialog looks for the output it checks first; 0 never checked first.
    int PreselectRank = 0;
    TExportChoiceState (*Offered)(const TQTIExportSetup &setup) = nullptr;
    // Why a greyed output is not offered, said under the choices and on the button; nullptr or empty: nothing.
    QString (*WhyNot)(const TExportReasons &reasons) = nullptr;
    // The button's tool tip by type; nullptr or empty for none.
    const char *(*Hint)(TExamType type) = nullptr;
    TExportOptionsPage Options = {};
    // An examination's file is written by the dialog on OK, so that a failure leaves it open for another name,
    // rather than by the dispatcher once it has closed; bank questions are always written on OK.
    bool ExamWrittenInDialog = false;
    // Writes the file; Done when it was written whole, Cancelled when the user cancelled it. What went wrong
    // is told through the prompts; an exception is left to the caller, which reports it.
    TWorkOutcome (*Write)(const TExportRequest &request, IPrompts &prompts) = nullptr;

    QString Caption(TExamType type) const { return QString::fromLatin1(FileOf(type).Caption); }
    QString Extension(TExamType type) const { return QString::fromLatin1(FileOf(type).Extension); }
    QString Filter(TExamType type) const { return QString::fromLatin1(FileOf(type).Filter); }
    QString WhyNotOffered(const TExportReasons &reasons) const { return WhyNot ? WhyNot(reasons) : QString(); }
    QString HintFor(TExamType type) const { return Hint ? QString::fromLatin1(Hint(type)) : QString(); }

private:
    TExportFileKind FileOf(TExamType type) const { return FileFor ? FileFor(type) : File; }
};

// The description of an output; choice below ecChoiceCount.
const TExportFormat &ExportFormat(TExportChoice choice);

// "Error during exporting: " and the message, with the advice to check the permissions of the folder.
QString ExportErrorText(const QString &message);

// The delivery product's exchange file of the examination, its warnings told; with showViewer the file is shown
// in the exchange-file viewer afterwards, otherwise, unless hideCompleted, its completion is told. Audited when
// written; false when nothing was written.
bool WriteExchangeFile(QWidget *owner, int examNo, const TStringListOf<TQuestion> *questions, const QString &fileName,
                       bool emi, TQuestionStyle style, bool hideCompleted, bool showViewer, IPrompts &prompts);
