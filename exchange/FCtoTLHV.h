#pragma once
// What the delivery products' exchange and statistics files share: the file header, the style codes of a
// question record with their names, and which bank question styles fit a code.
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The style byte of a question record.
enum TExchangeStyle : std::uint8_t { exTFD = 0, exSCA = 1, exOSCE = 2, exEMI = 3 };
inline constexpr int ExchangeStyleCount = 4;

// "TFD", "SCA", "OSCE", "EMI"; empty for a code outside 0 to 3.
QString ExchangeStyleName(int fileStyle);

// Whether a bank question of the style can take the records of the file style.
bool StyleCompatible(int fileStyle, TQuestionStyle questionStyle);

// The 265-byte header: 8 bytes of purpose, the version byte and spare bytes.
struct TTLHVHeader {
    static constexpr int Size = 265;
    QByteArray Purpose;
    std::uint8_t Version = 0;
};
