#pragma once
// What the export dialog decides without its widgets: which output choices are shown, enabled and checked, the
// default file name, and the extension and file filter of each choice.
#include <QString>

#include <array>

// Which delivery-product export an examination allows.
enum TExamType { exsNone, exsFerncast, exsOSCE, exsEMI };

enum TExportChoice { ecRichText, ecQTI, ecCSV, ecVarel, ecFerncast, ecChoiceCount };

struct TExportChoiceState {
    bool Visible = false;
    bool Enabled = false;
};

struct TQTIExportSetup {
    bool FromExam = false;
    int QuestionCount = 0;
    bool AllowQTI = false;
    TExamType ExamType = exsNone;
    bool MultipleQuestions = false;
};

struct TQTIExportChoices {
    std::array<TExportChoiceState, ecChoiceCount> States{};
    // ecChoiceCount when no usable choice is left: OK is disabled then.
    TExportChoice Checked = ecRichText;
    bool OkEnabled() const { return Checked != ecChoiceCount; }
};

// The choices as the dialog shows them first. The choice it would check is never one that cannot be used: when
// the chain of fallbacks ends on a hidden or disabled one, CSV is checked when it is allowed, otherwise nothing
// and OK stays disabled.
TQTIExportChoices InitialExportChoices(const TQTIExportSetup &setup);

// ".rtf", ".zip", ".csv", ".zip", and by type ".exm" or ".zip".
QString ExportChoiceExtension(TExportChoice choice, TExamType type);
QString ExportChoiceFilter(TExportChoice choice, TExamType type);
// The delivery-product button's caption by type.
QString ExamTypeCaption(TExamType type);

// The file name the dialog proposes, with extension ".rtf": the examination's name, or the bank file name
// followed by the first question's number; the characters file names cannot hold removed, in the folder.
QString DefaultExportFileName(bool fromExam, const QString &examName, const QString &bankFileName, int firstNumber,
                              const QString &folder);
// The name with its extension replaced.
QString WithExportExtension(const QString &fileName, const QString &extension);
