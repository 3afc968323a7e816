/*
 * Splits an exchange file into its records and formats their fields for display. ReadExchangeFile
 * checks the header's purpose, which selects the export or the statistics record kinds, then reads
 * an examination record and as many questions as it announces. One TRecordReader carries the
 * position through all the helpers, so records must be read in exactly the order they stand in the
 * file. Record counts for items, sheets and responses pass through Count before they are used, and
 * a shortage raises EStopReading, which ends up as the text in Stopped.
 */
#include "exchange/delivery/ExchangeFileReader.h"

#include <cstring>

namespace
{

// Internal to the reading: ReadExchangeFile catches it, so it does not reach a caller.
TH_DECLARE_EXCEPTION(EStopReading, Exception)

class TRecordReader
{
public:
    // Keeps a reference to the bytes, not a copy, so the array must outlive the reader.
    explicit TRecordReader(const QByteArray &bytes) : fBytes(bytes) {}

    qint64 Position() const { return fPosition; }
    qint64 Left() const { return fBytes.size() - fPosition; }

    TViewedRecord Read(TExchangeRecordKind kind)
    {
        const TExchangeRecordLayout &layout = RecordLayout(kind);
        // Tested before anything changes, so after a throw the position still stands at the start
        // of the record that did not fit.
        if (Left() < layout.Size)
            throw EStopReading(QStringLiteral("The file ends at offset %1, inside a %2 record of %3 bytes.")
                                   .arg(fBytes.size())
                                   .arg(QLatin1String(layout.Name))
                                   .arg(layout.Size));
        TViewedRecord r{kind, fPosition, fBytes.mid(fPosition, layout.Size)};
        fPosition += layout.Size;
        return r;
    }

    // A count from a record, refused when that many records of the kind cannot follow.
    qint64 Count(qint64 count, TExchangeRecordKind kind, const QString &what) const
    {
        const int size = RecordLayout(kind).Size;
        // Dividing what is left avoids the overflow that multiplying a huge count could cause.
        // With 1000 bytes left and records of 266 bytes, 3 are accepted and 4 refused. This is a
        // lower bound on the space needed, since other records may stand between those counted.
        if (count < 0 || count > Left() / size)
            throw EStopReading(QStringLiteral("%1 gives %2 %3 records at offset %4, but only %5 bytes follow.")
                                   .arg(what)
                                   .arg(count)
                                   .arg(QLatin1String(RecordLayout(kind).Name))
                                   .arg(fPosition)
                                   .arg(Left()));
        return count;
    }

private:
    const QByteArray &fBytes;
    qint64 fPosition = 0;
};

// The flag is written for an unknown purpose too, as false, so only the return value tells a
// statistics file from a foreign one. A null toFerncast asks for the return value alone.
bool KnownPurpose(const QByteArray &purpose, bool *toFerncast)
{
    const bool export_ = purpose == PurposeToFerncast || purpose == PurposeToKTR;
    if (toFerncast)
        *toFerncast = export_;
    return export_ || purpose == PurposeStatistics;
}

void ReadItems(TRecordReader &in, TViewedQuestion &q, qint64 count, TExchangeRecordKind kind, const QString &what)
{
    // Count runs once, before the first item is read, so a refused count adds no items at all.
    for (qint64 i = in.Count(count, kind, what); i > 0; --i)
        q.Items.push_back({in.Read(kind), 0, {}});
}

void ReadExportQuestion(TRecordReader &in, TViewedQuestion &q)
{
    q.Question = in.Read(rkQuestion);
    const TExchangeRecord r = q.Question.Record();
    q.Style = int(r.Int("QnStyle"));
    const qint64 items = r.Int("NoOfItems");
    const QString what = QStringLiteral("The question at offset %1").arg(q.Question.Offset);
    switch (q.Style) {
    case xsTFD:
        q.StyleRecord = in.Read(rkTFDQuestion);
        ReadItems(in, q, items, rkTFDItem, what);
        break;
    case xsSCA:
        // The first item record is the no-answer entry.
        q.StyleRecord = in.Read(rkSCAQuestion);
        // NoOfItems leaves the no-answer entry out: a value of 5 means 6 records in the file.
        ReadItems(in, q, items + 1, rkSCAItem, what);
        break;
    case xsEMI:
        q.StyleRecord = in.Read(rkEMIQuestion);
        ReadItems(in, q, items, rkEMIOption, what);
        break;
    default:
        throw EStopReading(QStringLiteral("The question at offset %1 has style %2, whose records this file kind "
                                          "does not hold.")
                               .arg(q.Question.Offset)
                               .arg(ExchangeStyleName(q.Style)));
    }
}

// The item count comes from NoOfItems for TFD and OSCE but from NoOfResps for SCA and EMI.
void ReadStatisticsQuestion(TRecordReader &in, TViewedQuestion &q)
{
    q.Question = in.Read(rkStatsQuestion);
    const TExchangeRecord r = q.Question.Record();
    q.Style = int(r.Int("QnStyle"));
    const QString what = QStringLiteral("The question at offset %1").arg(q.Question.Offset);
    switch (q.Style) {
    case xsTFD:
        q.StyleRecord = in.Read(rkStatsTFDQuestion);
        ReadItems(in, q, r.Int("NoOfItems"), rkStatsTFDItem, what);
        break;
    case xsSCA:
        q.StyleRecord = in.Read(rkStatsSCAQuestion);
        ReadItems(in, q, r.Int("NoOfResps"), rkStatsSCAItem, what);
        break;
    case xsEMI:
        q.StyleRecord = in.Read(rkStatsEMIQuestion);
        ReadItems(in, q, r.Int("NoOfResps"), rkStatsEMIItem, what);
        break;
    case xsOSCE: {
        q.StyleRecord = in.Read(rkStatsOSCEQuestion);
        const qint64 sheets = q.StyleRecord.Record().Int("NoOfSheets");
        // With sheets, every block begins with its sheet record: one block more than the count says.
        const qint64 blocks = sheets > 0 ? in.Count(sheets + 1, rkStatsOSCESheet, what) : 1;
        // With NoOfSheets 2 there are three blocks, numbered 0 to 2 in SheetNo, each led by a
        // sheet record. With 0 there is a single block without a sheet record, and the question's
        // own NoOfItems gives its length.
        for (qint64 block = 0; block < blocks; ++block) {
            qint64 items = r.Int("NoOfItems");
            if (sheets > 0)
                items = in.Read(rkStatsOSCESheet).Record().Int("NoOfItems");
            for (qint64 i = in.Count(items, rkStatsOSCEItem, what); i > 0; --i) {
                TViewedItem item{in.Read(rkStatsOSCEItem), int(block), {}};
                const qint64 responses = item.Item.Record().Int("NoOfResps");
                // An item's responses follow it directly, before the next item, so they have to be
                // consumed here to keep the position right.
                for (qint64 n = in.Count(responses, rkStatsOSCEResponse, what); n > 0; --n)
                    item.Responses.push_back(in.Read(rkStatsOSCEResponse));
                q.Items.push_back(std::move(item));
            }
        }
        break;
    }
    default:
        throw EStopReading(QStringLiteral("The question at offset %1 has style %2, which no file holds.")
                               .arg(q.Question.Offset)
                               .arg(q.Style));
    }
}

} // namespace

