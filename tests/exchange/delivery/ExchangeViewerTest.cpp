// The exchange-file viewer over files built byte by byte: every record of an examination export and of a
// statistics file shown, and truncated, over-long and foreign files read as far as they go.
#include "exchange/delivery/FCtoTHPreview.h"
#include "shell/ScriptedDialogService.h"
#include "tests/exchange/delivery/ExchangeFileTestSupport.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

// An examination export: an SCA question of two options and an MTF question of one statement.
QByteArray ExportFile(const char *purpose = "TLHVtoFC")
{
    // The file is 3468 bytes long: 265 for the header, 535 for the examination, 1596 for the first
    // question with its records and 1072 for the second.
    TBytes b = FileHeader(purpose);
    b.add(ExamRecordBytes(7, "05/03/2026", "Finals", 2, 2));
    // The question record counts two items, yet three item records follow: the entry numbered -1
    // comes on top of the count.
    b.add(QuestionBytes(1, "BANKA", 11, 1, 2, false, "Anatomy", "Well done", {2}, 0))
        .add(ScaQuestionBytes(1, 1))
        .add(ScaItemBytes(1, -1, 0.0f))
        .add(ScaItemBytes(1, 0, -0.5f))
        .add(ScaItemBytes(1, 1, 2.5f));
    // Style code 0 takes true/false records. The item record has the same 266 bytes as an SCA item
    // record, which the truncation test relies on.
    b.add(QuestionBytes(2, "BANKA", 12, 0, 1, true, "", "", {1}, 0))
        .add(TfdQuestionBytes(2, 1.0f, 0.0f, 0.0f))
        .add(TfdItemBytes(2, 0, 1));
    return b.bytes();
}

// The parts add up to the 540 bytes of a statistics examination record. The byte set to 1 is shown
// as TestQnsIncluded, and the second text of 50 characters, at offset 334, is Filter.
TBytes StatsExam(int testNo, const QByteArray &name, int questions)
{
    return TBytes()
        .i32(testNo)
        .str("01/02/2026", 10)
        .str(name, 255)
        .i32(40)
        .i32(questions)
        .i32(0)
        .u8(1)
        .chars("Subj", 50)
        .chars("", 50)
        .zeros(156);
}
// The parts add up to 287 bytes. The given number serves both as the question's number in the
// examination and as its number in the bank.
TBytes StatsQuestion(int no, int style, int items, int resps)
{
    return TBytes()
        .u16(no)
        .chars("BANKA", 8)
        .i32(no)
        .u8(style)
        .i32(items)
        .i32(resps)
        .f32(1.5f)
        .f32(0.5f)
        .i32(40)
        .zeros(252);
}

// Two examinations: the first with a TFD question, the second with a station of one sheet (two blocks) whose
// items carry responses.
QByteArray StatisticsFile()
{
    TBytes b = FileHeader("FCtoTLHV");
    b.add(StatsExam(1, "First", 1));
    b.add(StatsQuestion(1, 0, 1, 0)).add(TBytes().u16(1).f32(0.3f).zeros(256));
    // Fourteen bytes are filled and the rest of the 370 stay zero. The last value, -1, is the
    // CorrectAnswer that the reader test expects to see as "-1 (D)".
    b.add(TBytes().u16(1).i32(0).i32(40).i32(-1).zeros(370 - 14));
    // Each examination of a statistics file starts with a header of its own, so the reader has to
    // expect another header where the records of one examination end.
    b.add(FileHeader("FCtoTLHV"));
    b.add(StatsExam(2, "Second", 1));
    // The item and response counts in the station's question record are 0. They stand further down
    // instead: each sheet record counts its items and each item record its responses.
    b.add(StatsQuestion(1, 2, 0, 0)).add(TBytes().u16(1).i32(1).i32(40).i32(30).f32(0.75f).f32(0.5f).zeros(256));
    for (int block = 0; block < 2; ++block) {
        b.add(TBytes().u16(1).u16(0).i32(1).zeros(256));
        // The 2 after the block number matches the two response records written below. If one is
        // changed without the other, the records that follow are read at the wrong places.
        b.add(TBytes().u16(1).i32(block).i32(2).i32(40).i32(20).f32(1).f32(2).f32(3).f32(4).zeros(256));
        for (int r = 0; r < 2; ++r)
            b.add(TBytes().u16(1).i32(block).i32(r).i32(40).i32(10).f32(1).f32(2).f32(3).f32(4).zeros(256));
    }
    return b.bytes();
}

