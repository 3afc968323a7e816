#include "document/OvRichEdit.h"

#include "document/HTMLImage.h"
#include "document/PrintSpool.h"
#include "document/PrinterRegistry.h"
#include "document/QuestionExport.h"
#include "document/RichEditPreview.h"
#include "document/RichPaging.h"
#include "document/RtfToHtml.h"
#include "richtext/RichTextFieldHelpers.h"
#include "richtext/RtfWriter.h"
#include "richtext/THOSCETools.h"
#include "shell/DialogService.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/SysUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

int CheckedRound(double value)
{
    if (!std::isfinite(value) || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        throw ERangeError(QStringLiteral("Range check error"));
    const std::int64_t r = DelphiRound(value);
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        throw ERangeError(QStringLiteral("Range check error"));
    return int(r);
}

// The colour a text asks for behind it: none (transparent) while it has the control's usual background.
QColor FillOf(const TOvCustomRichEdit &edit)
{
    const QColor base = edit.palette().color(QPalette::Base);
    if (base == QApplication::palette().color(QPalette::Base))
        return QColor();
    return base;
}

bool IsTrimmable(QChar c)
{
    return c.unicode() <= 32;
}

// The saved RTF with "\\psz9" and the paper and margin line before its "\\viewkind" line, "\\page" for each
// "<<New Page>>" line and every line ending in CR LF. One pass over the lines: a long report is megabytes.
// RTF passed on to a device with the page setup written in: "\\psz9" and the paper and margin words before the
// line that begins the text, and a "<<New Page>>" paragraph as "\\page". It is taken a line at a time as it comes,
// so a long report goes to its file without being held whole.
class TPageSetupFilter : public QIODevice
{
public:
    TPageSetupFilter(QIODevice &out, const QByteArray &page) : fOut(out), fPage(page) { open(WriteOnly | Unbuffered); }
    // The last line, which has no line end, and what is left to pass on; false when the device did not take it.
    bool Finish()
    {
        if (!fLine.isEmpty())
            Line(fLine);
        fLine.clear();
        Pass(true);
        return !fFailed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        for (qint64 from = 0; from < size;) {
            const char *end = static_cast<const char *>(memchr(data + from, '\n', size_t(size - from)));
            const qint64 to = end ? end - data : size;
            if (!end) {
                fLine.append(data + from, to - from);
                break;
            }
            if (fLine.isEmpty()) {
                Line(QByteArrayView(data + from, to - from));
            } else {
                fLine.append(data + from, to - from);
                Line(fLine);
                fLine.clear();
            }
            from = to + 1;
        }
        Pass(false);
        return fFailed ? -1 : size;
    }

private:
    QIODevice &fOut;
    const QByteArray fPage;
    QByteArray fLine; // the start of a line whose end has not come yet
    QByteArray fDone; // lines to pass on
    bool fFailed = false;

    void Line(QByteArrayView line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains("<<New Page>>\\par")) {
            fDone += "\\page\r\n";
            return;
        }
        if (line.startsWith("\\viewkind")) {
            fDone += "\\psz9\r\n";
            fDone += fPage;
            fDone += "\r\n";
        }
        fDone += line;
        fDone += "\r\n";
    }
    void Pass(bool all)
    {
        constexpr qsizetype kPiece = 256 * 1024;
        if (fDone.isEmpty() || (!all && fDone.size() < kPiece))
            return;
        if (!fFailed && fOut.write(fDone) != fDone.size())
            fFailed = true;
        fDone.resize(0);
    }
};

} // namespace

struct TOvRichEdit::TPagerCache {
    std::shared_ptr<const TRichPager> Pager;
    QPaintDevice *Device = nullptr;
    int DpiX = 0, DpiY = 0, Width = 0;
};

TOvRichEdit::TOvRichEdit(QWidget *owner) : TOvCustomRichEdit(owner)
{
    static const bool installed = [] {
        InstallRtfToHtml();
        return true;
    }();
    (void)installed;
    SetMaxLength(2147483646);
    SetWantReturns(false);
    {
        QTextCursor c(document());
        QTextBlockFormat f = c.blockFormat();
        f.setAlignment(Qt::AlignLeft);
        c.setBlockFormat(f);
    }
    connect(document(), &QTextDocument::contentsChange, this, [this] { fPager.reset(); });
}

