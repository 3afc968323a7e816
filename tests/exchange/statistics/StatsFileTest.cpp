// The statistics file's reader and the statistics built from its records, on files written field by field.
#include "exchange/statistics/StatsFile.h"
#include "exchange/statistics/StatsRecords.h"
#include "model/EMStats.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStats.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "tests/exchange/statistics/StatsFileFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <tuple>

namespace
{

// Keeps a file's bytes together with an open buffer over them. Data is declared before Buffer
// because the buffer is built on its address, and members are set up in order of declaration. The
// object must outlive a reader made on Buffer.
struct TOpenFile {
    explicit TOpenFile(const QByteArray &data) : Data(data), Buffer(&Data) { Buffer.open(QIODevice::ReadOnly); }
    QByteArray Data;
    QBuffer Buffer;
};

// Reads a single question block from bytes with neither header nor examination record, which works
// because ReadBlock starts at the buffer's current position. The block is returned by value, so it
// outlives the buffer and reader that end here.
TStatsQuestionBlock ReadOne(const QByteArray &blockBytes)
{
    TOpenFile f(blockBytes);
    TStatsFileReader reader(f.Buffer);
    return reader.ReadBlock();
}

// One single answer question with two options, each marked by half of the candidates: with cands
// 40 both get 20. The 2 for resps must match the two SCAItem calls.
QByteArray SCABlock(int examQnNo, int bankQnNo, float mean, int cands, int correct = 2)
{
    TExpWriter w;
    w.Question(examQnNo, "BANKA", bankQnNo, 1, 0, 2, mean, 3, cands);
    w.SCAQuestion(examQnNo, correct, 0.7f, 0.4f, 0.3f);
    w.SCAItem(examQnNo, 1, cands / 2, 1, 2, 3, 11, 0.2f, 55);
    w.SCAItem(examQnNo, 2, cands / 2, 4, 5, 6, 13, 0.1f, 65);
    return w.Data;
}

// Says which bank question a block belongs to; 12 is the bank question number written in the
// blocks of the combining tests. NewQuestion and LastBlock keep their defaults, and tests that
// give one question several blocks change them.
TStatsBlockContext Context(TQuestionStyle style, int items = 0, int bankItemNo = 0)
{
    TStatsBlockContext c;
    c.TestNo = 7;
    c.BankName = QStringLiteral("BANKA");
    c.Number = 12;
    c.Style = style;
    c.ExamStyle = style;
    c.Items = items;
    c.BankItemNo = bankItemNo;
    return c;
}

} // namespace

