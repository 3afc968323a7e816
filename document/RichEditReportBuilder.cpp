#include "document/RichEditReportBuilder.h"

#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "document/TabStops.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace
{

// Document lengths are layout pixels at 96 per inch.
double PointsToDocument(double points)
{
    return points * 96.0 / 72.0;
}

} // namespace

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
    : fEdit(edit), fOptions(options)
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
    TOvRichEdit scratch;
    scratch.Append(*paragraph.Body);
    QTextDocument *doc = scratch.document();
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
    if (fOptions.Format || paragraph.ApplyBodyFont)
        ApplyReportFont(scratch, 0, end.position(), BodyFont());

    if (!paragraph.Title.isEmpty()) {
        QTextCursor c(doc);
        c.insertText(paragraph.Title);
        const int titleEnd = c.position();
        if (paragraph.TitleOnOwnLine)
            c.insertBlock();
        else
            c.insertText(QStringLiteral("\t"));
        ApplyReportFont(scratch, 0, titleEnd, LabelFont());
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
            f.setTabPositions(tabs);
            QTextCursor(b).setBlockFormat(f);
        }
    }
    // A label that reaches its stop pushes its value on to the next stop, in the document itself, so the preview,
    // the printer, the RTF and the HTML written from it all show the same.
    tabstops::SkipReachedStopsFromMargin(*doc, ReportTextWidthInches(fOptions) * 96.0);
    fEdit.Append(scratch);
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
    fEdit.AddLine(QStringLiteral("<<New Page>>"));
    QTextCursor c(fEdit.document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    fEdit.SetPageNumber(fEdit.PageNumber() + 1);
}
