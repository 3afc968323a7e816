// Text written into XML keeps every character XML 1.0 allows, and gives each one it does not a stand-in a reader
// takes: a strict reader refuses the whole document for one raw control character.
#include "util/XmlText.h"

#include <gtest/gtest.h>

TEST(XmlAllowedText, ForbiddenCharactersGetStandInsAndAllowedOnesStay)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct {
        QString In, Out;
    } cases[] = {
        {QStringLiteral("plain \u00e9 text"), QStringLiteral("plain \u00e9 text")},
        {QStringLiteral("tab\tlf\ncr\r"), QStringLiteral("tab\tlf\ncr\r")},
        {QStringLiteral("line\u000bbreak"), QStringLiteral("line\nbreak")},
        {QStringLiteral("a\u0001b\u0008c\u000cd\u001fe"), QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\uFFFDx")},
        {QStringLiteral("\uFFFE\uFFFF"), QStringLiteral("\uFFFD\uFFFD")},
        {QStringLiteral("smile ") + pair, QStringLiteral("smile ") + pair},
        {QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" high"), QStringLiteral("lone \uFFFD high")},
        {QStringLiteral("lone ") + QChar(0xDC00) + QStringLiteral(" low"), QStringLiteral("lone \uFFFD low")},
        {QStringLiteral("end ") + QChar(0xD83D), QStringLiteral("end \uFFFD")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XmlAllowedText(c.In), c.Out) << c.In.toStdString();
}
