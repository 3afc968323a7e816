#pragma once
// The text of the package's XML files written element by element, with no tree: laid out as QDomDocument::toString(2)
// lays out the same nodes (two blanks a level, no line break next to text, "<a/>" for an element without content), so
// that the files read as they did when they were built as documents. Building a document of every question and then
// walking it cost more than all the rest of the writing; the attributes now stand in the order they are written
// instead of the DOM's hash order.
//
// The HTML of a text may still be in the making on another thread when its element is written: the text is then
// kept in pieces and put together, in order, once the sections are there.
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <future>
#include <utility>
#include <vector>

// A character of a text that XML 1.0 does not allow (a control character other than tab, line feed and carriage
// return, U+FFFE, U+FFFF, half of a surrogate pair), which the file holds in its place: U+000B, the manual line
// break office programs put on the clipboard, as a line break of the place it stands in (a line feed, in an
// attribute as a reference, in HTML a <br/>), every other one as U+FFFD. Without it no strict reader takes the
// file.
struct TQTIReplaced {
    // The field it was written in, as the writer was told, and the order of that field in the writing.
    QString Field;
    int Order = 0;
    char32_t Char = 0;
};

// A file's text, some of it perhaps still being made.
class TQTIXmlText
{
public:
    // The whole text, waiting for the sections still being made; a failure of their making is thrown here.
    QString Resolve();
    // After Resolve: the characters the text held that XML does not allow, in the order written.
    std::vector<TQTIReplaced> TakeReplaced() { return std::exchange(fReplaced, {}); }

private:
    friend class TQTIXmlWriter;
    struct TPart {
        QString Before;
        std::shared_future<QStringList> Sections;
        QString Field;
        int Order = 0;
    };
    std::vector<TPart> fParts;
    QString fTail;
    std::vector<TQTIReplaced> fReplaced;
};

class TQTIXmlWriter
{
public:
    // depth: the level of the first element written, for a piece of a file written one level down.
    explicit TQTIXmlWriter(int depth = 0) : fBase(depth) {}

    // The field whose text is written next, and its order among the fields, for the characters that XML does not
    // allow (TQTIReplaced).
    void SetField(const QString &field, int order)
    {
        fField = field;
        fOrder = order;
    }
    // The XML declaration, first in a file.
    void Declaration(QLatin1StringView encoding);
    void Start(QLatin1StringView tag);
    // Only straight after Start, before the element's content.
    void Attribute(QLatin1StringView name, QStringView value);
    void Text(QStringView text);
    void Cdata(QStringView text);
    // The open element's content: the CDATA sections another thread is making.
    void Sections(std::shared_future<QStringList> sections);
    void Comment(QStringView text);
    void End();
    // An element holding only a text (empty or not).
    void TextElement(QLatin1StringView tag, QStringView text)
    {
        Start(tag);
        Text(text);
        End();
    }
    // An element with one attribute and no content.
    void EmptyElement(QLatin1StringView tag, QLatin1StringView name, QStringView value)
    {
        Start(tag);
        Attribute(name, value);
        End();
    }

    // What was written so far, its sections perhaps still being made; elements left open stay open, and what is
    // written next starts a new text.
    TQTIXmlText Take();
    // What was written so far, when no sections are being made for it.
    QString TakeText() { return Take().Resolve(); }

private:
    struct TOpen {
        QLatin1StringView Tag;
        bool LastWasText = false;
    };
    // Before a node inside the open element: closes its start tag, and ends the line of a node before it unless
    // one of them is text.
    void BeforeChild(bool text);
    void Margin(qsizetype depth);

    const int fBase;
    QString fField;
    int fOrder = 0;
    QString fOut;
    TQTIXmlText fText;
    std::vector<TOpen> fOpen;
    bool fStartTagOpen = false;
    bool fLineOpen = false; // an element or comment ended, its line not yet ended
};
