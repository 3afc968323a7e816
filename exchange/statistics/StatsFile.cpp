/*
 * Turns the bytes of a statistics file into record structures, one section after another. Each
 * record kind has a reader that ties structure members to named fields of a layout table, settles
 * offsets and types once, and then copies field by field through the Take overloads. The file
 * reader keeps its own position, fetches a record's bytes and hands them over in the order the
 * format requires: header, examination, then one block per question. Counts found in the file are
 * compared with the bytes left before they drive a loop. Failures are thrown, those of damaged
 * data with their position.
 */
#include "exchange/statistics/StatsFile.h"

#include "util/Ansi.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <type_traits>

// The bytes are put in host order as an integer and copied into the float, because p need not be
// aligned and reading it through a float pointer would be undefined. The bytes 00 00 80 3F give
// 1.0.
static float FloatAt(const char *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Where a member's field lies, and what it is called in an error.
struct TFieldAt {
    // Points into the layout table and is not owned; a bound field has been found there before
    // this is stored.
    const TExchangeField *Field = nullptr;
    const char *Named = nullptr;
    const char *Record = nullptr;
};

// Reading one field into a member of its type.
static void Take(QByteArray &to, const char *p, const TFieldAt &f, qint64)
{
    // Takes the full width of the field, zero bytes included, as a copy that does not depend on
    // the record buffer.
    to = QByteArray(p, f.Field->Width);
}
static void Take(std::uint8_t &to, const char *p, const TFieldAt &, qint64)
{
    // The cast keeps values above 127 positive where char is signed: the byte FF gives 255.
    to = std::uint8_t(*p);
}
static void Take(bool &to, const char *p, const TFieldAt &, qint64)
{
    // Any value but zero counts as true, not just 1.
    to = *p != 0;
}
static void Take(std::uint16_t &to, const char *p, const TFieldAt &, qint64)
{
    to = qFromLittleEndian<quint16>(p);
}
static void Take(std::int32_t &to, const char *p, const TFieldAt &f, qint64)
{
    // A 32-bit member may also be fed from a one-byte field. The byte is widened without sign, so
    // C8 gives 200 and not -56.
    to = f.Field->Type == xfByte ? std::uint8_t(*p) : qFromLittleEndian<qint32>(p);
}
static void Take(float &to, const char *p, const TFieldAt &, qint64)
{
    to = FloatAt(p);
}
static void Take(TFilePentiles &to, const char *p, const TFieldAt &, qint64)
{
    // The floats lie one after another, four bytes each, and the size of the member's array
    // decides how many are read.
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = FloatAt(p + 4 * i);
}
// The field type selects between two ways of storing text: a plain character array, or a length
// byte followed by the characters. Both end in AnsiToUnicode.
static void Take(QString &to, const char *p, const TFieldAt &f, qint64 start)
{
    if (f.Field->Type == xfChars) {
        // A character array with its zero bytes left out.
        QByteArray bytes(p, f.Field->Width);
        // Zeros are dropped wherever they stand, not only at the end: A, B, 0, C, 0 becomes ABC.
        bytes.replace('\0', QByteArray());
        to = AnsiToUnicode(bytes);
        return;
    }
    // A length byte and up to capacity characters; a length past the capacity does not fit the record.
    const int capacity = f.Field->Width - 1;
    // For a field 11 bytes wide the capacity is 10. A length byte of 4 takes the next four
    // characters and ignores the rest of the field; one of 12 is refused, because copying it would
    // run into the next field.
    const int length = std::uint8_t(*p);
    if (length > capacity)
        throw EStatsReadError(QStringLiteral("The %1 of the %2 record at position %3 is %4 characters long; "
                                             "the record holds at most %5.")
                                  .arg(QLatin1String(f.Named), QLatin1String(f.Record))
                                  .arg(start)
                                  .arg(length)
                                  .arg(capacity),
                              start);
    to = AnsiToUnicode(QByteArray(p + 1, length));
}

// The field types a member of type M is read from.
template <class M> bool Fits(TExchangeFieldType type)
{
    // Has to agree with the Take overloads: a field type accepted here must be one that the
    // overload for M can decode. A new member type needs an entry in both places.
    if constexpr (std::is_same_v<M, QByteArray>) // the characters as they are
        return type == xfChars;
    else if constexpr (std::is_same_v<M, std::uint8_t>)
        return type == xfByte;
    else if constexpr (std::is_same_v<M, bool>)
        return type == xfBool;
    else if constexpr (std::is_same_v<M, std::uint16_t>)
        return type == xfUInt16;
    else if constexpr (std::is_same_v<M, std::int32_t>)
        return type == xfInt32 || type == xfByte;
    else if constexpr (std::is_same_v<M, float>)
        return type == xfFloat32;
    else if constexpr (std::is_same_v<M, QString>)
        return type == xfString || type == xfChars;
    else {
        // A member of any other type fails to compile here instead of being taken for an array of
        // floats.
        static_assert(std::is_same_v<M, TFilePentiles>);
        return type == xfFloat32s;
    }
}

// Splits the type of a pointer to member into its class and the member's type, so that Bind needs
// nothing but the pointer. The general form has no definition, so other types do not compile.
template <class> struct TMemberOf;
template <class C, class M> struct TMemberOf<M C::*> {
    using Class = C;
    using Type = M;
};

// One member of a record structure and the layout field it is read from.
template <class R> struct TBind {
    // The field's name in the layout table, which can differ from the member's: the Pentiles
    // members are read from the field Pentile.
    const char *Field;
    void (*Read)(R &record, const char *p, const TFieldAt &at, qint64 start);
    bool (*Fits)(TExchangeFieldType type);
    // How an error names the field; only short strings, whose length byte can overrun them, need one.
    const char *Named;
};

// Makes the binding from the member pointer alone. The pointer is a template argument, so the
// lambda captures nothing and converts to a plain function pointer. Binding TestDate of the
// examination with "TestDate" and "date" reads that field through the Take overload for the
// member's type and calls it "date" in an error.
template <auto Member>
TBind<typename TMemberOf<decltype(Member)>::Class> Bind(const char *field, const char *named = nullptr)
{
    using R = typename TMemberOf<decltype(Member)>::Class;
    using M = typename TMemberOf<decltype(Member)>::Type;
    return {field, [](R &r, const char *p, const TFieldAt &at, qint64 start) { Take(r.*Member, p, at, start); },
            &Fits<M>, named};
}

// The members of one record structure, each at its field of the layout: the fields are looked up by name once,
// and a member whose type does not fit its field's, or a field of the layout that no member takes, stops the
// first read, so the structure and the table cannot drift apart.
template <class R> class TRecordReader
{
public:
    TRecordReader(TExchangeRecordKind kind, const char *record, std::initializer_list<TBind<R>> binds)
        : fLayout(RecordLayout(kind)), fRecord(record)
    {
        for (const TBind<R> &b : binds) {
            const TExchangeField *field = fLayout.Find(b.Field);
            // The type is compared before anything is read, because the Take overloads trust the
            // field they are given.
            if (!field || !b.Fits(field->Type))
                throw EExchangeError(QStringLiteral("Record %1 has no field %2 of that kind.")
                                         .arg(QLatin1String(fLayout.Name), QLatin1String(b.Field)));
            fFields.push_back({b.Read, {field, b.Named ? b.Named : b.Field, record}});
        }
        // Spare fields are left out of the count, since they need no member.
        const auto named = std::count_if(fLayout.Fields.begin(), fLayout.Fields.end(),
                                         [](const TExchangeField &f) { return f.Type != xfSpare; });
        // Catches a field added to the layout but not to the structure: with nine named fields and
        // eight bindings the reader is not built, and its first use throws.
        if (qsizetype(fFields.size()) != named)
            throw EExchangeError(QStringLiteral("Record %1 has %2 fields; %3 are read.")
                                     .arg(QLatin1String(fLayout.Name))
                                     .arg(named)
                                     .arg(fFields.size()));
    }

    int Size() const { return fLayout.Size; }
    // The record's name in messages.
    const char *Record() const { return fRecord; }

    // The record read from its bytes (the layout's size), which began at start in the file.
    R Read(const QByteArray &bytes, qint64 start) const
    {
        R r;
        for (const TPlaced &f : fFields)
            f.Read(r, bytes.constData() + f.At.Field->Offset, f.At, start);
        return r;
    }

private:
    // A binding after its field name has been looked up, so that reading a record needs no search
    // by name.
    struct TPlaced {
        void (*Read)(R &record, const char *p, const TFieldAt &at, qint64 start);
        TFieldAt At;
    };

    // Held by reference, so the layout has to live as long as the reader, which for the static
    // readers below means until the program ends.
    const TExchangeRecordLayout &fLayout;
    const char *fRecord;
    std::vector<TPlaced> fFields;
};

namespace
{

// Like the other record functions below, builds its reader on the first call, so the layout is not
// needed during static initialisation. A mismatch with the layout therefore shows at the first
// read, and since a static whose construction throws stays uninitialised, the next call tries
// again.
const TRecordReader<TTLHVHeader> &HeaderRecord()
{
    static const TRecordReader<TTLHVHeader> r(rkHeader, "header",
                                              {Bind<&TTLHVHeader::Purpose>("Purpose"),
                                               Bind<&TTLHVHeader::Version>("Version"),
                                               Bind<&TTLHVHeader::Spare>("Spare")});
    return r;
}

// The date and the name are given plain words for the message about a length that does not fit.
const TRecordReader<TTLHVExportExam> &ExamRecord()
{
    using E = TTLHVExportExam;
    static const TRecordReader<E> r(rkStatsExam, "examination",
                                    {Bind<&E::TestNo>("TestNo"), Bind<&E::TestDate>("TestDate", "date"),
                                     Bind<&E::TestName>("TestName", "name"), Bind<&E::NoOfCands>("NoOfCands"),
                                     Bind<&E::NoOfQuestions>("NoOfQuestions"), Bind<&E::NoOfResponses>("NoOfResponses"),
                                     Bind<&E::TestQnsIncluded>("TestQnsIncluded"), Bind<&E::Subject>("Subject"),
                                     Bind<&E::Filter>("Filter")});
    return r;
}

// Common to the question styles: QnStyle decides which style record comes next, and the counts
// here say how many detail records follow it.
const TRecordReader<TTLHVExportQuestion> &QuestionRecord()
{
    using Q = TTLHVExportQuestion;
    static const TRecordReader<Q> r(
        rkStatsQuestion, "question",
        {Bind<&Q::ExamQnNo>("ExamQnNo"), Bind<&Q::BankName>("BankName"), Bind<&Q::BankQnNo>("BankQnNo"),
         Bind<&Q::QnStyle>("QnStyle"), Bind<&Q::NoOfItems>("NoOfItems"), Bind<&Q::NoOfResps>("NoOfResps"),
         Bind<&Q::QMean>("QMean"), Bind<&Q::QStdDev>("QStdDev"), Bind<&Q::NoOfCands>("NoOfCands")});
    return r;
}

const TRecordReader<TTLHVExportSCAQuestion> &SCAQuestionRecord()
{
    using S = TTLHVExportSCAQuestion;
    static const TRecordReader<S> r(rkStatsSCAQuestion, "single answer question",
                                    {Bind<&S::ExamQnNo>("ExamQnNo"), Bind<&S::CorrectAnswer>("CorrectAnswer"),
                                     Bind<&S::Facility>("Facility"), Bind<&S::Discrimination>("Discrimination"),
                                     Bind<&S::PointBiserial>("PointBiserial"), Bind<&S::Pentiles>("Pentile")});
    return r;
}

// Follows the single answer question record, once for each of the question's NoOfResps.
const TRecordReader<TTLHVExportSCAItem> &SCAItemRecord()
{
    using S = TTLHVExportSCAItem;
    static const TRecordReader<S> r(
        rkStatsSCAItem, "single answer option",
        {Bind<&S::ExamQnNo>("ExamQnNo"), Bind<&S::ItemNo>("ItemNo"), Bind<&S::ItemScore>("ItemScore"),
         Bind<&S::NoOfCands>("NoOfCands"), Bind<&S::LowThird>("LowThird"), Bind<&S::MidThird>("MidThird"),
         Bind<&S::TopThird>("TopThird"), Bind<&S::MeanScore>("MeanScore"),
         Bind<&S::ItemDiscrimination>("ItemDiscrimination"), Bind<&S::MeanPCScore>("MeanPCScore")});
    return r;
}

// Its size enters MinBlockSize as the shortest of the style records; a shorter one would make that
// bound too high.
const TRecordReader<TTLHVExportTFDQuestion> &TFDQuestionRecord()
{
    using T = TTLHVExportTFDQuestion;
    static const TRecordReader<T> r(rkStatsTFDQuestion, "true/false question",
                                    {Bind<&T::ExamQnNo>("ExamQnNo"), Bind<&T::QnCorr>("QnCorr")});
    return r;
}

// Here the number of records comes from the question's NoOfItems, not from NoOfResps as for the
// single answer and matching styles.
const TRecordReader<TTLHVExportTFDItem> &TFDItemRecord()
{
    using T = TTLHVExportTFDItem;
    static const TRecordReader<T> r(rkStatsTFDItem, "true/false item",
                                    {Bind<&T::ExamQnNo>("ExamQnNo"),
                                     Bind<&T::ItemNo>("ItemNo"),
                                     Bind<&T::NoOfCands>("NoOfCands"),
                                     Bind<&T::CorrectAnswer>("CorrectAnswer"),
                                     Bind<&T::CandsMulti>("CandsMulti"),
                                     Bind<&T::CandsBlank>("CandsBlank"),
                                     Bind<&T::CandsDontKnow>("CandsDontKnow"),
                                     Bind<&T::CandsFalse>("CandsFalse"),
                                     Bind<&T::CandsTrue>("CandsTrue"),
                                     Bind<&T::LowThirdRight>("LowThirdRight"),
                                     Bind<&T::MidThirdRight>("MidThirdRight"),
                                     Bind<&T::TopThirdRight>("TopThirdRight"),
                                     Bind<&T::LowThirdWrong>("LowThirdWrong"),
                                     Bind<&T::MidThirdWrong>("MidThirdWrong"),
                                     Bind<&T::TopThirdWrong>("TopThirdWrong"),
                                     Bind<&T::LowThirdVoid>("LowThirdVoid"),
                                     Bind<&T::MidThirdVoid>("MidThirdVoid"),
                                     Bind<&T::TopThirdVoid>("TopThirdVoid"),
                                     Bind<&T::MeanScoreRight>("MeanScoreRight"),
                                     Bind<&T::MeanScoreWrong>("MeanScoreWrong"),
                                     Bind<&T::MeanScoreVoid>("MeanScoreVoid"),
                                     Bind<&T::Facility>("Facility"),
                                     Bind<&T::Discrimination>("Discrimination"),
                                     Bind<&T::PointBiserial>("PointBiserial"),
                                     Bind<&T::Pentiles>("Pentile"),
                                     Bind<&T::ItemDiscDK>("ItemDiscDK"),
                                     Bind<&T::ItemDiscFalse>("ItemDiscFalse"),
                                     Bind<&T::ItemDiscTrue>("ItemDiscTrue"),
                                     Bind<&T::MeanPCScoreDK>("MeanPCScoreDK"),
                                     Bind<&T::MeanPCScoreFalse>("MeanPCScoreFalse"),
                                     Bind<&T::MeanPCScoreTrue>("MeanPCScoreTrue")});
    return r;
}

const TRecordReader<TTLHVExportEMIQuestion> &EMIQuestionRecord()
{
    using E = TTLHVExportEMIQuestion;
    static const TRecordReader<E> r(rkStatsEMIQuestion, "extended matching question",
                                    {Bind<&E::ExamQnNo>("ExamQnNo"), Bind<&E::MaxResponses>("MaxResponses"),
                                     Bind<&E::Facility>("Facility"), Bind<&E::Discrimination>("Discrimination"),
                                     Bind<&E::Correlation>("Correlation"), Bind<&E::Pentiles>("Pentile")});
    return r;
}

// Whether CorrectResp is set, together with the record's place in the list, is what Answer uses;
// ItemNo plays no part there.
const TRecordReader<TTLHVExportEMIItem> &EMIItemRecord()
{
    using E = TTLHVExportEMIItem;
    static const TRecordReader<E> r(
        rkStatsEMIItem, "extended matching option",
        {Bind<&E::ExamQnNo>("ExamQnNo"), Bind<&E::ItemNo>("ItemNo"), Bind<&E::CorrectResp>("CorrectResp"),
         Bind<&E::ScoreIfMarked>("ScoreIfMarked"), Bind<&E::ScoreIfNotMarked>("ScoreIfNotMarked"),
         Bind<&E::NoOfCands>("NoOfCands"), Bind<&E::LowThird>("LowThird"), Bind<&E::MidThird>("MidThird"),
         Bind<&E::TopThird>("TopThird"), Bind<&E::MeanScore>("MeanScore"),
         Bind<&E::ItemDiscrimination>("ItemDiscrimination"), Bind<&E::MeanPCScore>("MeanPCScore")});
    return r;
}

const TRecordReader<TTLHVExportOSCEQuestion> &OSCEQuestionRecord()
{
    using O = TTLHVExportOSCEQuestion;
    static const TRecordReader<O> r(rkStatsOSCEQuestion, "station question",
                                    {Bind<&O::ExamQnNo>("ExamQnNo"), Bind<&O::NoOfSheets>("NoOfSheets"),
                                     Bind<&O::NoOfCands>("NoOfCands"), Bind<&O::NoPassed>("NoPassed"),
                                     Bind<&O::QnFacility>("QnFacility"), Bind<&O::QnCorrCoeff>("QnCorrCoeff")});
    return r;
}

// Written only where the station question gives a number of sheets; its NoOfItems then replaces
// the question's own as the count of items to read.
const TRecordReader<TTLHVExportOSCESheet> &OSCESheetRecord()
{
    using O = TTLHVExportOSCESheet;
    static const TRecordReader<O> r(
        rkStatsOSCESheet, "station sheet",
        {Bind<&O::ExamQnNo>("ExamQnNo"), Bind<&O::SheetType>("SheetType"), Bind<&O::NoOfItems>("NoOfItems")});
    return r;
}

const TRecordReader<TTLHVExportOSCEItem> &OSCEItemRecord()
{
    using O = TTLHVExportOSCEItem;
    static const TRecordReader<O> r(rkStatsOSCEItem, "station item",
                                    {Bind<&O::ExamQnNo>("ExamQnNo"), Bind<&O::ItemNo>("ItemNo"),
                                     Bind<&O::NoOfResps>("NoOfResps"), Bind<&O::NoOfCands>("NoOfCands"),
                                     Bind<&O::NoPassed>("NoPassed"), Bind<&O::ItemMean>("ItemMean"),
                                     Bind<&O::ItemStdDev>("ItemStdDev"), Bind<&O::ItemFacility>("ItemFacility"),
                                     Bind<&O::ItemCorrCoeff>("ItemCorrCoeff")});
    return r;
}

// The innermost level of a station question: these follow their item directly, before the next
// item begins.
const TRecordReader<TTLHVExportOSCEResponse> &OSCEResponseRecord()
{
    using O = TTLHVExportOSCEResponse;
    static const TRecordReader<O> r(rkStatsOSCEResponse, "station response",
                                    {Bind<&O::ExamQnNo>("ExamQnNo"), Bind<&O::ItemNo>("ItemNo"),
                                     Bind<&O::RespNo>("RespNo"), Bind<&O::NoOfCands>("NoOfCands"),
                                     Bind<&O::NoPassed>("NoPassed"), Bind<&O::RespMean>("RespMean"),
                                     Bind<&O::RespStdDev>("RespStdDev"), Bind<&O::RespFacility>("RespFacility"),
                                     Bind<&O::RespCorrCoeff>("RespCorrCoeff")});
    return r;
}

// Item and stem numbers lead to placeholder records up to them, so they are held to what a question can have.
constexpr int MaxItemNo = 9999;

// The smallest block a question record can start: the question record and the shortest style record.
int MinBlockSize()
{
    return QuestionRecord().Size() + TFDQuestionRecord().Size();
}

} // namespace

QString StatsReadErrorText(qint64 position)
{
    return QStringLiteral("Error reading statistics file (position: %1)").arg(position);
}

// Takes day, month and year from fixed places and ignores the characters between them: 05/11/1998
// gives 5, 11 and 1998. A day written with one digit, as in 5/11/1998, puts the slash among the
// digits and the result is false. Whether the day exists in its month is left to TryEncodeDate.
bool TTLHVExportExam::DecodeDate(TDateTime &date) const
{
    bool okDay = false, okMonth = false, okYear = false;
    const int day = TestDate.mid(0, 2).toInt(&okDay);
    const int month = TestDate.mid(3, 2).toInt(&okMonth);
    const int year = TestDate.mid(6, 4).toInt(&okYear);
    return okDay && okMonth && okYear && TryEncodeDate(year, month, day, date);
}

// Builds the correct answer as text in a form that depends on the style. Styles without a case
// here, station questions among them, give an empty string.
QString TStatsQuestionBlock::Answer() const
{
    QString answer;
    switch (Question.QnStyle) {
    case xsSCA:
        // The stored answer counts from 0 and the character code from 1, so 2 becomes the
        // character with code 3, not a letter. The upper limit keeps the sum within 16 bits; a
        // negative value gives no answer.
        if (SCA.CorrectAnswer >= 0 && SCA.CorrectAnswer < 0xFFFF)
            answer += QChar(char16_t(SCA.CorrectAnswer + 1));
        break;
    case xsTFD:
        // The values 1, 0, -1 give TFD. Any other value adds nothing, so the text can be shorter
        // than the list of items.
        for (const TTLHVExportTFDItem &item : TFDItems)
            if (item.CorrectAnswer == 1)
                answer += QLatin1Char('T');
            else if (item.CorrectAnswer == 0)
                answer += QLatin1Char('F');
            else if (item.CorrectAnswer == -1)
                answer += QLatin1Char('D');
        break;
    case xsEMI:
        // Each correct option adds a character whose code is its place counted from 1: with the
        // first and fourth options correct, the codes are 1 and 4.
        for (size_t i = 0; i < EMIItems.size(); ++i)
            if (EMIItems[i].CorrectResp)
                answer += QChar(char16_t(i + 1));
        break;
    default:
        break;
    }
    return answer;
}

// Starts where the device stands, not necessarily at 0. The size is taken once, and the device
// must outlive the reader, which refers to it without owning it.
TStatsFileReader::TStatsFileReader(QIODevice &device) : fDevice(device), fSize(device.size()), fPosition(device.pos())
{
}

// The stored position changes only after the device has moved, so the two stay in step; the size
// checks depend on that.
void TStatsFileReader::Seek(qint64 position)
{
    if (!fDevice.seek(position))
        throw EStatsReadError(StatsReadErrorText(position), position);
    fPosition = position;
}

// Fetches exactly the bytes of one record or throws, and moves the position only on success.
QByteArray TStatsFileReader::ReadRecord(int size, const char *name)
{
    const qint64 start = fPosition;
    // Checked before reading so the message can say what is missing: a record of 64 bytes at
    // position 100 in a file of 130 is reported as ending after 30.
    if (fSize - start < size)
        throw EStatsReadError(QStringLiteral("The %1 record at position %2 needs %3 bytes; the file ends after %4.")
                                  .arg(QLatin1String(name))
                                  .arg(start)
                                  .arg(size)
                                  .arg(fSize - start),
                              start);
    QByteArray bytes = fDevice.read(size);
    // The device can still deliver less than its size promised; the error then points at the place
    // where the bytes stopped.
    if (bytes.size() != size)
        throw EStatsReadError(StatsReadErrorText(start + bytes.size()), start + bytes.size());
    fPosition += size;
    return bytes;
}

// Call it after the record with the count has been read, when the position stands at the first
// counted record. It keeps a damaged count from starting a huge loop: 1000 records of at least 40
// bytes need 40000, so with 5000 left it throws. Passing is no proof that the records fit, because
// minSize may be a lower bound; ReadRecord still checks each one.
void TStatsFileReader::CheckCount(std::int64_t count, int minSize, const char *countName, const char *recordName,
                                  qint64 recordStart) const
{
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
    const TTLHVHeader header = Read(HeaderRecord());
    // A file of another kind is not a damaged one, so this and the version check throw an import
    // error without a position.
    if (header.Purpose != PurposeStatistics)
        throw EImportError(QStringLiteral("File is not a Ferncast/Ridgecast/KTR statistics file."));
    if (header.Version > 1)
        throw EImportError(QStringLiteral("This version is not supported."));
    return header;
}

template <class R> R TStatsFileReader::Read(const TRecordReader<R> &record)
{
    // Noted before ReadRecord moves the position on, so that errors in a field name the start of
    // its record.
    const qint64 start = fPosition;
    return record.Read(ReadRecord(record.Size(), record.Record()), start);
}

// Reads the record and vets its question count, on which callers base their loops. Subject and
// filter lose surrounding blanks; the other texts stay as read.
TTLHVExportExam TStatsFileReader::ReadExam()
{
    const qint64 start = fPosition;
    TTLHVExportExam exam = Read(ExamRecord());
    exam.Subject = exam.Subject.trimmed();
    exam.Filter = exam.Filter.trimmed();
    CheckCount(exam.NoOfQuestions, MinBlockSize(), "questions", "examination", start);
    return exam;
}

TTLHVExportQuestion TStatsFileReader::ReadQuestion()
{
    const qint64 start = fPosition;
    const TTLHVExportQuestion q = Read(QuestionRecord());
    // The style determines which records come next and how long they are, so after an unknown one
    // the start of the next question could not be found.
    if (q.QnStyle >= ExchangeStyleCount)
        throw EStatsReadError(
            QStringLiteral("The question record at position %1 has the unknown style %2.").arg(start).arg(q.QnStyle),
            start);
    return q;
}

// Reads the items of one sheet, each followed at once by its responses. HasSheet must be set
// before the call, because it decides whether an error speaks of a sheet or a question.
void TStatsFileReader::ReadOSCEItems(std::int64_t count, TOSCESheetBlock &block)
{
    CheckCount(count, OSCEItemRecord().Size(), "items", block.HasSheet ? "sheet" : "question", fPosition);
    for (std::int64_t i = 0; i < count; ++i) {
        const qint64 start = fPosition;
        TOSCEItemGroup group;
        group.Item = Read(OSCEItemRecord());
        // Each item brings its own response count, which is checked separately, since the check on
        // the items covers the item records alone.
        CheckCount(group.Item.NoOfResps, OSCEResponseRecord().Size(), "responses", "station item", start);
        for (int r = 0; r < group.Item.NoOfResps; ++r)
            group.Resps.push_back(Read(OSCEResponseRecord()));
        block.Items.push_back(std::move(group));
    }
}

// Reads one question with everything that belongs to it, leaving the position at the next question
// or section. The style record always precedes the detail records, and each count is checked once
// the style record has been passed.
TStatsQuestionBlock TStatsFileReader::ReadBlock()
{
    TStatsQuestionBlock block;
    block.Offset = fPosition;
    block.Question = ReadQuestion();
    const TTLHVExportQuestion &q = block.Question;
    const qint64 start = block.Offset;
    // Captures the start of the question, so the error points to the whole block and not to the
    // single item.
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
    // Needs no default, as ReadQuestion has already refused styles outside the known range.
    switch (q.QnStyle) {
    case xsTFD:
        block.TFD = Read(TFDQuestionRecord());
        CheckCount(q.NoOfItems, TFDItemRecord().Size(), "items", "question", start);
        for (int i = 0; i < q.NoOfItems; ++i) {
            block.TFDItems.push_back(Read(TFDItemRecord()));
            checkItemNo(block.TFDItems.back().ItemNo, TFDItemRecord().Record());
        }
        break;
    case xsSCA:
        block.SCA = Read(SCAQuestionRecord());
        CheckCount(q.NoOfResps, SCAItemRecord().Size(), "options", "question", start);
        for (int i = 0; i < q.NoOfResps; ++i)
            block.SCAItems.push_back(Read(SCAItemRecord()));
        break;
    case xsEMI:
        block.EMI = Read(EMIQuestionRecord());
        CheckCount(q.NoOfResps, EMIItemRecord().Size(), "options", "question", start);
        for (int i = 0; i < q.NoOfResps; ++i)
            block.EMIItems.push_back(Read(EMIItemRecord()));
        break;
    case xsOSCE:
        block.OSCE = Read(OSCEQuestionRecord());
        // Without sheets the items follow the station record directly and the question gives their
        // number. They still go into one sheet block, with HasSheet left false, so that users of
        // the block can walk Sheets in both cases.
        if (block.OSCE.NoOfSheets == 0) {
            TOSCESheetBlock sheet;
            ReadOSCEItems(q.NoOfItems, sheet);
            block.Sheets.push_back(std::move(sheet));
        } else {
            // The products write one sheet block more than the count says.
            const std::int64_t sheets = std::int64_t(block.OSCE.NoOfSheets) + 1;
            // A stored count of 2 means that three sheets are checked for and read. The sum is
            // made in 64 bits, so the added one cannot overflow.
            CheckCount(sheets, OSCESheetRecord().Size(), "sheets", "station question", start);
            for (std::int64_t s = 0; s < sheets; ++s) {
                TOSCESheetBlock sheet;
                sheet.HasSheet = true;
                sheet.Sheet = Read(OSCESheetRecord());
                ReadOSCEItems(sheet.Sheet.NoOfItems, sheet);
                block.Sheets.push_back(std::move(sheet));
            }
        }
        break;
    }
    return block;
}

// The least a section can take up, namely one with no questions.
int TStatsFileReader::SectionStartSize()
{
    return HeaderRecord().Size() + ExamRecord().Size();
}

// Reads through each section and throws the results away, so that damage anywhere is found before
// any of the data is used. Returns the number of sections and leaves the reader at the start of
// the file.
int TStatsFileReader::CheckWholeFile()
{
    Seek(0);
    int sections = 0;
    while (!AtEnd()) {
        const qint64 start = fPosition;
        // Applies only after a complete section. A first section that is too short goes on to the
        // normal reads, whose message names the record that is cut off.
        if (fSize - start < SectionStartSize() && sections > 0)
            throw EStatsReadError(QStringLiteral("The file holds %1 bytes after its last complete section at "
                                                 "position %2, too few for another section.")
                                      .arg(fSize - start)
                                      .arg(start),
                                  start);
        ReadHeader();
        const TTLHVExportExam exam = ReadExam();
        // The blocks have to be read in full even though nothing is kept, because their lengths
        // vary and the next section starts where the last one ends.
        for (int i = 0; i < exam.NoOfQuestions; ++i)
            ReadBlock();
        ++sections;
    }
    // Back to the beginning, so that the real reading can follow on the same reader.
    Seek(0);
    return sections;
}
