#pragma once
// Lines of indented XML or HTML for the QTI writers and the HTML preview, and the text of a question text
// stream as it goes into an element.
#include "util/StringList.h"

#include <QByteArray>
#include <QString>
#include <functional>

class THTMLImageList;

class TQTIStringList : public TStringList
{
public:
    int Level = 0;

    // Two blanks per level.
    QString SetTabs() const;
    void DoStartTag(const QString &tag, const QString &attributes);
    void DoEndTag(const QString &tag);
    void DoElement(const QString &tag, const QString &attributes, const QString &inStr);
    // Every line of the other list, one level deeper than this one.
    void AddStringList(const TStringList &other);

private:
    QString fLine;
};

// The RTF-to-HTML conversion of the HTML layer, which installs it; without one the HTML text is empty, as
// with a missing converter.
using TQTIHtmlConverter = std::function<QString(const QByteArray &rtf, THTMLImageList *images)>;
void SetQTIHtmlConverter(TQTIHtmlConverter converter);

// Mode 0: plain text; 1: the RTF itself; 2: the HTML body (pictures written and collected in `images`).
// With `cdata` the text is wrapped in a CDATA section (a "]]>" inside is split so the section stays whole);
// without it the plain and raw texts are escaped for XML. NULs are removed. The text is added to the list as one
// line without indentation when a list is given, and returned.
QString AddQTIText(const QByteArray &stream, TQTIStringList *list, int mode, THTMLImageList *images, bool cdata);
