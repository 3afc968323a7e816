/*
 * Builds a Word package in memory and writes it as a zip archive, and lays out the question
 * templates. TBody gathers the document XML and the PNG bytes of its pictures as paragraphs are
 * added; a picture's place in that list ties its drawing, its relationship and its file name
 * together. TDocxWriter::Save therefore runs the paragraphs through TBody before it writes the
 * relationships and the media entries. WordTemplateParts supplies the part names and captions:
 * WriteWordTemplate makes a document of them, and WordTemplateHeadings searches them for the
 * headings a part can have.
 */
#include "exchange/office/DocxWriter.h"

#include "model/QuestionStyleFactory.h"
#include "util/CsvFile.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <zip.h>

namespace
{

// Serves element text and the quoted bookmark name alike: toHtmlEscaped replaces double quotes as
// well as angle brackets and ampersands, so a name cannot end its attribute early.
QByteArray Escape(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The main document needs its own override because the default for xml is the general type. An
// entry with another extension, say a picture not stored as PNG, would need a Default here too.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The way from the package root to the main document; the target has to match the entry name Save
// gives it.
const QByteArray kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// Xml grows in document order and Pictures in the order the pictures are met. Nothing is taken out
// of either, so the number a picture was given stays right. One instance serves one document.
class TBody
{
public:
    QByteArray Xml;
    std::vector<QByteArray> Pictures; // PNG bytes, media/image<n>.png with relationship rIdImg<n>

    // The before and after arguments are finished XML and go in unescaped, inside the paragraph on
    // either side of its runs. A paragraph without runs still yields an empty paragraph.
    void Paragraph(const TDocxWriterParagraph &runs, const QByteArray &before = {}, const QByteArray &after = {})
    {
        Xml += "<w:p>" + before;
        for (const TDocxWriterRun &run : runs)
            Run(run);
        Xml += after + "</w:p>";
    }

private:
    void Run(const TDocxWriterRun &run)
    {
        QByteArray props;
        if (run.Bold)
            props += "<w:b/>";
        if (run.Italic)
            props += "<w:i/>";
        if (run.Underline)
            props += "<w:u w:val=\"single\"/>";
        // Run properties must come ahead of the content they format, so they are collected first;
        // the element is left out when no flag is set.
        Xml += "<w:r>" + (props.isEmpty() ? QByteArray() : "<w:rPr>" + props + "</w:rPr>");
        // A non-null picture decides the kind of run, and its Text is then ignored. For text,
        // xml:space keeps leading and trailing blanks, which Word would otherwise drop.
        if (!run.Picture.isNull())
            Picture(run.Picture);
        else
            Xml += "<w:t xml:space=\"preserve\">" + Escape(run.Text) + "</w:t>";
        Xml += "</w:r>";
    }

    void Picture(const QImage &image)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Pictures.push_back(png);
        // Taken after the push, so numbering starts at 1: the first picture is rIdImg1 and
        // image1.png, the same numbers Save derives from the size of Pictures.
        const QByteArray n = QByteArray::number(Pictures.size());
        // 9525 EMU to the pixel at 96 dots an inch.
        const QByteArray cx = QByteArray::number(qint64(image.width()) * 9525);
        // A picture 192 by 96 pixels becomes 1828800 by 914400, two inches by one. The product is
        // made in 64 bits because an int would overflow from 225458 pixels on.
        const QByteArray cy = QByteArray::number(qint64(image.height()) * 9525);
        Xml += "<w:drawing><wp:inline><wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + n +
               "\" name=\"Picture " + n +
               "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
               n + "\" name=\"image" + n +
               ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + n +
               "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
               "<a:ext cx=\"" +
               cx + "\" cy=\"" + cy +
               "\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic>"
               "</wp:inline></w:drawing>";
    }
};

// True means the archive now owns the entry's bytes. On false nothing is left for the caller to
// free, but the archive is still open and has to be discarded.
bool AddEntry(zip_t *zip, const char *name, const QByteArray &bytes)
{
    // libzip takes the bytes when the archive is closed; the copy lives until then.
    void *copy = malloc(size_t(bytes.size()));
    if (!copy)
        return false;
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The last argument hands the copy to libzip, which releases it with free; that is why it
    // comes from malloc.
    zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        // Without a source nobody else owns the copy.
        free(copy);
        return false;
    }
    if (zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // The archive takes the source over only when the add succeeds. Freeing the source here
        // frees the copy with it, so a separate free would be a double one.
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

// A file already at fileName stays untouched until the new archive has been closed successfully.
bool TDocxWriter::Save(const QString &fileName, QString &why) const
{
    TBody body;
    int id = 0;
    for (const TDocxWriterPart &part : fBody) {
        // An empty name marks text outside the parts, as AddParagraph stores it: no heading, no
        // bookmark, and no bookmark number used up.
        if (part.Name.isEmpty()) {
            for (const TDocxWriterParagraph &p : part.Paragraphs)
                body.Paragraph(p);
            continue;
        }
        // The bookmark covers the heading's text alone: LibreOffice keeps a bookmark that begins and ends in one
        // paragraph as it is, and what is typed under the heading belongs to the part whatever becomes of it.
        const QByteArray n = QByteArray::number(++id);
        // The reader sees the caption in bold, or the name where there is no caption, while the
        // bookmark carries the name in either case. Start and end share the id that pairs them.
        body.Paragraph({{part.Caption.isEmpty() ? part.Name : part.Caption, true}},
                       "<w:bookmarkStart w:id=\"" + n + "\" w:name=\"" + Escape(part.Name) + "\"/>",
                       "<w:bookmarkEnd w:id=\"" + n + "\"/>");
        for (const TDocxWriterParagraph &p : part.Paragraphs)
            body.Paragraph(p);
    }
    // The fragments TBody makes use these prefixes without declaring them, so a new prefix there
    // needs its namespace here.
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
                                body.Xml + "<w:sectPr/></w:body></w:document>";
    // Targets are relative to the word folder: media/image1.png here is the entry
    // word/media/image1.png below.
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 1; i <= body.Pictures.size(); ++i)
        rels += "<Relationship Id=\"rIdImg" + QByteArray::number(qulonglong(i)) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"media/image" +
                QByteArray::number(qulonglong(i)) + ".png\"/>";
    rels += "</Relationships>";

    // Written beside the target and moved into place only when complete.
    const QString partial = fileName + QStringLiteral(".part");
    QFile::remove(partial);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        why = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    bool ok = AddEntry(zip, "[Content_Types].xml", kContentTypes) && AddEntry(zip, "_rels/.rels", kPackageRels) &&
              AddEntry(zip, "word/document.xml", document) && AddEntry(zip, "word/_rels/document.xml.rels", rels);
    // The index counts from 0 and the names from 1, so Pictures[0] is stored as image1.png.
    for (size_t i = 0; ok && i < body.Pictures.size(); ++i)
        ok = AddEntry(zip, QByteArray("word/media/image" + QByteArray::number(qulonglong(i + 1)) + ".png").constData(),
                      body.Pictures[i]);
    if (!ok) {
        // Frees the archive without writing anything.
        zip_discard(zip);
        why = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    // libzip does its writing on closing, so a full disk shows up here rather than in AddEntry. A
    // failed close leaves the archive open, hence the discard.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        QFile::remove(partial);
        why = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(fileName);
    if (!QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        why = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    return true;
}

std::vector<TDocxWriterPart> WordTemplateParts(TQuestionStyle style)
{
    // One paragraph holding one empty run, which gives the user a line to type on under each
    // heading.
    const TDocxWriterParagraph empty{{QString()}};
    std::vector<TDocxWriterPart> parts;
    const auto add = [&](const QString &name, const QString &caption) { parts.push_back({name, caption, {empty}}); };
    // A style without a template of its own gets the single correct answer one.
    const TQuestionStyleTraits &traits =
        QuestionStyleTraits(QuestionStyleTraits(style).WordMarker ? style : qsSingleCA);
    const char *marker = traits.WordMarker;
    // The marker part comes first and has no paragraphs; its name is the style's marker itself.
    parts.push_back({QString::fromLatin1(marker),
                     QStringLiteral("Question style: %1 (keep this line first)").arg(QString::fromLatin1(marker)),
                     {}});
    add(QStringLiteral("Title"), QStringLiteral("Title"));
    add(QStringLiteral("Author"), QStringLiteral("Author"));
    add(QStringLiteral("Category"), QStringLiteral("Categories (one path a line, levels separated by \\)"));
    add(QStringLiteral("Keywords"), QStringLiteral("Keywords (one a line)"));
    add(QStringLiteral("Reference"), QStringLiteral("Cross reference"));
    add(QStringLiteral("Stem"), QStringLiteral("Question text"));
    // Five letters cover the longest loop below; mid beyond the end would give an empty letter and
    // so repeated part names.
    const QString letters = QStringLiteral("ABCDE");
    if (traits.HasOptions) {
        add(QStringLiteral("Options"), QStringLiteral("Options (one a paragraph: A, B, C ...)"));
        // Each stem gets three parts in a row: for the second, ItemB, CorrectB and FeedbackB.
        for (int i = 0; i < 3; ++i) {
            const QString l = letters.mid(i, 1);
            add(QStringLiteral("Item") + l, QStringLiteral("Stem ") + l);
            add(QStringLiteral("Correct") + l, QStringLiteral("Answer to stem %1 (the option's letter)").arg(l));
            add(QStringLiteral("Feedback") + l, QStringLiteral("Feedback for stem ") + l);
        }
    } else if (traits.HasItems) {
        for (int i = 0; i < 5; ++i) {
            const QString l = letters.mid(i, 1);
            add(QStringLiteral("Item") + l, QStringLiteral("Item ") + l);
            // With multiple response every item has its own answer part, CorrectA to CorrectE;
            // otherwise a single Correct part follows the items.
            if (traits.MultipleResponse)
                add(QStringLiteral("Correct") + l, QStringLiteral("Item %1 is (T)rue or (F)alse").arg(l));
            add(QStringLiteral("Feedback") + l, QStringLiteral("Feedback for item ") + l);
        }
        if (!traits.MultipleResponse)
            add(QStringLiteral("Correct"), QStringLiteral("Correct answer (the item's letter)"));
    } else {
        add(QStringLiteral("Correct"), QStringLiteral("The statement is (T)rue or (F)alse"));
    }
    add(QStringLiteral("Feedback"), QStringLiteral("Feedback for a right answer"));
    add(QStringLiteral("NegFeedback"), QStringLiteral("Feedback for a wrong answer"));
    add(QStringLiteral("Comments"), QStringLiteral("Comments"));
    return parts;
}

// Goes through the templates of the styles that have a marker; the others would only repeat the
// fallback template. "Title" gives one entry, since its caption equals its name, while "Comments"
// likewise stays single and "Stem" gives "Stem" and "Question text".
QStringList WordTemplateHeadings(const QString &partName)
{
    QStringList headings{partName};
    for (int s = 0; s < QuestionStyleCount; ++s)
        if (QuestionStyleTraits(TQuestionStyle(s)).WordMarker)
            for (const TDocxWriterPart &part : WordTemplateParts(TQuestionStyle(s)))
                if (part.Name == partName && !headings.contains(part.Caption))
                    headings << part.Caption;
    return headings;
}

QString WordTemplateFileName(TQuestionStyle style)
{
    // Named by the style's caption, as every file named after a style is.
    const TQuestionStyle named = QuestionStyleTraits(style).WordMarker ? style : qsSingleCA;
    // Uses the same fallback style as WordTemplateParts, so the file name agrees with the
    // template's content.
    return CsvFileNamePart(QuestionStyleNames[named]) + QStringLiteral(" Question.docx");
}

bool WriteWordTemplate(TQuestionStyle style, const QString &fileName, QString &why)
{
    // The instruction is added before the parts and without a name, so it stands in italics above
    // the first heading and no bookmark covers it.
    TDocxWriter writer;
    writer.AddParagraph({{QStringLiteral("Fill in the part under each heading, then import the document from the "
                                         "questions view (Import, from Microsoft Word). Headings are not imported."),
                          false, true}});
    for (const TDocxWriterPart &part : WordTemplateParts(style))
        writer.AddPart(part);
    return writer.Save(fileName, why);
}
