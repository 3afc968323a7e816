#pragma once
// Stored form of rich-text and picture values: raw bytes, or "OVV1" + a zlib stream for large values.
// Pure functions on bytes, so the policy can be tested without a database or the settings object.
#include <QByteArray>
#include <QString>
#include <cstdint>

enum TCompressAction : std::uint8_t { caOff = 0, caCompress = 1, caAsk = 2, caRefuse = 3 };

struct TCompressSettings {
    TCompressAction Action = caAsk;
    std::int32_t Size = 2048; // kilobytes
};

// The process-wide large-content policy. The settings object loads it at log-on and the options dialog edits it;
// until then it holds the defaults of the settings ("Action" 2, "Size" 2048).
class TLargeContentPolicy
{
public:
    static TCompressSettings Get();
    static void Set(const TCompressSettings &settings);
    static void Reset();
};

namespace blob
{

inline constexpr char kTag[] = "OVV1";

// True only when the value carries the four tag bytes; shorter values are never tagged.
bool IsTagged(const QByteArray &stored);

// zlib stream (RFC 1950) at the fastest level.
QByteArray Compress(const QByteArray &raw);
// Throws EReadError when the data is not a whole, valid zlib stream.
QByteArray Decompress(const QByteArray &zlibData);

// The bytes to store for a value under the given policy.
QByteArray Encode(const QByteArray &raw, TCompressAction action, std::int32_t thresholdKB);
// The value of stored bytes: tagged values are expanded (EReadError when corrupt), anything else is returned as is.
QByteArray Decode(const QByteArray &stored);

// Legacy values came through a text column as the characters of the Windows-1252 code page, one per byte.
QByteArray LegacyTextToBytes(const QString &text);
QString BytesToLegacyText(const QByteArray &bytes);

} // namespace blob
