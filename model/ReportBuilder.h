#pragma once
// The question report as the model sees it while a question adds its paragraphs. The document layer implements
// it over its rich-text control and printer; the model decides what goes where (title line, fonts to apply,
// indent and tab stops), the report decides how it is drawn.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TRichDocument;

// Options of AddParagraph, one bit each.
enum TAddParagraphOption : unsigned {
    apDontSetTabs = 1,
    apForceNewLine = 2,
    apDontApplyDefaultFont = 4,
    // The stops (and the indent) are scaled down, keeping their proportions, until every line fits the text width.
    apFitTabsToWidth = 8,
    // The body is set in a fixed-pitch font, at the body size or smaller so that every line fits the text width.
    apFixedPitch = 16
};

struct TReportParagraph {
    // Without its accelerator ampersand; empty for a paragraph without title.
    QString Title;
    // The title stands on its own first line; otherwise it is followed by a TAB and the body's first line.
    bool TitleOnOwnLine = false;
    const TRichDocument *Body = nullptr;
    // The body gets the body font of the print format (or the default font) unless the caller asked otherwise.
    bool ApplyBodyFont = true;
    // The body carries its own fonts (a heading in the title font): neither the print format's body font nor the
    // default font is applied to it.
    bool KeepOwnFonts = false;
    // Laid out with a hanging indent and tab stops; when false the body keeps its own paragraph settings.
    bool SetTabs = true;
    // Indent of the lines after the first, in points; 0 for none.
    double HangingIndent = 0;
    // Tab stops in points from the left margin.
    std::vector<double> TabStops;
    // Scaled down to fit the text width (apFitTabsToWidth); a fixed-pitch body sized to fit (apFixedPitch).
    bool FitTabsToWidth = false;
    bool FixedPitch = false;
};

class IReportBuilder
{
public:
    virtual ~IReportBuilder() = default;
    // Paragraphs are only built when the report goes to the preview, a printer, a file or an export.
    virtual bool BuildsDocument() const = 0;
    virtual void AppendParagraph(const TReportParagraph &paragraph) = 0;

    // The page being filled, in printer pixels.
    virtual int PageTop() const = 0;
    virtual int PageBottom() const = 0;
    virtual int PageNumber() const = 0;
    // The page range being printed: first page up to, not including, the last.
    virtual int FirstPage() const = 0;
    virtual int LastPage() const = 0;
    // Starts the next page with its left edge at the given pixel; the rest comes from the printer rectangle.
    virtual void StartNewPage(int left) = 0;
};

// The pictures of a rich text written as files by the document layer's RTF to HTML conversion, for the
// question's SaveTextImages and GetHotSpotTempImage; the model only names the folder, type and prefix.
class ITextImageWriter
{
public:
    virtual ~ITextImageWriter() = default;
    // Writes the pictures of the RTF into folder as prefix + number + extension in the picture type (-1 each in
    // its own form, 0 JPG, 1 PNG, 2 GIF) and gives the file names in text order, each once.
    virtual QStringList WriteTextImages(const QByteArray &rtf, const QString &folder, int format,
                                        const QString &prefix) = 0;
};

// The writer the document layer installed (not owned); without one no pictures are written.
ITextImageWriter *TextImageWriter();
void SetTextImageWriter(ITextImageWriter *writer);

// --- Question exports: the CSV rows of a question and its delivery-layout preview. The document layer builds
// them; the model's ExportToFile and VarelPreview forward here.
class TOvRichEdit;
class TQuestion;
class TQuestionStyleList;
struct TReportOptions;

class IQuestionExporter
{
public:
    virtual ~IQuestionExporter() = default;
    virtual void ExportToFile(TQuestion &question, TOvRichEdit &richEdit, TQuestionStyleList &strings,
                              const TReportOptions &options) = 0;
    virtual void VarelPreview(TQuestion &question, const TReportOptions &options) = 0;
};

// The exporter the document layer installed (not owned); without one an export raises an error.
void SetQuestionExporter(IQuestionExporter *exporter);

// --- the question report ---
// The question's PrintToFile hands the report it is appended to, and the options it is built under, to the
// document layer's report; the model only names them (declared with the exports above).

class IQuestionReport
{
public:
    virtual ~IQuestionReport() = default;
    virtual void PrintToFile(TQuestion &question, TOvRichEdit &richEdit, const TReportOptions &options) = 0;
};

// The report the document layer installed (not owned); without one PrintToFile raises an error.
IQuestionReport *QuestionReport();
void SetQuestionReport(IQuestionReport *report);

// A rich text without a line of text and without a picture: the report leaves it out. (A picture alone gives no
// character of plain text, but an option or feedback that is only a picture is printed.)
bool IsBlankReportText(const TRichDocument &text);
