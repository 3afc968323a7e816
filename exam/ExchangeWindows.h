#pragma once
// The exchange windows and writers that an examination window may call (the export dialog of an examination,
// the statistics import, the exchange files of a manifest's bundle), in one interface that the examination
// library owns: exchange stands above it, so the program installs its entries once at start. While an entry
// is not installed it reports itself unavailable, the command that would call it stays disabled with the
// entry's hint, and the entry is never called.
#include <QString>

class QWidget;

enum TExchangeWindow { xwExamExport, xwImportStatistics, xwManifestExport, xwManifestImport };

class TExchangeWindows
{
public:
    virtual ~TExchangeWindows() = default;

    // False until the window is in the program.
    virtual bool Available(TExchangeWindow window) const;
    // Why the command that calls an unavailable entry cannot be run.
    static QString UnavailableHint(TExchangeWindow window);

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
