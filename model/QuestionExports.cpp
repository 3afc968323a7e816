// The question's CSV export and delivery-layout preview, built by the document layer (DESIGN Decision 14).
#include "model/Question.h"
#include "model/ReportBuilder.h"
#include "util/Exceptions.h"

namespace
{
// Not owned: nothing here deletes it, so the exporter has to stay alive for as long as it is set.
IQuestionExporter *gQuestionExporter = nullptr;

// Both TQuestion methods below go through this, so a call made before SetQuestionExporter, or
// after it was given null, throws instead of dereferencing null.
IQuestionExporter &Exporter()
{
    if (!gQuestionExporter)
        throw Exception(QStringLiteral("Question export is not available."));
    return *gQuestionExporter;
}
} // namespace

IQuestionExporter *QuestionExporter()
{
    return gQuestionExporter;
}

void SetQuestionExporter(IQuestionExporter *exporter)
{
    gQuestionExporter = exporter;
}

void TQuestion::ExportToFile(TOvRichEdit &richEdit, TQuestionStyleList &strings, const TReportOptions &options)
{
    Exporter().ExportToFile(*this, richEdit, strings, options);
}

void TQuestion::VarelPreview(const TReportOptions &options)
{
    Exporter().VarelPreview(*this, options);
}
