/*
 * Keeps two file-local pointers, a text image writer and a question report, each null until its
 * setter installs one, and tests whether a rich text has anything to print.
 */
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
    if (text.LineCount() > 0)
        return false;
    // A picture sits in a fragment with an image format, which LineCount does not reveal, so the
    // fragments are searched until the first one is found.
    for (QTextBlock b = text.Document().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return false;
    return true;
}
