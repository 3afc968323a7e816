/*
 * Overrides tag values through a chain: a link supplies its own text for the tag it names and
 * hands other tags to the next link.
 */
#include "util/TagProcess.h"

TOvCustomTagProcess::TOvCustomTagProcess(QString tagName, QString tagValue, IOvTagProcessPtr subProcess)
    : fTagName(std::move(tagName)), fTagValue(std::move(tagValue)), fTagProcess(std::move(subProcess))
{
}

void TOvCustomTagProcess::Process(const TPathReplacementDefinition &definition, QString &value)
{
    // A match ends the walk, so outer links win over inner ones. At the end of the chain value
    // stays as it was.
    if (definition.Name.compare(fTagName, Qt::CaseInsensitive) == 0)
        value = fTagValue;
    else if (fTagProcess)
        fTagProcess->Process(definition, value);
}

IOvTagProcessPtr CreateTagProcess(const QString &tagName, const QString &tagValue, IOvTagProcessPtr subProcess)
{
    return std::make_shared<TOvCustomTagProcess>(tagName, tagValue, std::move(subProcess));
}
