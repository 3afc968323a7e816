/*
 * Builds indented markup lines in a string list and turns a question's stream into element text.
 * The tag methods only read Level, so the caller raises and lowers it around nested elements.
 * AddQTIText uses the installed converter for HTML and the shared redExport document for plain
 * text.
 */
#include "richtext/QTITools.h"

#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "richtext/THOSCETools.h"
#include "util/Ansi.h"
#include "util/ScopeGuard.h"

namespace
{
TQTIHtmlConverter gConverter;
}

QString TQTIStringList::SetTabs() const
{
    return Level > 0 ? QString(Level * 2, QLatin1Char(' ')) : QString();
}

void TQTIStringList::DoStartTag(const QString &tag, const QString &attributes)
{
    fLine = SetTabs() + QLatin1Char('<') + tag;
    if (!attributes.isEmpty())
        fLine += QLatin1Char(' ') + attributes;
    fLine += QLatin1Char('>');
    Add(fLine);
}

void TQTIStringList::DoEndTag(const QString &tag)
{
    fLine = SetTabs() + QStringLiteral("</") + tag + QLatin1Char('>');
    Add(fLine);
}

void TQTIStringList::DoElement(const QString &tag, const QString &attributes, const QString &inStr)
{
    DoStartTag(tag, attributes);
    if (!inStr.isEmpty())
        Add(SetTabs() + QStringLiteral("  ") + inStr);
    DoEndTag(tag);
}

void TQTIStringList::AddStringList(const TStringList &other)
{
    const QString indent = SetTabs() + QStringLiteral("  ");
    for (int i = 0; i < other.Count(); ++i)
        Add(indent + other[i]);
}

void SetQTIHtmlConverter(TQTIHtmlConverter converter)
{
    gConverter = std::move(converter);
}

QString AddQTIText(const QByteArray &stream, TQTIStringList *list, int mode, THTMLImageList *images, bool cdata)
{
    QString html;
    // With an image list the conversion runs in every mode, because the converter also collects
    // the pictures; modes 0 and 1 leave its HTML unused.
    if (images && gConverter)
        html = gConverter(stream, images);
    QString text;
    if (mode == 2) {
        if (!images && gConverter)
            html = gConverter(stream, nullptr);
        text = html;
        text.remove(QStringLiteral("<body>"));
        text.remove(QStringLiteral("</body>"));
    } else if (mode == 0) {
        TRichDocument &edit = frmDummyChild().redExport;
        const bool was = edit.PlainText();
        // The document is shared, so its plain-text flag is put back for the next user when this
        // branch ends.
        const TScopeExit restorePlain([&edit, was] { edit.SetPlainText(was); });
        LoadRichEditFromStream(edit, stream);
        text = edit.Text();
    } else {
        text = AnsiToUnicode(stream);
    }
    text.remove(QChar(0));
    if (cdata) {
        // The split falls between the second bracket and the greater-than sign, so neither section
        // holds the closing mark. It must come before the wrapping, whose own end would otherwise
        // be split too.
        text.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
        text = QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
    } else if (mode != 2) {
        text = text.toHtmlEscaped();
    }
    if (list)
        list->Add(text);
    return text;
}