TExchangeFileView ReadExchangeFile(const QByteArray &bytes)
{
    TExchangeFileView view;
    if (!TTLHVHeader::Read(bytes, 0, view.Header))
        return view;
    if (!KnownPurpose(view.Header.Purpose, &view.THToFC))
        return view;
    // From here on the view counts as valid even if the reading stops early; Stopped then tells
    // how far it came.
    view.Valid = true;
    TRecordReader in(bytes);
    // Stands outside the try because the header check above has already shown that these bytes
    // exist.
    in.Read(rkHeader);
    try {
        for (;;) {
            TViewedExam exam;
            exam.Exam = in.Read(view.THToFC ? rkExamRecord : rkStatsExam);
            // Added before its questions are read, so a failure further on still leaves the
            // examination and its finished questions in the view.
            view.Exams.push_back(exam);
            TViewedExam &e = view.Exams.back();
            const qint64 count = e.Exam.Record().Int("NoOfQuestions");
            // The count is not checked beforehand: one that is too large ends when Read runs out
            // of bytes, and a negative one gives no questions.
            for (qint64 n = 1; n <= count; ++n) {
                TViewedQuestion q;
                try {
                    if (view.THToFC)
                        ReadExportQuestion(in, q);
                    else
                        ReadStatisticsQuestion(in, q);
                } catch (const EStopReading &) {
                    // Notes which question failed, then passes the exception to the outer catch
                    // for its message. The half-read question is dropped.
                    e.Failed = true;
                    view.FailedQuestion = int(n);
                    throw;
                }
                e.Questions.push_back(std::move(q));
            }
            if (view.THToFC)
                break;
            // Another examination follows when a header does.
            TTLHVHeader next;
            // Only looks ahead without moving the reader. Bytes that are no known header end the
            // loop and are reported below as unread.
            if (!TTLHVHeader::Read(bytes, in.Position(), next) || !KnownPurpose(next.Purpose, nullptr))
                break;
            in.Read(rkHeader);
        }
        if (in.Left() > 0)
            view.Stopped = QStringLiteral("%1 bytes after the last record, from offset %2, were not read.")
                               .arg(in.Left())
                               .arg(in.Position());
    } catch (const Exception &e) {
        view.Stopped = e.Message();
    }
    return view;
}

QList<QPair<QString, QString>> ShownFields(const TViewedRecord &viewed, const QString &suffix)
{
    QList<QPair<QString, QString>> out;
    const TExchangeRecord r = viewed.Record();
    for (const TExchangeField &f : r.Layout().Fields) {
        if (f.Type == xfSpare)
            continue;
        const QString name = QLatin1String(f.Name);
        if (f.Type == xfFloat32s) {
            // Shown joins the values with commas, so splitting there gives them back: the 20 bytes
            // of Pentile become the columns "Pentile 1" to "Pentile 5".
            const QStringList values = r.Shown(f).split(QLatin1Char(','));
            for (int i = 0; i < values.size(); ++i)
                out.append({name + QLatin1Char(' ') + QString::number(i + 1) + suffix, values[i]});
            continue;
        }
        QString shown = r.Shown(f);
        if (name == QLatin1String("QnStyle"))
            shown = ExchangeStyleName(int(r.Int(f.Name)));
        else if (viewed.Kind == rkStatsTFDItem && name == QLatin1String("CorrectAnswer")) {
            const qint64 v = r.Int(f.Name);
            // The value plus one indexes the letters: -1 gives D, 0 gives F and 1 gives T. Other
            // values are shown as the bare number.
            if (v >= -1 && v <= 1)
                shown += QStringLiteral(" (%1)").arg(QLatin1Char("DFT"[v + 1]));
        }
        out.append({name + suffix, shown});
    }
    return out;
}
