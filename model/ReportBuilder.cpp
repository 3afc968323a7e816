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
