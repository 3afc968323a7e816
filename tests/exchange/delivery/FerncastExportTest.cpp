// The examination's exchange file written from examinations made and locked through the model, on both
// backends, and compared byte for byte with files built field by field from the documented record layouts.
#include "exchange/delivery/FerncastExport.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "tests/common/TestSupport.h"
#include "tests/exchange/ExchangeExamTestSupport.h"
#include "tests/exchange/delivery/ExchangeFileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// A file that cannot be opened reads as empty, so a missing export fails the comparison with the
// expected bytes and does not stop the test.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first offset where the two differ, for a readable failure.
QString FirstDifference(const QByteArray &a, const QByteArray &b)
{
    // Only the common length is compared byte by byte. When one file is the beginning of the
    // other, the sizes are reported instead.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return QStringLiteral("offset %1: %2 against %3").arg(i).arg(quint8(a[i])).arg(quint8(b[i]));
    return QStringLiteral("sizes %1 and %2").arg(a.size()).arg(b.size());
}

// Adds to the examination fixture an export with fixed settings and an extended-matching question
// used in both file forms. The tests store questions, place them in a locked examination, export
// it and compare the file with bytes built by hand.
class FerncastExport : public ExchangeExamTest
{
protected:
    void SetUp() override
    {
        ExchangeExamTest::SetUp();
        // The base may have skipped or failed, and then the defaults changed below may not be
        // there.
        if (IsSkipped() || HasFailure())
            return;
        // These settings decide two texts of the question record: the feedback becomes Objective
        // and the subject becomes SubTestName.
        Defaults->FeedbackField = QStringLiteral("feedback");
        Defaults->FeedbackTextStyle = tsPlain;
        Defaults->SubTestField = QStringLiteral("subject");
    }

    // Exports into the temporary folder under the given name. The style passed on matters for an
    // examination that has none: a successful export stores it there.
    TFerncastExportResult Export(int examNo, bool emi, const QString &file = QStringLiteral("out.exm"))
    {
        TFerncastExportRequest r;
        r.ExamNo = examNo;
        r.FileName = fDir.filePath(file);
        r.EMI = emi;
        r.Style = qsSingleCA;
        return TFerncastExport().Export(r);
    }

    // An extended-matching question of four options with two stems: the first of a single answer (option 2),
    // the second, in the KTR case, of several answers (options 1 and 3).
    std::unique_ptr<TQuestion> StoreEM(int number, bool multiple)
    {
        auto q = NewStyleQuestion(qsExtended, 1, 2, number);
        auto *em = TextOf<TEMQuestion>(*q);
        // Options are numbered from 0, but answers count from 1. Answer 2 of the first stem is
        // therefore option 1 in the file, and answer 4 of the second is option 3.
        for (int o = 0; o < 4; ++o) {
            auto option = std::make_unique<TEMOption>();
            option->CreateOption(o);
            option->SetText(Rtf(QStringLiteral("Option %1").arg(o)));
            em->Options().push_back(std::move(option));
        }
        TEMItem *first = em->Stem(0);
        first->SetText(Rtf(QStringLiteral("First stem")));
        first->SetFeedback(Rtf(QStringLiteral("Stem fb Łódź")));
        first->SetAnswer(2);
        // The score for a wrong answer is not set here, so the file gets the default of 4.0 for
        // it. The void score of 0.5 goes to the no-answer entry.
        first->SetCorrect(5.0f);
        first->SetVoid(0.5f);
        TEMItem *second = em->Stem(1);
        second->SetText(Rtf(QStringLiteral("Second stem")));
        if (multiple) {
            second->SetMultiple(true);
            second->SetMaxAnswers(2);
            for (int o = 0; o < 4; ++o) {
                auto response = std::make_unique<TEMResponse>();
                response->CreateResponse(o);
                response->SetResponseNo(o);
                // The first and third options are right, but only the third has scores of its own.
                // NAN stands for a score not set: the first option then gets the defaults 2.0 when
                // marked and 1.0 when not, and a wrong one 4.0 when marked.
                response->SetCorrect(o == 0 || o == 2);
                response->SetMarkedScore(o == 2 ? 3.0f : NAN);
                response->SetNotMarkedScore(o == 2 ? 0.25f : NAN);
                second->Responses().push_back(std::move(response));
            }
        } else {
            second->SetAnswer(4);
        }
        InsertQuestion(*q);
        Select(*q, {0, 1});
        return q;
    }
};