TOvRichEdit::~TOvRichEdit() = default;

// ---------------------------------------------------------------------------------------------------------------
// Page geometry

void TOvRichEdit::SetShowPage(int width, int height, const TRect &margins)
{
    fPreviewWidth = width;
    fPreviewHeight = height;
    fPreviewMargins = margins;
}

void TOvRichEdit::SetPreviewMargins(const TRect &margins)
{
    // The current printer's paper; papers outside the tables keep their real size and no printer means A4, so
    // the page is never 0 x 0.
    const QSizeF inches = TPrinterRegistry::Instance().PaperSizeInches();
    fLogX = fLogY = TImageTarget::ScreenDpi();
    fOffsetX = fOffsetY = 0;
    fPageRect.Left = fLogX * margins.Left / 100;
    fPageRect.Top = fLogY * margins.Top / 100;
    fPageRect.Right = CheckedRound(fLogX * inches.width()) - fLogX * margins.Right / 100;
    fPageRect.Bottom = CheckedRound(fLogY * inches.height()) - fLogY * margins.Bottom / 100;
}

TPaintTarget &TOvRichEdit::PrinterCanvas()
{
    if (!fPrinterCanvas)
        fPrinterCanvas = std::make_unique<TPrinterTarget>();
    return *fPrinterCanvas;
}

bool TOvRichEdit::SetPrinterMargins(const TRect &margins, QString *problem)
{
    return SetPrinterMargins(margins, PrinterCanvas(), problem);
}

bool TOvRichEdit::SetPrinterMargins(const TRect &margins, TPaintTarget &canvas, QString *problem)
{
    if (!canvas.Active() && !canvas.Begin()) {
        if (problem)
            *problem = QStringLiteral("Can't set printer margins: ") + canvas.ErrorText();
        return false;
    }
    fLogX = canvas.LogX();
    fLogY = canvas.LogY();
    const QPoint offset = canvas.Offset();
    fOffsetX = offset.x();
    fOffsetY = offset.y();
    const QSize page = canvas.PageSizePixels();
    fPageRect.Left = margins.Left * fLogX / 100 - fOffsetX;
    fPageRect.Top = margins.Top * fLogY / 100 - fOffsetY;
    fPageRect.Right = page.width() - fOffsetX - margins.Right * fLogX / 100;
    fPageRect.Bottom = page.height() - fOffsetY - margins.Bottom * fLogY / 100;
    return true;
}

TRect TOvRichEdit::RectToPixels(const TRect &rect) const
{
    TRect r;
    r.Left = CheckedRound(double(rect.Left) * fLogX / 100) - fOffsetX;
    r.Top = CheckedRound(double(rect.Top) * fLogY / 100) - fOffsetY;
    r.Right = CheckedRound(double(rect.Right) * fLogX / 100) - fOffsetX;
    r.Bottom = CheckedRound(double(rect.Bottom) * fLogY / 100) - fOffsetY;
    return r;
}

TRect TOvRichEdit::PixelsToRect(const TRect &rect) const
{
    TRect r;
    r.Top = CheckedRound(((double(rect.Top) + fOffsetY) * 100 + 1) / fLogY);
    r.Left = CheckedRound((double(rect.Left) + fOffsetX) * 100 / fLogX);
    r.Bottom = CheckedRound((double(rect.Bottom) + fOffsetY) * 100 / fLogY);
    r.Right = CheckedRound((double(rect.Right) + fOffsetX) * 100 / fLogX);
    return r;
}

QPoint TOvRichEdit::PointToPixels(const QPoint &point) const
{
    return QPoint(CheckedRound(double(point.x()) * fLogX / 100 - fOffsetX),
                  CheckedRound(double(point.y()) * fLogY / 100 - fOffsetY));
}

QPoint TOvRichEdit::PixelsToPoint(const QPoint &point) const
{
    return QPoint(CheckedRound((double(point.x()) + fOffsetX) * 100 / fLogX),
                  CheckedRound(((double(point.y()) + fOffsetY) * 100 + 1) / fLogY));
}

