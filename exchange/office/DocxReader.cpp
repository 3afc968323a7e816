#include "exchange/office/DocxReader.h"

#include "exchange/office/DocxNumbering.h"
#include "exchange/office/DocxStyles.h"

#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"
#include "richtext/RtfWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

namespace
{

const QString kDocument = QStringLiteral("word/document.xml");
const QLatin1String kRelationshipsNs("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

QStringView Val(const QXmlStreamReader &r)
{
    return r.attributes().value(QLatin1String("w:val"));
}

class TParser
{
public:
    TParser(const TOfficePackage &package, std::vector<TDocxParagraph> &paragraphs, std::vector<TDocxTable> &tables,
            QHash<QString, QByteArray> &pictures)
        : fPackage(package), fXml(package, kDocument), fParagraphs(paragraphs), fTables(tables), fPictures(pictures),
          fRelationships(package.Relationships(kDocument)), fStyles(package), fNumbering(package)
    {
    }

    void Run()
    {
        bool body = false;
        while (fXml.Next() != QXmlStreamReader::EndDocument) {
            QXmlStreamReader &r = fXml.Reader();
            if (!r.isStartElement())
                continue;
            if (r.name() == QLatin1String("body")) {
                body = true;
                Container();
            }
        }
        EndParagraph();
        fXml.Finish();
        if (!body)
            throw EPackageError(fPackage.Fault(kDocument, QStringLiteral("it is not a Word document")));
    }

private:
    QXmlStreamReader &R() { return fXml.Reader(); }

    // Moves to the next child element of the current one; false once the current element ends.
    bool NextChild()
    {
        while (true) {
            const auto t = fXml.Next();
            if (t == QXmlStreamReader::EndElement || t == QXmlStreamReader::EndDocument)
                return false;
            if (t == QXmlStreamReader::StartElement)
                return true;
        }
    }

    // Skips the current element with everything in it.
    void Skip()
    {
        int depth = 1;
        while (depth > 0) {
            const auto t = fXml.Next();
            if (t == QXmlStreamReader::StartElement)
                ++depth;
            else if (t == QXmlStreamReader::EndElement)
                --depth;
            else if (t == QXmlStreamReader::EndDocument)
                return;
        }
    }

    // A bookmark's start or end at the current element, which it skips; false for any other element. A start
    // counts for the paragraph at index into, or for the next paragraph when into is negative.
    bool Bookmark(qsizetype into)
    {
        const bool start = R().name() == QLatin1String("bookmarkStart");
        if (!start && R().name() != QLatin1String("bookmarkEnd"))
            return false;
        const QString id = R().attributes().value(QLatin1String("w:id")).toString();
        QString name = R().attributes().value(QLatin1String("w:name")).toString();
        // LibreOffice keeps the pieces of a split bookmark apart by renaming them when it reads its own document
        // again ("Title_Copy_1", and "Title_Copy_1_Copy_2" the next time); they are pieces of the one part.
        static const QRegularExpression copy(QStringLiteral("(_Copy_[0-9]+)+$"));
        name.remove(copy);
        Skip();
        if (!start) {
            for (qsizetype i = 0; i < fPending.size(); ++i)
                if (fPending[i].first == id) {
                    fPending.removeAt(i);
                    return true;
                }
            const QString closed = fNames.value(id);
            fOpen.remove(closed);
            if (into >= 0) {
                TDocxParagraph &p = fParagraphs[size_t(into)];
                if (p.NameEnd < 0 && !p.BookmarksStarted.isEmpty() && p.BookmarksStarted.first() == closed)
                    p.NameEnd = int(p.Text().size());
            }
            // Ended before any text of the paragraph: the bookmark ends where the paragraph begins.
            if (into >= 0 && into == fUntouched && fOpenAtStart.remove(closed))
                fParagraphs[size_t(into)].StartsInsideBookmark = !fOpenAtStart.isEmpty();
        } else if (name.isEmpty() || name.startsWith(QLatin1Char('_'))) {
            // Word's own hidden bookmarks.
        } else if (into >= 0) {
            fParagraphs[size_t(into)].BookmarksStarted << name;
            Open(id, name);
        } else {
            fPending << qMakePair(id, name);
        }
        return true;
    }

    // Bookmarks are open by name: Word allows one bookmark of a name, and LibreOffice writes a bookmark over
    // several paragraphs as a start that never ends plus a second start and end of the same name in the last
    // paragraph, whose end then closes both.
    void Open(const QString &id, const QString &name)
    {
        fNames.insert(id, name);
        fOpen.insert(name);
    }

    // A new paragraph at the point reached: inside a bookmark when one is open, and holding those that started
    // just before it.
    TDocxParagraph &BeginParagraph()
    {
        EndParagraph();
        fOpenAtStart = fOpen;
        fUntouched = qsizetype(fParagraphs.size());
        TDocxParagraph &p = fParagraphs.emplace_back();
        p.StartsInsideBookmark = !fOpen.isEmpty();
        for (const auto &[id, name] : std::as_const(fPending)) {
            p.BookmarksStarted << name;
            Open(id, name);
        }
        fPending.clear();
        return p;
    }

    // The paragraph before the point reached ends here, after the bookmarks that end between paragraphs.
    void EndParagraph()
    {
        if (fParagraphs.empty())
            return;
        TDocxParagraph &last = fParagraphs.back();
        last.NameOpenAtEnd = !last.BookmarksStarted.isEmpty() && fOpen.contains(last.BookmarksStarted.first());
    }

    // The body, a cell or any other element that holds paragraphs and tables.
    void Container()
    {
        while (NextChild()) {
            const QStringView n = R().name();
            if (n == QLatin1String("p")) {
                Paragraph(BeginParagraph(), false);
            } else if (n == QLatin1String("tbl")) {
                Table();
            } else if (Bookmark(-1)) {
            } else if (n == QLatin1String("sdt") || n == QLatin1String("sdtContent") ||
                       n == QLatin1String("customXml")) {
                Container();
            } else {
                Skip();
            }
        }
    }

    // The borders an element of borders gives (tblBorders, tcBorders) over those it starts from: a side named
    // "nil" or "none" has none, any other its width (eighths of a point; a drawn side at least a point's
    // twentieth). The table's inside lines count as sides of its cells.
    TDocxCellBorders Borders(TDocxCellBorders borders)
    {
        while (NextChild()) {
            const QStringView n = R().name();
            const QStringView val = Val(R());
            const int eighths = R().attributes().value(QLatin1String("w:sz")).toInt();
            const int twips =
                val == QLatin1String("nil") || val == QLatin1String("none") ? 0 : std::max(1, eighths * 20 / 8);
            const auto set = [&](int side) { borders[size_t(side)] = twips; };
            if (n == QLatin1String("top"))
                set(0);
            else if (n == QLatin1String("left") || n == QLatin1String("start"))
                set(1);
            else if (n == QLatin1String("bottom"))
                set(2);
            else if (n == QLatin1String("right") || n == QLatin1String("end"))
                set(3);
            else if (n == QLatin1String("insideH"))
                set(0), set(2);
            else if (n == QLatin1String("insideV"))
                set(1), set(3);
            Skip();
        }
        return borders;
    }

    void Table()
    {
        const int table = int(fTables.size());
        fTables.emplace_back();
        TDocxCellBorders borders{};
        while (NextChild()) {
            const QStringView n = R().name();
            if (n == QLatin1String("tr")) {
                TableRow(BeginParagraph(), table, borders);
            } else if (n == QLatin1String("tblPr")) {
                while (NextChild())
                    if (R().name() == QLatin1String("tblBorders"))
                        borders = Borders(borders);
                    else
                        Skip();
            } else if (n == QLatin1String("tblGrid")) {
                while (NextChild()) {
                    if (R().name() == QLatin1String("gridCol"))
                        fTables[size_t(table)].ColumnTwips.push_back(
                            std::max(0, R().attributes().value(QLatin1String("w:w")).toInt()));
                    Skip();
                }
            } else if (!Bookmark(-1)) {
                Skip();
            }
        }
    }

    // The row's cells side by side: a tab between cells, a line break between the paragraphs of one cell. The
    // row's paragraph is taken by address only until the row ends, as nested tables add paragraphs.
    void TableRow(TDocxParagraph &first, int table, const TDocxCellBorders &tableBorders)
    {
        const size_t index = size_t(&first - fParagraphs.data());
        first.Table = table;
        bool firstCell = true;
        while (NextChild()) {
            if (R().name() != QLatin1String("tc")) {
                if (!Bookmark(qsizetype(index)))
                    Skip();
                continue;
            }
            if (!firstCell) {
                TDocxRun end{QStringLiteral("\t"), {}, {}};
                end.CellEnd = true;
                fParagraphs[index].Runs.push_back(end);
            }
            firstCell = false;
            fParagraphs[index].CellBorders.push_back(tableBorders);
            bool firstParagraph = true;
            while (NextChild()) {
                if (R().name() == QLatin1String("tcPr")) {
                    while (NextChild())
                        if (R().name() == QLatin1String("tcBorders"))
                            fParagraphs[index].CellBorders.back() = Borders(fParagraphs[index].CellBorders.back());
                        else
                            Skip();
                } else if (R().name() == QLatin1String("p")) {
                    if (!firstParagraph)
                        fParagraphs[index].Runs.push_back({QString(QChar::LineSeparator), {}, {}});
                    firstParagraph = false;
                    Paragraph(fParagraphs[index], true);
                } else if (Bookmark(qsizetype(index))) {
                } else if (R().name() == QLatin1String("tbl")) {
                    // A table inside a cell reads as rows of their own after this one.
                    Table();
                } else {
                    Skip();
                }
            }
        }
    }

    void Paragraph(TDocxParagraph &p, bool inCell)
    {
        const size_t index = size_t(&p - fParagraphs.data());
        fParagraphStyle.clear();
        Inline(index, inCell);
    }

    // Runs and everything that may hold runs (hyperlinks, fields, insertions and text moved here, right-to-left
    // spans, smart tags) up to the end of the current element: the text as it reads with its tracked changes
    // accepted, so deletions and text moved away are left out.
    void Inline(size_t index, bool inCell)
    {
        while (NextChild()) {
            const QStringView n = R().name();
            if (n == QLatin1String("r")) {
                RunElement(index);
            } else if (n == QLatin1String("pPr")) {
                ParagraphProperties(index, inCell);
            } else if (Bookmark(qsizetype(index))) {
            } else if (n == QLatin1String("hyperlink") || n == QLatin1String("ins") || n == QLatin1String("moveTo") ||
                       n == QLatin1String("dir") || n == QLatin1String("bdo") || n == QLatin1String("smartTag") ||
                       n == QLatin1String("fldSimple") || n == QLatin1String("sdt") ||
                       n == QLatin1String("sdtContent") || n == QLatin1String("customXml")) {
                Inline(index, inCell);
            } else if (n == QLatin1String("oMath") || n == QLatin1String("oMathPara")) {
                for (const TMathPiece &piece : MathContent()) {
                    QTextCharFormat f;
                    f.setVerticalAlignment(piece.Shift);
                    AddText(index, f, piece.Text);
                }
            } else {
                Skip();
            }
        }
    }

    // An equation comes in as the line of text one would type for it, (a+b)/2 or √(x), with its exponents and
    // indices raised and lowered; the rich text has no equations of its own.
    struct TMathPiece {
        QString Text;
        QTextCharFormat::VerticalAlignment Shift = QTextCharFormat::AlignNormal;
    };
    using TMath = std::vector<TMathPiece>;
    // The named parts of one equation element, the values of its properties, and its bases in order.
    struct TMathParts {
        QHash<QString, TMath> Parts;
        QHash<QString, QString> Properties;
        std::vector<TMath> Bases;
    };

    static QString MathText(const TMath &math)
    {
        QString text;
        for (const TMathPiece &piece : math)
            text += piece.Text;
        return text;
    }
    static void Append(TMath &to, const TMath &from) { to.insert(to.end(), from.begin(), from.end()); }
    static void AppendShifted(TMath &to, const TMath &from, QTextCharFormat::VerticalAlignment shift)
    {
        for (const TMathPiece &piece : from)
            to.push_back({piece.Text, shift});
    }
    // A numerator, denominator or root of more than one character is put in parentheses, so the line reads right.
    static TMath Grouped(const TMath &math)
    {
        if (MathText(math).size() <= 1)
            return math;
        TMath grouped{{QStringLiteral("(")}};
        Append(grouped, math);
        grouped.push_back({QStringLiteral(")")});
        return grouped;
    }

    // The children of the current element, up to its end.
    TMath MathContent()
    {
        TMath math;
        while (NextChild())
            Append(math, MathElement());
        return math;
    }

    TMathParts ReadMathParts()
    {
        TMathParts parts;
        while (NextChild()) {
            const QString name = R().name().toString();
            if (name.endsWith(QLatin1String("Pr"))) {
                while (NextChild()) {
                    parts.Properties.insert(R().name().toString(),
                                            R().attributes().value(QLatin1String("m:val")).toString());
                    Skip();
                }
            } else if (name == QLatin1String("e")) {
                parts.Bases.push_back(MathContent());
            } else {
                parts.Parts.insert(name, MathContent());
            }
        }
        return parts;
    }

    static TMath Bases(const TMathParts &parts, const QString &separator)
    {
        TMath math;
        for (size_t i = 0; i < parts.Bases.size(); ++i) {
            if (i > 0)
                math.push_back({separator});
            Append(math, parts.Bases[i]);
        }
        return math;
    }

    TMath MathElement()
    {
        const QStringView n = R().name();
        if (n == QLatin1String("t"))
            return {{fXml.ElementText()}};
        if (n.endsWith(QLatin1String("Pr"))) {
            Skip();
            return {};
        }
        const auto property = [](const TMathParts &parts, const char *name, const QString &otherwise) {
            const auto it = parts.Properties.constFind(QLatin1String(name));
            return it == parts.Properties.cend() ? otherwise : it.value();
        };
        TMath math;
        if (n == QLatin1String("f")) {
            const TMathParts parts = ReadMathParts();
            Append(math, Grouped(parts.Parts.value(QStringLiteral("num"))));
            math.push_back({QStringLiteral("/")});
            Append(math, Grouped(parts.Parts.value(QStringLiteral("den"))));
        } else if (n == QLatin1String("sSup") || n == QLatin1String("sSub") || n == QLatin1String("sSubSup") ||
                   n == QLatin1String("sPre")) {
            const TMathParts parts = ReadMathParts();
            Append(math, Bases(parts, QString()));
            AppendShifted(math, parts.Parts.value(QStringLiteral("sub")), QTextCharFormat::AlignSubScript);
            AppendShifted(math, parts.Parts.value(QStringLiteral("sup")), QTextCharFormat::AlignSuperScript);
        } else if (n == QLatin1String("rad")) {
            const TMathParts parts = ReadMathParts();
            AppendShifted(math, parts.Parts.value(QStringLiteral("deg")), QTextCharFormat::AlignSuperScript);
            math.push_back({QString(QChar(0x221A))});
            Append(math, Grouped(Bases(parts, QString())));
        } else if (n == QLatin1String("d")) {
            const TMathParts parts = ReadMathParts();
            math.push_back({property(parts, "begChr", QStringLiteral("("))});
            Append(math, Bases(parts, property(parts, "sepChr", QStringLiteral("|"))));
            math.push_back({property(parts, "endChr", QStringLiteral(")"))});
        } else if (n == QLatin1String("nary")) {
            const TMathParts parts = ReadMathParts();
            math.push_back({property(parts, "chr", QString(QChar(0x222B)))});
            AppendShifted(math, parts.Parts.value(QStringLiteral("sub")), QTextCharFormat::AlignSubScript);
            AppendShifted(math, parts.Parts.value(QStringLiteral("sup")), QTextCharFormat::AlignSuperScript);
            Append(math, Bases(parts, QString()));
        } else {
            // Runs, bases, functions, accents, matrices and the rest read as their text in order.
            math = MathContent();
        }
        return math;
    }

    // The paragraph's list label goes in before its text, where Word shows it; the label is no text of its own
    // for where bookmarks end.
    void ParagraphProperties(size_t index, bool inCell)
    {
        QString numId;
        int level = 0;
        bool numbered = false;
        while (NextChild()) {
            if (R().name() == QLatin1String("pStyle")) {
                fParagraphStyle = Val(R()).toString();
                numbered = fStyles.List(fParagraphStyle, numId, level) || numbered;
            } else if (R().name() == QLatin1String("numPr")) {
                while (NextChild()) {
                    if (R().name() == QLatin1String("numId"))
                        numId = Val(R()).toString(), numbered = true;
                    else if (R().name() == QLatin1String("ilvl"))
                        level = Val(R()).toInt();
                    Skip();
                }
                continue;
            } else if (R().name() == QLatin1String("jc") && !inCell) {
                const QStringView v = Val(R());
                fParagraphs[index].Alignment = v == QLatin1String("center") ? Qt::AlignHCenter
                                               : v == QLatin1String("right") || v == QLatin1String("end")
                                                   ? Qt::AlignRight
                                               : v == QLatin1String("both") ? Qt::AlignJustify
                                                                            : Qt::AlignLeft;
            }
            Skip();
        }
        const QString label = numbered ? fNumbering.NextLabel(numId, level) : QString();
        if (!label.isEmpty())
            fParagraphs[index].Runs.push_back({label, {}, {}, true});
    }

    void RunProperties(QTextCharFormat &f)
    {
        while (NextChild()) {
            const QStringView n = R().name();
            if (n == QLatin1String("rStyle"))
                fStyles.Apply(Val(R()).toString(), f);
            else if (n == QLatin1String("b"))
                f.setFontWeight(TDocxStyles::ToggleOn(R()) ? QFont::Bold : QFont::Normal);
            else if (n == QLatin1String("i"))
                f.setFontItalic(TDocxStyles::ToggleOn(R()));
            else if (n == QLatin1String("u"))
                f.setFontUnderline(TDocxStyles::ToggleOn(R()));
            else if (n == QLatin1String("strike"))
                f.setFontStrikeOut(TDocxStyles::ToggleOn(R()));
            else if (n == QLatin1String("vertAlign"))
                f.setVerticalAlignment(Val(R()) == QLatin1String("superscript") ? QTextCharFormat::AlignSuperScript
                                       : Val(R()) == QLatin1String("subscript") ? QTextCharFormat::AlignSubScript
                                                                                : QTextCharFormat::AlignNormal);
            else if (n == QLatin1String("position")) {
                // Raised or lowered text, as LibreOffice writes a superscript or subscript of its own height; a
                // vertical alignment of the run still decides, as it comes after.
                const int halfPoints = Val(R()).toInt();
                if (halfPoints != 0) {
                    f.setVerticalAlignment(halfPoints > 0 ? QTextCharFormat::AlignSuperScript
                                                          : QTextCharFormat::AlignSubScript);
                    f.setProperty(rtf::VerticalOffset, std::abs(halfPoints));
                }
            } else if (n == QLatin1String("sz")) {
                bool ok = false;
                const int halfPoints = Val(R()).toInt(&ok);
                if (ok && halfPoints > 0 && halfPoints <= 3276)
                    f.setFontPointSize(halfPoints / 2.0);
            } else if (n == QLatin1String("color")) {
                const QColor c(QLatin1Char('#') + Val(R()).toString());
                if (c.isValid() && Val(R()) != QLatin1String("auto"))
                    f.setForeground(c);
            } else if (n == QLatin1String("rFonts")) {
                const QString family = R().attributes().value(QLatin1String("w:ascii")).toString();
                if (!family.isEmpty())
                    f.setFontFamilies({family});
            }
            Skip();
        }
    }

    void AddText(size_t index, const QTextCharFormat &f, const QString &text)
    {
        if (!text.isEmpty() && qsizetype(index) == fUntouched)
            fUntouched = -1;
        std::vector<TDocxRun> &runs = fParagraphs[index].Runs;
        if (!runs.empty() && runs.back().Picture.isEmpty() && !runs.back().Label && !runs.back().CellEnd &&
            runs.back().Format == f)
            runs.back().Text += text;
        else
            runs.push_back({text, f, {}});
    }

    void AddPicture(size_t index, const QTextCharFormat &f, const QString &id)
    {
        const QString entry = fRelationships.value(id);
        if (entry.isEmpty() || !fPackage.Has(entry))
            return;
        if (!fPictures.contains(entry)) {
            // Only the header is looked at here; the picture is decoded, if at all, when it is written.
            QByteArray bytes = fPackage.Read(entry);
            QBuffer buffer(&bytes);
            if (!QImageReader(&buffer).canRead())
                return;
            fPictures.insert(entry, bytes);
        }
        if (qsizetype(index) == fUntouched)
            fUntouched = -1;
        fParagraphs[index].Runs.push_back({QString(), f, entry});
    }

    // Pictures anywhere inside a drawing or a legacy picture; a fallback repeats the choice before it.
    void Pictures(size_t index, const QTextCharFormat &f)
    {
        int depth = 1;
        while (depth > 0) {
            const auto t = fXml.Next();
            if (t == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (t == QXmlStreamReader::EndDocument)
                return;
            if (t != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            const QStringView n = R().name();
            if (n == QLatin1String("Fallback")) {
                Skip();
                --depth;
            } else if (n == QLatin1String("blip")) {
                AddPicture(index, f, R().attributes().value(kRelationshipsNs, QLatin1String("embed")).toString());
            } else if (n == QLatin1String("imagedata")) {
                AddPicture(index, f, R().attributes().value(kRelationshipsNs, QLatin1String("id")).toString());
            }
        }
    }

    // A character of a symbol font (Insert Symbol, or AutoCorrect's arrows) is kept as the rich text keeps symbol
    // fonts read from RTF: the font's byte above U+F000, in that font.
    void Symbol(size_t index, const QTextCharFormat &f)
    {
        bool ok = false;
        const uint code = R().attributes().value(QLatin1String("w:char")).toUInt(&ok, 16);
        const QString font = R().attributes().value(QLatin1String("w:font")).toString();
        Skip();
        if (!ok || code == 0 || code > 0xFFFF || QChar::isSurrogate(char16_t(code)))
            return;
        if (code >= 0xF000 && code <= 0xF0FF && !font.isEmpty()) {
            QTextCharFormat symbol = f;
            symbol.setFontFamilies({font});
            symbol.setProperty(rtf::FontCharset, 2);
            AddText(index, symbol, QString(QChar(char16_t(code))));
        } else {
            AddText(index, f, QString(QChar(char16_t(code))));
        }
    }

    void RunElement(size_t index)
    {
        QTextCharFormat f;
        fStyles.Apply(fParagraphStyle, f);
        while (NextChild()) {
            const QStringView n = R().name();
            if (n == QLatin1String("rPr")) {
                RunProperties(f);
            } else if (n == QLatin1String("t")) {
                AddText(index, f, fXml.ElementText());
            } else if (n == QLatin1String("tab")) {
                AddText(index, f, QStringLiteral("\t"));
                Skip();
            } else if (n == QLatin1String("br") || n == QLatin1String("cr")) {
                AddText(index, f, QString(QChar::LineSeparator));
                Skip();
            } else if (n == QLatin1String("sym")) {
                Symbol(index, f);
            } else if (n == QLatin1String("ruby")) {
                // Text with its reading guide above it: the text itself, without the guide.
                while (NextChild()) {
                    if (R().name() == QLatin1String("rubyBase"))
                        Inline(index, false);
                    else
                        Skip();
                }
            } else if (n == QLatin1String("noBreakHyphen")) {
                AddText(index, f, QString(QChar(0x2011)));
                Skip();
            } else if (n == QLatin1String("drawing") || n == QLatin1String("pict") || n == QLatin1String("object") ||
                       n == QLatin1String("AlternateContent")) {
                Pictures(index, f);
            } else {
                Skip();
            }
        }
    }

    const TOfficePackage &fPackage;
    TPackageXml fXml;
    std::vector<TDocxParagraph> &fParagraphs;
    std::vector<TDocxTable> &fTables;
    QHash<QString, QByteArray> &fPictures;
    QHash<QString, QString> fRelationships;
    TDocxStyles fStyles;
    TDocxNumbering fNumbering;
    // The style of the paragraph being read, whose formats its runs start from.
    QString fParagraphStyle;
    QSet<QString> fOpen;
    QHash<QString, QString> fNames;
    QList<QPair<QString, QString>> fPending;
    // The paragraph that has no text yet (-1 once it has), and the bookmarks open where it began.
    qsizetype fUntouched = -1;
    QSet<QString> fOpenAtStart;
};

} // namespace

QString TDocxParagraph::Text() const
{
    QString text;
    for (const TDocxRun &run : Runs)
        if (!run.Label)
            text += run.Text;
    return text;
}

bool TDocxParagraph::HasPicture() const
{
    return std::any_of(Runs.begin(), Runs.end(), [](const TDocxRun &r) { return !r.Picture.isEmpty(); });
}

TDocxDocument::TDocxDocument(const QString &fileName, const QFont &base) : fBase(base)
{
    const TOfficePackage package(fileName);
    if (!package.Has(kDocument))
        throw EPackageError(package.Fault(kDocument, QStringLiteral("it is not a Word document")));
    TParser(package, fParagraphs, fTables, fPictures).Run();
}

QByteArray TDocxDocument::RichText(const std::vector<const TDocxParagraph *> &paragraphs) const
{
    QTextDocument doc;
    doc.setDefaultFont(fBase);
    QTextCursor cursor(&doc);
    // Whether the cursor stands in an empty paragraph of its own (the document's first, or the one after a
    // table) that the next paragraph takes.
    bool fresh = true;
    const auto insertRun = [&](QTextCursor &at, const TDocxRun &run) {
        if (run.Picture.isEmpty()) {
            at.insertText(run.Text, run.Format);
            return;
        }
        QTextImageFormat f;
        f.setName(run.Picture);
        const QByteArray file = fPictures.value(run.Picture);
        if (!rtf::KeepPictureFile(f, file)) {
            const QImage image = QImage::fromData(file);
            doc.addResource(QTextDocument::ImageResource, QUrl(run.Picture), QVariant(image));
            f.setWidth(image.width());
            f.setHeight(image.height());
        }
        at.insertImage(f);
    };
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const TDocxParagraph *p = paragraphs[i];
        if (p->Table < 0 || p->Table >= int(fTables.size())) {
            QTextBlockFormat block;
            block.setAlignment(p->Alignment);
            if (fresh)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block);
            fresh = false;
            for (const TDocxRun &run : p->Runs)
                insertRun(cursor, run);
            continue;
        }
        // The rows of this table that follow each other, as a table of the rich text.
        std::vector<const TDocxParagraph *> rows;
        while (i < paragraphs.size() && paragraphs[i]->Table == p->Table)
            rows.push_back(paragraphs[i++]);
        --i;
        int columns = 1;
        bool bordered = false;
        for (const TDocxParagraph *row : rows) {
            columns = std::max(columns, int(row->CellBorders.size()));
            for (const TDocxCellBorders &b : row->CellBorders)
                bordered = bordered || std::any_of(b.begin(), b.end(), [](int w) { return w > 0; });
        }
        if (!fresh)
            cursor.insertBlock();
        QTextTableFormat tf;
        tf.setCellPadding(0);
        tf.setCellSpacing(0);
        tf.setBorder(bordered ? 0 : 1);
        tf.setBorderCollapse(bordered);
        QList<QTextLength> widths;
        for (int twips : fTables[size_t(p->Table)].ColumnTwips)
            widths.append(QTextLength(QTextLength::FixedLength, rtf::TwipsToPixels(twips)));
        if (widths.size() == columns)
            tf.setColumnWidthConstraints(widths);
        QTextTable *table = cursor.insertTable(int(rows.size()), columns, tf);
        for (int r = 0; r < int(rows.size()); ++r) {
            int c = 0;
            QTextCursor at = table->cellAt(r, 0).firstCursorPosition();
            for (const TDocxRun &run : rows[size_t(r)]->Runs) {
                if (run.CellEnd) {
                    if (++c >= columns)
                        break;
                    at = table->cellAt(r, c).firstCursorPosition();
                } else {
                    insertRun(at, run);
                }
            }
            if (!bordered)
                continue;
            for (int k = 0; k < columns; ++k) {
                const TDocxCellBorders b = k < int(rows[size_t(r)]->CellBorders.size())
                                               ? rows[size_t(r)]->CellBorders[size_t(k)]
                                               : TDocxCellBorders{};
                QTextTableCell cell = table->cellAt(r, k);
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                const auto style = [&](int side) {
                    return b[size_t(side)] > 0 ? QTextFrameFormat::BorderStyle_Solid
                                               : QTextFrameFormat::BorderStyle_None;
                };
                const auto width = [&](int side) {
                    return b[size_t(side)] > 0 ? rtf::TwipsToPixels(b[size_t(side)]) : 0.0;
                };
                cf.setTopBorder(width(0)), cf.setTopBorderStyle(style(0)), cf.setTopBorderBrush(QColor(Qt::black));
                cf.setLeftBorder(width(1)), cf.setLeftBorderStyle(style(1)), cf.setLeftBorderBrush(QColor(Qt::black));
                cf.setBottomBorder(width(2)), cf.setBottomBorderStyle(style(2));
                cf.setBottomBorderBrush(QColor(Qt::black));
                cf.setRightBorder(width(3)), cf.setRightBorderStyle(style(3));
                cf.setRightBorderBrush(QColor(Qt::black));
                cell.setFormat(cf);
            }
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        fresh = true;
    }
    return rtf::WriteRtf(doc);
}

QString TDocxDocument::PlainText(const std::vector<const TDocxParagraph *> &paragraphs)
{
    QStringList lines;
    for (const TDocxParagraph *p : paragraphs)
        lines << p->Text();
    return lines.join(QStringLiteral("\r\n"));
}

std::vector<TWordPart> SplitIntoParts(const std::vector<TDocxParagraph> &paragraphs)
{
    std::vector<TWordPart> parts;
    // The current part runs to the next marker, whatever bookmarks its paragraphs lie in.
    bool toNextMarker = false;
    for (const TDocxParagraph &p : paragraphs) {
        const bool pieceOfCurrent =
            toNextMarker && std::all_of(p.BookmarksStarted.begin(), p.BookmarksStarted.end(),
                                        [&](const QString &name) { return name == parts.back().Name; });
        if (p.IsMarker() && !pieceOfCurrent) {
            if (parts.empty() || parts.back().Name != p.MarkerName())
                parts.push_back({p.MarkerName(), {}, &p});
            toNextMarker = !p.NameOpenAtEnd;
        } else if (!parts.empty() && (p.StartsInsideBookmark || toNextMarker)) {
            parts.back().Paragraphs.push_back(&p);
        }
    }
    return parts;
}
