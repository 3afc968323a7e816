/*
 * Gives the exchange interface its do-nothing defaults and keeps the one pointer through which
 * callers reach the entries in force. The pointer starts at a default object rather than null, so
 * ExchangeWindows() can be called before anything is installed. A TExchangeWindowsScope swaps the
 * pointer when made and puts the old one back when it ends.
 */
#include "exam/ExchangeWindows.h"

#include "data/Defaults.h"

namespace
{

TExchangeWindows gNone;
TExchangeWindows *gInstalled = &gNone;

} // namespace

bool TExchangeWindows::Available(TExchangeWindow) const
{
    return false;
}

QString TExchangeWindows::UnavailableHint(TExchangeWindow window)
{
    const TDefaults &d = *Defaults;
    switch (window) {
    case xwExamExport:
        return QStringLiteral("The %1 export window is not available in this version").arg(d.ExamLabel.toLower());
    case xwImportStatistics:
        return QStringLiteral("The statistics import is not available in this version");
    case xwManifestExport:
        return QStringLiteral("The manifest export is not available in this version");
    case xwManifestImport:
        return QStringLiteral("The manifest statistics import is not available in this version");
    case xwQuestionExport:
        return QStringLiteral("The %1 export window is not available in this version").arg(d.QuestionLabel.toLower());
    }
    return QString();
}

bool TExchangeWindows::WriteManifestExchangeFile(QWidget *, int, TQuestionStyle, const QString &, QString &error)
{
    error = UnavailableHint(xwManifestExport);
    return false;
}

void TExchangeWindows::ImportManifestStatistics(QWidget *, TManifest &) {}
void TExchangeWindows::ExportExam(QWidget *, int, TUser *) {}

TQuestionExportOutcome TExchangeWindows::ExportQuestions(QWidget *, TQuestionExportRequest &)
{
    return {};
}

TExchangeWindows &ExchangeWindows()
{
    return *gInstalled;
}

TExchangeWindowsScope::TExchangeWindowsScope(TExchangeWindows &windows) : fPrevious(gInstalled)
{
    gInstalled = &windows;
}

// Scopes must end in the reverse order of their making. If an outer one ended first, the inner one
// would later put back the outer's entries, which may be gone by then.
TExchangeWindowsScope::~TExchangeWindowsScope()
{
    gInstalled = fPrevious;
}