TEST(StatsFileReader, ReadsEveryRecordKindAndItsFields)
{
    TExpWriter w;
    // Version 0 is read as well as version 1; version 2 is refused in the test of damaged files.
    w.Header(0);
    // The length is given because the text holds zero bytes, which would otherwise end it at
    // "Ana". The reader drops the zeros and trims the spaces, giving "Anatomy".
    QByteArray subject("Ana\0to\0my  ", 11);
    // Byte 0x80 is the euro sign in Windows-1252, and the reader must decode it so; Latin-1 would
    // make it a control character.
    w.Exam(42, "05/03/2026", "Finals \x80", 4, true, subject, "  Year 2 ");
    w.Data += SCABlock(1, 12, 15, 40);
    // A mean of -998 is read as missing and -997.99 as a real value, so the two lie on either side
    // of the limit in StatValue. The zeros that pad the bank name to eight bytes are cut off on
    // reading.
    w.Question(2, QByteArray("AB\0\0\0\0\0\0", 8), 0, 0, 2, 0, -998.0f, -997.99f, 30);
    w.TFDQuestion(2, 0.5f);
    w.TFDItem(2, 0, 30, 1, 20, 8, 2, 0.6f);
    w.TFDItem(2, 1, 30, 7, 20, 8, 2, 0.6f);
    w.Question(3, "BANKA", 14, 3, 0, 3, 9, 1, 25);
    w.EMIQuestion(3, 2, 0.5f);
    w.EMIItem(3, 1, false, -999, 5);
    w.EMIItem(3, 2, true, 1, 10);
    w.EMIItem(3, 3, true, 1, 10);
    w.Question(4, "BANKA", 15, 2, 0, 0, 9, 1, 25);
    w.OSCEQuestion(4, 2, 25, 20, 0.8f);
    for (int sheet = 0; sheet < 3; ++sheet) {
        w.OSCESheet(4, 1);
        w.OSCEItem(4, sheet, 1, 25, 3);
        w.OSCEResp(4, sheet, 0, 25, 2);
    }
    TOpenFile f(w.Data);
    TStatsFileReader reader(f.Buffer);
    EXPECT_EQ(reader.ReadHeader().Version, 0);
    const TTLHVExportExam exam = reader.ReadExam();
    EXPECT_EQ(exam.TestNo, 42);
    EXPECT_EQ(exam.TestName, QStringLiteral("Finals \u20AC"));
    EXPECT_EQ(exam.Subject, QStringLiteral("Anatomy"));
    EXPECT_EQ(exam.Filter, QStringLiteral("Year 2"));
    EXPECT_TRUE(exam.TestQnsIncluded);
    TDateTime date = 0;
    ASSERT_TRUE(exam.DecodeDate(date));
    // The date is day first, so 05/03/2026 is 5 March.
    EXPECT_EQ(date, EncodeDate(2026, 3, 5));

    const TStatsQuestionBlock sca = reader.ReadBlock();
    EXPECT_EQ(sca.Question.BankName, QStringLiteral("BANKA"));
    EXPECT_EQ(sca.SCAItems.size(), 2u);
    // The answer is a character whose code is one above the number in the record: the 2 from
    // SCABlock becomes 3.
    EXPECT_EQ(sca.Answer(), QString(QChar(3)));
    const TStatsQuestionBlock tfd = reader.ReadBlock();
    EXPECT_EQ(tfd.Question.BankName, QStringLiteral("AB"));
    EXPECT_TRUE(std::isnan(StatValue(tfd.Question.QMean)));
    EXPECT_FLOAT_EQ(StatValue(tfd.Question.QStdDev), -997.99f);
    // An answer value other than 1, 0 and -1 gives no letter.
    EXPECT_EQ(tfd.Answer(), QStringLiteral("T"));
    const TStatsQuestionBlock emi = reader.ReadBlock();
    // Items 2 and 3 are flagged correct and give the characters with codes 2 and 3; item 1 is not
    // and adds none.
    EXPECT_EQ(emi.Answer(), QString(QChar(2)) + QChar(3));
    const TStatsQuestionBlock osce = reader.ReadBlock();
    // Two sheets counted: three sheet blocks follow.
    ASSERT_EQ(osce.Sheets.size(), 3u);
    EXPECT_EQ(osce.Sheets[2].Items[0].Resps.size(), 1u);
    EXPECT_TRUE(reader.AtEnd());
    // The reader already stands at the end, yet the check gives 1 for the file's one examination
    // section, so its result does not depend on where reading stopped.
    EXPECT_EQ(reader.CheckWholeFile(), 1);
}

