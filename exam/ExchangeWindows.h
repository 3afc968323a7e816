#pragma once
// The exchange windows and writers that an examination window may call (the export dialog of an examination,
// the statistics import, the exchange files of a manifest's bundle), in one interface that the examination
// library owns: exchange stands above it, so the program installs its entries once at start. While an entry
// is not installed it reports itself unavailable, the command that would call it stays disabled with the
// entry's hint, and the entry is never called.
#include "shell/DialogService.h"
#include "util/TLHVDefs.h"

#include <QString>

class QWidget;
class TManifest;
class TUser;
struct TQuestionExportRequest;

enum TExchangeWindow { xwExamExport, xwImportStatistics, xwManifestExport, xwManifestImport, xwQuestionExport };

// What the question export dialog answers: its modal result, and whether a QTI package was written with its
// "Lock Question" box on, so that the caller marks the questions as locked for export.
struct TQuestionExportOutcome {
    int ModalResult = mrCancel;
    bool QTIPackage = false;
    bool LockQuestions = false;
};

class TExchangeWindows
{
public:
    virtual ~TExchangeWindows() = default;

    // False until the window is in the program.
    virtual bool Available(TExchangeWindow window) const;
    // Why the command that calls an unavailable entry cannot be run.
    static QString UnavailableHint(TExchangeWindow window);

    // The delivery product's exchange file of one examination at path, written whole or not at all with no
    // dialog of its own (for a manifest's bundle); false with the reason when it cannot be written.
    virtual bool WriteManifestExchangeFile(QWidget *parent, int examNo, TQuestionStyle style, const QString &path,
                                           QString &error);
    // The statistics import of every examination of the manifest (loaded with its examinations).
    virtual void ImportManifestStatistics(QWidget *parent, TManifest &manifest);
    // The export of an examination: the export dialog and the output chosen in it.
    virtual void ExportExam(QWidget *parent, int examNo, TUser *user);
    // The question export dialog over the request's questions (locked by the caller), modal over owner.
    virtual TQuestionExportOutcome ExportQuestions(QWidget *owner, TQuestionExportRequest &request);
    // The statistics import into an examination: the examination's number, whether its row is marked in use, and
    // the user whose locks the import takes. Nothing until installed.
    virtual void ImportStatistics(QWidget *owner, int examNo, bool inUse, const QString &userName)
    {
        (void)owner, (void)examNo, (void)inUse, (void)userName;
    }
};

// The entries installed now; while none are, every entry is unavailable.
TExchangeWindows &ExchangeWindows();

// Installs the entries for as long as it lives and puts back the ones it replaced when it goes. The entries
// must outlive the scope.
class TExchangeWindowsScope
{
public:
    explicit TExchangeWindowsScope(TExchangeWindows &windows);
    ~TExchangeWindowsScope();
    TExchangeWindowsScope(const TExchangeWindowsScope &) = delete;
    TExchangeWindowsScope &operator=(const TExchangeWindowsScope &) = delete;

private:
    TExchangeWindows *fPrevious;
};
