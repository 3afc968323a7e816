/*
 * Describes the fixed-size binary records of the exchange files and gives access to their fields
 * by name. BuildLayouts lists the fields of each record kind, and Layout turns the widths into
 * offsets and checks the total. A TExchangeRecord pairs one such layout with a byte array of
 * exactly its size; its setters and getters find a field through Field, which also checks the
 * type, and then convert at the field's offset. Numbers are little-endian and text is ANSI,
 * whatever the machine. The layouts are built once, on first use, and shared by all records.
 */
#include "exchange/delivery/ExchangeRecords.h"

#include "model/QuestionStyleFactory.h"
#include "util/Ansi.h"
#include "util/SysUtils.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// The position in this table is the style code, so the order must agree with the codes stored in
// the files.
const char *const ExchangeStyleNames[ExchangeStyleCount] = {"TFD", "SCA", "OSCE", "EMI"};

// A code outside the table is shown as its number, so -1 gives "-1" instead of reading beyond the
// array.
QString ExchangeStyleName(int code)
{
    return code >= 0 && code < ExchangeStyleCount ? QString::fromLatin1(ExchangeStyleNames[code])
                                                  : QString::number(code);
}

bool StyleCompatible(int fileStyle, TQuestionStyle style)
{
    return StyleFitsExchangeStyle(fileStyle, style);
}