// Every field of every record kind, written at the offset the delivery products place it (each integer the
// offset plus one, each single the offset plus a half), read back into the member that names it.
TEST(StatsFileReader, ReadsEveryFieldFromItsOffset)
{
    using TRecord = TExpWriter::TRecord;
    const auto ints = [](TRecord &r, std::initializer_list<int> at) {
        for (int a : at)
            r.I32(a, a + 1);
    };
    const auto floats = [](TRecord &r, std::initializer_list<int> at) {
        for (int a : at)
            r.F32(a, float(a) + 0.5f);
    };
    const auto pentiles = [](TRecord &r, int at) {
        for (int i = 0; i < 5; ++i)
            r.F32(at + 4 * i, float(at + 4 * i) + 0.5f);
    };
    // Style and counts can't follow the offset rule, since the reader uses them to decide which
    // records follow and how many. The bank name fills all eight bytes, so it must be read without
    // a zero at its end. The question number is 7 here and 1 in the records below; ReadBlock hands
    // back each as written.
    const auto question = [&](int style, int items, int resps) {
        TRecord r(287);
        r.U16(0, 7).Chars(2, "BANKNAME").I32(10, 11).U8(14, style).I32(15, items).I32(19, resps);
        floats(r, {23, 27});
        r.I32(31, 32);
        return r;
    };
    TExpWriter w;
    w.Header();
    TRecord exam(540);
    // The Exam helper leaves the response count at 279 as zero, so this record is built by hand.
    // The question count stays the real 4.
    exam.I32(0, 1).Short(4, "05/03/2026").Short(15, "Finals").I32(271, 272).I32(275, 4).I32(279, 280);
    exam.U8(283, 1).Chars(284, "Subject").Chars(334, "Filter");
    w.Add(exam);
    // The single answer and extended matching question records share their shape.
    const auto answerQuestion = [&] {
        TRecord r(294);
        r.U16(0, 1).I32(2, 3);
        floats(r, {6, 10, 14});
        pentiles(r, 18);
        return r;
    };
    w.Add(question(xsSCA, 0, 1));
    w.Add(answerQuestion());
    TRecord scaItem(286);
    scaItem.U16(0, 1).I32(2, 3).F32(6, 6.5f);
    ints(scaItem, {10, 14, 18, 22});
    floats(scaItem, {26, 30, 34});
    w.Add(scaItem);
    w.Add(question(xsTFD, 1, 0));
    TRecord tfd(262);
    tfd.U16(0, 1).F32(2, 2.5f);
    w.Add(tfd);
    TRecord tfdItem(370);
    tfdItem.U16(0, 1);
    // Seventeen integers from 2 to 66, then seventeen singles from 70 to 134, with no gap between
    // them.
    for (int a = 2; a <= 66; a += 4)
        tfdItem.I32(a, a + 1);
    for (int a = 70; a <= 134; a += 4)
        tfdItem.F32(a, float(a) + 0.5f);
    w.Add(tfdItem);
    w.Add(question(xsEMI, 0, 1));
    w.Add(answerQuestion());
    TRecord emiItem(299);
    // The flag takes one byte at 6, so the fields after it start at the odd offset 7: the record
    // is packed without alignment.
    emiItem.U16(0, 1).I32(2, 3).U8(6, 1);
    floats(emiItem, {7, 11});
    ints(emiItem, {15, 19, 23, 27});
    floats(emiItem, {31, 35, 39});
    w.Add(emiItem);
    w.Add(question(xsOSCE, 0, 0));
    TRecord osce(278);
    // A sheet count of 1 means two sheet blocks, which the loop below writes; offset plus one
    // would have asked for four.
    osce.U16(0, 1).I32(2, 1).I32(6, 7).I32(10, 11);
    floats(osce, {14, 18});
    w.Add(osce);
    for (int sheet = 0; sheet < 2; ++sheet) {
        w.Add(TRecord(264).U16(0, 1).U16(2, 3).I32(4, 1));
        TRecord item(290);
        // The 1 at offset 6 is the item's response count and must match the one response added
        // below. In the response record the same offset holds the response's own number, which is
        // free to be 7.
        item.U16(0, 1).I32(2, 3).I32(6, 1).I32(10, 11).I32(14, 15);
        floats(item, {18, 22, 26, 30});
        w.Add(item);
        TRecord resp(290);
        resp.U16(0, 1).I32(2, 3).I32(6, 7).I32(10, 11).I32(14, 15);
        floats(resp, {18, 22, 26, 30});
        w.Add(resp);
    }
    TOpenFile f(w.Data);
    TStatsFileReader reader(f.Buffer);
    EXPECT_EQ(reader.ReadHeader().Version, 1);
    const TTLHVExportExam e = reader.ReadExam();
    EXPECT_EQ(std::tuple(e.TestNo, e.TestDate, e.TestName, e.NoOfCands, e.NoOfQuestions, e.NoOfResponses),
              std::tuple(1, QStringLiteral("05/03/2026"), QStringLiteral("Finals"), 272, 4, 280));
    EXPECT_TRUE(e.TestQnsIncluded);
    EXPECT_EQ(e.Subject + e.Filter, QStringLiteral("SubjectFilter"));
    // Pairs of what was read and what was written.
    std::vector<std::pair<double, double>> read;
    // Collects pairs instead of comparing at once; the loop at the end reports a mismatch by its
    // position in this list. An ASSERT that fails earlier leaves the test before that loop, and
    // the pairs are then not compared.
    const auto expect = [&read](double value, double written) { read.emplace_back(value, written); };
    const auto checkQuestion = [&](const TTLHVExportQuestion &q, int style) {
        EXPECT_EQ(q.BankName, QStringLiteral("BANKNAME"));
        expect(q.ExamQnNo, 7), expect(q.BankQnNo, 11), expect(q.QnStyle, style);
        expect(q.QMean, 23.5), expect(q.QStdDev, 27.5), expect(q.NoOfCands, 32);
    };
    const auto checkPentiles = [&](const TFilePentiles &p) {
        for (int i = 0; i < 5; ++i)
            expect(p[size_t(i)], 18 + 4 * i + 0.5);
    };

    const TStatsQuestionBlock b1 = reader.ReadBlock();
    checkQuestion(b1.Question, xsSCA);
    expect(b1.Question.NoOfResps, 1);
    expect(b1.SCA.ExamQnNo, 1), expect(b1.SCA.CorrectAnswer, 3), expect(b1.SCA.Facility, 6.5);
    expect(b1.SCA.Discrimination, 10.5), expect(b1.SCA.PointBiserial, 14.5);
    checkPentiles(b1.SCA.Pentiles);
    ASSERT_EQ(b1.SCAItems.size(), 1u);
    const TTLHVExportSCAItem &si = b1.SCAItems[0];
    expect(si.ExamQnNo, 1), expect(si.ItemNo, 3), expect(si.ItemScore, 6.5), expect(si.NoOfCands, 11);
    expect(si.LowThird, 15), expect(si.MidThird, 19), expect(si.TopThird, 23), expect(si.MeanScore, 26.5);
    expect(si.ItemDiscrimination, 30.5), expect(si.MeanPCScore, 34.5);

    const TStatsQuestionBlock b2 = reader.ReadBlock();
    checkQuestion(b2.Question, xsTFD);
    expect(b2.Question.NoOfItems, 1);
    expect(b2.TFD.ExamQnNo, 1), expect(b2.TFD.QnCorr, 2.5);
    ASSERT_EQ(b2.TFDItems.size(), 1u);
    const TTLHVExportTFDItem &t = b2.TFDItems[0];
    expect(t.ExamQnNo, 1);
    // Walks the members in file order with their offset: after the seventeen integers it stands at
    // 70, where the singles start.
    int at = 2;
    for (std::int32_t v :
         {t.ItemNo, t.NoOfCands, t.CorrectAnswer, t.CandsMulti, t.CandsBlank, t.CandsDontKnow, t.CandsFalse,
          t.CandsTrue, t.LowThirdRight, t.MidThirdRight, t.TopThirdRight, t.LowThirdWrong, t.MidThirdWrong,
          t.TopThirdWrong, t.LowThirdVoid, t.MidThirdVoid, t.TopThirdVoid}) {
        expect(v, at + 1);
        at += 4;
    }
    for (float v : {t.MeanScoreRight, t.MeanScoreWrong, t.MeanScoreVoid, t.Facility, t.Discrimination, t.PointBiserial,
                    t.Pentiles[0], t.Pentiles[1], t.Pentiles[2], t.Pentiles[3], t.Pentiles[4], t.ItemDiscDK,
                    t.ItemDiscFalse, t.ItemDiscTrue, t.MeanPCScoreDK, t.MeanPCScoreFalse, t.MeanPCScoreTrue}) {
        expect(v, at + 0.5);
        at += 4;
    }

    const TStatsQuestionBlock b3 = reader.ReadBlock();
    checkQuestion(b3.Question, xsEMI);
    expect(b3.EMI.ExamQnNo, 1), expect(b3.EMI.MaxResponses, 3), expect(b3.EMI.Facility, 6.5);
    expect(b3.EMI.Discrimination, 10.5), expect(b3.EMI.Correlation, 14.5);
    checkPentiles(b3.EMI.Pentiles);
    ASSERT_EQ(b3.EMIItems.size(), 1u);
    const TTLHVExportEMIItem &ei = b3.EMIItems[0];
    EXPECT_TRUE(ei.CorrectResp);
    expect(ei.ExamQnNo, 1), expect(ei.ItemNo, 3), expect(ei.ScoreIfMarked, 7.5), expect(ei.ScoreIfNotMarked, 11.5);
    expect(ei.NoOfCands, 16), expect(ei.LowThird, 20), expect(ei.MidThird, 24), expect(ei.TopThird, 28);
    expect(ei.MeanScore, 31.5), expect(ei.ItemDiscrimination, 35.5), expect(ei.MeanPCScore, 39.5);

    const TStatsQuestionBlock b4 = reader.ReadBlock();
    checkQuestion(b4.Question, xsOSCE);
    expect(b4.OSCE.ExamQnNo, 1), expect(b4.OSCE.NoOfSheets, 1), expect(b4.OSCE.NoOfCands, 7);
    expect(b4.OSCE.NoPassed, 11), expect(b4.OSCE.QnFacility, 14.5), expect(b4.OSCE.QnCorrCoeff, 18.5);
    ASSERT_EQ(b4.Sheets.size(), 2u);
    for (const TOSCESheetBlock &sheet : b4.Sheets) {
        expect(sheet.Sheet.ExamQnNo, 1), expect(sheet.Sheet.SheetType, 3), expect(sheet.Sheet.NoOfItems, 1);
        ASSERT_EQ(sheet.Items.size(), 1u);
        const TTLHVExportOSCEItem &oi = sheet.Items[0].Item;
        expect(oi.ExamQnNo, 1), expect(oi.ItemNo, 3), expect(oi.NoOfResps, 1), expect(oi.NoOfCands, 11);
        expect(oi.NoPassed, 15), expect(oi.ItemMean, 18.5), expect(oi.ItemStdDev, 22.5);
        expect(oi.ItemFacility, 26.5), expect(oi.ItemCorrCoeff, 30.5);
        ASSERT_EQ(sheet.Items[0].Resps.size(), 1u);
        const TTLHVExportOSCEResponse &r = sheet.Items[0].Resps[0];
        expect(r.ExamQnNo, 1), expect(r.ItemNo, 3), expect(r.RespNo, 7), expect(r.NoOfCands, 11);
        expect(r.NoPassed, 15), expect(r.RespMean, 18.5), expect(r.RespStdDev, 22.5);
        expect(r.RespFacility, 26.5), expect(r.RespCorrCoeff, 30.5);
    }
    EXPECT_TRUE(reader.AtEnd());
    // An offset plus a half fits a single without rounding, so the values still match exactly
    // after widening to double.
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_DOUBLE_EQ(read[i].first, read[i].second) << "value " << i;
}

