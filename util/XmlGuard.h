#pragma once
// The one rule every reader of XML from outside keeps (QTI documents and manifests, the parts of .docx and .xlsx,
// HTML texts inside QTI): a document type declaration with an internal subset is refused. Entities can only be
// declared there (the expanding "XML bomb", and external entities naming files), and no document the program
// reads needs one; a declaration that only names an external DTD ("<!DOCTYPE questestinterop SYSTEM
// "ims_qtiasiv1p2.dtd">") is allowed, since nothing loads it. The decision is the parser's, not a text search.
// And a document far larger than any real one is refused before it is read, since a parse holds several times its
// size in memory: a package of a few megabytes may hold a document of a gigabyte of blanks.
#include <QString>
#include <QtGlobal>

class QXmlStreamReader;

// Far above any real document (a QTI export of a whole bank in one file, a Word document of a thousand questions,
// the shared strings of a sheet of many thousand rows).
constexpr qint64 kMaxXmlDocumentBytes = 64LL * 1024 * 1024;

// Why a document of that many bytes is not read, naming the limit; empty when it may be.
QString RefusedXmlSize(qint64 bytes);

// Why the document type declaration the reader stands on (a DTD token) is refused; empty when it is allowed.
QString RefusedDocumentType(const QXmlStreamReader &reader);

// The same rule for a whole text that is parsed by other means (QDom, libxml2): its prolog is read up to the
// root element. Empty when the text may be parsed; else why not (a prolog that is no XML is left to the parser
// that follows, which reports it).
QString RefusedDocumentType(const QString &text);
