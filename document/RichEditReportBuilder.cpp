#include "document/RichEditReportBuilder.h"

#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "document/TabStops.h"
#include "richtext/RtfFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace
{

// Document lengths are layout pixels at 96 per inch.
double PointsToDocument(double points)
{
    return points * 96.0 / 72.0;
}

// The widest line of the document laid out without wrapping, as every output lays out its tabs, in layout pixels
// from the margin.
double WidestLine(const QTextDocument &document, double width)
{
    std::unique_ptr<QTextDocument> laidOut(document.clone());
    laidOut->setDocumentMargin(0);
    tabstops::MeasureFromLineStart(*laidOut, 4 * width);
    laidOut->setTextWidth(100 * width);
    laidOut->size();
    tabstops::SkipReachedStops(*laidOut);
    double widest = 0;
    for (QTextBlock b = laidOut->begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            widest = std::max(widest, line.x() + line.naturalTextWidth());
        }
    return widest;
}

// Scales the stops and indents of every block by the factor, from the formats given.
void ScaleTabs(QTextDocument &document, const std::vector<QTextBlockFormat> &formats, double factor)
{
    int i = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next(), ++i) {
        QTextBlockFormat f = formats[size_t(i)];
        QList<QTextOption::Tab> tabs = f.tabPositions();
        for (QTextOption::Tab &tab : tabs)
            tab.position *= factor;
        f.setTabPositions(tabs);
        f.setLeftMargin(f.leftMargin() * factor);
        f.setTextIndent(f.textIndent() * factor);
        QTextCursor(b).setBlockFormat(f);
    }
}

// Report columns placed beyond the text width are drawn in, keeping their proportions: the stops shrink until
// every line fits (text does not shrink, so it takes a few rounds), but never below half.
void FitTabsToWidth(QTextDocument &document, double width)
{
    std::vector<QTextBlockFormat> formats;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        formats.push_back(b.blockFormat());
    // A few hundredths to spare: a printer lays the text out a hair wider or narrower than the screen.
    const double room = width * 0.97;
    double factor = 1;
    for (int round = 0; round < 8; ++round) {
        const double widest = WidestLine(document, width);
        if (widest <= room || factor <= 0.5)
            break;
        factor = std::max(0.5, factor * std::min(0.97, room / widest));
        ScaleTabs(document, formats, factor);
    }
}

} // namespace

void ApplyReportFont(QTextDocument &document, int from, int to, const TFont &font)
{
    // An empty range formats only what would be typed next, which a document without a caret does not keep.
    if (to <= from)
        return;
    QTextCursor c(&document);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.mergeCharFormat(TTextAttributes::FormatOf(font));
}

void ApplyReportFont(TOvCustomRichEdit &edit, int from, int to, const TFont &font)
{
    const QTextCursor saved = edit.textCursor();
    QTextCursor c(edit.document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    edit.SelAttributes().Assign(font);
    edit.setTextCursor(saved);
}

TRichEditReportBuilder::TRichEditReportBuilder(TOvRichEdit &edit, const TReportOptions &options)
    : fEdit(edit), fText(&edit), fOptions(options)
{
}

bool TRichEditReportBuilder::BuildsDocument() const
{
    return fOptions.OutputDevice >= sodPreview && fOptions.OutputDevice <= sodExport;
}

TFont TRichEditReportBuilder::LabelFont() const
{
    if (fOptions.Format)
        return fOptions.Format->LabelFont;
    TFont font = Defaults->Font;
    font.Style |= fsBold;
    return font;
}

TFont TRichEditReportBuilder::BodyFont() const
{
    return fOptions.Format ? fOptions.Format->Font : Defaults->Font;
}

void TRichEditReportBuilder::AppendParagraph(const TReportParagraph &paragraph)
{
    if (!paragraph.Body)
        return;
    // Assembled in a document of its own that nothing shows or lays out, then appended once.
    TRichDocument scratch;
    scratch.Append(*paragraph.Body);
    QTextDocument *doc = &scratch.Document();
    // Appending ends with a fresh empty paragraph; the paragraph itself ends with its last line.
    QTextCursor last(doc);
    last.movePosition(QTextCursor::End);
    if (last.block().length() == 1 && last.block().previous().isValid())
        last.deletePreviousChar();
    // The body's first paragraph keeps its own format; appending to an empty edit would give it the edit's.
    if (!paragraph.Body->Document().isEmpty()) {
        QTextCursor first(doc);
        first.setBlockFormat(paragraph.Body->Document().firstBlock().blockFormat());
    }
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    const double width = ReportTextWidthInches(fOptions) * 96.0;
    if (!paragraph.KeepOwnFonts && (fOptions.Format || paragraph.ApplyBodyFont))
        ApplyReportFont(*doc, 0, end.position(), BodyFont());

    int bodyStart = 0;
    if (!paragraph.Title.isEmpty()) {
        QTextCursor c(doc);
        c.insertText(paragraph.Title);
        const int titleEnd = c.position();
        bodyStart = titleEnd + 1;
        if (paragraph.TitleOnOwnLine)
            c.insertBlock();
        else
            c.insertText(QStringLiteral("\t"));
        ApplyReportFont(*doc, 0, titleEnd, LabelFont());
    }

    if (paragraph.SetTabs) {
        QList<QTextOption::Tab> tabs;
        for (double stop : paragraph.TabStops)
            tabs.append(QTextOption::Tab(PointsToDocument(stop), QTextOption::LeftTab));
        // The first line starts at the margin; every line after it, wrapped or not, starts at the indent.
        const double indent = PointsToDocument(paragraph.HangingIndent);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat f = b.blockFormat();
            f.setLeftMargin(indent);
            f.setTextIndent(b == doc->begin() ? -indent : 0);
            rtf::SetStopsFromMargin(f, tabs);
            QTextCursor(b).setBlockFormat(f);
        }
    }
    if (paragraph.FixedPitch) {
        // A text chart: its columns of characters line up only in a fixed-pitch font, and a line that wrapped
        // would break its bars, so the size comes down from the body's until the widest line fits.
        QTextCursor chartEnd(doc);
        chartEnd.movePosition(QTextCursor::End);
        TFont font = BodyFont();
        font.Name = QStringLiteral("Courier New");
        for (;; --font.Size) {
            ApplyReportFont(*doc, bodyStart, chartEnd.position(), font);
            if (font.Size <= 5 || WidestLine(*doc, width) <= width * 0.97)
                break;
        }
    }
    if (paragraph.SetTabs && paragraph.FitTabsToWidth)
        FitTabsToWidth(*doc, width);
    // A label that reaches its stop pushes its value on to the next stop, in the document itself, so the preview,
    // the printer, the RTF and the HTML written from it all show the same.
    tabstops::SkipReachedStopsFromMargin(*doc, width);
    fText->Append(scratch);
}

int TRichEditReportBuilder::PageTop() const
{
    return fEdit.PageRect().Top;
}

int TRichEditReportBuilder::PageBottom() const
{
    return fEdit.PageRect().Bottom;
}

int TRichEditReportBuilder::PageNumber() const
{
    return fEdit.PageNumber();
}

int TRichEditReportBuilder::FirstPage() const
{
    return fEdit.FirstPage();
}

int TRichEditReportBuilder::LastPage() const
{
    return fEdit.LastPage();
}

void TRichEditReportBuilder::StartNewPage(int)
{
    fText->AddLine(QStringLiteral("<<New Page>>"));
    QTextCursor c(fText->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    fEdit.SetPageNumber(fEdit.PageNumber() + 1);
}