TEST(StatsFileReader, RefusesDamagedFilesNamingTheRecord)
{
    auto section = [](int questions) {
        TExpWriter w;
        w.Header();
        w.Exam(1, "01/02/2026", "T", questions);
        return w;
    };
    struct TCase {
        const char *Name;
        QByteArray Data;
        const char *Message; // part of the message
    };
    std::vector<TCase> cases;
    {
        TExpWriter w = section(1);
        w.Data += SCABlock(1, 12, 15, 40);
        // Cutting 10 bytes leaves 562 for the options where two need 572. The message names the
        // count, which is held against the bytes left.
        cases.push_back({"truncated in the options", w.Data.left(w.Data.size() - 10), "gives 2 options"});
        // After the examination record 387 bytes remain, too few for one question, so the question
        // count itself is refused.
        cases.push_back({"cut short of its first question", w.Data.left(265 + 540 + 287 + 100), "gives 1 questions"});
        TExpWriter cut = section(1);
        cut.Question(1, "BANKA", 12, 1, 0, 0, 1, 1, 1);
        // The shortest record that can follow a question record is 262 bytes, so these 549 bytes
        // pass the check of the question count. The single answer record then needs 294 bytes at
        // position 265 + 540 + 287 = 1092, and the message names that record instead.
        cut.Data += QByteArray(262, '\0');
        cases.push_back({"truncated in a record", cut.Data,
                         "single answer question record at position 1092 needs 294 bytes; the file ends after 262"});
    }
    {
        TExpWriter w = section(1);
        // 265 skips the header, and 4 is the offset of the date's length byte. The rest of the
        // file stays well formed, so the date is what gets refused.
        w.Data[265 + 4] = char(11); // a date of eleven characters in a ten-character field
        w.Data += SCABlock(1, 12, 15, 40);
        cases.push_back({"over-long", w.Data, "date of the examination record"});
    }
    {
        TExpWriter w = section(1);
        w.Question(1, "BANKA", 12, 0, 1000000, 0, 1, 1, 1);
        // With this record the section is long enough to pass the check of its question count, so
        // that the item count is what gets refused. The next two cases add it for the same reason.
        w.TFDQuestion(1, 0);
        cases.push_back({"count past the end", w.Data, "gives 1000000 items"});
    }
    {
        TExpWriter w = section(1);
        w.Question(1, "BANKA", 12, 0, -1, 0, 1, 1, 1);
        w.TFDQuestion(1, 0);
        cases.push_back({"negative count", w.Data, "gives -1 items"});
    }
    {
        TExpWriter w = section(1);
        w.Question(1, "BANKA", 12, 7, 0, 0, 1, 1, 1);
        w.TFDQuestion(1, 0);
        cases.push_back({"unknown kind", w.Data, "unknown style 7"});
    }
    {
        TExpWriter w = section(1000);
        cases.push_back({"question count past the end", w.Data, "gives 1000 questions"});
    }
    {
        TExpWriter w = section(1);
        w.Data += SCABlock(1, 12, 15, 40);
        // 300 bytes can't hold even an examination record of 540, so they can't be a further
        // section.
        w.Data += QByteArray(300, 'x');
        cases.push_back({"left-over bytes", w.Data, "too few for another section"});
    }
    {
        TExpWriter w = section(1);
        w.Question(1, "BANKA", 12, 0, 1, 0, 1, 1, 1);
        w.TFDQuestion(1, 0);
        // The item count and the length are right here; it is the number inside the item record
        // that is refused.
        w.TFDItem(1, 50000, 10, 1, 5, 5, 0, 0.5f);
        cases.push_back({"item number out of range", w.Data, "item number 50000"});
    }
    for (const TCase &c : cases) {
        TOpenFile f(c.Data);
        TStatsFileReader reader(f.Buffer);
        try {
            reader.CheckWholeFile();
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const EStatsReadError &e) {
            // An exception of another type is not caught here and fails the test too.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << c.Name << ": " << e.what();
            EXPECT_LE(e.Position(), c.Data.size()) << c.Name;
        }
    }
    // Both files are refused for their header: the first for its leading text, the second for
    // version 2 after the right text.
    for (const auto &[magic, version, message] :
         {std::tuple{QByteArray("TLHVtoFC"), 1, "not a Ferncast/Ridgecast/KTR statistics file"},
          std::tuple{QByteArray("FCtoTLHV"), 2, "This version is not supported."}}) {
        TExpWriter w;
        w.Header(version, magic);
        w.Exam(1, "01/02/2026", "T", 0);
        TOpenFile f(w.Data);
        TStatsFileReader reader(f.Buffer);
        try {
            reader.CheckWholeFile();
            ADD_FAILURE() << message;
        } catch (const EImportError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(message))) << e.what();
        }
    }
}

