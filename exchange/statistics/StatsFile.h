#pragma once
// The statistics file that the delivery products hand back after a sitting (magic "FCtoTLHV"): sections of a
// header, an examination record and its question blocks, in packed little-endian records. The reader takes one
// record at a time from the device and checks every record, length and count against the file's size before it
// uses it, so a damaged file raises an error naming the record and never reads past the end. Where each field
// lies is the records' layout table (exchange/delivery/ExchangeRecords); the structures below only name the members the
// fields are read into.
#include "exchange/delivery/ExchangeRecords.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

class QIODevice;
template <class R> class TRecordReader;

// A record that does not fit the file (or its kind): the message names the record and the position.
class EStatsReadError : public EReadError
{
public:
    EStatsReadError(const QString &message, qint64 position) : EReadError(message), fPosition(position) {}
    qint64 Position() const { return fPosition; }

private:
    qint64 fPosition;
};

// The file's single-precision values: NaN, or -998 and below, means the value was not computed.
inline bool StatMissing(float value)
{
    return std::isnan(value) || value <= -998.0f;
}
inline float StatValue(float value)
{
    return StatMissing(value) ? NAN : value;
}

using TFilePentiles = std::array<float, 5>; // index 0 is pentile 1

struct TTLHVExportExam {
    std::int32_t TestNo = 0;
    QString TestDate; // "dd/mm/yyyy" as written
    QString TestName;
    std::int32_t NoOfCands = 0;
    std::int32_t NoOfQuestions = 0;
    std::int32_t NoOfResponses = 0;
    bool TestQnsIncluded = false;
    QString Subject;
    QString Filter;
    // The date of TestDate (characters 1-2 day, 4-5 month, 7-10 year); false when it is no date.
    bool DecodeDate(TDateTime &date) const;
};

struct TTLHVExportQuestion {
    std::uint16_t ExamQnNo = 0;
    QString BankName;
    std::int32_t BankQnNo = 0;
    std::uint8_t QnStyle = 0;
    std::int32_t NoOfItems = 0;
    std::int32_t NoOfResps = 0;
    float QMean = 0;
    float QStdDev = 0;
    std::int32_t NoOfCands = 0;
};

struct TTLHVExportSCAQuestion {
    std::uint16_t ExamQnNo = 0;
    std::int32_t CorrectAnswer = 0;
    float Facility = 0, Discrimination = 0, PointBiserial = 0;
    TFilePentiles Pentiles{};
};

struct TTLHVExportSCAItem {
    std::uint16_t ExamQnNo = 0;
    std::int32_t ItemNo = 0;
    float ItemScore = 0;
    std::int32_t NoOfCands = 0, LowThird = 0, MidThird = 0, TopThird = 0;
    float MeanScore = 0, ItemDiscrimination = 0, MeanPCScore = 0;
};

struct TTLHVExportTFDQuestion {
    std::uint16_t ExamQnNo = 0;
    float QnCorr = 0;
};

struct TTLHVExportTFDItem {
    std::uint16_t ExamQnNo = 0;
    std::int32_t ItemNo = 0, NoOfCands = 0, CorrectAnswer = 0;
    std::int32_t CandsMulti = 0, CandsBlank = 0, CandsDontKnow = 0, CandsFalse = 0, CandsTrue = 0;
    std::int32_t LowThirdRight = 0, MidThirdRight = 0, TopThirdRight = 0;
    std::int32_t LowThirdWrong = 0, MidThirdWrong = 0, TopThirdWrong = 0;
    std::int32_t LowThirdVoid = 0, MidThirdVoid = 0, TopThirdVoid = 0;
    float MeanScoreRight = 0, MeanScoreWrong = 0, MeanScoreVoid = 0;
    float Facility = 0, Discrimination = 0, PointBiserial = 0;
    TFilePentiles Pentiles{};
    float ItemDiscDK = 0, ItemDiscFalse = 0, ItemDiscTrue = 0;
    float MeanPCScoreDK = 0, MeanPCScoreFalse = 0, MeanPCScoreTrue = 0;
};

struct TTLHVExportEMIQuestion {
    std::uint16_t ExamQnNo = 0;
    std::int32_t MaxResponses = 0;
    float Facility = 0, Discrimination = 0, Correlation = 0;
    TFilePentiles Pentiles{};
};

