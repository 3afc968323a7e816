#pragma once
// What the export dialog decides without its widgets: which outputs are shown, enabled and checked, and the
// default file name; each output's own rules are in its description (ExportFormats.h).
#include "exchange/ExportFormats.h"

#include <QString>

#include <array>

struct TQTIExportChoices {
    std::array<TExportChoiceState, ecChoiceCount> States{};
    // ecChoiceCount when no usable choice is left: OK is disabled then.
    TExportChoice Checked = ecRichText;
    bool OkEnabled() const { return Checked != ecChoiceCount; }
};

// The choices as the dialog shows them first. The choice it checks is the first by the outputs' preselect ranks
// that is shown and enabled (rich text, QTI, the delivery product, CSV); when none is, nothing is checked and OK
// stays disabled.
TQTIExportChoices InitialExportChoices(const TQTIExportSetup &setup);

// The file name the dialog proposes, with extension ".rtf": the examination's name, or the bank file name
// followed by the first question's number; the characters file names cannot hold removed, in the folder.
QString DefaultExportFileName(bool fromExam, const QString &examName, const QString &bankFileName, int firstNumber,
                              const QString &folder);
// The name with its extension replaced.
QString WithExportExtension(const QString &fileName, const QString &extension);