// AddBlock works in two ways: given nullptr it builds and returns new statistics, and given
// existing ones it merges the block into them and returns null. sca points into the object stats
// holds, so stats must stay alive throughout.
TEST(StatsRecords, SingleAnswerDeliveredTwiceCombinesByCandidates)
{
    TStatsCombiner combiner;
    const TStatsBlockContext c = Context(qsSingleCA);
    auto stats = combiner.AddBlock(ReadOne(SCABlock(1, 12, 10, 40)), c, nullptr);
    auto *sca = dynamic_cast<TSCAQnStats *>(stats.get());
    ASSERT_NE(sca, nullptr);
    EXPECT_EQ(sca->Answer(), 2);
    EXPECT_FLOAT_EQ(sca->Facility(), 0.7f);
    // Pentiles counts from 1: the fixture wrote 0.1 to 0.5, and number 3 is 0.3.
    EXPECT_FLOAT_EQ(sca->Pentiles(3), 0.3f);
    ASSERT_EQ(sca->Items().size(), 2u);
    EXPECT_EQ(sca->Items()[1]->ItemNo(), 2);
    EXPECT_EQ(combiner.AddBlock(ReadOne(SCABlock(5, 12, 20, 60)), c, sca), nullptr);
    EXPECT_EQ(sca->NoOfCands(), 100);
    // Means are weighted by candidates: (10 * 40 + 20 * 60) / 100 = 16.
    EXPECT_FLOAT_EQ(sca->Mean(), 16);
    EXPECT_FLOAT_EQ(sca->Facility(), 16);
    // The standard deviation and the correlation become missing (NaN) once two deliveries are
    // combined; neither delivery's value is kept.
    EXPECT_TRUE(std::isnan(sca->StdDev()));
    EXPECT_TRUE(std::isnan(sca->PointBiser()));
    auto *item = dynamic_cast<TSCAItemStats *>(sca->Items()[0].get());
    // 20 + 30 candidates marked this option, while CandCount below covers the 40 + 60 who had the
    // question.
    EXPECT_EQ(item->ThisResp(), 50);
    EXPECT_FLOAT_EQ(item->TestMean(), 11);
    // A missing count is -1, where a missing single is NaN.
    EXPECT_EQ(item->LowThird(), -1);
    EXPECT_EQ(item->CandCount(), 100);
    // A missing mean on either side never enters the combined mean.
    EXPECT_EQ(combiner.AddBlock(ReadOne(SCABlock(9, 12, -999, 10)), c, sca), nullptr);
    // The whole mean becomes missing rather than staying at 16 for the earlier 100 candidates,
    // while the count still grows by 10.
    EXPECT_TRUE(std::isnan(sca->Mean()));
    EXPECT_EQ(sca->NoOfCands(), 110);
}

