// The shared record tables of the exchange files: sizes and the offsets the delivery products read, the range
// checks on writing, the Windows-1252 strings, and the style test.
#include "exchange/delivery/ExchangeRecords.h"
#include "model/QuestionStyleFactory.h"

#include <gtest/gtest.h>

namespace
{

// The sizes and offsets here are written out by hand, so a changed field width in the shared table
// shows up as a shifted offset. In the question record 2 + 8 + 4 + 1 + 4 + 4 + 1 bytes come before
// SubTestName, which gives 24. Its length byte and 127 characters then put Objective at 152.
TEST(ExchangeRecords, FieldsSitWhereTheDeliveryProductsReadThem)
{
    struct TCase {
        TExchangeRecordKind Kind;
        int Size;
        const char *Field;
        int Offset;
    };
    const TCase cases[] = {
        {rkHeader, 265, "Version", 8},
        {rkExamRecord, 535, "NoOfQuestions", 271},
        {rkExamRecord, 535, "TakeFirst", 279},
        {rkExamRecord, 535, "Subject", 280},
        {rkQuestion, 536, "SubTestName", 24},
        {rkQuestion, 536, "Objective", 152},
        {rkQuestion, 536, "VersionNos", 408},
        {rkQuestion, 536, "BankItemNo", 428},
        {rkTFDQuestion, 270, "VoidScore", 10},
        {rkEMIOption, 271, "ScoreIfNotMarked", 11},
        {rkStatsExam, 540, "Filter", 334},
        {rkStatsQuestion, 287, "NoOfCands", 31},
        {rkStatsTFDItem, 370, "Pentile", 94},
        {rkStatsTFDItem, 370, "MeanPCScoreTrue", 134},
        {rkStatsEMIItem, 299, "MeanPCScore", 39},
        {rkStatsOSCESheet, 264, "NoOfItems", 4},
        {rkStatsOSCEResponse, 290, "RespCorrCoeff", 30},
    };
    // A null field would be dereferenced on the next line, hence the ASSERT on the lookup. A new
    // record must also be zero over its full size, because unset and spare bytes go to the file as
    // they are.
    for (const TCase &c : cases) {
        const TExchangeRecordLayout &l = RecordLayout(c.Kind);
        EXPECT_EQ(l.Size, c.Size) << l.Name;
        const TExchangeField *f = l.Find(c.Field);
        ASSERT_NE(f, nullptr) << c.Field;
        EXPECT_EQ(f->Offset, c.Offset) << l.Name << " " << c.Field;
        EXPECT_EQ(TExchangeRecord(c.Kind).Bytes(), QByteArray(c.Size, '\0')) << l.Name;
    }
}

TEST(ExchangeRecords, ValuesOutsideTheirFieldAndForeignCharactersAreCaught)
{
    TExchangeRecord q(rkQuestion);
    // ExamQnNo is an unsigned 16-bit field, so 65536 and -1 both throw instead of wrapping round.
    // An unknown field name and a float put into an integer field throw as well.
    EXPECT_THROW(q.SetInt("ExamQnNo", 65536), EExchangeError);
    EXPECT_THROW(q.SetInt("ExamQnNo", -1), EExchangeError);
    EXPECT_THROW(q.SetInt("NoSuchField", 1), EExchangeError);
    EXPECT_THROW(q.SetFloat("BankQnNo", 1.0f), EExchangeError);
    q.SetInt("ExamQnNo", 65535);
    EXPECT_EQ(q.Int("ExamQnNo"), 65535);
    // Characters Windows-1252 has keep their byte; the others become "?" and are reported.
    EXPECT_TRUE(q.SetText("Objective", QStringLiteral("€ – é")));
    // Objective begins at 152 with its length byte, so five characters take six bytes: 05, then 80
    // 20 96 20 E9.
    EXPECT_EQ(q.Bytes().mid(152, 6), QByteArray("\x05\x80 \x96 \xE9", 6));
    EXPECT_FALSE(q.SetText("Objective", QStringLiteral("Łx")));
    EXPECT_EQ(q.Text("Objective"), QStringLiteral("?x"));
    // Cut at the capacity, and a length byte never above it.
    q.SetText("SubTestName", QString(300, QLatin1Char('a')));
    // Offset 24 is the length byte of SubTestName. The 300 characters are cut to 127, and the
    // length byte holds the cut length.
    EXPECT_EQ(quint8(q.Bytes()[24]), 127);
    EXPECT_EQ(q.Text("SubTestName").size(), 127);
    q.SetText("BankName", QStringLiteral("AB"));
    // BankName has no length byte. Its eight characters start at offset 2 and are padded with
    // zeros, which the shown text leaves out.
    EXPECT_EQ(q.Bytes().mid(2, 8), QByteArray("AB\0\0\0\0\0\0", 8));
    EXPECT_EQ(q.Shown(*q.Layout().Find("BankName")), QStringLiteral("AB"));
    q.SetInt16s("VersionNos", {3, -1});
    EXPECT_EQ(q.Shown(*q.Layout().Find("VersionNos")), QStringLiteral("3,-1,0,0,0,0,0,0,0,0"));
}

TEST(ExchangeRecords, StyleCompatibleFollowsTheFileStyles)
{
    const TQuestionStyle all[] = {qsNone,     qsSingleCA, qsMultipleCA, qsMultipleTF, qsSingleTF,
                                  qsExtended, qsEssay,    qsShortEssay, qsOSCE,       qsPMP};
    // One string for each file style, one digit for each entry of the array above, in the same
    // order. The second string, 1110010000, accepts qsNone, qsSingleCA, qsMultipleCA and
    // qsExtended.
    const char *expected[ExchangeStyleCount] = {"0001100000", "1110010000", "0000001111", "0000010000"};
    for (int file = 0; file < ExchangeStyleCount; ++file) {
        QString got;
        for (TQuestionStyle s : all)
            got += StyleCompatible(file, s) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QLatin1String(expected[file])) << ExchangeStyleNames[file];
    }
    // Read without its bank question, a record stands for the one style of its code that the file holds whole.
    const TQuestionStyle readAs[] = {qsMultipleTF, qsSingleCA, qsOSCE, qsExtended};
    for (int file = 0; file < ExchangeStyleCount; ++file)
        EXPECT_EQ(QuestionStyleOfExchangeStyle(file), readAs[file]) << ExchangeStyleNames[file];
    // Codes just outside either end of the range give qsNone, while a name asked for an unknown
    // code is the number itself.
    EXPECT_EQ(QuestionStyleOfExchangeStyle(-1), qsNone);
    EXPECT_EQ(QuestionStyleOfExchangeStyle(ExchangeStyleCount), qsNone);
    EXPECT_EQ(ExchangeStyleName(3), QStringLiteral("EMI"));
    EXPECT_EQ(ExchangeStyleName(7), QStringLiteral("7"));
}

} // namespace