// ---------------------------------------------------------------------------------------------------------------
// Rendering

TRect TOvRichEdit::FormatRect(TPaintTarget &canvas) const
{
    if (!RectIsEmpty(fPageRect))
        return fPageRect;
    const QSize page = canvas.PageSizePixels();
    return TRect{0, 0, page.width(), page.height()};
}

std::shared_ptr<const TRichPager> TOvRichEdit::Pager(TPaintTarget &canvas, int width)
{
    QPaintDevice *device = canvas.LayoutDevice();
    width = std::max(1, width);
    if (!fPager || fPager->Device != device || fPager->DpiX != device->logicalDpiX() ||
        fPager->DpiY != device->logicalDpiY() || fPager->Width != width) {
        auto cache = std::make_unique<TPagerCache>();
        cache->Pager = std::make_unique<TRichPager>(*document(), device, width);
        cache->Device = device;
        cache->DpiX = device->logicalDpiX();
        cache->DpiY = device->logicalDpiY();
        cache->Width = width;
        fPager = std::move(cache);
    }
    return fPager->Pager;
}

void TOvRichEdit::Measure(TPaintTarget &canvas, int &end)
{
    fNewPageRequired = false;
    const TRect rect = FormatRect(canvas);
    const std::shared_ptr<const TRichPager> held = Pager(canvas, rect.Right - rect.Left);
    const TRichPager &pager = *held;
    end = pager.TextEnd(fStripSpaces);
    const qreal height = rect.Bottom - rect.Top;
    int position = 0;
    TPageFit fit;
    for (bool first = true;; first = false) {
        fit = pager.Measure(position, height, end);
        if (first)
            fFirstFitForced = fit.Forced;
        if (!fit.More)
            break;
        fNewPageRequired = true;
        position = fit.End;
    }
    fLastFitFilled = fit.Height > 0 && fit.Height >= height;
    // The bottom of the text on its last page, when it ended above the rectangle's bottom.
    if (!RectIsEmpty(fPageRect) && fit.Height > 0 && fit.Height < height)
        fPageRect.Bottom = rect.Top + int(std::ceil(fit.Height - 1e-6));
}

void TOvRichEdit::GetTextHeight(TPaintTarget &canvas)
{
    int end = 0;
    Measure(canvas, end);
}

void TOvRichEdit::Print(TPaintTarget &canvas)
{
    const TRect rect = FormatRect(canvas);
    int end = 0;
    Measure(canvas, end);
    const int width = std::max(1, rect.Right - rect.Left);
    // Held for the whole run: the new-page procedure between pages may write into this control (a mark sheet's
    // page header is printed through it and the text put back), and any change lets the cache go.
    const std::shared_ptr<const TRichPager> held = Pager(canvas, width);
    const TRichPager &pager = *held;
    const qreal height = rect.Bottom - rect.Top;
    int position = 0;
    for (;;) {
        const TPageFit fit = pager.Measure(position, height, end);
        if (fFirstPage <= fPageNumber && fPageNumber <= fLastPage && fit.Height > 0) {
            if (!canvas.Active())
                canvas.Begin();
            if (QPainter *painter = canvas.Painter())
                pager.Render(*painter, fit, QPointF(rect.Left, rect.Top), width, fFill);
        }
        if (!fit.More || fit.End <= position || fNoNewPage)
            break;
        position = fit.End;
        if (fFirstPage <= fPageNumber && fPageNumber < fLastPage) {
            if (fNewPageProc)
                fNewPageProc();
            else if (canvas.Active())
                canvas.NewPage();
        }
        ++fPageNumber;
    }
}

bool TOvRichEdit::PrintRTFText(TPaintTarget &canvas, bool checkOnly, TOvRichEdit &strings)
{
    return PrintRTFText(canvas, checkOnly, strings, TRect());
}

