#pragma once
// The sizeable viewer of a text file or of lines, read-only by default, with printing and opening of the file.
#include "shell/BaseDialogForm.h"

#include <QList>

#include <functional>

class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TStringList;

class TfrmViewFile : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    explicit TfrmViewFile(QWidget *owner = nullptr);

    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &fileName);
    const TStringList *Strings() const { return fStrings; }
    // Not owned; copied into the viewer when it is shown.
    void SetStrings(const TStringList *strings) { fStrings = strings; }
    bool ShowFileName() const { return fShowFileName; }
    void SetShowFileName(bool value);
    bool ShowPrint() const { return fShowPrint; }
    void SetShowPrint(bool value);
    bool ShowOpen() const { return fShowOpen; }
    void SetShowOpen(bool value);
    bool ShowCancel() const { return fShowCancel; }
    void SetShowCancel(bool value) { fShowCancel = value; }
    const QString &HelpCategory() const { return fHelpCategory; }
    void SetHelpCategory(const QString &value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    // Tab widths in pixels; the stops are their running sums, at most 8.
    void SetTabs(const QList<int> &widths);

    QString GetHelpSubContext(QWidget *control) const override;
    void setVisible(bool visible) override;

    QLabel *pnlFileName = nullptr;
    QPlainTextEdit *memFileView = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    // Prints to the printer chosen in the print dialog, as a job named by the window's title.
    void btnPrintClick();
    // The program's print path for lines (its print dialog, a named job, a refused print said), installed by the
    // printing layer; without one the desktop's print dialog prints them.
    using TLinesPrinter =
        std::function<void(QWidget *owner, const TStringList &lines, const QFont &font, const QString &jobName)>;
    static void SetLinesPrinter(TLinesPrinter printer);
    void btnOpenClick();

private:
    void UpdateButtons();
    void ApplyTabs();

    QString fFileName;
    const TStringList *fStrings = nullptr;
    bool fShowFileName = true;
    bool fShowPrint = true;
    bool fShowOpen = false;
    QString fHelpCategory;
    QList<int> fTabs;
    bool fShowCancel = false;
};

// Shows the lines read-only in the viewer, modally.
void ShowStringsInViewer(const TStringList &strings, const QString &caption, const QString &helpCategory);
void ShowStringsInViewer(const TStringList &strings, const QString &caption, const QString &helpCategory,
                         const QList<int> &tabs);

// A text file's contents: a byte-order mark decides, else UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString ReadPlainTextFile(const QString &fileName, bool &ok);
