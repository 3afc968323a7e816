#include "exchange/qti/XmlWriter.h"

#include <algorithm>

namespace
{
// Where a text is written: what needs a reference there, and what a line break is.
enum class TPlace { Text, Attribute, Cdata, Comment };

// Notes a character XML does not allow, once per field.
struct TRecorder {
    std::vector<TQTIReplaced> &Into;
    const QString &Field;
    int Order;
    void operator()(char32_t c) const
    {
        for (auto it = Into.rbegin(); it != Into.rend() && it->Order == Order; ++it)
            if (it->Char == c)
                return;
        Into.push_back({Field, Order, c});
    }
};

// The text of a value as the DOM writes it: "&" and "<" always, quotes in attributes, a ">" that would close a
// CDATA end, and in attributes the line ends and tabs (which a reader would turn into blanks) as references. A
// character XML does not allow is never written: U+000B becomes the place's line break, any other one U+FFFD.
void AppendEscaped(QString &out, QStringView value, TPlace place, const TRecorder &record)
{
    const QChar *c = value.data();
    const qsizetype n = value.size();
    const bool markup = place == TPlace::Text || place == TPlace::Attribute;
    const bool attribute = place == TPlace::Attribute;
    // The characters between two that need a reference go over in one piece.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        QStringView reference;
        if (u < 0x20) {
            switch (u) {
            case 0x9:
                if (attribute)
                    reference = u"&#x9;";
                break;
            case 0xA:
                if (attribute)
                    reference = u"&#xa;";
                break;
            case 0xD:
                if (markup)
                    reference = u"&#xd;";
                break;
            case 0xB:
                record(u);
                reference = attribute ? QStringView(u"&#xa;") : place == TPlace::Cdata ? u"<br/>" : u"\n";
                break;
            default:
                record(u);
                reference = u"\uFFFD";
                break;
            }
        } else if (u >= 0xD800) {
            if (QChar::isHighSurrogate(u) && i + 1 < n && c[i + 1].isLowSurrogate()) {
                ++i; // a pair is one character, and an allowed one
                continue;
            }
            if (QChar::isSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
                record(u);
                reference = u"\uFFFD";
            }
        } else if (markup) {
            switch (u) {
            case '<':
                reference = u"&lt;";
                break;
            case '&':
                reference = u"&amp;";
                break;
            case '"':
                if (attribute)
                    reference = u"&quot;";
                break;
            case '>':
                if (i >= 2 && c[i - 1] == u']' && c[i - 2] == u']')
                    reference = u"&gt;";
                break;
            default:
                break;
            }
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
        const TRecorder record{fReplaced, part.Field, part.Order};
        for (const QString &section : part.Sections.get()) {
            out += QLatin1StringView("<![CDATA[");
            AppendEscaped(out, section, TPlace::Cdata, record);
            out += QLatin1StringView("]]>");
        }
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
    AppendEscaped(fOut, value, TPlace::Attribute, {fText.fReplaced, fField, fOrder});
    fOut += QLatin1Char('"');
}

void TQTIXmlWriter::Text(QStringView text)
{
    BeforeChild(true);
    AppendEscaped(fOut, text, TPlace::Text, {fText.fReplaced, fField, fOrder});
}

void TQTIXmlWriter::Cdata(QStringView text)
{
    BeforeChild(true);
    fOut += QLatin1StringView("<![CDATA[");
    AppendEscaped(fOut, text, TPlace::Cdata, {fText.fReplaced, fField, fOrder});
    fOut += QLatin1StringView("]]>");
}

void TQTIXmlWriter::Sections(std::shared_future<QStringList> sections)
{
    BeforeChild(true);
    fText.fParts.push_back({std::move(fOut), std::move(sections), fField, fOrder});
    fOut = QString();
}

void TQTIXmlWriter::Comment(QStringView text)
{
    BeforeChild(false);
    fOut += QLatin1StringView("<!--");
    AppendEscaped(fOut, text, TPlace::Comment, {fText.fReplaced, fField, fOrder});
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
