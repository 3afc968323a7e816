#include "model/ReportBuilder.h"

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