namespace
{

struct TFieldSpec {
    const char *Name;
    TExchangeFieldType Type;
    int Width;
};

// Filler that takes up space in the layout but has no name; Find passes over it and Shown gives an
// empty string for it.
constexpr TFieldSpec Spare(int width)
{
    return {"", xfSpare, width};
}

// The fields follow each other without gaps; the widths must add up to the record's size.
TExchangeRecordLayout Layout(TExchangeRecordKind kind, const char *name, int size,
                             std::initializer_list<TFieldSpec> specs)
{
    TExchangeRecordLayout layout{kind, name, size, {}};
    int offset = 0;
    // Each offset is the sum of the widths before it. For the SCA item the widths 2, 4, 4 and 256
    // give the offsets 0, 2, 6 and 10 and the total 266.
    for (const TFieldSpec &s : specs) {
        layout.Fields.push_back({s.Name, s.Type, offset, s.Width});
        offset += s.Width;
    }
    // Catches a mistyped width or a forgotten field, which would otherwise shift the fields after
    // it without notice.
    if (offset != size)
        throw EExchangeError(QStringLiteral("The fields of record %1 take %2 bytes, not %3.")
                                 .arg(QLatin1String(name))
                                 .arg(offset)
                                 .arg(size));
    return layout;
}

constexpr TFieldSpec U16(const char *n)
{
    return {n, xfUInt16, 2};
}
constexpr TFieldSpec I32(const char *n)
{
    return {n, xfInt32, 4};
}
constexpr TFieldSpec F32(const char *n)
{
    return {n, xfFloat32, 4};
}
constexpr TFieldSpec Bool(const char *n)
{
    return {n, xfBool, 1};
}
constexpr TFieldSpec Byte(const char *n)
{
    return {n, xfByte, 1};
}
// A short string of that capacity: the length byte and the characters.
constexpr TFieldSpec Str(const char *n, int capacity)
{
    // The capacity may be 255 at most, because the length has to fit in one byte. TestDate with
    // capacity 10 takes 11 bytes.
    return {n, xfString, capacity + 1};
}
constexpr TFieldSpec Chars(const char *n, int width)
{
    return {n, xfChars, width};
}

// RecordLayout uses the record kind as an index into this list, so the entries must stand in the
// order of the enumeration's values. An entry moved or left out would give other kinds the wrong
// layout, which the size check in Layout cannot notice.
std::vector<TExchangeRecordLayout> BuildLayouts()
{
    std::vector<TExchangeRecordLayout> l;
    // This Spare is a named character field, unlike the filler made by the Spare function, so it
    // can be found by name and is shown.
    l.push_back(Layout(rkHeader, "Header", 265, {Chars("Purpose", 8), Byte("Version"), Chars("Spare", 256)}));
    l.push_back(Layout(rkExamRecord, "Exam", 535,
                       {I32("TestNo"), Str("TestDate", 10), Str("TestName", 255), I32("NoOfQuestions"),
                        I32("NoOfResponses"), Bool("TakeFirst"), Chars("Subject", 50), Spare(205)}));
    // The fields are packed without alignment: NoOfItems starts at offset 15, after 2, 8, 4 and 1
    // bytes. That is why values are converted byte-wise and no struct is laid over the record.
    l.push_back(Layout(rkQuestion, "Question", 536,
                       {U16("ExamQnNo"),
                        Chars("BankName", 8),
                        I32("BankQnNo"),
                        Byte("QnStyle"),
                        I32("NoOfItems"),
                        I32("NoOfResps"),
                        Byte("TestQuestion"),
                        Str("SubTestName", 127),
                        Str("Objective", 255),
                        {"VersionNos", xfInt16s, 20},
                        I32("BankItemNo"),
                        Spare(104)}));
    l.push_back(Layout(rkSCAQuestion, "SCA", 262, {U16("ExamQnNo"), I32("CorrectAnswer"), Spare(256)}));
    l.push_back(Layout(rkSCAItem, "SCA item", 266, {U16("ExamQnNo"), I32("ItemNo"), F32("ItemScore"), Spare(256)}));
    l.push_back(Layout(rkTFDQuestion, "TFD", 270,
                       {U16("ExamQnNo"), F32("CorrectScore"), F32("IncorrectScore"), F32("VoidScore"), Spare(256)}));
    l.push_back(Layout(rkTFDItem, "TFD item", 266, {U16("ExamQnNo"), I32("ItemNo"), I32("Correct"), Spare(256)}));
    l.push_back(Layout(rkEMIQuestion, "EMI", 262, {U16("ExamQnNo"), I32("MaxResponses"), Spare(256)}));
    l.push_back(Layout(rkEMIOption, "EMI option", 271,
                       {U16("ExamQnNo"), I32("ItemNo"), Bool("CorrectResp"), F32("ScoreIfMarked"),
                        F32("ScoreIfNotMarked"), Spare(256)}));

    l.push_back(
        Layout(rkStatsExam, "Exam", 540,
               {I32("TestNo"), Str("TestDate", 10), Str("TestName", 255), I32("NoOfCands"), I32("NoOfQuestions"),
                I32("NoOfResponses"), Bool("TestQnsIncluded"), Chars("Subject", 50), Chars("Filter", 50), Spare(156)}));
    l.push_back(Layout(rkStatsQuestion, "Question", 287,
                       {U16("ExamQnNo"), Chars("BankName", 8), I32("BankQnNo"), Byte("QnStyle"), I32("NoOfItems"),
                        I32("NoOfResps"), F32("QMean"), F32("QStdDev"), I32("NoOfCands"), Spare(252)}));
    // Pentile holds five 4-byte floats in its 20 bytes; the sum is 2 + 4 * 4 + 20 + 256 = 294.
    l.push_back(Layout(rkStatsSCAQuestion, "SCA", 294,
                       {U16("ExamQnNo"),
                        I32("CorrectAnswer"),
                        F32("Facility"),
                        F32("Discrimination"),
                        F32("PointBiserial"),
                        {"Pentile", xfFloat32s, 20},
                        Spare(256)}));
    l.push_back(
        Layout(rkStatsSCAItem, "SCA item", 286,
               {U16("ExamQnNo"), I32("ItemNo"), F32("ItemScore"), I32("NoOfCands"), I32("LowThird"), I32("MidThird"),
                I32("TopThird"), F32("MeanScore"), F32("ItemDiscrimination"), F32("MeanPCScore"), Spare(248)}));
    l.push_back(Layout(rkStatsTFDQuestion, "TFD", 262, {U16("ExamQnNo"), F32("QnCorr"), Spare(256)}));
    // The named fields take 138 bytes and the filler 232, together 370. Another 4-byte field
    // before the filler would mean cutting the filler to 228, or Layout raises.
    l.push_back(Layout(rkStatsTFDItem, "TFD item", 370,
                       {U16("ExamQnNo"),
                        I32("ItemNo"),
                        I32("NoOfCands"),
                        I32("CorrectAnswer"),
                        I32("CandsMulti"),
                        I32("CandsBlank"),
                        I32("CandsDontKnow"),
                        I32("CandsFalse"),
                        I32("CandsTrue"),
                        I32("LowThirdRight"),
                        I32("MidThirdRight"),
                        I32("TopThirdRight"),
                        I32("LowThirdWrong"),
                        I32("MidThirdWrong"),
                        I32("TopThirdWrong"),
                        I32("LowThirdVoid"),
                        I32("MidThirdVoid"),
                        I32("TopThirdVoid"),
                        F32("MeanScoreRight"),
                        F32("MeanScoreWrong"),
                        F32("MeanScoreVoid"),
                        F32("Facility"),
                        F32("Discrimination"),
                        F32("PointBiserial"),
                        {"Pentile", xfFloat32s, 20},
                        F32("ItemDiscDK"),
                        F32("ItemDiscFalse"),
                        F32("ItemDiscTrue"),
                        F32("MeanPCScoreDK"),
                        F32("MeanPCScoreFalse"),
                        F32("MeanPCScoreTrue"),
                        Spare(232)}));
    l.push_back(Layout(rkStatsEMIQuestion, "EMI", 294,
                       {U16("ExamQnNo"),
                        I32("MaxResponses"),
                        F32("Facility"),
                        F32("Discrimination"),
                        F32("Correlation"),
                        {"Pentile", xfFloat32s, 20},
                        Spare(256)}));
    l.push_back(Layout(rkStatsEMIItem, "EMI item", 299,
                       {U16("ExamQnNo"), I32("ItemNo"), Bool("CorrectResp"), F32("ScoreIfMarked"),
                        F32("ScoreIfNotMarked"), I32("NoOfCands"), I32("LowThird"), I32("MidThird"), I32("TopThird"),
                        F32("MeanScore"), F32("ItemDiscrimination"), F32("MeanPCScore"), Spare(256)}));
    // NoOfSheets decides how the file reader goes on: above 0 it expects sheet records, otherwise
    // items come directly after this record.
    l.push_back(Layout(rkStatsOSCEQuestion, "OSCE", 278,
                       {U16("ExamQnNo"), I32("NoOfSheets"), I32("NoOfCands"), I32("NoPassed"), F32("QnFacility"),
                        F32("QnCorrCoeff"), Spare(256)}));
    l.push_back(
        Layout(rkStatsOSCESheet, "OSCE sheet", 264, {U16("ExamQnNo"), U16("SheetType"), I32("NoOfItems"), Spare(256)}));
    // NoOfResps gives the number of response records that the file reader takes directly after
    // this item.
    l.push_back(Layout(rkStatsOSCEItem, "OSCE item", 290,
                       {U16("ExamQnNo"), I32("ItemNo"), I32("NoOfResps"), I32("NoOfCands"), I32("NoPassed"),
                        F32("ItemMean"), F32("ItemStdDev"), F32("ItemFacility"), F32("ItemCorrCoeff"), Spare(256)}));
    l.push_back(Layout(rkStatsOSCEResponse, "OSCE response", 290,
                       {U16("ExamQnNo"), I32("ItemNo"), I32("RespNo"), I32("NoOfCands"), I32("NoPassed"),
                        F32("RespMean"), F32("RespStdDev"), F32("RespFacility"), F32("RespCorrCoeff"), Spare(256)}));
    return l;
}

// Built at the first call and not changed afterwards, so the layout pointers kept by records stay
// valid. If one layout does not add up, the exception leaves the static unset and the build is
// tried again at the next call, so a single wrong width makes every record kind unusable.
const std::vector<TExchangeRecordLayout> &Layouts()
{
    static const std::vector<TExchangeRecordLayout> layouts = BuildLayouts();
    return layouts;
}

// The Qt function accepts an unaligned address, which the packed fields need; a cast to T* and a
// plain read would not be allowed there.
template <typename T> T ReadLE(const char *p)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(p));
}
template <typename T> void WriteLE(char *p, T value)
{
    qToLittleEndian<T>(value, reinterpret_cast<uchar *>(p));
}

} // namespace

