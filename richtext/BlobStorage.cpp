/*
 * Turns a value into the bytes to store and back, and keeps the process-wide compression settings.
 * Encode decides by size and tag whether to compress, while Decode looks only at the tag, so
 * reading needs no policy. Encode takes action and threshold as arguments and never reads gPolicy,
 * so the caller has to pass the settings in.
 */
#include "richtext/BlobStorage.h"

#include "util/Ansi.h"
#include "util/Exceptions.h"

#include <zlib.h>

namespace
{
TCompressSettings gPolicy;
}

TCompressSettings TLargeContentPolicy::Get()
{
    return gPolicy;
}
void TLargeContentPolicy::Set(const TCompressSettings &settings)
{
    gPolicy = settings;
}
void TLargeContentPolicy::Reset()
{
    gPolicy = TCompressSettings{};
}

namespace blob
{

bool IsTagged(const QByteArray &stored)
{
    return stored.size() >= 4 && stored.startsWith(kTag);
}

QByteArray Compress(const QByteArray &raw)
{
    uLongf bound = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &bound,
                             reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), Z_BEST_SPEED);
    if (rc != Z_OK)
        throw EWriteError(QStringLiteral("Compression failed (zlib error %1)").arg(rc));
    // compress2 has replaced the upper bound in this variable by the real stream length; without
    // the cut the value would end in uninitialized bytes.
    out.resize(qsizetype(bound));
    return out;
}

QByteArray Decompress(const QByteArray &zlibData)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EReadError(QStringLiteral("Decompression could not start"));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zlibData.constData()));
    zs.avail_in = uInt(zlibData.size());
    QByteArray out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // An error leaves the loop instead of throwing here, so that inflateEnd still frees the
        // stream before the exception is raised.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        // No progress with input left means a truncated stream; stop instead of spinning.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            break;
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EReadError(QStringLiteral("Stored value is damaged: the compressed data cannot be read"));
    return out;
}

QByteArray Encode(const QByteArray &raw, TCompressAction action, std::int32_t thresholdKB)
{
    // A raw value that begins with the tag would read back as compressed and fail, so such a value is always
    // stored in tagged form: the tag then never lies.
    const bool ambiguous = IsTagged(raw);
    // The division drops the remainder: with a threshold of 2048, 2097151 bytes give 2047 and stay
    // raw, 2097152 give 2048 and count as large.
    const bool large = (action == caCompress || action == caAsk) && raw.size() / 1024 >= thresholdKB;
    if (!large && !ambiguous)
        return raw;
    QByteArray packed = QByteArray(kTag) + Compress(raw);
    // Compression that saves nothing, tag bytes included, is dropped, but an ambiguous value keeps
    // the tagged form even when it grows.
    if (!ambiguous && packed.size() >= raw.size())
        return raw;
    return packed;
}

QByteArray Decode(const QByteArray &stored)
{
    if (!IsTagged(stored))
        return stored;
    return Decompress(stored.mid(4));
}

QByteArray LegacyTextToBytes(const QString &text)
{
    return UnicodeToAnsi(text);
}

QString BytesToLegacyText(const QByteArray &bytes)
{
    return AnsiToUnicode(bytes);
}

} // namespace blob
