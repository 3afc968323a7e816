/*
 * Shows text in a dialog, with buttons to print it or open its file. The text comes from a file
 * or, if no file name is set, from a string list that the caller keeps alive. The setters mostly
 * store options; the text is loaded in setVisible when the dialog goes from hidden to visible, so
 * source and tab widths have to be set before that. ShowStringsInViewer wraps these steps for a
 * string list.
 */
#include "shell/ViewFile.h"

#include "shell/FormBuilder.h"
#include "shell/PrintDialog.h"
#include "shell/PrintString.h"
#include "shell/ShellLauncher.h"
#include "shell/UIHelpers.h"
#include "util/Ansi.h"
#include "util/StringList.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextOption>
#include <QVBoxLayout>

// Tries a byte-order mark first, then strict UTF-8, and falls back to the ANSI code page. ok turns
// false only when the file cannot be opened, and the result is then empty.
QString ReadPlainTextFile(const QString &fileName, bool &ok)
{
    QFile file(fileName);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return QString();
    const QByteArray bytes = file.readAll();
    // The marks of UTF-8, UTF-16 little-endian and UTF-16 big-endian.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder::decoderForHtml(bytes); // reads the byte-order mark
        return decoder.isValid() ? QString(decoder(bytes)) : AnsiToUnicode(bytes);
    }
    // Stateless makes a sequence cut off at the end of the data count as an error, instead of
    // being held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is turned into a QString, so this has to happen
    // before hasError is asked. Text such as "caf" followed by the single byte E9 is not valid
    // UTF-8 and goes on to the ANSI conversion, while plain ASCII passes here unchanged.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return AnsiToUnicode(bytes);
}

TfrmViewFile::TfrmViewFile(QWidget *owner) : TfrmBaseSizeableDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmViewFile"));
    resize(632, 446);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlFileName = build.Label(QStringLiteral("pnlFileName"));
    pnlFileName->setFixedHeight(25);
    pnlFileName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(pnlFileName);

    memFileView = build.Memo(QStringLiteral("memFileView"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(15);
    memFileView->setFont(font);
    memFileView->setReadOnly(true);
    memFileView->setLineWrapMode(QPlainTextEdit::NoWrap);
    memFileView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memFileView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memFileView, 1);

    pnlBottom = build.Make<QWidget>(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(43);
    auto *buttons = new QHBoxLayout(pnlBottom);
    buttons->setContentsMargins(8, 5, 8, 5);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    const TFormBuilder bottom(pnlBottom);
    btnPrint = bottom.AddButton(buttons, QStringLiteral("btnPrint"), QStringLiteral("&Print"), TFormBuilder::adOnFocus);
    btnOpen =
        bottom.AddButton(buttons, QStringLiteral("btnOpen"), QStringLiteral("&Open File"), TFormBuilder::adOnFocus);
    btnOK = bottom.AddButton(buttons, QStringLiteral("btnOK"), QStringLiteral("&Close"), TFormBuilder::adOnFocus);
    btnOK->setDefault(true);
    btnOK->setProperty("closeButton", true);
    btnCancel =
        bottom.AddButton(buttons, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), TFormBuilder::adOnFocus);
    btnCancel->setProperty("cancelButton", true);
    btnHelp = bottom.AddButton(buttons, QStringLiteral("btnHelp"), QStringLiteral("&Help"));
    for (QPushButton *button : {btnPrint, btnOpen, btnOK, btnCancel, btnHelp})
        button->setFixedSize(93, 33);
    layout->addWidget(pnlBottom);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmViewFile::btnPrintClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmViewFile::btnOpenClick);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });
    UpdateButtons();
}

// While the dialog is showing, a new name does not load new text, but Print and Open use it at
// once.
void TfrmViewFile::SetFileName(const QString &fileName)
{
    fFileName = fileName;
    UpdateButtons();
}

void TfrmViewFile::SetShowFileName(bool value)
{
    fShowFileName = value;
    UpdateButtons();
}

void TfrmViewFile::SetShowPrint(bool value)
{
    fShowPrint = value;
    UpdateButtons();
}

void TfrmViewFile::SetShowOpen(bool value)
{
    fShowOpen = value;
    UpdateButtons();
}

void TfrmViewFile::SetHelpCategory(const QString &value)
{
    fHelpCategory = value;
    UpdateButtons();
}

bool TfrmViewFile::ReadOnly() const
{
    return memFileView->isReadOnly();
}

void TfrmViewFile::SetReadOnly(bool value)
{
    memFileView->setReadOnly(value);
}

void TfrmViewFile::SetTabs(const QList<int> &widths)
{
    fTabs = widths;
}

QString TfrmViewFile::GetHelpSubContext(QWidget *) const
{
    return fHelpCategory;
}

// Run by the setters, and again at each show, so the options may be set in any order. The name
// line needs both the option and a file name; Help appears only with a help category.
void TfrmViewFile::UpdateButtons()
{
    pnlFileName->setVisible(fShowFileName && !fFileName.isEmpty());
    btnHelp->setVisible(!fHelpCategory.isEmpty());
    btnOpen->setVisible(fShowOpen);
    btnPrint->setVisible(fShowPrint);
}

