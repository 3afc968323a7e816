/*
 * Reads a binary statistics file made of sections, each a header, an examination record and that
 * examination's question blocks. ReadRecord fetches one fixed-size record at fPosition and moves
 * on, and TFields picks the little-endian fields out of it by byte offset. Nothing marks where a
 * record begins, so the calls must follow the file's order: ReadHeader, ReadExam, then ReadBlock
 * once per question. Counts found in a record are held against the rest of the file before their
 * elements are read. Damage is reported as EStatsReadError with a position, a foreign or newer
 * file as EImportError.
 */
#include "exchange/StatsFile.h"

#include "util/Ansi.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace
{

// The bytes of one record, read field by field at their offsets.
class TFields
{
public:
    explicit TFields(QByteArray bytes) : fBytes(std::move(bytes)) {}
    // None of the numeric readers checks its offset. They rely on ReadRecord having delivered the
    // full record, so an offset plus its field width must stay within that record's Size.
    std::uint8_t U8(int at) const { return std::uint8_t(fBytes[at]); }
    // The fields are packed without padding and may sit at odd offsets; qFromLittleEndian reads
    // from such addresses and gives the right value on any host byte order.
    std::uint16_t U16(int at) const { return qFromLittleEndian<quint16>(fBytes.constData() + at); }
    std::int32_t I32(int at) const { return qFromLittleEndian<qint32>(fBytes.constData() + at); }
    float F32(int at) const
    {
        // The byte order is settled on the integer and the bits are then copied into the float,
        // which avoids reading memory through a pointer of the wrong type. The bytes 00 00 80 3F
        // give 0x3F800000, which is 1.0.
        const quint32 bits = qFromLittleEndian<quint32>(fBytes.constData() + at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    TFilePentiles Pentiles(int at) const
    {
        TFilePentiles p;
        // Five floats of 4 bytes take 20 bytes, so pentiles at offset 94 end where the next field
        // starts, at 114.
        for (int i = 0; i < 5; ++i)
            p[size_t(i)] = F32(at + 4 * i);
        return p;
    }
    // A character array with its zero bytes left out.
    QString Chars(int at, int width) const
    {
        QByteArray bytes = fBytes.mid(at, width);
        // Zero bytes go wherever they stand, not just at the end: A, B, zero, C gives "ABC".
        // Padding with spaces stays, so callers that do not want it trim the result.
        bytes.replace('\0', QByteArray());
        return AnsiToUnicode(bytes);
    }
    // A length byte and up to capacity characters; a length past the capacity does not fit the record.
    QString ShortString(int at, int capacity, const char *field, const char *record, qint64 start) const
    {
        // The field takes capacity + 1 bytes whatever the length says. The examination date at
        // offset 4 with capacity 10 has its length at 4 and its characters at 5 to 14, so the name
        // starts at 15. Bytes after the stated length are ignored. With capacity 255 the check
        // cannot fail, since a length byte holds no more.
        const int length = U8(at);
        if (length > capacity)
            throw EStatsReadError(QStringLiteral("The %1 of the %2 record at position %3 is %4 characters long; "
                                                 "the record holds at most %5.")
                                      .arg(QLatin1String(field), QLatin1String(record))
                                      .arg(start)
                                      .arg(length)
                                      .arg(capacity),
                                  start);
        return AnsiToUnicode(fBytes.mid(at + 1, length));
    }

private:
    QByteArray fBytes;
};

// The smallest block a question record can start: the question record and the shortest style record.
constexpr int MinBlockSize = TTLHVExportQuestion::Size + TTLHVExportTFDQuestion::Size;
// Item and stem numbers lead to placeholder records up to them, so they are held to what a question can have.
constexpr int MaxItemNo = 9999;

} // namespace

QString StatsReadErrorText(qint64 position)
{
    return QStringLiteral("Error reading statistics file (position: %1)").arg(position);
}

bool TTLHVExportExam::DecodeDate(TDateTime &date) const
{
    bool okDay = false, okMonth = false, okYear = false;
    // The parts are taken by position and the separators are not looked at: "05/11/2003" gives day
    // 5, month 11, year 2003. A short or empty text yields empty parts, which fail to convert, so
    // the result is false and the date is left alone.
    const int day = TestDate.mid(0, 2).toInt(&okDay);
    const int month = TestDate.mid(3, 2).toInt(&okMonth);
    const int year = TestDate.mid(6, 4).toInt(&okYear);
    return okDay && okMonth && okYear && TryEncodeDate(year, month, day, date);
}

QString TStatsQuestionBlock::Answer() const
{
    QString answer;
    switch (Question.QnStyle) {
    case xsSCA:
        // The stored number counts from 0, while the answer holds a character whose code counts
        // from 1, so 0 becomes the character with code 1 and not a letter. The upper bound keeps
        // the sum within 16 bits. A number outside the range leaves the answer empty.
        if (SCA.CorrectAnswer >= 0 && SCA.CorrectAnswer < 0xFFFF)
            answer += QChar(char16_t(SCA.CorrectAnswer + 1));
        break;
    case xsTFD:
        // Each item adds T, F or D for 1, 0 or -1, and other values add nothing. The text can
        // therefore be shorter than the item list, and a position in it then no longer matches the
        // item's.
        for (const TTLHVExportTFDItem &item : TFDItems)
            if (item.CorrectAnswer == 1)
                answer += QLatin1Char('T');
            else if (item.CorrectAnswer == 0)
                answer += QLatin1Char('F');
            else if (item.CorrectAnswer == -1)
                answer += QLatin1Char('D');
        break;
    case xsEMI:
        // One character per correct option, with its code taken from the place in the list and not
        // from ItemNo: if the first and third options are correct, the codes are 1 and 3.
        for (size_t i = 0; i < EMIItems.size(); ++i)
            if (EMIItems[i].CorrectResp)
                answer += QChar(char16_t(i + 1));
        break;
    default:
        break;
    }
    return answer;
}

// The device is kept by reference and must outlive the reader. Its size is taken once, so all
// later checks measure against the length at this moment, and reading starts wherever the device
// stands.
TStatsFileReader::TStatsFileReader(QIODevice &device) : fDevice(device), fSize(device.size()), fPosition(device.pos())
{
}

void TStatsFileReader::Seek(qint64 position)
{
    if (!fDevice.seek(position))
        throw EStatsReadError(StatsReadErrorText(position), position);
    // Updated after the device has moved, so a failed seek leaves fPosition unchanged.
    fPosition = position;
}

QByteArray TStatsFileReader::ReadRecord(int size, const char *name)
{
    const qint64 start = fPosition;
    // Checked before reading, so that a truncated file is reported with the record's name and
    // start. With 20 bytes left and 35 needed, the message gives both numbers.
    if (fSize - start < size)
        throw EStatsReadError(QStringLiteral("The %1 record at position %2 needs %3 bytes; the file ends after %4.")
                                  .arg(QLatin1String(name))
                                  .arg(start)
                                  .arg(size)
                                  .arg(fSize - start),
                              start);
    QByteArray bytes = fDevice.read(size);
    // The device can still deliver less than its size promised; the error then points to where the
    // data stopped. fPosition has not moved in that case although the device has, so a caller that
    // goes on must Seek first.
    if (bytes.size() != size)
        throw EStatsReadError(StatsReadErrorText(start + bytes.size()), start + bytes.size());
    fPosition += size;
    return bytes;
}

void TStatsFileReader::CheckCount(std::int64_t count, int minSize, const char *countName, const char *recordName,
                                  qint64 recordStart) const
{
    // The count arrives as 64 bits, so a large 32-bit value times the element size does not
    // overflow. The room is measured from fPosition, which means the call belongs directly before
    // the first element. With 100 bytes left and 34 per element, 2 passes and 3 is refused; 0
    // always passes.
    if (count < 0 || count * minSize > fSize - fPosition)
        throw EStatsReadError(QStringLiteral("The %1 record at position %2 gives %3 %4, more than the rest of the "
                                             "file can hold.")
                                  .arg(QLatin1String(recordName))
                                  .arg(recordStart)
                                  .arg(count)
                                  .arg(QLatin1String(countName)),
                              recordStart);
}

TTLHVHeader TStatsFileReader::ReadHeader()
{
    const QByteArray bytes = ReadRecord(TTLHVHeader::Size, "header");
    TTLHVHeader header;
    header.Purpose = bytes.left(8);
    header.Version = std::uint8_t(bytes[8]);
    // The mark is tested before the version, because the ninth byte means a version only in a file
    // of this kind. Versions 0 and 1 are accepted.
    if (header.Purpose != "FCtoTLHV")
        throw EImportError(QStringLiteral("File is not a Ferncast/Ridgecast/KTR statistics file."));
    if (header.Version > 1)
        throw EImportError(QStringLiteral("This version is not supported."));
    return header;
}

TTLHVExportExam TStatsFileReader::ReadExam()
{
    // Kept because ReadRecord moves fPosition past the record, while the errors below should name
    // the place where it starts.
    const qint64 start = fPosition;
    const QByteArray bytes = ReadRecord(TTLHVExportExam::Size, "examination");
    const TFields f(bytes);
    TTLHVExportExam exam;
    exam.TestNo = f.I32(0);
    exam.TestDate = f.ShortString(4, 10, "date", "examination", start);
    exam.TestName = f.ShortString(15, 255, "name", "examination", start);
    exam.NoOfCands = f.I32(271);
    exam.NoOfQuestions = f.I32(275);
    exam.NoOfResponses = f.I32(279);
    exam.TestQnsIncluded = f.U8(283) != 0;
    exam.Subject = f.Chars(284, 50).trimmed();
    exam.Filter = f.Chars(334, 50).trimmed();
    // A block's real length is not known before it is read, so the count is held against the
    // smallest possible one. This stops an absurd count here; blocks that are longer than the
    // minimum are still checked as they are read.
    CheckCount(exam.NoOfQuestions, MinBlockSize, "questions", "examination", start);
    return exam;
}

TTLHVExportQuestion TStatsFileReader::ReadQuestion()
{
    const qint64 start = fPosition;
    const QByteArray bytes = ReadRecord(TTLHVExportQuestion::Size, "question");
    const TFields f(bytes);
    TTLHVExportQuestion q;
    q.ExamQnNo = f.U16(0);
    q.BankName = f.Chars(2, 8);
    q.BankQnNo = f.I32(10);
    q.QnStyle = f.U8(14);
    q.NoOfItems = f.I32(15);
    q.NoOfResps = f.I32(19);
    q.QMean = f.F32(23);
    q.QStdDev = f.F32(27);
    q.NoOfCands = f.I32(31);
    // The style decides which records follow, so an unknown one leaves no way to find the next
    // question. The reader stands behind the question record when this is thrown.
    if (q.QnStyle >= ExchangeStyleCount)
        throw EStatsReadError(
            QStringLiteral("The question record at position %1 has the unknown style %2.").arg(start).arg(q.QnStyle),
            start);
    return q;
}

// Looks at the next question without consuming it. The seek back runs after success and failure
// alike, since ReadQuestion can throw with the device already moved. On false the caller's
// question is unchanged; true says just that a record fits and its style is known, not that the
// rest of the block is sound.
bool TStatsFileReader::PeekQuestion(TTLHVExportQuestion &question)
{
    const qint64 start = fPosition;
    if (fSize - start < TTLHVExportQuestion::Size)
        return false;
    bool ok = true;
    try {
        question = ReadQuestion();
    } catch (const EStatsReadError &) {
        ok = false;
    }
    Seek(start);
    return ok;
}

void TStatsFileReader::ReadOSCEItems(std::int64_t count, TOSCESheetBlock &block)
{
    constexpr int itemSize = TTLHVExportOSCEItem::Size;
    // HasSheet chooses the wording of the error, so the caller sets it before this call. It does
    // not affect how the items are read.
    CheckCount(count, itemSize, "items", block.HasSheet ? "sheet" : "question", fPosition);
    for (std::int64_t i = 0; i < count; ++i) {
        const qint64 start = fPosition;
        const QByteArray bytes = ReadRecord(itemSize, "station item");
        const TFields f(bytes);
        TOSCEItemGroup group;
        TTLHVExportOSCEItem &item = group.Item;
        item.ExamQnNo = f.U16(0);
        item.ItemNo = f.I32(2);
        item.NoOfResps = f.I32(6);
        item.NoOfCands = f.I32(10);
        item.NoPassed = f.I32(14);
        item.ItemMean = f.F32(18);
        item.ItemStdDev = f.F32(22);
        item.ItemFacility = f.F32(26);
        item.ItemCorrCoeff = f.F32(30);
        // An item's responses follow it directly, before the next item. The count is checked for
        // each item anew, against what is left after the item record.
        CheckCount(item.NoOfResps, TTLHVExportOSCEResponse::Size, "responses", "station item", start);
        for (int r = 0; r < item.NoOfResps; ++r) {
            const TFields g(ReadRecord(TTLHVExportOSCEResponse::Size, "station response"));
            TTLHVExportOSCEResponse resp;
            resp.ExamQnNo = g.U16(0);
            resp.ItemNo = g.I32(2);
            resp.RespNo = g.I32(6);
            resp.NoOfCands = g.I32(10);
            resp.NoPassed = g.I32(14);
            resp.RespMean = g.F32(18);
            resp.RespStdDev = g.F32(22);
            resp.RespFacility = g.F32(26);
            resp.RespCorrCoeff = g.F32(30);
            group.Resps.push_back(resp);
        }
        block.Items.push_back(std::move(group));
    }
}

TStatsQuestionBlock TStatsFileReader::ReadBlock()
{
    TStatsQuestionBlock block;
    block.Offset = fPosition;
    block.Question = ReadQuestion();
    const TTLHVExportQuestion &q = block.Question;
    // Errors about counts and item numbers in this block give the position of its question record,
    // however far reading has got.
    const qint64 start = block.Offset;
    // Lets -1 to 9999 through and is used for the true/false items. A damaged number in the
    // millions would otherwise lead to as many placeholder records.
    auto checkItemNo = [start](std::int32_t itemNo, const char *record) {
        if (itemNo < -1 || itemNo > MaxItemNo)
            throw EStatsReadError(QStringLiteral("The %1 record of the question at position %2 has the item number "
                                                 "%3, outside 0 to %4.")
                                      .arg(QLatin1String(record))
                                      .arg(start)
                                      .arg(itemNo)
                                      .arg(MaxItemNo),
                                  start);
    };
    // The question record is followed by one record for its style and then by the elements.
    // True/false questions take their number from NoOfItems, single answer and extended matching
    // ones from NoOfResps.
    switch (q.QnStyle) {
    case xsTFD: {
        const TFields f(ReadRecord(TTLHVExportTFDQuestion::Size, "true/false question"));
        block.TFD.ExamQnNo = f.U16(0);
        block.TFD.QnCorr = f.F32(2);
        CheckCount(q.NoOfItems, TTLHVExportTFDItem::Size, "items", "question", start);
        for (int i = 0; i < q.NoOfItems; ++i) {
            const TFields g(ReadRecord(TTLHVExportTFDItem::Size, "true/false item"));
            TTLHVExportTFDItem it;
            it.ExamQnNo = g.U16(0);
            it.ItemNo = g.I32(2);
            it.NoOfCands = g.I32(6);
            it.CorrectAnswer = g.I32(10);
            it.CandsMulti = g.I32(14);
            it.CandsBlank = g.I32(18);
            it.CandsDontKnow = g.I32(22);
            it.CandsFalse = g.I32(26);
            it.CandsTrue = g.I32(30);
            it.LowThirdRight = g.I32(34);
            it.MidThirdRight = g.I32(38);
            it.TopThirdRight = g.I32(42);
            it.LowThirdWrong = g.I32(46);
            it.MidThirdWrong = g.I32(50);
            it.TopThirdWrong = g.I32(54);
            it.LowThirdVoid = g.I32(58);
            it.MidThirdVoid = g.I32(62);
            it.TopThirdVoid = g.I32(66);
            it.MeanScoreRight = g.F32(70);
            it.MeanScoreWrong = g.F32(74);
            it.MeanScoreVoid = g.F32(78);
            it.Facility = g.F32(82);
            it.Discrimination = g.F32(86);
            it.PointBiserial = g.F32(90);
            it.Pentiles = g.Pentiles(94);
            it.ItemDiscDK = g.F32(114);
            it.ItemDiscFalse = g.F32(118);
            it.ItemDiscTrue = g.F32(122);
            it.MeanPCScoreDK = g.F32(126);
            it.MeanPCScoreFalse = g.F32(130);
            it.MeanPCScoreTrue = g.F32(134);
            checkItemNo(it.ItemNo, "true/false item");
            block.TFDItems.push_back(it);
        }
        break;
    }
    case xsSCA: {
        const TFields f(ReadRecord(TTLHVExportSCAQuestion::Size, "single answer question"));
        block.SCA.ExamQnNo = f.U16(0);
        // Stored as found, without a range check; Answer leaves out a number it cannot turn into a
        // character.
        block.SCA.CorrectAnswer = f.I32(2);
        block.SCA.Facility = f.F32(6);
        block.SCA.Discrimination = f.F32(10);
        block.SCA.PointBiserial = f.F32(14);
        block.SCA.Pentiles = f.Pentiles(18);
        CheckCount(q.NoOfResps, TTLHVExportSCAItem::Size, "options", "question", start);
        for (int i = 0; i < q.NoOfResps; ++i) {
            const TFields g(ReadRecord(TTLHVExportSCAItem::Size, "single answer option"));
            TTLHVExportSCAItem it;
            it.ExamQnNo = g.U16(0);
            it.ItemNo = g.I32(2);
            it.ItemScore = g.F32(6);
            it.NoOfCands = g.I32(10);
            it.LowThird = g.I32(14);
            it.MidThird = g.I32(18);
            it.TopThird = g.I32(22);
            it.MeanScore = g.F32(26);
            it.ItemDiscrimination = g.F32(30);
            it.MeanPCScore = g.F32(34);
            block.SCAItems.push_back(it);
        }
        break;
    }
    case xsEMI: {
        const TFields f(ReadRecord(TTLHVExportEMIQuestion::Size, "extended matching question"));
        block.EMI.ExamQnNo = f.U16(0);
        block.EMI.MaxResponses = f.I32(2);
        block.EMI.Facility = f.F32(6);
        block.EMI.Discrimination = f.F32(10);
        block.EMI.Correlation = f.F32(14);
        block.EMI.Pentiles = f.Pentiles(18);
        CheckCount(q.NoOfResps, TTLHVExportEMIItem::Size, "options", "question", start);
        for (int i = 0; i < q.NoOfResps; ++i) {
            const TFields g(ReadRecord(TTLHVExportEMIItem::Size, "extended matching option"));
            TTLHVExportEMIItem it;
            it.ExamQnNo = g.U16(0);
            it.ItemNo = g.I32(2);
            // This flag takes a single byte, so the fields after it stand at odd offsets: 7, 11,
            // 15 and so on.
            it.CorrectResp = g.U8(6) != 0;
            it.ScoreIfMarked = g.F32(7);
            it.ScoreIfNotMarked = g.F32(11);
            it.NoOfCands = g.I32(15);
            it.LowThird = g.I32(19);
            it.MidThird = g.I32(23);
            it.TopThird = g.I32(27);
            it.MeanScore = g.F32(31);
            it.ItemDiscrimination = g.F32(35);
            it.MeanPCScore = g.F32(39);
            block.EMIItems.push_back(it);
        }
        break;
    }
    case xsOSCE: {
        const TFields f(ReadRecord(TTLHVExportOSCEQuestion::Size, "station question"));
        block.OSCE.ExamQnNo = f.U16(0);
        block.OSCE.NoOfSheets = f.I32(2);
        block.OSCE.NoOfCands = f.I32(6);
        block.OSCE.NoPassed = f.I32(10);
        block.OSCE.QnFacility = f.F32(14);
        block.OSCE.QnCorrCoeff = f.F32(18);
        // Without sheets the items come straight after the station record and are counted by the
        // question. They go into one block of their own, so that code walking Sheets finds the
        // items in the same place either way.
        if (block.OSCE.NoOfSheets == 0) {
            TOSCESheetBlock sheet;
            ReadOSCEItems(q.NoOfItems, sheet);
            block.Sheets.push_back(std::move(sheet));
        } else {
            // The products write one sheet block more than the count says.
            const std::int64_t sheets = std::int64_t(block.OSCE.NoOfSheets) + 1;
            CheckCount(sheets, TTLHVExportOSCESheet::Size, "sheets", "station question", start);
            for (std::int64_t s = 0; s < sheets; ++s) {
                TOSCESheetBlock sheet;
                sheet.HasSheet = true;
                const TFields g(ReadRecord(TTLHVExportOSCESheet::Size, "station sheet"));
                sheet.Sheet.ExamQnNo = g.U16(0);
                sheet.Sheet.SheetType = g.U16(2);
                sheet.Sheet.NoOfItems = g.I32(4);
                // With sheets, each sheet's own count applies and the question's NoOfItems is not
                // used for reading.
                ReadOSCEItems(sheet.Sheet.NoOfItems, sheet);
                block.Sheets.push_back(std::move(sheet));
            }
        }
        break;
    }
    }
    return block;
}

// Reads the file from start to end and throws the data away, so that damage comes to light before
// anything is used. It returns the number of sections and leaves the reader at position 0; when a
// check throws, the reader stays near the place of the error.
int TStatsFileReader::CheckWholeFile()
{
    Seek(0);
    int sections = 0;
    while (!AtEnd()) {
        const qint64 start = fPosition;
        // Applies after at least one complete section, where a short remainder is best described
        // as leftover bytes. In a file too short for its first section, ReadHeader or ReadExam
        // names the record that does not fit.
        if (fSize - start < TTLHVHeader::Size + TTLHVExportExam::Size && sections > 0)
            throw EStatsReadError(QStringLiteral("The file holds %1 bytes after its last complete section at "
                                                 "position %2, too few for another section.")
                                      .arg(fSize - start)
                                      .arg(start),
                                  start);
        ReadHeader();
        const TTLHVExportExam exam = ReadExam();
        // The records have no markers, so reading each block in full is the way to find where the
        // next section begins.
        for (int i = 0; i < exam.NoOfQuestions; ++i)
            ReadBlock();
        ++sections;
    }
    Seek(0);
    return sections;
}
