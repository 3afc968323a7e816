/*
 * Builds small zip packages from named parts in memory and brings what a reader made of them into
 * a form that tests can compare. A test takes the content types and relationships from
 * PackageStart, appends its own parts and hands the list to a zip writer such as WriteZip; the
 * read then runs inside ImportErrorOf, which turns a raised import error into its text.
 * FirstTableCells takes rich text apart into the cells of its first table.
 */
#include "tests/exchange/PackageTestSupport.h"

#include "richtext/RichDocument.h"
#include "util/Exceptions.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <zip.h>

namespace packagetest
{

bool WriteZip(const QString &fileName, const TParts &parts)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    // libzip keeps the buffers until zip_close, so they live here until then.
    std::vector<QByteArray> kept;
    kept.reserve(parts.size());
    for (const auto &[name, bytes] : parts) {
        kept.push_back(bytes);
        zip_source_t *src = zip_source_buffer(z, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        // The archive owns the source only once zip_file_add succeeds, so a failure frees it here.
        // ZIP_FL_OVERWRITE lets a later part replace an earlier one of the same name.
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QString ImportErrorOf(const std::function<void()> &read)
{
    // Exceptions of other types pass through, so a wrong kind of error fails the test instead of
    // looking like a refusal.
    try {
        read();
    } catch (const EImportError &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

TParts PackageStart(const QString &mainPart, const QString &contentType)
{
    const QByteArray types =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/%1\" ContentType=\"%2\"/></Types>")
            .arg(mainPart, contentType)
            .toUtf8();
    const QByteArray rels =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/officeDocument\" Target=\"%1\"/></Relationships>")
            .arg(mainPart)
            .toUtf8();
    return {{QStringLiteral("[Content_Types].xml"), types}, {QStringLiteral("_rels/.rels"), rels}};
}

std::vector<QStringList> FirstTableCells(const QByteArray &rich)
{
    TRichDocument doc;
    doc.LoadFromStream(rich);
    for (QTextBlock block = doc.Document().begin(); block.isValid(); block = block.next())
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            std::vector<QStringList> rows(size_t(table->rows()));
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    // cellAt gives a merged cell for each place it covers, so its text then
                    // appears more than once in the rows.
                    const QTextTableCell cell = table->cellAt(r, c);
                    QTextCursor text = cell.firstCursorPosition();
                    text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    rows[size_t(r)] << text.selection().toPlainText();
                }
            return rows;
        }
    return {};
}

} // namespace packagetest