// Compares the names exactly, including case, and gives nullptr when no field matches. The result
// points into the shared layout and must not be freed.
const TExchangeField *TExchangeRecordLayout::Find(const char *name) const
{
    for (const TExchangeField &f : Fields)
        if (f.Type != xfSpare && std::strcmp(f.Name, name) == 0)
            return &f;
    return nullptr;
}

const TExchangeRecordLayout &RecordLayout(TExchangeRecordKind kind)
{
    // at() checks the index, so a kind without an entry raises std::out_of_range.
    return Layouts().at(size_t(kind));
}

// Starts from a zeroed header record, so a short Purpose or Spare is padded with zeros and a long
// one is cut at 8 or 256 bytes. The positions 0, 8 and 9 repeat the widths of the Header layout
// and must change together with it.
QByteArray TTLHVHeader::Bytes() const
{
    TExchangeRecord r(rkHeader);
    QByteArray bytes = r.Bytes();
    std::memcpy(bytes.data(), Purpose.constData(), size_t(std::min<qsizetype>(Purpose.size(), 8)));
    bytes[8] = char(Version);
    std::memcpy(bytes.data() + 9, Spare.constData(), size_t(std::min<qsizetype>(Spare.size(), 256)));
    return bytes;
}

// Leaves the header untouched when it returns false. Only the size is checked here; whether the
// purpose makes sense is for the caller to decide.
bool TTLHVHeader::Read(const QByteArray &file, qint64 offset, TTLHVHeader &header)
{
    if (offset < 0 || file.size() - offset < Size)
        return false;
    // All eight bytes are kept, any zero padding included, so Purpose equals only a value that is
    // eight bytes long as well.
    header.Purpose = file.mid(offset, 8);
    header.Version = quint8(file[offset + 8]);
    header.Spare = file.mid(offset + 9, 256);
    return true;
}

