/*
 * Supplies the answers given while no real windows are installed, and the pointer through which
 * callers reach the installed ones. HigherWindows() follows gInstalled, which starts at a plain
 * THigherWindows and is switched by THigherWindowsScope. The default entries open nothing and
 * answer as if the user had cancelled, so a caller that skips Available still gets a harmless
 * result.
 */
#include "bankui/HigherWindows.h"

#include "data/Defaults.h"
#include "shell/DialogService.h"
#include "util/Article.h"

namespace
{

// Stands in until a scope installs something, so gInstalled is never null and callers need no
// check.
THigherWindows gNone;
THigherWindows *gInstalled = &gNone;

} // namespace

bool THigherWindows::Available(THigherWindow) const
{
    return false;
}

// Reads the labels at each call, so Defaults must be set by then. The switch has no default
// branch, which lets a compiler warn when a new window is given no hint; such a value would get an
// empty text.
QString THigherWindows::UnavailableHint(THigherWindow window)
{
    const TDefaults &d = *Defaults;
    switch (window) {
    case hwExamination:
        return QStringLiteral("The %1 windows are not available in this version").arg(d.ExamLabel.toLower());
    case hwStation:
        return d.StationLabel + QStringLiteral(" settings cannot be edited in this version.");
    case hwMarkSheet:
        return QStringLiteral("The mark sheet preview of ") + WithIndefiniteArticle(d.StationLabel) +
               QStringLiteral(" is not available in this version.");
    case hwSelection:
        return QStringLiteral("The selection wizard is not available in this version");
    case hwImport:
        return QStringLiteral("The question import window is not available in this version");
    case hwExport:
        return QStringLiteral("The question export window is not available in this version");
    case hwStationItem:
        return QStringLiteral("The ") + d.QuestLabel.toLower() + QStringLiteral(" dialogs of ") +
               WithIndefiniteArticle(d.StationLabel) + QStringLiteral(" are not available in this version.");
    case hwExamExport:
        return QStringLiteral("The %1 export window is not available in this version").arg(d.ExamLabel.toLower());
    case hwImportStatistics:
        return QStringLiteral("The statistics import is not available in this version");
    case hwManifestExport:
        return QStringLiteral("The manifest export is not available in this version");
    case hwManifestImport:
        return QStringLiteral("The manifest statistics import is not available in this version");
    }
    return QString();
}

// The default outcome holds mrCancel and no QTI package, so the caller marks no question as
// locked.
TQuestionExportOutcome THigherWindows::ExportQuestions(QWidget *, TQuestionExportRequest &)
{
    return {};
}

bool THigherWindows::ImportQuestions(TfrmQuestionChild &)
{
    return false;
}

void THigherWindows::SelectionWizard(TfrmQuestionChild &) {}

int THigherWindows::StationSettings(TBank &, TQuestion *, bool, const QString &)
{
    return mrCancel;
}

void THigherWindows::PreviewMarkSheet(TMarkSheetRequest &) {}

bool THigherWindows::EditStationBorders(TStationBordersRequest &)
{
    return false;
}

bool THigherWindows::EditStationScores(TStationScoresRequest &)
{
    return false;
}

bool THigherWindows::EditStationResponses(TStationResponsesRequest &)
{
    return false;
}

// Besides false, this default hands back a reason, since the entry shows no dialog of its own.
bool THigherWindows::WriteManifestExchangeFile(QWidget *, int, TQuestionStyle, const QString &, QString &error)
{
    error = UnavailableHint(hwManifestExport);
    return false;
}

void THigherWindows::ImportManifestStatistics(QWidget *, TManifest &) {}
void THigherWindows::ExportExam(QWidget *, int, TUser *) {}
void THigherWindows::ImportStatistics(QWidget *, int, bool, const QString &) {}

THigherWindows &HigherWindows()
{
    return *gInstalled;
}

// Scopes may nest, but must end in the reverse order of their making: each one puts back the
// pointer it found, so an outer scope that ended first would be undone by the inner one.
THigherWindowsScope::THigherWindowsScope(THigherWindows &windows) : fPrevious(gInstalled)
{
    gInstalled = &windows;
}

THigherWindowsScope::~THigherWindowsScope()
{
    gInstalled = fPrevious;
}

QString ReadOnlyNotice(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("Read only.") : QStringLiteral("Read only: ") + reason;
}
