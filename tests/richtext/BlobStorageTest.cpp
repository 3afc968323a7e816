// The stored form of rich-text and picture values: raw below the threshold, "OVV1" + zlib at or above it when
// that is smaller, and every stored or legacy value reads back to the bytes that were written.
#include "richtext/BlobStorage.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace
{

// The pattern is exactly 16 characters long, so the index never reaches the literal's closing NUL.
// Its short period makes it compress well.
QByteArray Repetitive(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = "{\\rtf1 text\\par}"[i % 16];
    return b;
}

// The fixed seed gives the same bytes on each run. Each draw keeps only its low 8 bits, and such
// noise leaves zlib nothing to shorten.
QByteArray Random(qsizetype size, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(rng());
    return b;
}

// One row of the encoding table; Tagged is the expected outcome, the other fields are the input.
struct EncodeCase {
    const char *Name;
    TCompressAction Action;
    int ThresholdKB;
    qsizetype Size;
    bool Compressible;
    bool Tagged;
};

class BlobEncode : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(BlobEncode, TagsOnlyLargeCompressibleValuesAndReadsBack)
{
    const EncodeCase &c = GetParam();
    const QByteArray raw = c.Compressible ? Repetitive(c.Size) : Random(c.Size, 7);
    const QByteArray stored = blob::Encode(raw, c.Action, c.ThresholdKB);
    EXPECT_EQ(blob::IsTagged(stored), c.Tagged);
    // The zlib stream starts right after the four-byte tag, hence the offset of 4.
    if (c.Tagged) {
        // RFC 1950 stream at the fastest level: header 78 01.
        EXPECT_EQ(stored.mid(4, 2), QByteArray("\x78\x01"));
        EXPECT_LT(stored.size(), raw.size());
    } else {
        EXPECT_EQ(stored, raw);
    }
    // Reading back must work whichever form was chosen, and without being told the action or
    // threshold.
    EXPECT_EQ(blob::Decode(stored), raw);
}

// The first two cases sit on either side of 1024 * 1024 = 1048576 bytes. The random 64 KB and the
// empty value both reach their thresholds, yet stay raw because compressing would not make them
// smaller. The last argument turns each Name into the test's name, which GoogleTest requires to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(BlobPolicy, BlobEncode,
                         ::testing::Values(EncodeCase{"JustBelowThreshold", caCompress, 1024, 1048575, true, false},
                                           EncodeCase{"AtThreshold", caCompress, 1024, 1048576, true, true},
                                           EncodeCase{"AskCompressesToo", caAsk, 2, 4096, true, true},
                                           EncodeCase{"OffNeverCompresses", caOff, 1, 8192, true, false},
                                           EncodeCase{"RefuseNeverCompresses", caRefuse, 1, 8192, true, false},
                                           EncodeCase{"IncompressibleStaysRaw", caCompress, 1, 64 * 1024, false, false},
                                           EncodeCase{"EmptyValue", caCompress, 0, 0, true, false}),
                         [](const ::testing::TestParamInfo<EncodeCase> &info) { return std::string(info.param.Name); });

TEST(BlobDecode, ShortAndUntaggedValuesAreTheirOwnBytes)
{
    // Covers each length short of the full tag, and a tag in lower case, which does not count. The
    // four NULs need their length given, or the array would be empty.
    for (const QByteArray &value : {QByteArray(), QByteArray("O"), QByteArray("OV"), QByteArray("OVV"),
                                    QByteArray("ovv1abc"), QByteArray("{\\rtf1 x}"), QByteArray("\0\0\0\0", 4)})
        EXPECT_EQ(blob::Decode(value), value) << value.toHex().constData();
}

TEST(BlobDecode, DamagedCompressedValueRaisesInsteadOfReturningGarbage)
{
    const QByteArray good = blob::Encode(Repetitive(10000), caCompress, 1);
    ASSERT_TRUE(blob::IsTagged(good));
    // The last value lacks a single byte. That byte belongs to the checksum ending a zlib stream,
    // so the value must be refused even though its compressed data is complete.
    for (const QByteArray &bad : {QByteArray("OVV1"), QByteArray("OVV1not zlib at all"), good.left(good.size() / 2),
                                  good.left(good.size() - 1)})
        EXPECT_THROW(blob::Decode(bad), EReadError) << bad.size();
}

TEST(BlobEncode, RawValueThatBeginsWithTheTagIsStoredTagged)
{
    // Stored raw it would read back as a damaged compressed value; stored tagged it reads back exactly.
    for (const QByteArray &raw :
         {QByteArray("OVV1"), QByteArray("OVV1 plain text"), QByteArray("OVV1") + Random(5000, 3)})
        for (TCompressAction action : {caOff, caCompress, caAsk, caRefuse}) {
            // The threshold of 2048 KB is far above these sizes and caOff is among the actions, so
            // only the leading OVV1 can cause the tagging. It takes place even where the stored
            // form grows.
            const QByteArray stored = blob::Encode(raw, action, 2048);
            EXPECT_TRUE(blob::IsTagged(stored));
            EXPECT_EQ(blob::Decode(stored), raw);
        }
}

TEST(BlobDecode, ReadsValuesOfOtherZlibWriters)
{
    const QByteArray raw = Repetitive(50000);
    // compressBound gives the largest size the result can need; compress2 then overwrites size
    // with the real length, and the resize below drops the unused rest.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                        reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), 9),
              Z_OK);
    packed.resize(qsizetype(size));
    // Level 9 writes a different stream header from the fastest level, so decoding must not depend
    // on 78 01.
    EXPECT_EQ(blob::Decode("OVV1" + packed), raw);
}

TEST(BlobLegacy, TextColumnCharactersAreWindows1252Bytes)
{
    QByteArray all;
    // Runs through all 256 byte values, so two bytes sharing one character would show up in the
    // round trip. Byte 80 maps to U+20AC, while the undefined 81 and 9D keep their own numbers as
    // code points.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = blob::BytesToLegacyText(all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x81], QChar(0x0081));
    EXPECT_EQ(text[0x9D], QChar(0x009D));
    EXPECT_EQ(blob::LegacyTextToBytes(text), all);
}

TEST(BlobPolicy, DefaultsAreThoseOfTheSettings)
{
    // The policy is state shared by the whole process. Resetting first removes what an earlier
    // test may have set, and resetting last keeps the values set here from reaching later ones.
    TLargeContentPolicy::Reset();
    EXPECT_EQ(TLargeContentPolicy::Get().Action, caAsk);
    EXPECT_EQ(TLargeContentPolicy::Get().Size, 2048);
    TLargeContentPolicy::Set({caRefuse, 10});
    EXPECT_EQ(TLargeContentPolicy::Get().Action, caRefuse);
    EXPECT_EQ(TLargeContentPolicy::Get().Size, 10);
    TLargeContentPolicy::Reset();
}

} // namespace