TEST_P(FerncastExport, EveryStyleOfAFerncastFileByteForByte)
{
    // Each question leaves some scores unset, so the expected bytes mix given values with the
    // defaults: 2.0 for correct, 4.0 for incorrect and 1.0 for void.
    auto sca = NewStyleQuestion(qsSingleCA, 1, 3, 1);
    auto *s = TextOf<TSCAQuestion>(*sca);
    // The answer counts from 1 here and from 0 in the file, where it becomes 1.
    s->SetAnswer(2);
    s->SetCorrect(2.5f);
    s->SetIncorrect(-0.5f);
    s->SetVoid(NAN);
    s->SetFeedback(Rtf(QStringLiteral("Well done €")));
    sca->SetSubject(QStringLiteral("Anatomy"));
    InsertQuestion(*sca);
    auto mtf = NewStyleQuestion(qsMultipleTF, 1, 3, 2);
    auto *m = TextOf<TMTFQuestion>(*mtf);
    m->SetCorrect(NAN);
    m->SetIncorrect(-1.0f);
    m->SetVoid(NAN);
    // The first two statements are true and the third is false.
    for (int i = 0; i < 3; ++i)
        m->MTFItem(i)->SetAnswer(i == 2 ? 0 : 1);
    InsertQuestion(*mtf);
    // Only the first and third statements are selected. The file then counts two items and keeps
    // their own numbers, 0 and 2, without closing the gap.
    Select(*mtf, {0, 2});
    auto stf = NewStyleQuestion(qsSingleTF, 1, 0, 3);
    auto *t = TextOf<TSTFQuestion>(*stf);
    t->SetAnswer(1);
    t->SetCorrect(3.0f);
    t->SetIncorrect(NAN);
    t->SetVoid(NAN);
    InsertQuestion(*stf);
    auto em = StoreEM(4, false);

    auto exam = LockedExam(7, QStringLiteral("Finals €"));
    Place(*exam, *sca, 1);
    // The last argument marks a test question, which sets the flag in its question record.
    Place(*exam, *stf, 2, -1, true);
    Place(*exam, *mtf, 3);
    Place(*exam, *em, 4);
    // A stored version in which the first two questions change places.
    ASSERT_EQ(exam->NewVersion(), 0);
    // The two rows change places in two steps, so that neither takes the other's number on the
    // way. The numbers 10001 and 10002, for example, become 10102 and 10101 here, and the next
    // statement brings them down to 10002 and 10001.
    Exec(QStringLiteral("UPDATE [dbo].[examqn] SET [examqnno] = 20103 - [examqnno], [exqnno] = 3 - [exqnno] "
                        "WHERE [examno] = 7 AND [version] = 0 AND [exqnno] IN (1, 2)"));
    Exec(QStringLiteral("UPDATE [dbo].[examqn] SET [examqnno] = [examqnno] - 100 WHERE [examqnno] > 10100"));

    const TFerncastExportResult r = Export(7, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();

    TBytes expected = FileHeader("TLHVtoFC");
    // Five question records (the extended-matching stems count one each) and six responses.
    expected.add(ExamRecordBytes(7, "05/03/2026", "Finals \x80", 5, 6));
    // The version entry is 2 because this question stands second in the stored version. The unset
    // void score becomes 1.0 on the no-answer entry, the right option gets 2.5 and the others
    // -0.5.
    expected.add(QuestionBytes(1, "BANKA", 1, 1, 3, false, "Anatomy", "Well done \x80", {2}, 0))
        .add(ScaQuestionBytes(1, 1))
        .add(ScaItemBytes(1, -1, 1.0f))
        .add(ScaItemBytes(1, 0, -0.5f))
        .add(ScaItemBytes(1, 1, 2.5f))
        .add(ScaItemBytes(1, 2, -0.5f));
    // The true/false question is bank question 3 but second in the examination, so its two numbers
    // differ. Only its correct score was set, and the other two are defaults.
    expected.add(QuestionBytes(2, "BANKA", 3, 0, 1, true, "", "", {1}, 0))
        .add(TfdQuestionBytes(2, 3.0f, 4.0f, 1.0f))
        .add(TfdItemBytes(2, 0, 1));
    // The correct score is the default 2.0, while the given -1.0 is kept for a wrong answer.
    expected.add(QuestionBytes(3, "BANKA", 2, 0, 2, false, "", "", {3}, 0))
        .add(TfdQuestionBytes(3, 2.0f, -1.0f, 1.0f))
        .add(TfdItemBytes(3, 0, 1))
        .add(TfdItemBytes(3, 2, 0));
    // An extended-matching stem of a Ferncast file is an SCA question of the options.
    expected
        .add(QuestionBytes(4, "BANKA", 4, 1, 4, false, "",
                           "Stem fb ?\xF3"
                           "d?",
                           {4}, 1))
        .add(ScaQuestionBytes(4, 1))
        .add(ScaItemBytes(4, -1, 0.5f))
        .add(ScaItemBytes(4, 0, 4.0f))
        .add(ScaItemBytes(4, 1, 5.0f))
        .add(ScaItemBytes(4, 2, 4.0f))
        .add(ScaItemBytes(4, 3, 4.0f));
    // The second stem is a question record of its own: it has the same bank question number, 4,
    // with 2 as the stem number at the end. It has no scores set, so the defaults show: 1.0
    // without an answer, 2.0 for the right option and 4.0 for the others.
    expected.add(QuestionBytes(5, "BANKA", 4, 1, 4, false, "", "", {5}, 2))
        .add(ScaQuestionBytes(5, 3))
        .add(ScaItemBytes(5, -1, 1.0f))
        .add(ScaItemBytes(5, 0, 4.0f))
        .add(ScaItemBytes(5, 1, 4.0f))
        .add(ScaItemBytes(5, 2, 4.0f))
        .add(ScaItemBytes(5, 3, 2.0f));
    const QByteArray file = ReadAll(fDir.filePath("out.exm"));
    // The size is compared first because it tells at once whether a record is missing or too many.
    // The next line then names the first byte that differs.
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected.bytes()) << FirstDifference(file, expected.bytes()).toStdString();
    EXPECT_EQ(r.Bytes, file);
    EXPECT_EQ(r.RecordsWritten, 5);
    // The examination without a style has the one given now.
    EXPECT_EQ(Count("SELECT [style] FROM [dbo].[exams] WHERE [examno] = 7"), int(qsSingleCA));
    // The characters Windows-1252 has not are named; those it has keep their byte.
    ASSERT_EQ(r.Warnings.size(), 1) << r.Warnings.join('\n').toStdString();
    EXPECT_TRUE(r.Warnings[0].startsWith("Question 4 from Bank BANKA")) << r.Warnings[0].toStdString();
    // There is one audit line for each question record, so the two stems of the one bank question
    // count separately.
    EXPECT_EQ(r.AuditLines.size(), 5);
    EXPECT_EQ(r.AuditLines.value(0), QStringLiteral("Question 1 from Bank \"BANKA\" in Exam 7 exported"));
}