// Gives a record filled with zeros. The size is taken from fLayout, so fLayout has to be declared
// before fBytes in the class.
TExchangeRecord::TExchangeRecord(TExchangeRecordKind kind) : fLayout(&RecordLayout(kind)), fBytes(fLayout->Size, '\0')
{
}

TExchangeRecord::TExchangeRecord(TExchangeRecordKind kind, const QByteArray &bytes)
    : fLayout(&RecordLayout(kind)), fBytes(bytes)
{
    // The accessors work at the layout's offsets without a bounds check of their own; this exact
    // match of sizes is what keeps them inside the array.
    if (fBytes.size() != fLayout->Size)
        throw EExchangeError(QStringLiteral("A %1 record has %2 bytes, not %3.")
                                 .arg(QLatin1String(fLayout->Name))
                                 .arg(fBytes.size())
                                 .arg(fLayout->Size));
}

// Each accessor names the types it can convert, so asking for a float with Int raises instead of
// misreading its bytes. An unknown name raises the same error.
const TExchangeField &TExchangeRecord::Field(const char *name, std::initializer_list<TExchangeFieldType> types) const
{
    const TExchangeField *f = fLayout->Find(name);
    if (!f || std::find(types.begin(), types.end(), f->Type) == types.end())
        throw EExchangeError(QStringLiteral("Record %1 has no field %2 of that kind.")
                                 .arg(QLatin1String(fLayout->Name), QLatin1String(name)));
    return *f;
}

// The range is checked before anything is written, so a refused value leaves the record as it was.
// For a 16-bit unsigned field 65535 is stored and 65536 raises.
void TExchangeRecord::SetInt(const char *name, qint64 value)
{
    const TExchangeField &f = Field(name, {xfByte, xfBool, xfInt16, xfUInt16, xfInt32});
    qint64 low = 0, high = 0;
    switch (f.Type) {
    case xfByte:
    // A Bool field is stored as a plain byte and accepts 0 to 255, not just 0 and 1.
    case xfBool:
        high = 255;
        break;
    case xfInt16:
        low = -32768;
        high = 32767;
        break;
    case xfUInt16:
        high = 65535;
        break;
    // Field has let only five types through, so what remains here is xfInt32.
    default:
        low = std::numeric_limits<qint32>::min();
        high = std::numeric_limits<qint32>::max();
        break;
    }
    if (value < low || value > high)
        throw EExchangeError(QStringLiteral("%1 %2 does not fit in %3 (%4 to %5).")
                                 .arg(QLatin1String(name))
                                 .arg(value)
                                 .arg(QLatin1String(fLayout->Name))
                                 .arg(low)
                                 .arg(high));
    char *p = fBytes.data() + f.Offset;
    switch (f.Type) {
    case xfByte:
    case xfBool:
        *p = char(quint8(value));
        break;
    case xfInt16:
        WriteLE<qint16>(p, qint16(value));
        break;
    case xfUInt16:
        WriteLE<quint16>(p, quint16(value));
        break;
    default:
        WriteLE<qint32>(p, qint32(value));
        break;
    }
}

void TExchangeRecord::SetFloat(const char *name, float value)
{
    const TExchangeField &f = Field(name, {xfFloat32});
    quint32 bits;
    // Copying the bits avoids reading a float through an integer pointer, which the language does
    // not allow. The bits are then stored in little-endian order: 1.0 becomes the bytes 00 00 80
    // 3F.
    std::memcpy(&bits, &value, 4);
    WriteLE<quint32>(fBytes.data() + f.Offset, bits);
}

