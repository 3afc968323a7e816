#pragma once
// The records of the delivery products' exchange files: the examination export (.exm) the program writes and
// the statistics file (.exp) it reads. Each record kind is one table of fields (name, type, offset, width) that
// the writer, the readers and the viewer share, so a field is placed in one spot only. Records are packed,
// little-endian, zero-filled before their fields are set; a short string is a length byte and its characters,
// characters are Windows-1252 bytes.
#include "model/QuestionStyleFactory.h"
#include "util/Exceptions.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

TH_DECLARE_EXCEPTION(EExchangeError, Exception)

// The file header of both kinds of file: the purpose (8 characters), the version byte, 256 spare bytes.
struct TTLHVHeader {
    static constexpr int Size = 265;
    QByteArray Purpose;
    int Version = 1;
    QByteArray Spare;

    QByteArray Bytes() const;
    // False when fewer than Size bytes are there.
    static bool Read(const QByteArray &file, qint64 offset, TTLHVHeader &header);
};

// The purposes of the header: the examination export for Ferncast and for KTR, and the statistics file.
inline constexpr char PurposeToFerncast[] = "TLHVtoFC";
inline constexpr char PurposeToKTR[] = "TLHVtoEM";
inline constexpr char PurposeStatistics[] = "FCtoTLHV";

// The style byte of a question record: the codes the styles' traits carry.
enum TExchangeStyle : int { xsTFD = kExchangeTFD, xsSCA = kExchangeSCA, xsOSCE = kExchangeOSCE, xsEMI = kExchangeEMI };
inline constexpr int ExchangeStyleCount = 4;
// "TFD", "SCA", "OSCE", "EMI" by the code.
extern const char *const ExchangeStyleNames[ExchangeStyleCount];
// The name of a style byte; the number itself for one outside the table.
QString ExchangeStyleName(int code);

// Whether a bank question style fits an exchange-file style (codes 0 to 3).
bool StyleCompatible(int fileStyle, TQuestionStyle questionStyle);

enum TExchangeFieldType {
    xfByte,    // unsigned 8 bits
    xfBool,    // one byte, non-zero is true
    xfInt16,   // signed
    xfUInt16,  // unsigned
    xfInt32,   // signed
    xfFloat32, // IEEE single
    xfString,  // length byte + characters; Width counts both
    xfChars,   // characters without a length byte
    xfInt16s,  // Width / 2 signed 16-bit numbers
    xfFloat32s,
    xfSpare // zeros
};

struct TExchangeField {
    const char *Name;
    TExchangeFieldType Type;
    int Offset;
    int Width;
};

enum TExchangeRecordKind {
    // The examination export.
    rkHeader,
    rkExamRecord,
    rkQuestion,
    rkSCAQuestion,
    rkSCAItem,
    rkTFDQuestion,
    rkTFDItem,
    rkEMIQuestion,
    rkEMIOption,
    // The statistics file.
    rkStatsExam,
    rkStatsQuestion,
    rkStatsSCAQuestion,
    rkStatsSCAItem,
    rkStatsTFDQuestion,
    rkStatsTFDItem,
    rkStatsEMIQuestion,
    rkStatsEMIItem,
    rkStatsOSCEQuestion,
    rkStatsOSCESheet,
    rkStatsOSCEItem,
    rkStatsOSCEResponse,
    rkKindCount
};

struct TExchangeRecordLayout {
    TExchangeRecordKind Kind;
    const char *Name;
    int Size;
    std::vector<TExchangeField> Fields; // in offset order, spare bytes included
    const TExchangeField *Find(const char *name) const;
};

const TExchangeRecordLayout &RecordLayout(TExchangeRecordKind kind);

// One record's bytes over its layout. Setting a field of another type, or one the layout does not hold, is a
// programming error and raises.
class TExchangeRecord
{
public:
    explicit TExchangeRecord(TExchangeRecordKind kind);
    // A record read from a file; the bytes must be the layout's size.
    TExchangeRecord(TExchangeRecordKind kind, const QByteArray &bytes);

    const TExchangeRecordLayout &Layout() const { return *fLayout; }
    const QByteArray &Bytes() const { return fBytes; }

    // Integers of every width; a value outside the field's range raises EExchangeError naming the field.
    void SetInt(const char *field, qint64 value);
    void SetFloat(const char *field, float value);
    // Characters in Windows-1252, cut to the field's capacity; false when a character had no byte and became
    // "?".
    bool SetText(const char *field, const QString &text);
    void SetInt16s(const char *field, const std::vector<int> &values);

    qint64 Int(const char *field) const;
    float Float(const char *field) const;
    QString Text(const char *field) const;

    // The field as the viewer shows it: integers in decimal, floats in general format with 6 digits,
    // booleans as "True" or "False", strings by their length byte (capped at the capacity), character arrays
    // in full without their zero bytes, arrays joined by ",".
    QString Shown(const TExchangeField &field) const;

private:
    const TExchangeField &Field(const char *name, std::initializer_list<TExchangeFieldType> types) const;

    const TExchangeRecordLayout *fLayout;
    QByteArray fBytes;
};