TEST(ExchangeFileReader, ReadsEveryRecordOfAnExportAndItsKTRForm)
{
    for (const char *purpose : {"TLHVtoFC", "TLHVtoEM"}) {
        const TExchangeFileView v = ReadExchangeFile(ExportFile(purpose));
        ASSERT_TRUE(v.Valid) << purpose;
        EXPECT_TRUE(v.THToFC);
        EXPECT_TRUE(v.Stopped.isEmpty()) << v.Stopped.toStdString();
        ASSERT_EQ(v.Exams.size(), 1u);
        const auto &qs = v.Exams[0].Questions;
        ASSERT_EQ(qs.size(), 2u);
        // The SCA question's first item record is the no-answer entry.
        EXPECT_EQ(qs[0].Items.size(), 3u);
        // The item number is signed, so the no-answer entry reads back as -1.
        EXPECT_EQ(qs[0].Items[0].Item.Record().Int("ItemNo"), -1);
        EXPECT_EQ(qs[1].Items.size(), 1u);
        // The second question starts at 2396, right behind the first one's three item records. A
        // wrong record size anywhere before it would move this offset.
        EXPECT_EQ(qs[1].Question.Offset, 265 + 535 + 536 + 262 + 3 * 266);
    }
}

TEST(ExchangeFileReader, TruncatedOverLongAndForeignFilesStopCleanly)
{
    const QByteArray whole = ExportFile();
    // Every cut gives the records that are whole and says where it stopped.
    for (qsizetype cut = 265; cut < whole.size(); cut += 37) {
        const TExchangeFileView v = ReadExchangeFile(whole.left(cut));
        ASSERT_TRUE(v.Valid) << cut;
        EXPECT_FALSE(v.Stopped.isEmpty()) << cut;
        if (!v.Exams.empty()) {
            // FailedQuestion counts from 1, and a question with a missing part is not kept. The
            // last cut, 3447, is 21 bytes short of the end: the first question is kept and the
            // second is the failed one.
            EXPECT_EQ(v.FailedQuestion, int(v.Exams[0].Questions.size()) + 1) << cut;
            // One size is enough for both questions, since SCA and true/false item records are
            // both 266 bytes long. The last item kept must end within the cut.
            for (const TViewedQuestion &q : v.Exams[0].Questions)
                EXPECT_LE(q.Items.back().Item.Offset + 266, cut) << cut;
        }
    }
    // One byte less than the header makes the file invalid, where the cuts above were valid but
    // incomplete.
    EXPECT_FALSE(ReadExchangeFile(whole.left(264)).Valid);
    const TExchangeFileView longer = ReadExchangeFile(whole + QByteArray(7, 'x'));
    EXPECT_EQ(longer.Exams[0].Questions.size(), 2u);
    EXPECT_TRUE(longer.Stopped.startsWith("7 bytes after the last record")) << longer.Stopped.toStdString();
    QByteArray foreign = whole;
    // The replacement is exactly eight bytes long, so only the purpose changes and the records
    // behind it stay in place.
    foreign.replace(0, 8, "PK\x03\x04....");
    EXPECT_FALSE(ReadExchangeFile(foreign).Valid);
    // A count that more records than the file holds would follow is refused, not read.
    QByteArray huge = whole;
    // The item count sits 15 bytes into the question record, after 2 + 8 + 4 + 1 bytes. The bytes
    // written are 2147483647 in little-endian order, so a size computed from the count in 32 bits
    // would overflow.
    huge.replace(265 + 535 + 15, 4, QByteArray("\xff\xff\xff\x7f", 4));
    const TExchangeFileView h = ReadExchangeFile(huge);
    EXPECT_EQ(h.FailedQuestion, 1);
    EXPECT_TRUE(h.Stopped.contains("only")) << h.Stopped.toStdString();
}