struct TTLHVExportEMIItem {
    std::uint16_t ExamQnNo = 0;
    std::int32_t ItemNo = 0;
    bool CorrectResp = false;
    float ScoreIfMarked = 0, ScoreIfNotMarked = 0;
    std::int32_t NoOfCands = 0, LowThird = 0, MidThird = 0, TopThird = 0;
    float MeanScore = 0, ItemDiscrimination = 0, MeanPCScore = 0;
};

struct TTLHVExportOSCEQuestion {
    std::uint16_t ExamQnNo = 0;
    std::int32_t NoOfSheets = 0, NoOfCands = 0, NoPassed = 0;
    float QnFacility = 0, QnCorrCoeff = 0;
};

struct TTLHVExportOSCESheet {
    std::uint16_t ExamQnNo = 0;
    std::uint16_t SheetType = 0;
    std::int32_t NoOfItems = 0;
};

struct TTLHVExportOSCEItem {
    std::uint16_t ExamQnNo = 0;
    std::int32_t ItemNo = 0, NoOfResps = 0, NoOfCands = 0, NoPassed = 0;
    float ItemMean = 0, ItemStdDev = 0, ItemFacility = 0, ItemCorrCoeff = 0;
};

struct TTLHVExportOSCEResponse {
    std::uint16_t ExamQnNo = 0;
    std::int32_t ItemNo = 0, RespNo = 0, NoOfCands = 0, NoPassed = 0;
    float RespMean = 0, RespStdDev = 0, RespFacility = 0, RespCorrCoeff = 0;
};

struct TOSCEItemGroup {
    TTLHVExportOSCEItem Item;
    std::vector<TTLHVExportOSCEResponse> Resps;
};

// One sheet block of a station; the block of a question without sheet records has no sheet.
struct TOSCESheetBlock {
    bool HasSheet = false;
    TTLHVExportOSCESheet Sheet;
    std::vector<TOSCEItemGroup> Items;
};

// One question record with the records of its style, as the file holds them.
struct TStatsQuestionBlock {
    qint64 Offset = 0;
    TTLHVExportQuestion Question;
    TTLHVExportTFDQuestion TFD;
    std::vector<TTLHVExportTFDItem> TFDItems;
    TTLHVExportSCAQuestion SCA;
    std::vector<TTLHVExportSCAItem> SCAItems;
    TTLHVExportEMIQuestion EMI;
    std::vector<TTLHVExportEMIItem> EMIItems;
    TTLHVExportOSCEQuestion OSCE;
    std::vector<TOSCESheetBlock> Sheets;

    // The answer text of the file: one character per answer unit (Part of the question map).
    QString Answer() const;
};

class TStatsFileReader
{
public:
    explicit TStatsFileReader(QIODevice &device);

    qint64 Position() const { return fPosition; }
    qint64 Size() const { return fSize; }
    bool AtEnd() const { return fPosition >= fSize; }
    void Seek(qint64 position);

    // Raises EImportError for another kind of file or a version after 1.
    TTLHVHeader ReadHeader();
    TTLHVExportExam ReadExam();
    TStatsQuestionBlock ReadBlock();

    // Reads every section of the file from its start, so that a file that does not hold together is refused
    // before anything is taken from it; the position goes back to the start. Returns the number of sections.
    int CheckWholeFile();
    // The bytes a section takes before its first question: the header and the examination record.
    static int SectionStartSize();

private:
    // The next record of the structure's kind, read through its layout.
    template <class R> R Read(const TRecordReader<R> &record);
    QByteArray ReadRecord(int size, const char *name);
    // A count read from the record at recordStart, of records of at least minSize bytes each.
    void CheckCount(std::int64_t count, int minSize, const char *countName, const char *recordName,
                    qint64 recordStart) const;
    TTLHVExportQuestion ReadQuestion();
    void ReadOSCEItems(std::int64_t count, TOSCESheetBlock &block);

    QIODevice &fDevice;
    qint64 fSize = 0;
    qint64 fPosition = 0;
};

// The message of the read error box.
QString StatsReadErrorText(qint64 position);