// Fills the dialog before the base class makes it visible. The test for isVisible keeps a repeated
// call from loading the text again over what has been typed.
void TfrmViewFile::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // A read-only viewer without fShowCancel has nothing to cancel and offers just Close. An
        // editable one, or one with fShowCancel set, offers OK and Cancel.
        const bool cancel = !(memFileView->isReadOnly() && !fShowCancel);
        btnCancel->setVisible(cancel);
        btnOK->setText(cancel ? QStringLiteral("OK") : QStringLiteral("&Close"));
        if (!fFileName.isEmpty()) {
            bool ok = false;
            memFileView->setPlainText(ReadPlainTextFile(fFileName, ok));
            pnlFileName->setText(QStringLiteral("  ") + QFileInfo(fFileName).fileName());
        } else if (fStrings) {
            pnlFileName->clear();
            QString text = fStrings->Text();
            // Takes off one closing line break, which the memo would show as an empty last line:
            // "a", break, "b", break becomes "a", break, "b". An intended blank line at the end
            // survives, as no more than one is removed.
            if (text.endsWith(fStrings->LineBreak()))
                text.chop(fStrings->LineBreak().size());
            memFileView->setPlainText(text);
        }
        ApplyTabs();
        UpdateButtons();
    }
    TfrmBaseSizeableDialog::setVisible(visible);
}

// Turns column widths into positions from the left edge: widths 100, 50 and 80 give stops at 100,
// 150 and 230. Stops after the eighth are dropped, and an empty list leaves the memo's tabs as
// they were.
void TfrmViewFile::ApplyTabs()
{
    if (fTabs.isEmpty())
        return;
    memFileView->setTabChangesFocus(false);
    QList<QTextOption::Tab> stops;
    int position = 0;
    for (int i = 0; i < fTabs.size() && stops.size() < 8; ++i) {
        position += fTabs[i];
        stops << QTextOption::Tab(position, QTextOption::LeftTab);
    }
    // Starts from the document's present option so that only the tabs change and the other
    // settings stay.
    QTextOption option = memFileView->document()->defaultTextOption();
    option.setTabs(stops);
    memFileView->document()->setDefaultTextOption(option);
    memFileView->viewport()->update();
}

namespace
{
// One printer function shared by the viewers, created empty on first use.
TfrmViewFile::TLinesPrinter &LinesPrinter()
{
    static TfrmViewFile::TLinesPrinter printer;
    return printer;
}
} // namespace

// While a function is set, btnPrintClick hands it the lines and shows no print dialog; setting an
// empty one brings the dialog back.
void TfrmViewFile::SetLinesPrinter(TLinesPrinter printer)
{
    LinesPrinter() = std::move(printer);
}

void TfrmViewFile::btnPrintClick()
{
    TStringList lines;
    // A file is read again from disk, so the printout shows its present contents and not the
    // memo's. Without a file the memo's text is printed, including changes made in it.
    if (!fFileName.isEmpty()) {
        bool ok = false;
        lines.SetText(ReadPlainTextFile(fFileName, ok));
    } else {
        lines.SetText(memFileView->toPlainText());
    }
    if (LinesPrinter()) {
        LinesPrinter()(this, lines, memFileView->font(), windowTitle());
        return;
    }
    // The printer chosen here is used for this job only; the desktop's default printer stays as it was.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    TPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    if (DialogService().ExecDialog(dialog) != QDialog::Accepted)
        return;
    try {
        PrintString(lines, memFileView->font(), false, 0.75, 0.5, 0.75, 1.0, 6, nullptr, nullptr, printer);
    } catch (const Exception &error) {
        ShowErrorDialog(error.Message(), nullptr, GetHelpContext(nullptr));
    }
}

void TfrmViewFile::btnOpenClick()
{
    // A viewer fed from a string list has no file, so the button then does nothing.
    if (!fFileName.isEmpty())
        ShellExecuteAndWait(QStringLiteral("open"), fFileName, QString(), QString(), false, 1);
}

void ShowStringsInViewer(const TStringList &strings, const QString &caption, const QString &helpCategory)
{
    ShowStringsInViewer(strings, caption, helpCategory, {});
}

void ShowStringsInViewer(const TStringList &strings, const QString &caption, const QString &helpCategory,
                         const QList<int> &tabs)
{
    TfrmViewFile viewer(QApplication::activeWindow());
    viewer.setWindowTitle(caption);
    // Only the address is passed, and the text is read when the dialog shows. That works because
    // ExecDialog returns after the dialog has closed, while strings is still alive.
    viewer.SetStrings(&strings);
    viewer.SetHelpCategory(helpCategory);
    // Also hides the button that SetShowPrint governs, so these viewers are for reading on screen.
    viewer.SetShowPrint(false);
    if (!tabs.isEmpty())
        viewer.SetTabs(tabs);
    DialogService().ExecDialog(viewer);
}