TEST(ExchangeFileReader, StatisticsFileWithTwoExaminationsAndAStation)
{
    const TExchangeFileView v = ReadExchangeFile(StatisticsFile());
    ASSERT_TRUE(v.Valid);
    EXPECT_FALSE(v.THToFC);
    EXPECT_TRUE(v.Stopped.isEmpty()) << v.Stopped.toStdString();
    ASSERT_EQ(v.Exams.size(), 2u);
    ASSERT_EQ(v.Exams[1].Questions.size(), 1u);
    const TViewedQuestion &station = v.Exams[1].Questions[0];
    ASSERT_EQ(station.Items.size(), 2u);
    // Both sheet records carry 0 in their second field, while the item records carry 0 and 1. The
    // item of the second block has to come out under sheet 1.
    EXPECT_EQ(station.Items[1].SheetNo, 1);
    EXPECT_EQ(station.Items[1].Responses.size(), 2u);
    const auto item = ShownFields(v.Exams[0].Questions[0].Items[0].Item);
    EXPECT_TRUE(item.contains(QPair<QString, QString>("CorrectAnswer", "-1 (D)")));
    const auto exam = ShownFields(v.Exams[0].Exam);
    EXPECT_TRUE(exam.contains(QPair<QString, QString>("TestQnsIncluded", "True")));
    EXPECT_TRUE(exam.contains(QPair<QString, QString>("Subject", "Subj")));
}

// Reads the cells under a caption from top to bottom. A caption that is not there gives an empty
// list, the same as a list without rows, so an empty result can show that a column is gone.
QStringList Column(QTreeWidget *lv, const QString &caption)
{
    int c = -1;
    for (int i = 0; i < lv->columnCount(); ++i)
        if (lv->headerItem()->text(i) == caption)
            c = i;
    QStringList out;
    for (int r = 0; c >= 0 && r < lv->topLevelItemCount(); ++r)
        out << lv->topLevelItem(r)->text(c);
    return out;
}

