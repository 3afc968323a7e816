#pragma once
// The examination's exchange file for the delivery products (.exm): the header, the examination record, and for
// every exported question its question record with the records of its style, numbered and mapped to the
// stored versions. The file is written whole or not at all: it replaces the target only once every record is in
// it and the count check holds; on any failure the old file stays and the result says why.
//
// The writer knows no window: the dispatcher asks for the file name, shows the messages and the viewer, and
// writes the audit lines the result lists.
#include "exchange/delivery/ExchangeRecords.h"
#include "util/TypedStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TQuestion;

struct TFerncastExportRequest {
    int ExamNo = 0;
    // The questions already loaded, under the bank name followed by the bank question number; nullptr loads
    // every question from its bank.
    const TStringListOf<TQuestion> *QuestionList = nullptr;
    QString FileName;
    // The KTR file: purpose "TLHVtoEM" and the extended-matching records.
    bool EMI = false;
    // The style stored for an examination that has none yet.
    TQuestionStyle Style = qsNone;
};

struct TFerncastExportResult {
    bool Ok = false;
    // Why nothing was written; empty on success.
    QString Error;
    // Texts cut to a character the code page has not, and similar notes; the file is written all the same.
    QStringList Warnings;
    // The audit lines of the questions written, to be written once the file is in place.
    QStringList AuditLines;
    int RecordsWritten = 0;
    // The file's bytes, for the viewer.
    QByteArray Bytes;
};

class TFerncastExport
{
public:
    // Reads the examination and its questions on the main connection.
    TFerncastExportResult Export(const TFerncastExportRequest &request);

    // Progress texts for the status bar.
    std::function<void(const QString &)> Status;

    // The key of a question in the list: the bank name followed by the bank question number.
    static QString QuestionKey(const QString &bankName, int bankQnNo);
    // The examination date as the file holds it: "dd/mm/yyyy".
    static QString FileDate(double examDate);
};
