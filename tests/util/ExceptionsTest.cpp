/*
 * Checks that an EConvertError caught as Exception keeps its text, both as a QString and as UTF-8
 * from what().
 */
#include "util/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, MessageSurvivesAsUtf8AndCatchesByBase)
{
    try {
        throw EConvertError(QStringLiteral("'x\u00e9' is not a valid integer value"));
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x\u00e9' is not a valid integer value"));
        EXPECT_STREQ(e.what(), "'x\xc3\xa9' is not a valid integer value");
    }
}