TEST(ExchangeViewer, ShowsEveryRecordAndRebuildsItemColumnsByStyle)
{
    TScriptedDialogService dialogs;
    TfrmFCtoTHPreview viewer;
    QBuffer stream;
    stream.setData(ExportFile());
    stream.open(QIODevice::ReadOnly);
    // The stream is left in the middle on purpose: the viewer has to load from the beginning
    // whatever the position is.
    stream.seek(100);
    ASSERT_TRUE(viewer.LoadFromStream(stream));
    EXPECT_EQ(viewer.edPurpose->text(), QStringLiteral("TLHVtoFC"));
    EXPECT_EQ(Column(viewer.lvExams, "TestName"), QStringList{"Finals"});
    EXPECT_EQ(Column(viewer.lvExams, "TakeFirst"), QStringList{"False"});
    EXPECT_EQ(Column(viewer.lvQuestions, "QnStyle"), (QStringList{"SCA", "TFD"}));
    // The columns of both styles stand side by side in the question list, and a question leaves
    // the cells of the other style empty. An empty cell therefore differs from a real 0, as in the
    // VoidScore column below.
    EXPECT_EQ(Column(viewer.lvQuestions, "CorrectAnswer SCA"), (QStringList{"1", ""}));
    EXPECT_EQ(Column(viewer.lvQuestions, "VoidScore TFD"), (QStringList{"", "0"}));
    EXPECT_EQ(Column(viewer.lvQuestions, "VersionNos"), (QStringList{"2,0,0,0,0,0,0,0,0,0", "1,0,0,0,0,0,0,0,0,0"}));
    // Selecting a question fills the item list, so the item checks have to come after it.
    viewer.lvQuestions->setCurrentItem(viewer.lvQuestions->topLevelItem(0));
    EXPECT_EQ(Column(viewer.lvItems, "ItemNo"), (QStringList{"-1", "0", "1"}));
    EXPECT_EQ(Column(viewer.lvItems, "ItemScore"), (QStringList{"0", "-0.5", "2.5"}));
    viewer.lvQuestions->setCurrentItem(viewer.lvQuestions->topLevelItem(1));
    EXPECT_EQ(Column(viewer.lvItems, "Correct"), QStringList{"1"});
    // The score column belongs to SCA items and must be gone once a true/false question is
    // selected, not merely be empty.
    EXPECT_TRUE(Column(viewer.lvItems, "ItemScore").isEmpty());
    viewer.resize(1200, 700);
    viewer.lvQuestions->setCurrentItem(viewer.lvQuestions->topLevelItem(0));
    // The picture is a check too: the test fails where /tmp cannot be written.
    EXPECT_TRUE(viewer.grab().save(QStringLiteral("/tmp/i56-viewer-exm.png")));
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST(ExchangeViewer, StationResponsesAndAStopShown)
{
    TScriptedDialogService dialogs;
    TfrmFCtoTHPreview viewer;
    ASSERT_TRUE(viewer.LoadFromBytes(StatisticsFile()));
    // The questions of the last examination read; the first one's again once it is selected.
    EXPECT_EQ(Column(viewer.lvQuestions, "QnStyle"), QStringList{"OSCE"});
    viewer.lvQuestions->setCurrentItem(viewer.lvQuestions->topLevelItem(0));
    EXPECT_EQ(Column(viewer.lvItems, "SheetNo"), (QStringList{"0", "1"}));
    // The viewer is not shown in this test, so isVisible would be false for each of its widgets.
    // isHidden tells whether the list itself has been hidden.
    EXPECT_TRUE(viewer.lvResponses->isHidden());
    viewer.lvItems->setCurrentItem(viewer.lvItems->topLevelItem(1));
    EXPECT_FALSE(viewer.lvResponses->isHidden());
    EXPECT_EQ(Column(viewer.lvResponses, "RespNo"), (QStringList{"0", "1"}));
    viewer.resize(1200, 700);
    EXPECT_TRUE(viewer.grab().save(QStringLiteral("/tmp/i56-viewer-exp.png")));
    // Going back to the first examination must replace the station in the question list with that
    // examination's own question.
    viewer.lvExams->setCurrentItem(viewer.lvExams->topLevelItem(0));
    EXPECT_EQ(Column(viewer.lvQuestions, "QnStyle"), QStringList{"TFD"});

    const QByteArray whole = StatisticsFile();
    // The cut falls inside the last response record of 290 bytes. Loading still succeeds, because
    // what was read before it can be shown, and the label tells where reading stopped.
    ASSERT_TRUE(viewer.LoadFromBytes(whole.left(whole.size() - 100)));
    EXPECT_FALSE(viewer.lblStopped->isHidden());
    EXPECT_TRUE(viewer.lblStopped->text().startsWith("Error loading Question 1."))
        << viewer.lblStopped->text().toStdString();
    EXPECT_EQ(viewer.lvExams->topLevelItemCount(), 2);

    // The answer is queued before the load, since the message about the unknown format comes up
    // during it. The file is longer than a header, so it fails for its purpose and not for its
    // length.
    dialogs.AnswerMessage(mrOK);
    EXPECT_FALSE(viewer.LoadFromBytes(QByteArray("NOTAFILE") + QByteArray(300, '\0')));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Unknown format: NOTAFILE"));
    // A refused file also clears what was shown before, so old records cannot be taken for its
    // contents.
    EXPECT_EQ(viewer.lvExams->topLevelItemCount(), 0);
    // A file too short for a header is refused without a message, so the count of requests stays
    // at 1.
    EXPECT_FALSE(viewer.LoadFromBytes(QByteArray(100, 'x')));
    EXPECT_EQ(dialogs.Requests().size(), 1u);
}

} // namespace