TEST(StatsRecords, TrueFalseItemsGetPlaceholdersAndCombine)
{
    TExpWriter w;
    w.Question(3, "BANKA", 12, 0, 1, 0, 8, 2, 30);
    w.TFDQuestion(3, 0.5f);
    // The file gives just item 2 of the question's four. Item numbers start at 0, so places 0, 1
    // and 3 have to be filled with empty statistics.
    w.TFDItem(3, 2, 30, 1, 20, 10, 0, 0.66f, 10, 50);
    TStatsCombiner combiner;
    auto stats = combiner.AddBlock(ReadOne(w.Data), Context(qsMultipleTF, 4), nullptr);
    auto *mtf = dynamic_cast<TMTFQnStats *>(stats.get());
    ASSERT_NE(mtf, nullptr);
    ASSERT_EQ(mtf->Items().size(), 4u);
    auto item = [&](int i) { return dynamic_cast<TMTFItemStats *>(mtf->Items()[size_t(i)].get()); };
    // A placeholder has answer -1, since 0 would mean that false is right.
    EXPECT_EQ(item(0)->Answer(), -1);
    EXPECT_EQ(item(1)->CandCount(), 0);
    EXPECT_TRUE(std::isnan(item(1)->Facility()));
    EXPECT_EQ(item(2)->CandsTrue(), 20);
    EXPECT_FLOAT_EQ(item(2)->Facility(), 0.66f);
    EXPECT_EQ(item(3)->ItemNo(), 3);
    // The same item again: right answers weighted, counts added, and the don't-know mean kept when neither
    // delivery had a don't-know answer.
    TStatsBlockContext again = Context(qsMultipleTF, 4);
    again.NewQuestion = false;
    TExpWriter w2;
    w2.Question(4, "BANKA", 12, 0, 1, 0, 8, 2, 30);
    w2.TFDQuestion(4, 0.5f);
    // No candidate answered don't know here, so the mean for that answer is written as missing,
    // -999.
    w2.TFDItem(4, 2, 10, 1, 5, 5, 0, 0.5f, 20, -999);
    combiner.AddBlock(ReadOne(w2.Data), again, mtf);
    EXPECT_EQ(item(2)->CandCount(), 40);
    EXPECT_EQ(item(2)->CandsTrue(), 25);
    // The right answer is true, so the weights are the 20 and 5 who chose it: (20 * 10 + 5 * 20) /
    // 25 = 12. Weighting by the 30 and 10 candidates would give 12.5.
    EXPECT_FLOAT_EQ(item(2)->TestMeanRight(), 12);
    EXPECT_FLOAT_EQ(item(2)->TestPCMeanDK(), 50);
    EXPECT_TRUE(std::isnan(item(2)->Facility()));
    EXPECT_EQ(item(2)->LowThirdRight(), -1);
}