bool TOvRichEdit::PrintRTFText(TPaintTarget &canvas, bool checkOnly, TOvRichEdit &strings, const TRect &newPageRect)
{
    TRect start = fPageRect;
    bool result = false;

    // 1. The source's paragraph settings, then its text.
    Clear();
    {
        TParaAttributes &from = strings.Paragraph();
        TParaAttributes &to = Paragraph();
        to.SetLeftIndent(from.LeftIndent());
        to.SetFirstIndent(from.FirstIndent());
        to.SetRightIndent(from.RightIndent());
        to.SetAlignment(from.Alignment());
        to.SetNumbering(from.Numbering());
        const int tabs = from.TabCount();
        for (int i = 0; i < tabs; ++i)
            to.SetTab(i, from.Tab(i));
        to.SetTabCount(tabs);
    }
    Append(strings);

    // 2. An empty numbered paragraph at the end is dropped.
    if (strings.Paragraph().Numbering() != nsNoNumbering && Lines().Count() > 0) {
        QTextBlock last = document()->lastBlock();
        if (last.length() <= 1 && last.previous().isValid() && last.previous().length() <= 1 &&
            last.previous().textList()) {
            QTextCursor c(last.previous());
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        last = document()->lastBlock();
        if (QTextList *list = last.textList(); list && last.length() <= 1)
            list->remove(last);
    }

    // 3. No space left: a new page first.
    TRect current = fPageRect;
    const auto pageCheck = [&] {
        if (current.Bottom < current.Top) {
            if (checkOnly) {
                fNewPageRequired = true;
            } else {
                if (!fNoNewPage) {
                    if (fNewPageProc && fFirstPage <= fPageNumber && fPageNumber < fLastPage)
                        fNewPageProc();
                    ++fPageNumber;
                    if (!RectIsEmpty(newPageRect))
                        start = newPageRect;
                    result = true;
                }
                current = start;
            }
        }
        fPageRect = current;
    };
    pageCheck();

    if (checkOnly) {
        // 4. Measured only.
        GetTextHeight(canvas);
    } else {
        // 5. A text that does not fit the space left starts on a new page.
        GetTextHeight(canvas);
        // A picture or line taller than the space left goes on a fresh page when the new page's area is larger:
        // placed here it would be cut at once.
        const bool tooTall = fFirstFitForced && !RectIsEmpty(newPageRect) &&
                             newPageRect.Bottom - newPageRect.Top > current.Bottom - current.Top;
        if ((fNewPageRequired || tooTall) && !fNoNewPage) {
            if (fFirstPage <= fPageNumber && fPageNumber < fLastPage && fNewPageProc) {
                fNewPageProc();
                if (!RectIsEmpty(newPageRect))
                    current = newPageRect;
                result = true;
            }
            ++fPageNumber;
        }
        fPageRect = current;
        fFill = FillOf(strings);
        Print(canvas);
        fFill = QColor();
    }

    // 6. The space left is below the text.
    current = fPageRect;
    if (fLastFitFilled && !checkOnly) {
        // The text filled its area to the bottom (or more): nothing is left for the next one on this page.
        current.Top = current.Bottom + 1;
    } else if (current.Bottom == start.Bottom) {
        current.Top += int(std::lround(QFontMetricsF(document()->defaultFont(), canvas.LayoutDevice()).height()));
    } else {
        current.Top = current.Bottom;
        current.Bottom = start.Bottom;
    }
    pageCheck();
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Output

void TOvRichEdit::ShowPreview(TOvRichEditAction action)
{
    TOvRichEditPreview form(window() != this ? window() : nullptr);
    form.SetRichEdit(this);
    form.SetStartAction(action);
    DialogService().ExecDialog(form);
}

void TOvRichEdit::ShowPrint()
{
    ShowPreview(reaPrint);
}

void TOvRichEdit::ShowPrintPreview()
{
    ShowPreview(reaPrintPreview);
}

QByteArray TOvRichEdit::PageSetupWords() const
{
    QByteArray page;
    if (fPreviewWidth > 0)
        page += "\\paperw" + QByteArray::number(fPreviewWidth);
    if (fPreviewHeight > 0)
        page += "\\paperh" + QByteArray::number(fPreviewHeight);
    // 1/100 inch to twips, truncated: x 14.4 in whole numbers.
    const auto margin = [&page](const char *word, int value) {
        if (value != 0)
            page += QByteArray(word) + QByteArray::number(value * 144 / 10);
    };
    margin("\\margl", fPreviewMargins.Left);
    margin("\\margr", fPreviewMargins.Right);
    margin("\\margt", fPreviewMargins.Top);
    margin("\\margb", fPreviewMargins.Bottom);
    return page;
}

QByteArray TOvRichEdit::RtfWithPageSetup(const QTextDocument &document, const QByteArray &pageWords)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    WriteRtfWithPageSetup(document, pageWords, buffer);
    return out;
}

bool TOvRichEdit::WriteRtfWithPageSetup(const QTextDocument &document, const QByteArray &pageWords, QIODevice &out)
{
    TPageSetupFilter filter(out, pageWords);
    const bool written = rtf::WriteRtf(document, filter);
    return filter.Finish() && written;
}

void TOvRichEdit::SaveRtfWithPageSetup(const QTextDocument &document, const QByteArray &pageWords,
                                       const QString &fileName)
{
    SaveWholeFile(fileName, [&](QIODevice &file) { return WriteRtfWithPageSetup(document, pageWords, file); });
}

QString TOvRichEdit::SaveProblem(const QString &fileName)
{
    return QStringLiteral("Problem creating file: ") + fileName +
           QStringLiteral("\r\nPlease check if you have write permissions to this location.");
}

bool TOvRichEdit::SaveWithMargins(const QString &fileName, bool clear, TPromptNote *failure)
{
    // Written whole or not at all: a file that was there stays as it was when the save fails. It goes to the file
    // as it is made, so a long report's text is never held whole beside the report.
    try {
        SaveRtfWithPageSetup(RichDocument().Document(), PageSetupWords(), fileName);
    } catch (const EFCreateError &error) {
        if (failure)
            *failure = TPromptNote{SaveProblem(fileName), TPromptKind::Error, error.Message()};
        return false;
    }
    if (clear)
        Clear();
    return true;
}

bool TOvRichEdit::SaveToHTML(const QString &fileName, THTMLImageList *images, QString *reason)
{
    if (!RTFConverterAvailable())
        return false;
    const QString html = RTFToHTML(RichDocument().SaveRtf(), images);
    if (html.isEmpty())
        return false;
    // A page whose pictures are not all there is no page written.
    if (images && !images->WriteError().isEmpty()) {
        if (reason)
            *reason = images->WriteError();
        return false;
    }
    return WriteWholeFile(fileName, HTMLFileBytes(HTMLPage(html)), reason);
}

// ---------------------------------------------------------------------------------------------------------------
// Text assembly

void TOvRichEdit::Append(TOvRichEdit &other)
{
    other.SetPlainText(false);
    Append(other.RichDocument());
}

void TOvRichEdit::Append(const TRichDocument &other)
{
    const QTextBlock last = document()->lastBlock();
    const bool joins = last.length() > 1;
    const int number = last.blockNumber();
    RichDocument().Append(other);
    // The paragraph the first one joins takes its format, as the streamed paragraph mark brought it.
    if (joins && !other.Document().isEmpty()) {
        const QTextBlock first = other.Document().firstBlock();
        if (!QTextCursor(first).currentTable()) {
            QTextCursor c(document()->findBlockByNumber(number));
            c.setBlockFormat(first.blockFormat());
        }
    }
}

void TOvRichEdit::AddLine(const QString &line)
{
    RichDocument().AddLine(line);
}

void TOvRichEdit::InsertEmptyLine(int index)
{
    if (!RichDocument().HasLine(index)) {
        AppendEmptyLine();
        return;
    }
    QTextCursor c(document());
    c.setPosition(std::max(0, RichDocument().LinePos(std::max(0, index))));
    c.insertBlock();
}

void TOvRichEdit::AppendEmptyLine()
{
    // The lines leave out a final empty paragraph, so a new empty line needs one after it.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    if (c.block().length() > 1)
        c.insertBlock();
    c.insertBlock();
}

void TOvRichEdit::AddLeadingBlankLines(int lines)
{
    for (int i = 0; i < lines; ++i)
        InsertEmptyLine(0);
}

void TOvRichEdit::AddTrailingBlankLines(int lines)
{
    for (int i = 0; i < lines; ++i)
        AppendEmptyLine();
}

void TOvRichEdit::MinLeadingBlankLines(int lines)
{
    AddLeadingBlankLines(lines - RichDocument().LeadingBlankLines());
}

void TOvRichEdit::MinTrailingBlankLines(int lines)
{
    AddTrailingBlankLines(lines - RichDocument().TrailingBlankLines());
}

void TOvRichEdit::SetBlankLines(int leading, int trailing, bool trimFirst)
{
    // A picture gives no character of the plain text but its line is not blank: trimming keeps it.
    if (trimFirst) {
        while (RichDocument().LeadingBlankLines() > 0)
            RichDocument().DeleteLine(0);
        while (RichDocument().TrailingBlankLines() > 0)
            RichDocument().DeleteLastLine();
    }
    AddLeadingBlankLines(leading);
    AddTrailingBlankLines(trailing);
}

void TOvRichEdit::SetBlankLinesBetweenParagraphs(int lines)
{
    const QStringList all = RichDocument().Lines();
    int i = int(all.size()) - 1;
    while (i >= 0 && all[i].isEmpty()) // empty lines after the last text stay as they are
        --i;
    // From the end, so the lines still to do keep their numbers.
    while (i >= 0) {
        int j = i - 1;
        while (j >= 0 && all[j].isEmpty())
            --j;
        const int runStart = j + 1, runLength = i - runStart;
        if (runLength > 0) {
            for (int k = runLength; k > lines; --k)
                RichDocument().DeleteLine(runStart);
            for (int k = runLength; k < lines; ++k)
                InsertEmptyLine(runStart);
        }
        i = j;
    }
}

void TOvRichEdit::SetIndentsAllParagraphs(int first, int left, int right)
{
    const QTextCursor saved = textCursor();
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    setTextCursor(all);
    Paragraph().SetFirstIndent(first + left);
    Paragraph().SetLeftIndent(0);
    Paragraph().SetRightIndent(right);
    Paragraph().SetTabCount(2);
    Paragraph().SetTab(0, first + left);
    Paragraph().SetTab(1, right);
    QTextCursor firstLine(document());
    setTextCursor(firstLine);
    Paragraph().SetFirstIndent(first);
    Paragraph().SetLeftIndent(left);
    Paragraph().SetRightIndent(right);
    setTextCursor(saved);
}

QString TOvRichEdit::TrimText() const
{
    const QString text = Text();
    qsizetype from = 0, to = text.size();
    while (from < to && IsTrimmable(text[from]))
        ++from;
    while (to > from && IsTrimmable(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

int TOvRichEdit::LinePos(int line) const
{
    return RichDocument().LinePos(line);
}

void TOvRichEdit::ReplaceText(const QString &oldText, const QString &newText)
{
    RichDocument().ReplaceTextAll(oldText, newText);
}

// ---------------------------------------------------------------------------------------------------------------
// Find and replace

void TOvRichEdit::FindOrReplace(QByteArray &text, const QString &findText, const QString &replaceText,
                                TFindReplaceOptions options, bool &result)
{
    const bool replace = options & froReplace;
    if (!replace && result)
        return;
    LoadRichEditFromStream(RichDocument(), text);
    if (!replace) {
        RichDocument().FindOrReplace(findText, replaceText, options, result);
        return;
    }
    bool replaced = false;
    RichDocument().FindOrReplace(findText, replaceText, options, replaced);
    if (replaced) {
        result = true;
        SaveRichEditToStream(RichDocument(), text);
    }
}

QString TOvRichEdit::FindOrReplaceText(const QString &text, const QString &findText, const QString &replaceText,
                                       TFindReplaceOptions options, bool &result)
{
    return TRichDocument::FindOrReplaceText(text, findText, replaceText, options, result);
}

void InstallRichEditPrinting()
{
    InstallRtfToHtml();
    InstallQuestionExport();
    InstallTextLinesPrinting();
    TOvRichEditPreview::RemoveStaleFiles();
}
