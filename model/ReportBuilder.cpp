#include "model/ReportBuilder.h"

#include "richtext/RichDocument.h"

#include <QTextBlock>
#include <QTextDocument>

namespace
{
ITextImageWriter *gTextImageWriter = nullptr;
}

ITextImageWriter *TextImageWriter()
{
    return gTextImageWriter;
}

void SetTextImageWriter(ITextImageWriter *writer)
{
    gTextImageWriter = writer;
}

namespace
{
IQuestionReport *gQuestionReport = nullptr;
}

IQuestionReport *QuestionReport()
{
    return gQuestionReport;
}

void SetQuestionReport(IQuestionReport *report)
{
    gQuestionReport = report;
}

bool IsBlankReportText(const TRichDocument &text)
{
    // Paragraphs of blanks print as empty space only, so they count as no text.
    return text.IsBlank();
}