// Returns false when a character that was kept has no ANSI form. Cutting an over-long text does
// not count: twelve plain letters put into TestDate keep the first ten and still return true.
bool TExchangeRecord::SetText(const char *name, const QString &text)
{
    const TExchangeField &f = Field(name, {xfString, xfChars});
    const int capacity = f.Type == xfString ? f.Width - 1 : f.Width;
    const QString cut = text.left(capacity);
    bool whole = true;
    for (const QChar c : cut)
        whole = whole && IsAnsiChar(c);
    // Cut again after the conversion, because it is the number of bytes, not of characters, that
    // must fit in the field.
    const QByteArray bytes = UnicodeToAnsi(cut).left(capacity);
    char *p = fBytes.data() + f.Offset;
    // Clears the whole field first, so a shorter text leaves nothing of a longer earlier one
    // behind it.
    std::memset(p, 0, size_t(f.Width));
    if (f.Type == xfString) {
        *p = char(quint8(bytes.size()));
        ++p;
    }
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    return whole;
}

void TExchangeRecord::SetInt16s(const char *name, const std::vector<int> &values)
{
    const TExchangeField &f = Field(name, {xfInt16s});
    // The field always gets its full number of values, ten for VersionNos. Missing ones are
    // written as 0 and surplus ones are ignored without a range check.
    const int count = f.Width / 2;
    for (int i = 0; i < count; ++i) {
        const int v = i < int(values.size()) ? values[size_t(i)] : 0;
        if (v < -32768 || v > 32767)
            throw EExchangeError(QStringLiteral("%1 %2 does not fit in 16 bits.").arg(QLatin1String(name)).arg(v));
        WriteLE<qint16>(fBytes.data() + f.Offset + 2 * i, qint16(v));
    }
}

// The result is wide enough for all five types, so an unsigned 65535 stays positive while a signed
// 16-bit value keeps its sign.
qint64 TExchangeRecord::Int(const char *name) const
{
    const TExchangeField &f = Field(name, {xfByte, xfBool, xfInt16, xfUInt16, xfInt32});
    const char *p = fBytes.constData() + f.Offset;
    switch (f.Type) {
    case xfByte:
    case xfBool:
        // Read as unsigned, since a plain char may be signed and would turn a stored 200 into -56.
        return quint8(*p);
    case xfInt16:
        return ReadLE<qint16>(p);
    case xfUInt16:
        return ReadLE<quint16>(p);
    default:
        return ReadLE<qint32>(p);
    }
}

float TExchangeRecord::Float(const char *name) const
{
    const TExchangeField &f = Field(name, {xfFloat32});
    const quint32 bits = ReadLE<quint32>(fBytes.constData() + f.Offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

QString TExchangeRecord::Text(const char *name) const
{
    const TExchangeField &f = Field(name, {xfString, xfChars});
    const char *p = fBytes.constData() + f.Offset;
    if (f.Type == xfString) {
        // The length byte comes from the file and may exceed the capacity. A 200 in TestDate is
        // limited to 10, so the read stays inside the field.
        const int length = std::min(int(quint8(*p)), f.Width - 1);
        return AnsiToUnicode(QByteArray(p + 1, length));
    }
    QByteArray bytes(p, f.Width);
    // Removes zero bytes wherever they stand, not just at the end; padding with spaces is kept.
    bytes.replace('\0', QByteArray());
    return AnsiToUnicode(bytes);
}

QString TExchangeRecord::Shown(const TExchangeField &f) const
{
    const char *p = fBytes.constData() + f.Offset;
    auto shownFloat = [](float v) { return FloatToStrF(v, ffGeneral, 6, 6); };
    switch (f.Type) {
    case xfBool:
        // Any value other than 0 counts as true.
        return quint8(*p) ? QStringLiteral("True") : QStringLiteral("False");
    case xfByte:
    case xfInt16:
    case xfUInt16:
    case xfInt32:
        return QString::number(Int(f.Name));
    case xfFloat32:
        return shownFloat(Float(f.Name));
    case xfString:
    case xfChars:
        return Text(f.Name);
    case xfInt16s: {
        QStringList parts;
        // All the values go into one comma-separated text, and ShownFields leaves it as a single
        // column.
        for (int i = 0; i < f.Width / 2; ++i)
            parts << QString::number(ReadLE<qint16>(p + 2 * i));
        return parts.join(QLatin1Char(','));
    }
    case xfFloat32s: {
        QStringList parts;
        for (int i = 0; i < f.Width / 4; ++i) {
            const quint32 bits = ReadLE<quint32>(p + 4 * i);
            float v;
            std::memcpy(&v, &bits, 4);
            parts << shownFloat(v);
        }
        // ShownFields splits this text at the commas to get one column per value, so the separator
        // must be the same in both places.
        return parts.join(QLatin1Char(','));
    }
    case xfSpare:
        break;
    }
    return QString();
}
