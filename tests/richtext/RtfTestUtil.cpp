/*
 * Turns documents into plain values that the reader and round-trip tests can compare, and supplies
 * the RTF bytes they read. A document's formatting becomes a list of strings, one for each block
 * followed by one for each fragment in it, so two documents can be checked with a single
 * comparison and a failure prints readable lines. Pictures are found by walking blocks and
 * fragments in the same way. Nothing here keeps state between calls, and the documents are only
 * read.
 */
#include "tests/richtext/RtfTestUtil.h"

#include "richtext/RtfFormat.h"
#include "tests/common/TestSupport.h"

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace rtftest
{

// Anything not put into these strings can change without a round-trip test noticing, so a format
// property that the writer learns to keep has to be added here as well.
QStringList FormatSignature(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        QStringList tabs;
        for (const QTextOption::Tab &t : f.tabPositions())
            tabs << QString::number(t.position) + ":" + QString::number(int(t.type));
        QTextCursor c(b);
        QString table = QStringLiteral("0");
        // currentTable() is null outside a table, and the entry then stays "0". Inside one,
        // position and spans are recorded, so a cell that moves or loses its merge changes the
        // signature.
        if (const QTextTable *t = c.currentTable()) {
            const QTextTableCell cell = t->cellAt(b.position());
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            table = QStringLiteral("%1,%2 span %3x%4 borders %5/%6/%7/%8 %9")
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(cell.rowSpan())
                        .arg(cell.columnSpan())
                        .arg(cf.topBorder())
                        .arg(cf.leftBorder())
                        .arg(cf.bottomBorder())
                        .arg(cf.rightBorder())
                        .arg(int(cf.topBorderStyle()));
        }
        QString list = QStringLiteral("0");
        // The style alone would miss a list that starts over. itemText() is the marker as shown,
        // so an item that drops from "3." to "1." is caught. The level reads as 0 where the
        // property is not set.
        if (const QTextList *l = b.textList())
            list = QStringLiteral("%1 level %2 '%3'")
                       .arg(int(l->format().style()))
                       .arg(l->format().intProperty(rtf::ListLevel))
                       .arg(l->itemText(b));
        // Each arg() fills the lowest marker left, so the calls must stay in the order of the
        // numbers. A new field goes at the end with the next number.
        out << QStringLiteral(
                   "P align=%1 li=%2 fi=%3 ri=%4 sb=%5 sa=%6 lh=%7/%8 tabs=%9 pb=%10 list=%11 table=%12 rtl=%13")
                   .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(f.leftMargin())
                   .arg(f.textIndent())
                   .arg(f.rightMargin())
                   .arg(f.topMargin())
                   .arg(f.bottomMargin())
                   .arg(f.lineHeight())
                   .arg(f.lineHeightType())
                   .arg(tabs.join(','))
                   .arg(int(f.pageBreakPolicy()))
                   .arg(list)
                   .arg(table)
                   .arg(f.layoutDirection() == Qt::RightToLeft);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat cf = frag.charFormat();
            if (cf.isImageFormat()) {
                const QImage image =
                    doc.resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name())).value<QImage>();
                // A picture is described by its pixel size and its shown size. Its resource name
                // and its pixels are left out, so tests that care about them must compare them
                // separately.
                out << QStringLiteral("  IMG %1x%2 shown %3x%4")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(cf.toImageFormat().width())
                           .arg(cf.toImageFormat().height());
                continue;
            }
            // Weight is reduced to bold or not, which is all that RTF's \b can express. An unset
            // colour is written as "-", so that it stays different from an explicit black.
            out << QStringLiteral("  [%1] %2 %3pt b=%4 i=%5 u=%6 s=%7 v=%8 fg=%9 bg=%10 link=%11 offset=%12")
                       .arg(frag.text(), cf.fontFamilies().toStringList().join('|'))
                       .arg(cf.fontPointSize())
                       .arg(cf.fontWeight() >= QFont::DemiBold)
                       .arg(cf.fontItalic())
                       .arg(cf.fontUnderline())
                       .arg(cf.fontStrikeOut())
                       .arg(int(cf.verticalAlignment()))
                       .arg(cf.foreground().style() == Qt::NoBrush ? QStringLiteral("-")
                                                                   : cf.foreground().color().name())
                       .arg(cf.background().style() == Qt::NoBrush ? QStringLiteral("-")
                                                                   : cf.background().color().name())
                       .arg(cf.anchorHref())
                       .arg(cf.intProperty(rtf::VerticalOffset));
        }
    }
    return out;
}

QByteArray Fixture(const QString &name)
{
    // The name is relative to the rtf folder of the fixtures.
    return testsupport::ReadFileBytes(testsupport::FixturePath("rtf/" + name));
}

int ImageCount(const QTextDocument &doc)
{
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                n += int(it.fragment().text().size());
    // Neighbouring pictures with equal formats share one fragment, with one character for each, so
    // the length is added rather than 1.
    return n;
}

} // namespace rtftest