TEST(StatsRecords, ExtendedMatchingStemsFromSingleAnswerBlocks)
{
    auto stem = [](int examQnNo, float mean) {
        TExpWriter w;
        w.Question(examQnNo, "BANKA", 12, 1, 0, 2, mean, 1, 20);
        w.SCAQuestion(examQnNo, 1, 0.5f, 0.2f, 0.1f);
        w.SCAItem(examQnNo, 1, 8, 1, 2, 3, 11, 0.2f, 55);
        w.SCAItem(examQnNo, 2, 12, 1, 2, 3, 12, 0.2f, 56);
        return w.Data;
    };
    TStatsCombiner combiner;
    // The question has three stems and this block is stem 1, counted from 1. LastBlock is off
    // because another stem of the same question follows.
    TStatsBlockContext first = Context(qsExtended, 3, 1);
    first.LastBlock = false;
    auto stats = combiner.AddBlock(ReadOne(stem(1, 4)), first, nullptr);
    auto *em = dynamic_cast<TEMQnStats *>(stats.get());
    ASSERT_NE(em, nullptr);
    TStatsBlockContext third = Context(qsExtended, 3, 3);
    third.NewQuestion = false;
    combiner.AddBlock(ReadOne(stem(2, 8)), third, em);
    ASSERT_EQ(em->Items().size(), 3u);
    auto s = [&](int i) { return dynamic_cast<TEMItemStats *>(em->Items()[size_t(i)].get()); };
    EXPECT_EQ(s(0)->TestQnNo(), 1);
    // Stem 2 was not delivered. Its place is kept, with examination question number 0 and no
    // answer, so that an index in Items stays the stem's place in the question.
    EXPECT_EQ(s(1)->TestQnNo(), 0);
    EXPECT_EQ(s(1)->Answer(), -1);
    EXPECT_EQ(s(2)->TestQnNo(), 2);
    ASSERT_EQ(s(2)->Options().size(), 2u);
    // An option's ItemNo is its stem's place counted from 0, so bank stem 3 gives 2, while
    // OptionNo counts from 1.
    EXPECT_EQ(s(2)->Options()[0]->ItemNo(), 2);
    EXPECT_EQ(s(2)->Options()[1]->OptionNo(), 2);
    // Both stems have 20 candidates and weigh the same: (4 + 8) / 2 = 6.
    EXPECT_FLOAT_EQ(em->Mean(), 6);
}

// An EMI file lists the stems an examination set, one block each: the examination questions say which bank stems
// they are, so an examination of stems 3 and 4 stores their figures there and not on stems 1 and 2.
TEST(StatsRecords, ExtendedMatchingStemsFromEmiBlocksGoToTheStemsTheExaminationSet)
{
    auto stem = [](int examQnNo, float facility) {
        TExpWriter w;
        w.Question(examQnNo, "BANKA", 12, 3, 0, 1, 5, 1, 20);
        w.EMIQuestion(examQnNo, 1, facility);
        w.EMIItem(examQnNo, 1, true, 1, 20);
        return w.Data;
    };
    TStatsCombiner combiner;
    // Bank stem 3 belongs at index 2 and stem 4 at index 3, although the file numbers them as
    // examination questions 1 and 2.
    TStatsBlockContext third = Context(qsExtended, 4, 3);
    third.LastBlock = false;
    auto stats = combiner.AddBlock(ReadOne(stem(1, 0.25f)), third, nullptr);
    auto *em = dynamic_cast<TEMQnStats *>(stats.get());
    ASSERT_NE(em, nullptr);
    TStatsBlockContext fourth = Context(qsExtended, 4, 4);
    fourth.NewQuestion = false;
    combiner.AddBlock(ReadOne(stem(2, 0.75f)), fourth, em);
    ASSERT_GE(em->Items().size(), 4u);
    auto s = [&](int i) { return dynamic_cast<TEMItemStats *>(em->Items()[size_t(i)].get()); };
    for (int i : {0, 1}) {
        EXPECT_EQ(s(i)->TestQnNo(), 0) << i;
        EXPECT_EQ(s(i)->CandCount(), 0) << i;
    }
    EXPECT_EQ(s(2)->TestQnNo(), 1);
    EXPECT_FLOAT_EQ(s(2)->Facility(), 0.25f);
    EXPECT_EQ(s(3)->TestQnNo(), 2);
    EXPECT_FLOAT_EQ(s(3)->Facility(), 0.75f);
}

