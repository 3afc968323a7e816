#include "exchange/qti/XmlWriter.h"

#include <algorithm>

namespace
{
// The text of a value as the DOM writes it: "&" and "<" always, quotes in attributes, a ">" that would close a
// CDATA end, and in attributes the line ends and tabs (which a reader would turn into blanks) as references.
void AppendEscaped(QString &out, QStringView value, bool attribute)
{
    const QChar *c = value.data();
    const qsizetype n = value.size();
    // The characters between two that need a reference go over in one piece.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QLatin1StringView reference;
        switch (c[i].unicode()) {
        case '<':
            reference = QLatin1StringView("&lt;");
            break;
        case '&':
            reference = QLatin1StringView("&amp;");
            break;
        case '"':
            if (attribute)
                reference = QLatin1StringView("&quot;");
            break;
        case '>':
            if (i >= 2 && c[i - 1] == u']' && c[i - 2] == u']')
                reference = QLatin1StringView("&gt;");
            break;
        case 0xA:
            if (attribute)
                reference = QLatin1StringView("&#xa;");
            break;
        case 0xD:
            reference = QLatin1StringView("&#xd;");
            break;
        case 0x9:
            if (attribute)
                reference = QLatin1StringView("&#x9;");
            break;
        default:
            break;
        }
        if (reference.isEmpty())
            continue;
        out.append(c + plain, i - plain);
        out += reference;
        plain = i + 1;
    }
    out.append(c + plain, n - plain);
}
} // namespace

QString TQTIXmlText::Resolve()
{
    if (fParts.empty())
        return std::move(fTail);
    qsizetype size = fTail.size();
    for (const TPart &part : fParts)
        size += part.Before.size();
    QString out;
    out.reserve(size + size / 2);
    for (TPart &part : fParts) {
        out += part.Before;
        for (const QString &section : part.Sections.get())
            out += QLatin1StringView("<![CDATA[") + section + QLatin1StringView("]]>");
    }
    out += fTail;
    fParts.clear();
    fTail.clear();
    return out;
}

void TQTIXmlWriter::Margin(qsizetype depth)
{
    static const QString kBlanks(256, QLatin1Char(' '));
    for (qsizetype left = 2 * depth; left > 0; left -= kBlanks.size())
        fOut.append(QStringView(kBlanks).left(std::min(left, kBlanks.size())));
}

void TQTIXmlWriter::BeforeChild(bool text)
{
    if (fStartTagOpen) {
        fOut += QLatin1Char('>');
        // An element's content starts on a line of its own unless it starts with text.
        if (!text)
            fOut += QLatin1Char('\n');
        fStartTagOpen = false;
    } else if (fLineOpen && !text) {
        fOut += QLatin1Char('\n');
    }
    fLineOpen = false;
    // Next to text, an element or comment goes on the text's line.
    if (!text && !(fOpen.empty() ? false : fOpen.back().LastWasText))
        Margin(fBase + qsizetype(fOpen.size()));
    if (!fOpen.empty())
        fOpen.back().LastWasText = text;
}

void TQTIXmlWriter::Declaration(QLatin1StringView encoding)
{
    fOut += QLatin1StringView("<?xml version=\"1.0\" encoding=\"") + encoding + QLatin1StringView("\"?>\n");
}

void TQTIXmlWriter::Start(QLatin1StringView tag)
{
    BeforeChild(false);
    fOut += QLatin1Char('<');
    fOut += tag;
    fOpen.push_back({tag});
    fStartTagOpen = true;
}

void TQTIXmlWriter::Attribute(QLatin1StringView name, QStringView value)
{
    Q_ASSERT(fStartTagOpen);
    fOut += QLatin1Char(' ');
    fOut += name;
    fOut += QLatin1StringView("=\"");
    AppendEscaped(fOut, value, true);
    fOut += QLatin1Char('"');
}

void TQTIXmlWriter::Text(QStringView text)
{
    BeforeChild(true);
    AppendEscaped(fOut, text, false);
}

void TQTIXmlWriter::Cdata(QStringView text)
{
    BeforeChild(true);
    fOut += QLatin1StringView("<![CDATA[");
    fOut += text;
    fOut += QLatin1StringView("]]>");
}

void TQTIXmlWriter::Sections(std::shared_future<QStringList> sections)
{
    BeforeChild(true);
    fText.fParts.push_back({std::move(fOut), std::move(sections)});
    fOut = QString();
}

void TQTIXmlWriter::Comment(QStringView text)
{
    BeforeChild(false);
    fOut += QLatin1StringView("<!--");
    fOut += text;
    // A comment may not end in "--->".
    if (text.endsWith(QLatin1Char('-')))
        fOut += QLatin1Char(' ');
    fOut += QLatin1StringView("-->");
    fLineOpen = true;
}

void TQTIXmlWriter::End()
{
    Q_ASSERT(!fOpen.empty());
    const TOpen open = fOpen.back();
    fOpen.pop_back();
    if (fStartTagOpen) {
        fOut += QLatin1StringView("/>");
        fStartTagOpen = false;
    } else {
        if (fLineOpen)
            fOut += QLatin1Char('\n');
        if (!open.LastWasText)
            Margin(fBase + qsizetype(fOpen.size()));
        fOut += QLatin1StringView("</");
        fOut += open.Tag;
        fOut += QLatin1Char('>');
    }
    fLineOpen = true;
}

TQTIXmlText TQTIXmlWriter::Take()
{
    // What is written next is never text beside what was taken, so the line ends here.
    if (fLineOpen)
        fOut += QLatin1Char('\n');
    fLineOpen = false;
    TQTIXmlText text = std::move(fText);
    fText = TQTIXmlText();
    text.fTail = std::move(fOut);
    fOut = QString();
    return text;
}
