#pragma once
// Moving rich text between documents, streams and database fields; the stored blob form; unset numbers as NULL;
// quoting for filter expressions; the large-picture check. Streams are memory streams: QByteArray, or QBuffer
// where the caller relies on the stream position.
#include "richtext/BlobStorage.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class QBuffer;
class TField;
class TovDataset;
class TRichDocument;
class TStringList;

// The control's text as plain text, paragraphs joined by CR LF.
QString GetRichEditPlainText(const TRichDocument &edit);
// One plain-text line; empty when the index is not below the line count.
QString GetRichEditPlainLine(const TRichDocument &edit, int index);
QString GetRichEditSummary(const TRichDocument &edit, int maxLength, const QString &ellipsis);

// RTF (or plain text, when the bytes are not RTF) into the document, which is cleared first; plain-text mode is
// off while loading and restored afterwards, also on error.
void LoadRichEditFromStream(TRichDocument &edit, const QByteArray &stream);
void LoadRichEditFromStream(TRichDocument &edit, QBuffer &stream);
// The document's RTF replaces the stream's content; a QBuffer is left positioned at its end.
void SaveRichEditToStream(const TRichDocument &edit, QByteArray &stream);
void SaveRichEditToStream(const TRichDocument &edit, QBuffer &stream);
// A rich-text or picture column goes through ReadBlobField; a column of any other kind sets the text.
void LoadRichEditFromField(TRichDocument &edit, const TField &field);

// Lines of a stream: UTF-16 with or without a byte-order mark, else the byte-order-mark rules of the string
// helpers (Windows-1252 without one).
void LoadStringsFromStream(TStringList &list, const QByteArray &stream);

TField *FindFieldEither(const TovDataset &dataset, const QString &name, const QString &otherName);
double GetFieldFloatNaN(const TField &field);
void SetFieldFloatNaN(TField &field, double value);
bool FieldIsBlank(const TField &field);

// The whole stream as the field's value, never compressed.
void WriteFieldFromStream(TField &field, const QByteArray &stream);
// The stream under the large-content policy: "OVV1" + zlib at or over the threshold when that is smaller.
void WriteBlobField(TField &field, const QByteArray &stream);
void WriteBlobField(TField &field, const QByteArray &stream, const TCompressSettings &settings);
// The field's value, expanded when tagged (EReadError for a damaged value). A value held as text is a legacy
// value: its characters are Windows-1252 bytes.
QByteArray ReadBlobField(const TField &field);
// The same for a value read without a field (NULL reads as empty).
QByteArray ReadBlobValue(const QVariant &value);
void ReadBlobField(const TField &field, QBuffer &stream);

// Every single quote doubled; enclosed in single quotes when asked.
QString QuoteSQLString(const QString &text, bool enclose);
// The lines quoted as QuoteSQLString and joined by "','" (enclosed: the inner part of an IN list).
QString StringsToSQLList(const TStringList &list, bool enclose);
// A quoted identifier; an embedded double quote is doubled so the name cannot end the quoting.
QString DoubleQuotedStr(const QString &text);

// The questions of the picture check go through handlers the user interface installs; without one the
// confirmation is refused (nothing large is stored without a yes) and the information is dropped.
struct TPictureCheckPrompts {
    std::function<bool(const QString &)> Confirm;
    std::function<void(const QString &)> Inform;
};
void SetPictureCheckPrompts(TPictureCheckPrompts prompts);

bool PictureCheckActive(const TCompressSettings &settings = TLargeContentPolicy::Get());
bool CheckPictureSize(const TCompressSettings &settings, qint64 sizeInBytes, const QString &prefix);
bool CheckRichEditPictureSize(const TCompressSettings &settings, const TRichDocument &edit, const QString &prefix);