TEST(StatsRecords, StationWithTwoSheetsDeliveredTwiceCombinesItemByPosition)
{
    // A station whose item numbers run from 0 to 5 over two sheets. Each item's mean is the given
    // mean plus its number, so pairing the wrong items would change the combined means.
    auto station = [](float mean) {
        TExpWriter w;
        w.Question(1, "BANKA", 12, 2, 0, 0, 20, 2, 10);
        // The sheet count of 1 calls for the two sheet records of the loop, and the 3 in each of
        // those for its three items.
        w.OSCEQuestion(1, 1, 10, 8, 0.8f);
        for (int sheet = 0; sheet < 2; ++sheet) {
            w.OSCESheet(1, 3);
            for (int i = 0; i < 3; ++i) {
                w.OSCEItem(1, sheet * 3 + i, 1, 10, mean + float(sheet * 3 + i));
                w.OSCEResp(1, sheet * 3 + i, 0, 10, mean);
            }
        }
        return w.Data;
    };
    TStatsCombiner combiner;
    auto stats = combiner.AddBlock(ReadOne(station(1)), Context(qsOSCE), nullptr);
    auto *osce = dynamic_cast<TOSCEQnStats *>(stats.get());
    ASSERT_NE(osce, nullptr);
    // The items of both sheets end in one list in file order, so index 3 is the first item of the
    // second sheet.
    ASSERT_EQ(osce->Items().size(), 6u);
    combiner.AddBlock(ReadOne(station(3)), Context(qsOSCE), osce);
    auto *fourth = dynamic_cast<TOSCEItemStats *>(osce->Items()[3].get());
    EXPECT_EQ(fourth->CandCount(), 20);
    EXPECT_FLOAT_EQ(fourth->Mean(), 5); // (10 * 4 + 10 * 6) / 20
    EXPECT_TRUE(std::isnan(fourth->StdDev()));
    EXPECT_EQ(fourth->Resps()[0]->CandCount(), 20);
    EXPECT_FLOAT_EQ(fourth->Resps()[0]->Mean(), 2);
    EXPECT_EQ(osce->NoOfCands(), 20);
    EXPECT_EQ(osce->NoPassed(), 16);
    // An essay takes the item records only, a short written answer the question only.
    auto essay = combiner.AddBlock(ReadOne(station(1)), Context(qsEssay), nullptr);
    // The same station bytes serve for three styles in this test; the style in the context, not
    // the one in the question record, decides which class is built.
    EXPECT_NE(dynamic_cast<TEssayQnStats *>(essay.get()), nullptr);
    EXPECT_EQ(essay->Items().size(), 6u);
    auto swa = combiner.AddBlock(ReadOne(station(1)), Context(qsShortEssay), nullptr);
    EXPECT_TRUE(swa->Items().empty());
    // A style with no mapping builds nothing.
    EXPECT_EQ(combiner.AddBlock(ReadOne(SCABlock(1, 12, 10, 40)), Context(qsMultipleCA), nullptr), nullptr);
}

// The figures of the one item record go onto the question's own statistics, so they are asked of
// stf and not of an item.
TEST(StatsRecords, SingleTrueFalseTakesItsOneItemRecord)
{
    TExpWriter w;
    w.Question(3, "BANKA", 12, 0, 1, 0, 8, 2, 30);
    w.TFDQuestion(3, 0.5f);
    // The right answer is false, written as 0 and chosen by 18 of 30 candidates, which matches the
    // facility of 0.6.
    w.TFDItem(3, 0, 30, 0, 10, 18, 2, 0.6f);
    TStatsCombiner combiner;
    auto stats = combiner.AddBlock(ReadOne(w.Data), Context(qsSingleTF), nullptr);
    auto *stf = dynamic_cast<TSTFQnStats *>(stats.get());
    ASSERT_NE(stf, nullptr);
    EXPECT_EQ(stf->Answer(), 0);
    EXPECT_EQ(stf->CandsFalse(), 18);
    EXPECT_FLOAT_EQ(stf->Facility(), 0.6f);
    EXPECT_EQ(stf->TestQnNo(), 3);
}
