#pragma once
// An exchange file of the delivery products read record by record for the viewer: the examination export
// (.exm, for Ferncast or KTR) or the statistics file (.exp). Every read is checked against the bytes that are
// there and against the counts the records give, so a truncated, over-long or foreign file gives what could be
// read and says where the reading stopped; nothing is ever read past the end of a record.
#include "exchange/delivery/ExchangeRecords.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

struct TViewedRecord {
    TExchangeRecordKind Kind = rkHeader;
    qint64 Offset = 0;
    QByteArray Bytes;
    TExchangeRecord Record() const { return TExchangeRecord(Kind, Bytes); }
};

struct TViewedItem {
    TViewedRecord Item;
    // The block of sheets a station's item stands in, from 0.
    int SheetNo = 0;
    std::vector<TViewedRecord> Responses;
};

struct TViewedQuestion {
    TViewedRecord Question;
    int Style = -1;
    TViewedRecord StyleRecord;
    std::vector<TViewedItem> Items;
};

struct TViewedExam {
    TViewedRecord Exam;
    std::vector<TViewedQuestion> Questions;
    // A question of it could not be read.
    bool Failed = false;
};

struct TExchangeFileView {
    // A header of a known purpose was read.
    bool Valid = false;
    TTLHVHeader Header;
    // The examination export (Ferncast or KTR), else the statistics file.
    bool THToFC = false;
    std::vector<TViewedExam> Exams;
    // The question (counted from 1 in its examination) that could not be read; 0 when none.
    int FailedQuestion = 0;
    // Where and why the reading stopped before the end of the file; empty when the file was read whole.
    QString Stopped;
};

// Reads the whole file; never raises.
TExchangeFileView ReadExchangeFile(const QByteArray &bytes);

// The fields of a record as the viewer's columns show them, named after the record's fields with the suffix
// (" TFD" for a style record): arrays of five pentiles give a column each, the style byte shows its name, and
// the statistics file's true/false answer its letter.
QList<QPair<QString, QString>> ShownFields(const TViewedRecord &record, const QString &suffix = QString());