TEST_P(FerncastExport, ExtendedMatchingOfAKTRFileWithSeveralAnswers)
{
    // The same stored question as in the Ferncast file, except that the second stem now takes
    // several answers.
    auto em = StoreEM(4, true);
    auto exam = LockedExam(8, QStringLiteral("EMI"));
    Place(*exam, *em, 1);
    const TFerncastExportResult r = Export(8, true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    TBytes expected = FileHeader("TLHVtoEM");
    // Each stem counts as one question and one response, even where it allows two answers.
    expected.add(ExamRecordBytes(8, "05/03/2026", "EMI", 2, 2));
    // The feedback literal is split after \xF3 because the d that follows is a hexadecimal digit
    // and would be read as part of the escape. The stem of one answer has 1 as its maximum, and
    // its void score of 0.5 is the score of each option when not marked. No version was stored, so
    // the version entries stay zero.
    expected
        .add(QuestionBytes(1, "BANKA", 4, 3, 4, false, "",
                           "Stem fb ?\xF3"
                           "d?",
                           {}, 1))
        .add(EmiQuestionBytes(1, 1))
        .add(EmiOptionBytes(1, 0, false, 4.0f, 0.5f))
        .add(EmiOptionBytes(1, 1, true, 5.0f, 0.5f))
        .add(EmiOptionBytes(1, 2, false, 4.0f, 0.5f))
        .add(EmiOptionBytes(1, 3, false, 4.0f, 0.5f));
    // A stem of several answers writes one option record per response, and its count says so.
    expected.add(QuestionBytes(2, "BANKA", 4, 3, 4, false, "", "", {}, 2))
        .add(EmiQuestionBytes(2, 2))
        .add(EmiOptionBytes(2, 0, true, 2.0f, 1.0f))
        .add(EmiOptionBytes(2, 1, false, 4.0f, 1.0f))
        .add(EmiOptionBytes(2, 2, true, 3.0f, 0.25f))
        .add(EmiOptionBytes(2, 3, false, 4.0f, 1.0f));
    const QByteArray file = ReadAll(fDir.filePath("out.exm"));
    EXPECT_TRUE(file == expected.bytes()) << FirstDifference(file, expected.bytes()).toStdString();
}

TEST_P(FerncastExport, MultipleTrueFalseInASingleTrueFalseExamWritesARecordPerItem)
{
    auto mtf = NewStyleQuestion(qsMultipleTF, 1, 3, 2);
    auto *m = TextOf<TMTFQuestion>(*mtf);
    m->SetCorrect(1.0f);
    m->SetIncorrect(0.0f);
    m->SetVoid(0.0f);
    for (int i = 0; i < 3; ++i) {
        m->MTFItem(i)->SetAnswer(i == 1 ? 0 : 1);
        m->MTFItem(i)->SetFeedback(Rtf(QStringLiteral("Item %1").arg(i)));
    }
    // Without a selection the question takes part with its three items.
    InsertQuestion(*mtf);
    // The style of the examination is given here, and it is what splits the question into single
    // statements.
    auto exam = LockedExam(9, QStringLiteral("Items"), qsSingleTF);
    Place(*exam, *mtf, 1);
    const TFerncastExportResult r = Export(9, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    TBytes expected = FileHeader("TLHVtoFC");
    // One bank question gives three question records, and the header counts follow the records.
    expected.add(ExamRecordBytes(9, "05/03/2026", "Items", 3, 3));
    // The examination number runs on from 1 to 3 while the bank number stays 2. The item record
    // keeps the item's own number k, and the feedback comes from the item and not from the
    // question.
    for (int k = 0; k < 3; ++k)
        expected
            .add(QuestionBytes(1 + k, "BANKA", 2, 0, 1, false, "", QByteArray("Item ") + QByteArray::number(k), {}, 0))
            .add(TfdQuestionBytes(1 + k, 1.0f, 0.0f, 0.0f))
            .add(TfdItemBytes(1 + k, k, k == 1 ? 0 : 1));
    const QByteArray file = ReadAll(fDir.filePath("out.exm"));
    EXPECT_TRUE(file == expected.bytes()) << FirstDifference(file, expected.bytes()).toStdString();
}

TEST_P(FerncastExport, AFailedExportLeavesTheOldFileWhole)
{
    auto sca = StoreQuestion(qsSingleCA, 1, 3);
    auto essay = StoreQuestion(qsEssay, 2, 0);
    auto exam = LockedExam(10, QStringLiteral("Broken"));
    Place(*exam, *sca, 1);
    QFile old(fDir.filePath("out.exm"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    old.close();
    struct TCase {
        const char *What;
        std::function<void()> Break;
        const char *Message;
    };
    // The cases run in this order on the same examination and each builds on the one before. The
    // essay has to be taken out again before the missing question can be the one reported.
    // Question 1 is still gone in the last case, so the message there shows that the missing lock
    // is reported ahead of it.
    const TCase cases[] = {
        {"a style the file has no records for", [&] { Place(*exam, *essay, 2); }, "is a Modified Essay Question"},
        {"a bank question gone",
         [&] {
             Exec(QStringLiteral("DELETE FROM [dbo].[examqn] WHERE [examno] = 10 AND [exqnno] = 2"));
             Exec(QStringLiteral("DELETE FROM [dbo].[sca] WHERE [qnnumber] = 1"));
             Exec(QStringLiteral("DELETE FROM [dbo].[qn] WHERE [number] = 1"));
         },
         "Error Exporting Exam Question 1. Bank 'BANKA' Question 1 not found."},
        {"an unlocked examination",
         [&] { Exec(QStringLiteral("UPDATE [dbo].[exams] SET [status] = 1 WHERE [examno] = 10")); },
         "Exam 10 is not locked"},
    };
    for (const TCase &c : cases) {
        c.Break();
        const TFerncastExportResult r = Export(10, false);
        EXPECT_FALSE(r.Ok) << c.What;
        EXPECT_TRUE(r.Error.contains(QLatin1String(c.Message))) << c.What << ": " << r.Error.toStdString();
        // The audit lines must be empty even when an earlier question was exported without trouble
        // before the failure.
        EXPECT_TRUE(r.AuditLines.isEmpty()) << c.What;
        EXPECT_EQ(ReadAll(fDir.filePath("out.exm")), QByteArray("old file")) << c.What;
    }
    // Hidden files are listed too, so a temporary file left beside the target would be found.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.exm")});
    // Nor was the style the examination would have taken stored.
    EXPECT_EQ(Count("SELECT [style] FROM [dbo].[exams] WHERE [examno] = 10"), int(qsNone));
}

// A file the disk has no room for is reported, the old one stays whole and nothing is left beside it.
TEST_P(FerncastExport, AFullDiskLeavesTheOldFileWhole)
{
    auto sca = StoreQuestion(qsSingleCA, 1, 3);
    auto exam = LockedExam(12, QStringLiteral("Full"));
    Place(*exam, *sca, 1);
    QFile old(fDir.filePath("out.exm"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    old.close();
    TFerncastExportResult r;
    {
        // The limit holds for this block only, so the checks after it read files without it. It is
        // smaller than the 265 bytes of the header alone, so no export can fit.
        const testsupport::TFileSizeLimit full(16);
        // Where the limit cannot be set, the export would succeed and the test would prove
        // nothing, so it ends here.
        ASSERT_TRUE(full.Active());
        r = Export(12, false);
    }
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(QLatin1String("could not be written"))) << r.Error.toStdString();
    EXPECT_EQ(ReadAll(fDir.filePath("out.exm")), QByteArray("old file"));
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.exm")});
}

TEST_P(FerncastExport, BadFileNamesAndFoldersWriteNothing)
{
    auto sca = StoreQuestion(qsSingleCA, 1, 3);
    auto exam = LockedExam(11, QStringLiteral("Names"));
    Place(*exam, *sca, 1);
    // Three ways to have no usable target: a name that ends in a separator, one of blanks only,
    // and one in a folder that does not exist. Export puts the temporary folder in front of each.
    for (const char *name : {"folder/", "   ", "missing/out.exm"}) {
        const TFerncastExportResult r = Export(11, false, QLatin1String(name));
        EXPECT_FALSE(r.Ok) << name;
        EXPECT_FALSE(r.Error.isEmpty()) << name;
    }
    // A folder where the file should go: the save cannot replace it, and the folder stays as it was.
    ASSERT_TRUE(QDir(fDir.path()).mkpath("taken.exm/inside"));
    const TFerncastExportResult r = Export(11, false, QStringLiteral("taken.exm"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("could not be written")) << r.Error.toStdString();
    // The subfolder made above must still be there, which shows that the folder was neither
    // emptied nor replaced.
    EXPECT_EQ(QDir(fDir.filePath("taken.exm")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("inside")});
}

// The tests above are parameterised and run only through this line, once for each backend.
TH_INSTANTIATE_DB_TEST(FerncastExport);

} // namespace
