/*
 * Holds the conversion between Qt strings and single-byte Windows-1252 text to two rules: any byte
 * survives decoding and encoding, and a character without a byte of its own turns into a question
 * mark.
 */
#include "util/Ansi.h"

#include <gtest/gtest.h>

namespace
{

TEST(Ansi, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = AnsiToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(UnicodeToAnsi(text), all);
}

TEST(Ansi, CodePageSpecificCharactersBothWays)
{
    // Windows-1252 gives 0x81 no character, so it maps to the control character of the same
    // number; without that the byte could not come back.
    const struct {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x96, 0x2013}, {0x9F, 0x0178},
                 {0x81, 0x0081}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0x41, 0x0041}, {0xFF, 0x00FF}};
    for (const auto &c : cases) {
        EXPECT_EQ(AnsiToUnicode(QByteArray(1, char(c.byte))), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(UnicodeToAnsi(QString(QChar(c.unicode))), QByteArray(1, char(c.byte))) << int(c.byte);
        EXPECT_TRUE(IsAnsiChar(QChar(c.unicode)));
    }
}

TEST(Ansi, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // U+0080 is a C1 control that Windows-1252 puts the euro sign on; U+1F600 is one character in two halves.
    const QString text = QStringLiteral("a\u0100\u0080\u4e2d") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    // U+0100, U+0080, U+4E2D and the surrogate pair give one mark each, four in all.
    EXPECT_EQ(UnicodeToAnsi(text), QByteArray("a???"
                                              "?z"));
    EXPECT_FALSE(IsAnsiChar(QChar(0x0100)));
    EXPECT_FALSE(IsAnsiChar(QChar(0x0080)));
    EXPECT_EQ(AnsiByteOf(QChar(0x20AC)), char(0x80));
}

} // namespace
