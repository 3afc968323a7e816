// The statistics import into an examination of the database, on both backends: a file written field by field
// for an examination of every question style, its differences, and what the bank holds afterwards.
#include "exchange/statistics/StatsImport.h"
#include "data/Lock.h"
#include "data/SqlDialect.h"
#include "exchange/statistics/ExamStatsImport.h"
#include "exchange/statistics/ImportError.h"
#include "exchange/statistics/ImportReport.h"
#include "model/EMStats.h"
#include "model/EssayQuestion.h"
#include "model/QuestionStore.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/ScriptedPrompts.h"
#include "model/exam/ExamStore.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "tests/exam/ExamTestSupport.h"
#include "tests/exchange/statistics/StatsFileFixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace
{

// The scripted prompts with a look at every progress text as it comes, to act just before the writing.
class TWatchedPrompts : public TScriptedPrompts
{
public:
    std::function<void(const QString &)> BeforeProgress;
    void Progress(const QString &text, int value = -1) override
    {
        if (BeforeProgress)
            BeforeProgress(text);
        TScriptedPrompts::Progress(text, value);
    }
};

// What the import maps of a question for a stem of the examination, as text to compare.
QString MapText(const TQuestion &q, int stem, TQuestionStyle examStyle, const std::vector<int> &chosen)
{
    TQuestionMap m;
    m.fBankItemNo = stem;
    const bool sat = FillMapFromQuestion(m, q, chosen, examStyle);
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(sat)
        .arg(m.fVersion)
        .arg(int(m.fNumberStyle))
        .arg(m.fAnswer)
        .arg(m.fItems)
        .arg(m.fSetItems);
}

// Another workstation importing a sitting's statistics file. Arguments after the database: the file and, where it
// is not 10, the number of the examination it belongs to. It reads the file and its examination, says "ready", imports
// on the line "go" (answering Yes wherever it is asked) and ends by printing "saved <questions>"; a failure goes to
// standard error and ends it with 1.
TH_TEST_CHILD(StatsImporter)
{
    try {
        AttachChildDatabase(arguments);
        TScopedTestSettings settings(MainConnection().connectionName());
        UseExamTestDefaults();
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->BankLabel = QStringLiteral("Bank");
        QFile file(arguments.value(2));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("the file did not open"));
        std::unique_ptr<TExam> exam =
            TExamStore(MainConnection()).Load(arguments.value(3, QStringLiteral("10")).toInt());
        if (!exam)
            throw Exception(QStringLiteral("the examination did not load"));
        TExamStatsImport import(file, ExamStatsTarget(*exam));
        import.CheckFile();
        import.ReadImportExam();
        import.ReadImportQuestions();
        import.CheckImportQuestions();
        TScriptedPrompts prompts;
        for (int i = 0; i < 20; ++i)
            prompts.Answer(TPromptAnswer::Yes);
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        std::printf("saved %d\n", import.Import(prompts, QStringLiteral("bob")).Saved);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "statistics importer: %s\n", e.what());
        return 1;
    }
}

class StatsImportTest : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->BankLabel = QStringLiteral("Bank");
        auto store = [this](TQuestionStyle style, int number, int items, const std::function<void(TQuestion &)> &set) {
            auto q = NewStyleQuestion(style, 1, items, number);
            q->SetTitle(QStringLiteral("Question %1").arg(number));
            q->SetStatus(qstActive);
            if (set)
                set(*q);
            InsertQuestion(*q);
            fQuestions.push_back(std::move(q));
            return fQuestions.back().get();
        };
        store(qsSingleCA, 1, 4, [](TQuestion &q) { TextOf<TSCAQuestion>(q)->SetAnswer(2); });
        store(qsMultipleTF, 2, 3, [](TQuestion &q) {
            for (int i = 0; i < 3; ++i)
                ItemOf<TMTFItem>(q.Text(0), i)->SetAnswer(i == 1 ? 0 : 1);
        });
        store(qsSingleTF, 3, 0, [](TQuestion &q) { TextOf<TSTFQuestion>(q)->SetAnswer(0); });
        store(qsExtended, 4, 2, [](TQuestion &q) {
            ItemOf<TEMItem>(q.Text(0), 0)->SetAnswer(1);
            ItemOf<TEMItem>(q.Text(0), 1)->SetAnswer(3);
        });
        store(qsEssay, 5, 2, nullptr);
        store(qsShortEssay, 6, 0, nullptr);
        store(qsOSCE, 7, 0, [](TQuestion &q) { TextOf<TOSCEStation>(q)->SetStnStyle(ossInteractive); });
        fExam = StoredExam(10, QStringLiteral("Finals 10"));
        int position = 1;
        for (auto &q : fQuestions) {
            if (q->Style() == qsExtended)
                Select(*q, {0, 1});
            Place(*fExam, *q, position);
            position += q->Style() == qsExtended ? 2 : 1;
        }
    }

    // A stored examination of the sitting's date.
    std::unique_ptr<TExam> StoredExam(int number, const QString &name, TQuestionStyle style = qsNone)
    {
        fExamRows = TableRows(QStringLiteral("exams"));
        auto exam = std::make_unique<TExam>(fExamRows.get());
        exam->SetExamNo(number);
        exam->SetName(name);
        exam->SetExamDate(EncodeDate(2026, 3, 5));
        exam->SetStartQn(1);
        exam->SetStyle(style);
        fExamRows->Append();
        exam->SaveToFile();
        return exam;
    }

    // The file of the sitting: one block per examination question, in order, with the bank's answers unless a
    // test changes them.
    // With deliveredAgain the sitting delivered the single correct answer and the multiple true/false questions a
    // second time: their blocks come again, as examination questions 9 and 10.
    QByteArray File(float scaMean = 10, int scaCorrect = 1, int testNo = 10, const QByteArray &name = "Finals 10",
                    bool deliveredAgain = false)
    {
        TExpWriter w;
        w.Header();
        w.Exam(testNo, "05/03/2026", name, deliveredAgain ? 10 : 8, false, "Anatomy", "");
        const auto sca = [&](int qnNo, float mean, int cands, float facility) {
            w.Question(qnNo, "BANKA", 1, 1, 0, 4, mean, 2, cands);
            w.SCAQuestion(qnNo, scaCorrect, facility, facility - 0.3f, facility - 0.35f);
            for (int i = 1; i <= 4; ++i)
                w.SCAItem(qnNo, i, cands / 4, 1, 2, 3, 10 + float(i), 0.1f, 50);
        };
        const auto mtf = [&](int qnNo, int cands) {
            w.Question(qnNo, "BANKA", 2, 0, 3, 0, 8, 2, cands);
            w.TFDQuestion(qnNo, 0.5f);
            for (int i = 0; i < 3; ++i)
                w.TFDItem(qnNo, i, cands, i == 1 ? 0 : 1, cands / 2, cands * 9 / 20, cands / 20, 0.6f);
        };
        sca(1, scaMean, 40, 0.7f);
        mtf(2, 40);
        w.Question(3, "BANKA", 3, 0, 1, 0, 8, 2, 40);
        w.TFDQuestion(3, 0.5f);
        w.TFDItem(3, 0, 40, 0, 10, 28, 2, 0.7f);
        for (int stem = 0; stem < 2; ++stem) {
            w.Question(4 + stem, "BANKA", 4, 1, 0, 2, 6 + float(stem), 1, 40);
            w.SCAQuestion(4 + stem, stem == 0 ? 0 : 2, 0.5f, 0.2f, 0.1f);
            w.SCAItem(4 + stem, 1, 15, 1, 2, 3, 11, 0.2f, 55);
            w.SCAItem(4 + stem, 2, 25, 1, 2, 3, 12, 0.2f, 56);
        }
        w.Question(6, "BANKA", 5, 2, 2, 0, 12, 3, 40);
        w.OSCEQuestion(6, 0, 40, 30, 0.75f);
        w.OSCEItem(6, 0, 0, 40, 5);
        w.OSCEItem(6, 1, 0, 40, 7);
        w.Question(7, "BANKA", 6, 2, 0, 0, 4, 1, 40);
        w.OSCEQuestion(7, 0, 40, 20, 0.5f);
        w.Question(8, "BANKA", 7, 2, 0, 0, 14, 2, 40);
        w.OSCEQuestion(8, 1, 40, 35, 0.9f);
        for (int sheet = 0; sheet < 2; ++sheet) {
            w.OSCESheet(8, 1);
            w.OSCEItem(8, sheet, 1, 40, 3);
            w.OSCEResp(8, sheet, 0, 40, 2);
        }
        if (deliveredAgain) {
            sca(9, 12, 20, 0.6f);
            mtf(10, 20);
        }
        return w.Data;
    }

    // The file written where the window's file dialog finds it.
    QString Written(const QByteArray &data)
    {
        const QString path = fDir.filePath(QStringLiteral("sitting.exp"));
        EXPECT_TRUE(testsupport::WriteFileBytes(path, data));
        return path;
    }

    struct TRun {
        explicit TRun(const QByteArray &data, TExam &exam) : Data(data), Buffer(&Data)
        {
            Buffer.open(QIODevice::ReadOnly);
            Import = std::make_unique<TExamStatsImport>(Buffer, ExamStatsTarget(exam));
        }
        QByteArray Data;
        QBuffer Buffer;
        std::unique_ptr<TExamStatsImport> Import;
    };

    // The examination model counts neither essays nor written answers among an examination's questions, so the
    // examination record of this mixed examination differs in its count; the questions agree.
    TStatsImportOutcome RunImport(const QByteArray &data, TPromptAnswer overwrite = TPromptAnswer::Yes,
                                  bool *agreed = nullptr, const std::function<void()> &beforeWriting = nullptr)
    {
        TRun run(data, *fExam);
        run.Import->CheckFile();
        run.Import->ReadImportExam();
        run.Import->ReadImportQuestions();
        const bool questions = run.Import->CheckImportQuestions();
        if (agreed)
            *agreed = questions;
        TWatchedPrompts prompts;
        // More answers than questions: how many are asked is the test's to check.
        for (int i = 0; i < 20; ++i)
            prompts.Answer(overwrite);
        bool saving = false;
        if (beforeWriting)
            prompts.BeforeProgress = [&saving, beforeWriting](const QString &s) {
                if (s.startsWith(QLatin1String("Saving ")) && !saving) {
                    saving = true;
                    beforeWriting();
                }
            };
        const TStatsImportOutcome outcome = run.Import->Import(prompts, QStringLiteral("anna"));
        Statuses << prompts.Texts(TScriptedPrompts::TKind::Progress);
        Warnings << prompts.Texts(TScriptedPrompts::TKind::Note);
        for (const TScriptedPrompts::TRecord &r : prompts.RecordsOf(TScriptedPrompts::TKind::Question)) {
            // The overwrite question offers its "to all" answers.
            EXPECT_TRUE(r.ToAll) << r.Text.toStdString();
            Asked << r.Text;
        }
        return outcome;
    }

    std::unique_ptr<TQuestion> Loaded(int number) { return LoadQuestion(QStringLiteral("BANKA"), number); }
    int StatsRows(const char *table) { return Count(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1]").arg(table)); }

    std::vector<std::unique_ptr<TQuestion>> fQuestions;
    std::unique_ptr<TExam> fExam;
    QStringList Statuses, Warnings, Asked;
    QTemporaryDir fDir;
};

TEST_P(StatsImportTest, ImportsEveryStyleIntoItsStatisticsOnce)
{
    RecordAudit();
    bool agreed = false;
    const TStatsImportOutcome outcome = RunImport(File(), TPromptAnswer::Yes, &agreed);
    EXPECT_TRUE(agreed);
    EXPECT_EQ(outcome.Saved, 7) << outcome.Report().toStdString();
    EXPECT_EQ(Statuses.last(), QStringLiteral("Import Complete"));
    EXPECT_TRUE(Warnings.isEmpty());
    for (const char *table : {"scast", "mtfst", "stfst", "emst", "swast", "oscest"})
        EXPECT_EQ(StatsRows(table), 1) << table;
    EXPECT_EQ(StatsRows("essayst"), 1);

    auto sca = Loaded(1);
    ASSERT_EQ(sca->Text(0)->Stats().size(), 1u);
    auto *s = dynamic_cast<TSCAQnStats *>(sca->Text(0)->Stats()[0].get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->TestNo(), 10);
    EXPECT_EQ(s->Subject(), QStringLiteral("Anatomy"));
    EXPECT_EQ(s->NoOfCands(), 40);
    EXPECT_FLOAT_EQ(s->Mean(), 10);
    EXPECT_FLOAT_EQ(s->Facility(), 0.7f);
    EXPECT_EQ(s->Items().size(), 4u);
    EXPECT_EQ(s->TestDate(), EncodeDate(2026, 3, 5));
    EXPECT_TRUE(sca->GetChanges()[0].endsWith(QLatin1String("Statistics imported.")))
        << sca->GetChanges()[0].toStdString();

    auto mtf = Loaded(2);
    ASSERT_EQ(mtf->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(mtf->Text(0)->Stats()[0]->Items().size(), 3u);
    auto em = Loaded(4);
    ASSERT_EQ(em->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(em->Text(0)->Stats()[0]->Items().size(), 2u);
    EXPECT_FLOAT_EQ(em->Text(0)->Stats()[0]->Mean(), 6.5f);
    auto essay = Loaded(5);
    ASSERT_EQ(essay->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(essay->Text(0)->Stats()[0]->Items().size(), 2u);
    auto station = Loaded(7);
    ASSERT_EQ(station->Text(0)->Stats().size(), 1u);
    auto *osce = dynamic_cast<TOSCEQnStats *>(station->Text(0)->Stats()[0].get());
    ASSERT_NE(osce, nullptr);
    EXPECT_EQ(osce->NoPassed(), 35);
    ASSERT_EQ(osce->Items().size(), 2u);
    EXPECT_EQ(dynamic_cast<TOSCEItemStats *>(osce->Items()[1].get())->Resps().size(), 1u);
    ASSERT_EQ(AuditLines.size(), 7);
    EXPECT_EQ(AuditLines[0], QStringLiteral("Question 1 in Bank BANKA statistics imported for Exam 10"));
    EXPECT_EQ(AuditPlaces[0], QStringLiteral("BANKA|10"));

    // The same delivery again: asked per question; Yes replaces, so nothing is doubled, and the history keeps
    // one line of the import.
    const int changes = Loaded(1)->GetChanges().Count();
    RunImport(File(20), TPromptAnswer::Yes);
    EXPECT_EQ(Asked.size(), 7);
    EXPECT_EQ(StatsRows("scast"), 1);
    EXPECT_FLOAT_EQ(Loaded(1)->Text(0)->Stats()[0]->Mean(), 20);
    EXPECT_EQ(Loaded(1)->GetChanges().Count(), changes);
    // No to all keeps every question as it was and asks once.
    Asked.clear();
    const TStatsImportOutcome kept = RunImport(File(30), TPromptAnswer::NoToAll);
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(kept.Saved, 0);
    EXPECT_FLOAT_EQ(Loaded(1)->Text(0)->Stats()[0]->Mean(), 20);
    // Statistics of another subject are another record.
    QByteArray otherSubject = File();
    otherSubject.replace(265 + 284, 7, "Surgery");
    RunImport(otherSubject, TPromptAnswer::Yes);
    EXPECT_EQ(StatsRows("scast"), 2);
}

// A sitting that delivered part of the examination: questions 1 and 3 and the second stem of the extended matching
// question (examination question 5). Each block goes to the examination question it names and carries the number
// of: question 2 and the first stem are left without one, where question 3's block went to question 2 by position
// and the second stem's to the first, and the stem's figures are stored on the bank's second stem.
TEST_P(StatsImportTest, APartOfTheExaminationPairsEachBlockWithItsOwnQuestion)
{
    TExpWriter w;
    w.Header();
    w.Exam(10, "05/03/2026", "Finals 10", 3, false, "Anatomy", "");
    w.Question(1, "BANKA", 1, 1, 0, 4, 10, 2, 40);
    w.SCAQuestion(1, 1, 0.7f, 0.4f, 0.35f);
    for (int i = 1; i <= 4; ++i)
        w.SCAItem(1, i, 10, 1, 2, 3, 10 + float(i), 0.1f, 50);
    w.Question(3, "BANKA", 3, 0, 1, 0, 8, 2, 40);
    w.TFDQuestion(3, 0.5f);
    w.TFDItem(3, 0, 40, 0, 10, 28, 2, 0.7f);
    w.Question(5, "BANKA", 4, 1, 0, 2, 7, 1, 40);
    w.SCAQuestion(5, 2, 0.8f, 0.2f, 0.1f);
    w.SCAItem(5, 1, 15, 1, 2, 3, 11, 0.2f, 55);
    w.SCAItem(5, 2, 25, 1, 2, 3, 12, 0.2f, 56);

    TRun run(w.Data, *fExam);
    run.Import->CheckFile();
    run.Import->ReadImportExam();
    run.Import->ReadImportQuestions();
    EXPECT_FALSE(run.Import->CheckImportQuestions()) << "questions 2 and 4 have no block";
    std::map<int, std::pair<int, int>> byExamQn; // examination question: the file's question it took, difference
    for (const TMapPair &p : run.Import->MatchPairs())
        byExamQn[run.Import->ExamMaps()[size_t(p.Exam)].fExamQnNo] = {
            p.Import < 0 ? 0 : run.Import->ImportMaps()[size_t(p.Import)].fExamQnNo, p.Difference};
    EXPECT_EQ(byExamQn[1], std::make_pair(1, int(mdNone)));
    EXPECT_EQ(byExamQn[2].first, 0);
    EXPECT_EQ(byExamQn[3], std::make_pair(3, int(mdNone)));
    EXPECT_EQ(byExamQn[4].first, 0);
    EXPECT_EQ(byExamQn[5], std::make_pair(5, int(mdNone)));

    TScriptedPrompts prompts;
    for (int i = 0; i < 10; ++i)
        prompts.Answer(TPromptAnswer::Yes);
    EXPECT_EQ(run.Import->Import(prompts, QStringLiteral("anna")).Saved, 3);
    EXPECT_EQ(StatsRows("mtfst"), 0);
    auto em = Loaded(4);
    ASSERT_EQ(em->Text(0)->Stats().size(), 1u);
    const auto &stems = em->Text(0)->Stats()[0]->Items();
    ASSERT_EQ(stems.size(), 2u);
    const auto *first = dynamic_cast<const TEMItemStats *>(stems[0].get());
    const auto *second = dynamic_cast<const TEMItemStats *>(stems[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->CandCount(), 0) << "the first stem was not delivered";
    EXPECT_EQ(second->CandCount(), 40);
    EXPECT_FLOAT_EQ(second->Facility(), 0.8f);
}

TEST_P(StatsImportTest, DifferencesAreFoundBeforeAnythingIsWritten)
{
    TRun run(File(10, 3), *fExam);
    run.Import->CheckFile();
    run.Import->ReadImportExam();
    EXPECT_EQ(run.Import->ExamRecord().NoOfQuestions, 8);
    run.Import->ReadImportQuestions();
    EXPECT_FALSE(run.Import->CheckImportQuestions());
    const std::vector<TMapPair> pairs = run.Import->MatchPairs();
    ASSERT_EQ(pairs.size(), 8u);
    EXPECT_EQ(pairs[0].Difference, mdAnswer);
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_EQ(pairs[i].Difference, mdNone) << i;
    EXPECT_EQ(StatsRows("scast"), 0);
    // The report's rows: the examination's and the file's, answers in the bank's numbering.
    Defaults->CorrectLabel = QStringLiteral("Answer");
    const std::vector<TDiscrepancyRow> rows = ImportDiscrepancyRows(*run.Import);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].Exam, (QStringList{"1", "Bank BANKA", "1", "Single Correct Answer", "B"}));
    EXPECT_EQ(rows[0].Import, (QStringList{"1", "Bank BANKA", "1", "Single Correct Answer", "D"}));
    EXPECT_EQ(rows[0].Error, QStringLiteral("Answer does not match"));
    EXPECT_EQ(rows[1].Exam[4], QStringLiteral("TFT"));
    EXPECT_EQ(rows[1].Error, QStringLiteral("OK"));

    // An examination record of another sitting is a difference of the whole examination.
    TRun other(File(10, 1, 99), *fExam);
    other.Import->CheckFile();
    EXPECT_FALSE(other.Import->ReadImportExam());
}

// A sitting that delivered two questions twice (their blocks come again at the end of the file): the report pairs
// each delivery with the examination's question and finds nothing wrong, as the stored figures take both
// deliveries, and the window's import, through the differences of the examination record, asks nothing about
// discrepancies.
TEST_P(StatsImportTest, AQuestionDeliveredTwiceIsReportedAsTheStoredFiguresTakeIt)
{
    TRun run(File(10, 1, 10, "Finals 10", true), *fExam);
    run.Import->CheckFile();
    run.Import->ReadImportExam();
    run.Import->ReadImportQuestions();
    EXPECT_TRUE(run.Import->CheckImportQuestions());
    const std::vector<TDiscrepancyRow> rows = ImportDiscrepancyRows(*run.Import);
    ASSERT_EQ(rows.size(), 10u);
    for (const TDiscrepancyRow &row : rows)
        EXPECT_EQ(row.Error, QStringLiteral("OK")) << row.Import.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows[1].Import, (QStringList{"9", "Bank BANKA", "1", "Single Correct Answer", "B"}));
    EXPECT_EQ(rows[3].Exam[4], QStringLiteral("TFT"));
    EXPECT_EQ(rows[3].Import[4], QStringLiteral("TFT"));

    TScriptedDialogService dialogs;
    dialogs.AnswerFile({Written(File(10, 1, 10, "Finals 10", true))});
    dialogs.DriveDialog([](QDialog &d) { static_cast<TfrmImportError &>(d).fraButtons->btnOK->click(); });
    TExamImportRequest request;
    request.ExamNo = 10;
    request.UserName = QStringLiteral("anna");
    EXPECT_TRUE(RunExamStatsImport(request));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.Remaining(), 0);
    auto sca = Loaded(1);
    ASSERT_EQ(sca->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(sca->Text(0)->Stats()[0]->NoOfCands(), 60) << "both deliveries";
}

// A manifest whose two papers share a question, which the file holds once: the second paper's question is paired
// with the block the first paper took, as the figures stored for the manifest are, and the window's import asks
// nothing about discrepancies.
TEST_P(StatsImportTest, AQuestionTwoPapersShareIsInTheFileForBoth)
{
    const std::unique_ptr<TExam> second = StoredExam(11, QStringLiteral("Finals 11"));
    Place(*second, *fQuestions[0], 1);
    TStatsTarget manifest;
    manifest.Manifest = true;
    manifest.Number = 500;
    manifest.Name = QStringLiteral("Spring sittings");
    manifest.Date = EncodeDate(2026, 3, 5);
    manifest.Questions = 8;
    manifest.ExamNos = {10, 11};
    const QByteArray data = File(10, 1, 500, "Spring sittings");
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TExamStatsImport import(buffer, manifest);
    import.CheckFile();
    EXPECT_TRUE(import.ReadImportExam());
    import.ReadImportQuestions();
    EXPECT_TRUE(import.CheckImportQuestions());
    const std::vector<TDiscrepancyRow> rows = ImportDiscrepancyRows(import);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.back().Exam, (QStringList{"1", "Bank BANKA", "1", "Single Correct Answer", "B"}));
    EXPECT_EQ(rows.back().Import[0], QStringLiteral("1")) << "the file's one block of the question";
    EXPECT_EQ(rows.back().Error, QStringLiteral("OK"));

    TScriptedDialogService dialogs;
    dialogs.AnswerFile({Written(data)});
    EXPECT_TRUE(RunManifestStatsImport(nullptr, manifest, QStringLiteral("anna")));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.Remaining(), 0);
    auto sca = Loaded(1);
    ASSERT_EQ(sca->Text(0)->Stats().size(), 1u) << "one record for the manifest";
    EXPECT_EQ(sca->Text(0)->Stats()[0]->TestNo(), 500);
    EXPECT_EQ(sca->Text(0)->Stats()[0]->NoOfCands(), 40);
}

TEST_P(StatsImportTest, QuestionsOfTheFileNoExaminationQuestionTakesAreListedNotImported)
{
    QByteArray data = File();
    // Eight examination questions, nine blocks: the last names a question the examination does not hold.
    TExpWriter extra;
    extra.Question(9, "BANKA", 99, 1, 0, 0, 5, 1, 40);
    extra.SCAQuestion(9, 0, 0.5f, 0.1f, 0.1f);
    data += extra.Data;
    data[265 + 275] = char(9);
    const TStatsImportOutcome outcome = RunImport(data);
    EXPECT_EQ(outcome.Saved, 7);
    ASSERT_EQ(outcome.Unmatched.size(), 1);
    EXPECT_TRUE(outcome.Unmatched[0].contains(QLatin1String("BANKA 99")));
    EXPECT_NE(Statuses.last(), QStringLiteral("Import Complete"));
}

TEST_P(StatsImportTest, AQuestionHeldByAnotherUserIsPassedOverAndListed)
{
    TLock held(MainConnection(), QStringLiteral("Question"), 0, QStringLiteral("bob"), QStringLiteral("BANKA_2"),
               QStringLiteral("qn"));
    ASSERT_TRUE(held.Obtain());
    const TStatsImportOutcome outcome = RunImport(File());
    EXPECT_EQ(outcome.Saved, 6);
    ASSERT_EQ(outcome.Locked.size(), 1);
    EXPECT_TRUE(outcome.Locked[0].contains(QLatin1String("bob")));
    EXPECT_EQ(StatsRows("mtfst"), 0);
    EXPECT_EQ(StatsRows("scast"), 1);
    EXPECT_TRUE(Statuses.last().startsWith(QLatin1String("Import finished: 6 Questions imported")));
    // The import gives back the locks it took, and only those.
    EXPECT_TRUE(TLock::IsLocked(MainConnection(), QStringLiteral("qn"), QStringLiteral("BANKA_2")));
    EXPECT_FALSE(TLock::IsLocked(MainConnection(), QStringLiteral("qn"), QStringLiteral("BANKA_1")));
}

TEST_P(StatsImportTest, AFailureOnTheWayLeavesNoStatistics)
{
    // The written answer's statistics cannot be written: everything written before them goes back.
    auto refuse = [this] {
        QSqlQuery q(Db());
        if (IsSQLite())
            ASSERT_TRUE(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON swast BEGIN SELECT RAISE(ABORT, 'refused'); "
                               "END"));
        else {
            ASSERT_TRUE(q.exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; "
                               "END $$ LANGUAGE plpgsql"));
            ASSERT_TRUE(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON swast FOR EACH ROW EXECUTE FUNCTION refuse()"));
        }
    };
    EXPECT_ANY_THROW(RunImport(File(), TPromptAnswer::Yes, nullptr, refuse));
    EXPECT_EQ(StatsRows("scast"), 0);
    EXPECT_EQ(StatsRows("mtfst"), 0);
    EXPECT_FALSE(Loaded(1)->GetChanges().Count() > 0 &&
                 Loaded(1)->GetChanges()[0].contains(QLatin1String("Statistics imported.")));
    EXPECT_FALSE(TLock::IsLocked(MainConnection(), QStringLiteral("qn"), QStringLiteral("BANKA_1")));
}

TEST_P(StatsImportTest, ADamagedFileWritesNothing)
{
    const QByteArray data = File();
    TRun run(data.left(data.size() - 100), *fExam);
    EXPECT_THROW(run.Import->CheckFile(), EStatsReadError);
    EXPECT_EQ(StatsRows("scast"), 0);
}

TEST_P(StatsImportTest, TrueFalseItemsDeliveredOneByOneFillOneQuestionsStatistics)
{
    // A single true/false examination takes the statements of question 2 one by one.
    const std::unique_ptr<TExam> stored = StoredExam(20, QStringLiteral("Statements"), qsSingleTF);
    TExam &single = *stored;
    Select(*fQuestions[1], {0, 1, 2});
    Place(single, *fQuestions[1], 1);
    TExpWriter w;
    w.Header();
    w.Exam(20, "05/03/2026", "Statements", 3);
    for (int i = 0; i < 3; ++i) {
        w.Question(1 + i, "BANKA", 2, 0, 1, 0, 5, 1, 40);
        w.TFDQuestion(1 + i, 0.5f);
        w.TFDItem(1 + i, i, 40, i == 1 ? 0 : 1, 20, 18, 2, 0.5f + 0.1f * float(i));
    }
    QByteArray data = w.Data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TExamStatsImport import(buffer, ExamStatsTarget(single));
    import.CheckFile();
    EXPECT_TRUE(import.ReadImportExam());
    import.ReadImportQuestions();
    EXPECT_TRUE(import.CheckImportQuestions());
    const std::vector<TMapPair> pairs = import.MatchPairs();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].Expected, QStringLiteral("F"));
    TScriptedPrompts prompts;
    const TStatsImportOutcome outcome = import.Import(prompts, QStringLiteral("anna"));
    EXPECT_EQ(outcome.Saved, 1);
    EXPECT_TRUE(prompts.RecordsOf(TScriptedPrompts::TKind::Question).empty());
    auto mtf = Loaded(2);
    ASSERT_EQ(mtf->Text(0)->Stats().size(), 1u);
    const auto &items = mtf->Text(0)->Stats()[0]->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FLOAT_EQ(dynamic_cast<TMTFItemStats *>(items[2].get())->Facility(), 0.7f);
    EXPECT_EQ(dynamic_cast<TMTFItemStats *>(items[1].get())->Answer(), 0);
}

TEST_P(StatsImportTest, AQuestionFitsTheRecordsOfTheFileStylesItsStyleIsWrittenIn)
{
    // A patient management problem is delivered as a station and takes the station's records as an essay does; a
    // record of the extended-matching kind fits an extended-matching question only. The differences say so
    // before anything is written, as the import then does.
    auto problem = NewStyleQuestion(qsPMP, 1, 2, 8);
    problem->SetStatus(qstActive);
    InsertQuestion(*problem);
    const std::unique_ptr<TExam> stored = StoredExam(30, QStringLiteral("Mixed"));
    TExam &mixed = *stored;
    Place(mixed, *problem, 1);
    Place(mixed, *fQuestions[0], 2);
    TExpWriter w;
    w.Header();
    w.Exam(30, "05/03/2026", "Mixed", 2);
    w.Question(1, "BANKA", 8, 2, 2, 0, 12, 3, 40);
    w.OSCEQuestion(1, 0, 40, 30, 0.75f);
    w.OSCEItem(1, 0, 0, 40, 5);
    w.OSCEItem(1, 1, 0, 40, 7);
    // The single correct answer question's own answer, the second option, in records of the other kind.
    w.Question(2, "BANKA", 1, 3, 0, 4, 10, 2, 40);
    w.EMIQuestion(2, 1, 0.7f);
    for (int i = 1; i <= 4; ++i)
        w.EMIItem(2, i, i == 2, 1, 10);
    QByteArray data = w.Data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TExamStatsImport import(buffer, ExamStatsTarget(mixed));
    import.CheckFile();
    import.ReadImportExam();
    import.ReadImportQuestions();
    EXPECT_FALSE(import.CheckImportQuestions());
    const std::vector<TMapPair> pairs = import.MatchPairs();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].Difference, mdNone);
    EXPECT_EQ(pairs[1].Difference, mdStyle);
    EXPECT_EQ(pairs[1].Expected, import.ImportMaps()[1].fAnswer);

    TScriptedPrompts prompts;
    const TStatsImportOutcome outcome = import.Import(prompts, QStringLiteral("anna"));
    EXPECT_EQ(outcome.Saved, 1);
    EXPECT_EQ(outcome.StyleMismatch, QStringList{QStringLiteral("Question BANKA 1")});
    EXPECT_EQ(prompts.Texts(TScriptedPrompts::TKind::Note),
              QStringList{QStringLiteral("Question 1 style (Single Correct Answer) does not match imported file style "
                                         "(EMI). Statistics will not be imported.")});
    EXPECT_EQ(StatsRows("essayst"), 1);
    EXPECT_EQ(StatsRows("scast"), 0);
    const auto problemLoaded = Loaded(8);
    ASSERT_EQ(problemLoaded->Text(0)->Stats().size(), 1u);
    EXPECT_EQ(problemLoaded->Text(0)->Stats()[0]->Items().size(), 2u);
}

TEST_P(StatsImportTest, TheAnswerKeyLoadOfABanksQuestionsMapsThemAsTheirOneByOneLoadDid)
{
    // With statistics stored, so that a load that read them would differ from one that does not.
    ASSERT_EQ(RunImport(File()).Saved, 7);
    QList<int> numbers;
    for (const auto &q : fQuestions)
        numbers << q->Number();
    numbers << 99;
    const std::map<int, std::shared_ptr<TQuestion>> keys =
        TQuestionStore::LoadCurrent(QStringLiteral("banka"), numbers, llAnswerKeys);
    EXPECT_EQ(keys.size(), fQuestions.size());
    EXPECT_EQ(keys.count(99), 0u);
    for (const auto &stored : fQuestions) {
        SCOPED_TRACE(stored->Number());
        TQuestion one;
        ASSERT_TRUE(one.PartialLoadFromDatabase(QStringLiteral("BANKA"), stored->Number(), 8, -1));
        const auto found = keys.find(stored->Number());
        ASSERT_NE(found, keys.end());
        const TQuestion &key = *found->second;
        EXPECT_EQ(key.Style(), one.Style());
        EXPECT_EQ(key.BankName(), one.BankName());
        EXPECT_EQ(key.LockObject(), one.LockObject());
        EXPECT_EQ(key.UserStatus(), one.UserStatus());
        EXPECT_EQ(const_cast<TQuestion &>(key).GetChanges().Text(), one.GetChanges().Text());
        ASSERT_EQ(key.Texts().size(), one.Texts().size());
        ASSERT_NE(key.Text(0), nullptr);
        EXPECT_EQ(key.Text(0)->Items().size(), one.Text(0)->Items().size());
        EXPECT_TRUE(key.Text(0)->Stats().empty());
        for (int stem : {0, 1, 2})
            EXPECT_EQ(MapText(key, stem, key.Style(), {}), MapText(one, stem, one.Style(), {})) << stem;
        EXPECT_EQ(MapText(key, 0, qsSingleTF, {0, 2}), MapText(one, 0, qsSingleTF, {0, 2}));
        // What keys on answers alone cannot be saved whole, so no category, link or statistics record is lost.
        TQuestion copy(QStringLiteral("BANKA"), -1, stored->Number());
        ASSERT_TRUE(copy.PartialLoadFromDatabase(llAnswerKeys));
        EXPECT_THROW(TQuestionStore::Save(copy, llAll, TRowWrite::EditOnly), EDatabaseError);
    }
}

// Extended-matching questions the examination takes some stems of are read with the bank's other questions, a
// bank at a time: the check of an examination with more of them runs the same statements.
TEST_P(StatsImportTest, QuestionsTakingSomeOfTheirItemsAreReadInStatementsThatDoNotGrowWithThem)
{
    const auto check = [this](bool agrees) {
        TRun run(File(), *fExam);
        run.Import->CheckFile();
        run.Import->ReadImportExam();
        run.Import->ReadImportQuestions();
        const long long before = ExecutedStatementCount();
        // With questions added the file names fewer than the examination holds: it does not agree, but every
        // question of the examination is read.
        EXPECT_EQ(run.Import->CheckImportQuestions(), agrees);
        return ExecutedStatementCount() - before;
    };
    long long statements[3] = {0, 0, 0};
    int position = 20, number = 40, questions = int(fQuestions.size());
    for (int size = 0; size <= 2; ++size) {
        SCOPED_TRACE(size);
        for (int k = 0; k < 12 * size; ++k) {
            auto q = NewStyleQuestion(qsExtended, 1, 3, ++number);
            q->SetStatus(qstActive);
            for (int i = 0; i < 3; ++i)
                ItemOf<TEMItem>(q->Text(0), i)->SetAnswer(1 + (i + k) % 3);
            InsertQuestion(*q);
            Select(*q, {k % 3});
            Place(*fExam, *q, position);
            position += 2;
            ++questions;
        }
        statements[size] = check(size == 0);
    }
    // The first check also readies the statements the connection keeps.
    EXPECT_EQ(statements[1], statements[2]);
    EXPECT_LE(statements[2], questions);
}

TEST_P(StatsImportTest, AnswerKeysReadTogetherAreEachQuestionsOwnInEveryLanguage)
{
    // Two languages whose keys differ, and a question of the same number in another bank: every question takes
    // its own rows of the tables read for all of them, and a number that is not there takes none.
    const auto stored = [](TQuestionStyle style, int number, const QString &bank,
                           const std::function<void(TQuestion &, int)> &set) {
        auto q = NewStyleQuestion(style, 2, 3, number, bank);
        q->SetStatus(qstActive);
        for (int language = 0; language < 2; ++language) {
            set(*q, language);
            q->Text(language)->SetText(QByteArrayLiteral("{\\rtf1 Stem}"));
            q->Text(language)->SetFeedback(QByteArrayLiteral("{\\rtf1 Why}"));
        }
        InsertQuestion(*q);
    };
    stored(qsMultipleTF, 21, QStringLiteral("BANKA"), [](TQuestion &q, int language) {
        for (int i = 0; i < 3; ++i)
            ItemOf<TMTFItem>(q.Text(language), i)->SetAnswer(i == language ? 0 : 1);
    });
    stored(qsExtended, 22, QStringLiteral("BANKA"), [](TQuestion &q, int language) {
        for (int i = 0; i < 3; ++i)
            ItemOf<TEMItem>(q.Text(language), i)->SetAnswer(1 + (i + language) % 3);
    });
    stored(qsSingleCA, 21, QStringLiteral("BANKB"),
           [](TQuestion &q, int language) { TextOf<TSCAQuestion>(q, language)->SetAnswer(3 - language); });
    const auto keyOf = [](const TQuestion &q, int language) {
        Defaults->Language = language;
        QStringList stems;
        for (int stem : {1, 2, 3}) {
            TQuestionMap m;
            m.fBankItemNo = stem;
            FillMapFromQuestion(m, q, {}, q.Style());
            stems << QStringLiteral("%1/%2/%3").arg(m.fAnswer).arg(m.fItems).arg(m.fSetItems);
        }
        Defaults->Language = 0;
        return QStringLiteral("%1 %2 %3").arg(q.Style()).arg(q.Texts().size()).arg(stems.join(QLatin1Char(' ')));
    };
    for (const QString &bank : {QStringLiteral("BANKA"), QStringLiteral("BANKB")}) {
        const auto keys = TQuestionStore::LoadCurrent(bank, {21, 22, 1, 98}, llAnswerKeys);
        EXPECT_EQ(keys.count(98), 0u);
        for (int number : {21, 22, 1}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(bank).arg(number).toStdString());
            TQuestion one;
            const bool there = one.PartialLoadFromDatabase(bank, number, llAll, -1);
            ASSERT_EQ(keys.count(number), there ? 1u : 0u);
            if (!there)
                continue;
            const TQuestion &key = *keys.at(number);
            for (int language : {0, 1}) {
                EXPECT_EQ(keyOf(key, language), keyOf(one, language)) << language;
                // The rich texts, the bulk of the rows, are no part of a key (the fixture's question 1 has none).
                if (number == 1)
                    continue;
                ASSERT_FALSE(one.Text(language)->Text().isEmpty());
                EXPECT_TRUE(key.Text(language)->Text().isEmpty()) << language;
                EXPECT_TRUE(key.Text(language)->Feedback().isEmpty()) << language;
            }
        }
    }
    // And the keys are the ones stored, language by language and bank by bank.
    const auto a = TQuestionStore::LoadCurrent(QStringLiteral("BANKA"), {21, 22}, llAnswerKeys);
    const auto b = TQuestionStore::LoadCurrent(QStringLiteral("BANKB"), {21}, llAnswerKeys);
    const auto answer = [](const TQuestion &q, int language, int stem) {
        Defaults->Language = language;
        TQuestionMap m;
        m.fBankItemNo = stem;
        FillMapFromQuestion(m, q, {}, q.Style());
        Defaults->Language = 0;
        QString codes;
        for (QChar c : m.fAnswer)
            codes += c.isLetter() ? QString(c) : QString::number(c.unicode());
        return QStringLiteral("%1/%2").arg(codes).arg(m.fItems);
    };
    EXPECT_EQ(answer(*a.at(21), 0, 0), QStringLiteral("FTT/0"));
    EXPECT_EQ(answer(*a.at(21), 1, 0), QStringLiteral("TFT/0"));
    for (int language : {0, 1})
        for (int stem : {1, 2, 3})
            EXPECT_EQ(answer(*a.at(22), language, stem), QStringLiteral("%1/3").arg(1 + (stem - 1 + language) % 3))
                << language << " " << stem;
    // A single correct answer keeps one answer for every language, its lowest language's.
    EXPECT_EQ(answer(*b.at(21), 0, 0), QStringLiteral("3/0"));
    EXPECT_EQ(answer(*b.at(21), 1, 0), QStringLiteral("3/0"));
}

TEST_P(StatsImportTest, TheImportsAnswerKeysMapEveryQuestionAsItsWholeLoadDoes)
{
    // Every style of the fixture, with statistics stored (a read that took them would differ), and questions of
    // two languages whose answers and numbering differ, of the same numbers in two banks and of two styles.
    ASSERT_EQ(RunImport(File()).Saved, 7);
    const auto stored = [](TQuestionStyle style, int number, const QString &bank,
                           const std::function<void(TQuestion &, int)> &set) {
        auto q = NewStyleQuestion(style, 2, 3, number, bank);
        q->SetStatus(qstActive);
        for (int language = 0; language < 2; ++language) {
            set(*q, language);
            q->Text(language)->SetItemNumbering(language == 0 ? nsRoman : nsLowerCase);
        }
        InsertQuestion(*q);
    };
    const auto trueFalse = [](TQuestion &q, int language) {
        for (int i = 0; i < 3; ++i)
            ItemOf<TMTFItem>(q.Text(language), i)->SetAnswer(i == language ? 0 : i == 2 ? 2 : 1);
    };
    const auto single = [](TQuestion &q, int language) { TextOf<TSCAQuestion>(q, language)->SetAnswer(3 - language); };
    stored(qsMultipleTF, 21, QStringLiteral("BANKA"), trueFalse);
    stored(qsSingleCA, 22, QStringLiteral("BANKA"), single);
    stored(qsSingleCA, 21, QStringLiteral("BANKB"), single);
    stored(qsMultipleTF, 2, QStringLiteral("BANKB"), trueFalse);
    stored(qsExtended, 1, QStringLiteral("BANKB"), [](TQuestion &q, int language) {
        for (int i = 0; i < 3; ++i)
            ItemOf<TEMItem>(q.Text(language), i)->SetAnswer(1 + (i + language) % 3);
    });
    // What the matching and the writing take of a question, in both languages, whole and with items chosen.
    const auto keyOf = [](const TQuestion &q) {
        QStringList parts{QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(q.Style())
                              .arg(q.BankName(), q.LockObject())
                              .arg(q.Version())
                              .arg(q.Texts().size())};
        for (int language : {0, 1}) {
            Defaults->Language = language;
            for (int stem : {0, 1, 2, 3})
                parts << MapText(q, stem, q.Style(), {});
            parts << MapText(q, 0, qsSingleTF, {0, 2});
            if (const TBaseQuestion *text = q.Text(language))
                parts << QStringLiteral("language %1").arg(text->Language());
        }
        Defaults->Language = 0;
        return parts.join(QLatin1Char(' '));
    };
    const QList<int> numbers{1, 2, 3, 4, 5, 6, 7, 21, 22, 98};
    for (const QString &bank : {QStringLiteral("banka"), QStringLiteral("BANKB")}) {
        const std::map<int, std::shared_ptr<TQuestion>> keys = LoadAnswerKeys(bank, numbers);
        for (int number : numbers) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(bank).arg(number).toStdString());
            TQuestion whole;
            const bool there = whole.PartialLoadFromDatabase(bank, number, llAll, -1);
            ASSERT_EQ(keys.count(number), there ? 1u : 0u);
            if (!there)
                continue;
            const TQuestion &key = *keys.at(number);
            EXPECT_EQ(keyOf(key), keyOf(whole));
            ASSERT_NE(key.Text(0), nullptr);
            EXPECT_TRUE(key.Text(0)->Stats().empty());
        }
    }
    // And the keys are the stored ones: a true/false question's per language, a single answer's its lowest
    // language's in both.
    const auto keys = LoadAnswerKeys(QStringLiteral("BANKA"), {21, 22});
    const auto answer = [](const TQuestion &q, int language) {
        Defaults->Language = language;
        TQuestionMap m;
        FillMapFromQuestion(m, q, {}, q.Style());
        Defaults->Language = 0;
        QString codes;
        for (QChar c : m.fAnswer)
            codes += c.isLetter() ? QString(c) : QString::number(c.unicode());
        return QStringLiteral("%1/%2").arg(codes).arg(int(m.fNumberStyle));
    };
    EXPECT_EQ(answer(*keys.at(21), 0), QStringLiteral("FTD/%1").arg(int(nsRoman)));
    EXPECT_EQ(answer(*keys.at(21), 1), QStringLiteral("TFD/%1").arg(int(nsLowerCase)));
    EXPECT_EQ(answer(*keys.at(22), 0), QStringLiteral("3/%1").arg(int(nsRoman)));
    EXPECT_EQ(answer(*keys.at(22), 1), QStringLiteral("3/%1").arg(int(nsLowerCase)));
}

TEST(StatsImportMaps, AQuestionWithoutATextInTheLanguageIsMappedUnlessItIsAStation)
{
    for (const TQuestionStyle style : {qsSingleCA, qsMultipleTF, qsExtended, qsOSCE}) {
        SCOPED_TRACE(int(style));
        TQuestion q;
        q.SetStyle(style);
        ASSERT_EQ(q.Text(Defaults->Language), nullptr);
        TQuestionMap m;
        m.fBankItemNo = 1;
        EXPECT_EQ(FillMapFromQuestion(m, q, {}, style), style != qsOSCE);
        EXPECT_TRUE(m.fAnswer.isEmpty());
    }
}

TEST_P(StatsImportTest, AQuestionOfBothSectionsOfAFileTakesBothRecordsUnderOneLock)
{
    // Two sittings of other subjects in one file: each question is read once and stores two records.
    QByteArray second = File();
    second.replace(265 + 284, 7, "Surgery");
    const TStatsImportOutcome outcome = RunImport(File() + second);
    EXPECT_TRUE(outcome.Locked.isEmpty()) << outcome.Report().toStdString();
    EXPECT_EQ(outcome.Saved, 14) << outcome.Report().toStdString();
    for (const char *table : {"scast", "mtfst", "stfst", "emst", "swast", "oscest", "essayst"})
        EXPECT_EQ(StatsRows(table), 2) << table;
    EXPECT_EQ(Loaded(4)->Text(0)->Stats().size(), 2u);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM [dbo].[locks]")), 0);
}

TEST_P(StatsImportTest, ABankQuestionDeletedSinceTheSittingIsNamedAndTheRestStored)
{
    ExecSql(Db(), QStringLiteral("DELETE FROM [dbo].[qn] WHERE [bank] = 'BANKA' AND [number] = 3"));
    const TStatsImportOutcome outcome = RunImport(File());
    EXPECT_EQ(outcome.Saved, 6) << outcome.Report().toStdString();
    EXPECT_EQ(StatsRows("stfst"), 0);
    EXPECT_EQ(StatsRows("scast"), 1);
    EXPECT_EQ(StatsRows("emst"), 1);
    EXPECT_TRUE(outcome.Report().contains(QLatin1String("BANKA 3"))) << outcome.Report().toStdString();
    EXPECT_NE(Statuses.last(), QStringLiteral("Import Complete"));
}

TEST_P(StatsImportTest, AManifestStandsForItsExaminationsAndNumbersTheStatistics)
{
    TStatsTarget manifest;
    manifest.Manifest = true;
    manifest.Number = 500;
    manifest.Name = QStringLiteral("Spring sittings");
    manifest.Date = EncodeDate(2026, 3, 5);
    manifest.Questions = 8;
    manifest.ExamNos = {10};
    QByteArray data = File(10, 1, 500, "Spring sittings");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TExamStatsImport import(buffer, manifest);
    import.CheckFile();
    EXPECT_TRUE(import.ReadImportExam()) << import.ExamRecord().TestName.toStdString();
    import.ReadImportQuestions();
    EXPECT_TRUE(import.CheckImportQuestions());
    TScriptedPrompts prompts;
    EXPECT_EQ(import.Import(prompts, QStringLiteral("anna")).Saved, 7);
    EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Loaded(1)->Text(0)->Stats()[0]->TestNo(), 500);
}

// Another user saves a question while the import is under way (after the file's questions were read, before the
// statistics are written): the history line and status that user saved stay, and the import adds its own line to
// them, instead of writing back the question's row as it was read.
TEST_P(StatsImportTest, WhatAnotherUserSavedInAQuestionMeanwhileStays)
{
    Defaults->CheckStatus = false;
    TRun run(File(), *fExam);
    run.Import->CheckFile();
    run.Import->ReadImportExam();
    run.Import->ReadImportQuestions();
    ASSERT_TRUE(run.Import->CheckImportQuestions());
    const QString saved = Loaded(1)->GetChanges().Text() + QStringLiteral("bob: Retired after review\r\n");
    {
        QSqlDatabase other = OpenSecondConnection();
        ExecSql(other, "UPDATE [dbo].[qn] SET [changes] = :h, [userst] = 5 WHERE [bank] = 'BANKA' AND [number] = 1",
                {{":h", saved}});
    }
    TScriptedPrompts prompts;
    EXPECT_EQ(run.Import->Import(prompts, QStringLiteral("anna")).Saved, 7);
    const auto q = Loaded(1);
    EXPECT_EQ(q->UserStatus(), 5);
    EXPECT_TRUE(q->GetChanges().Text().contains(QStringLiteral("bob: Retired after review")))
        << q->GetChanges().Text().toStdString();
    EXPECT_TRUE(q->GetChanges().Text().contains(QStringLiteral("Statistics imported.")))
        << q->GetChanges().Text().toStdString();
    EXPECT_EQ(Loaded(2)->UserStatus(), fQuestions[1]->UserStatus()) << "an untouched question keeps its own";
}

// Two workstations import the same sitting at the same moment, as real processes: each saves every question, the
// one that writes second replaces the first one's records instead of adding to them, the history keeps one line of
// the import, no lock is left, and the embedded database file stays whole.
TEST_P(StatsImportTest, TwoWorkstationsImportingOneSittingAtOnceLeaveItStoredOnce)
{
    const QString path = TempPath(QStringLiteral("sitting.exp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(File());
    file.close();
    std::vector<std::unique_ptr<QProcess>> users;
    for (int i = 0; i < 2; ++i) {
        users.push_back(testsupport::StartTestChild("StatsImporter", ChildDatabaseArguments() << path));
        ASSERT_TRUE(users.back());
    }
    for (auto &u : users)
        ASSERT_EQ(testsupport::WaitForLine(*u, {QStringLiteral("ready")}), QStringLiteral("ready"));
    for (auto &u : users) {
        u->write("go\n");
        u->waitForBytesWritten(10000);
    }
    for (auto &u : users) {
        ASSERT_TRUE(u->waitForFinished(50000));
        EXPECT_EQ(u->exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(u->readAllStandardOutput()).trimmed().split(u'\n').last(), "saved 7");
    }
    for (const char *table : {"scast", "mtfst", "stfst", "emst", "swast", "oscest", "essayst"})
        EXPECT_EQ(StatsRows(table), 1) << table;
    EXPECT_EQ(Loaded(1)->GetChanges().Text().count(QStringLiteral("Statistics imported.")), 1)
        << Loaded(1)->GetChanges().Text().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks]"), 0);
    if (IsSQLite()) {
        QSqlQuery check = Sql("PRAGMA integrity_check");
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), "ok");
    }
}

// Two workstations import two sittings of the same questions at once: the second writes its records while the first
// still waits to write the questions' rows (another session holds one of them), so neither has committed when
// both have written their own. Each saves every question and the item-statistics sums count both sittings, as the
// rows grouped give them.
TEST_P(StatsImportTest, TwoSittingsOfTheSameQuestionsImportedAtOnceBothCountInTheSums)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database lets one writer in at a time";
    const std::unique_ptr<TExam> second = StoredExam(11, QStringLiteral("Finals 11"));
    int position = 1;
    for (auto &q : fQuestions) {
        Place(*second, *q, position);
        position += q->Style() == qsExtended ? 2 : 1;
    }
    std::vector<std::unique_ptr<QProcess>> users;
    for (int exam : {10, 11}) {
        const QString path = TempPath(QStringLiteral("sitting%1.exp").arg(exam));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(File(10, 1, exam, "Finals " + QByteArray::number(exam)));
        file.close();
        users.push_back(
            testsupport::StartTestChild("StatsImporter", ChildDatabaseArguments() << path << QString::number(exam)));
        ASSERT_TRUE(users.back());
    }
    for (auto &u : users)
        ASSERT_EQ(testsupport::WaitForLine(*u, {QStringLiteral("ready")}), QStringLiteral("ready"));
    QSqlDatabase other = OpenSecondConnection();
    ASSERT_TRUE(other.transaction());
    QSqlQuery held(other);
    ASSERT_TRUE(held.exec("SELECT number FROM qn WHERE bank = 'BANKA' AND number = 7 AND version = -1 FOR UPDATE"));
    for (auto &u : users) {
        u->write("go\n");
        u->waitForBytesWritten(10000);
    }
    // One import waits for the held row, the other for the first import.
    QElapsedTimer waited;
    waited.start();
    int waiting = 0;
    while (waiting < 2 && waited.elapsed() < 30000) {
        QThread::msleep(50);
        waiting = Count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                        "wait_event_type = 'Lock'");
    }
    EXPECT_EQ(waiting, 2) << "the imports did not both come to wait within 30 s";
    ASSERT_TRUE(other.rollback());
    for (auto &u : users) {
        ASSERT_TRUE(u->waitForFinished(50000)) << "an import was still running after 50 s";
        EXPECT_EQ(u->exitCode(), 0) << u->readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(u->readAllStandardOutput()).trimmed().split(u'\n').last(), "saved 7");
    }
    for (const char *table : {"mtfst", "emst"})
        EXPECT_EQ(StatsRows(table), 2) << table;
    for (const auto &[items, uses] : {std::pair{"mtfitst", "mtfst"}, std::pair{"emitst", "emst"}}) {
        SCOPED_TRACE(items);
        const QString grouped =
            QStringLiteral("SELECT i.[qnnumber], i.[itemnumber], COUNT(i.[facility]) AS [n], SUM(i.[facility]) AS "
                           "[total] FROM [dbo].[%1] i WHERE EXISTS (SELECT 1 FROM [dbo].[%2] s WHERE s.[bank] = "
                           "i.[bank] AND s.[qnnumber] = i.[qnnumber] AND s.[version] = i.[version] AND s.[testno] = "
                           "i.[testno]) GROUP BY i.[qnnumber], i.[itemnumber]")
                .arg(QLatin1String(items), QLatin1String(uses));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM (%1) g FULL JOIN [dbo].[%2sum] m ON m.[qnnumber] = "
                                       "g.[qnnumber] AND m.[itemnumber] = g.[itemnumber] WHERE g.[n] IS NULL OR "
                                       "m.[facilities] IS NULL OR m.[facilities] <> g.[n] OR "
                                       "ABS(m.[facilitysum] - g.[total]) > 0.0001")
                            .arg(grouped, QLatin1String(items))),
                  0);
        EXPECT_EQ(Count(QStringLiteral("SELECT MIN([facilities]) FROM [dbo].[%1sum]").arg(QLatin1String(items))), 2)
            << "each item counts both sittings";
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks]"), 0);
}

// Another user has a question open and is saving it just as an import of a sitting that question was sat in starts:
// the save has touched that user's lock and goes on to rewrite the question's records, the import's sitting's
// among them. The import waits for that user without holding any of those records, so the save goes through, and
// the import then passes the question over as in use.
TEST_P(StatsImportTest, AnImportNeverHoldsTheRecordsAUserSavingTheQuestionRewrites)
{
    if (IsSQLite())
        GTEST_SKIP() << "the embedded database lets one writer in at a time";
    ASSERT_EQ(RunImport(File()).Saved, 7);
    TLock held(MainConnection(), QStringLiteral("Question"), 0, QStringLiteral("bob"), QStringLiteral("BANKA_2"),
               QStringLiteral("qn"));
    ASSERT_TRUE(held.Obtain());
    const QString path = TempPath(QStringLiteral("sitting.exp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(File());
    file.close();
    auto user = testsupport::StartTestChild("StatsImporter", ChildDatabaseArguments() << path);
    ASSERT_TRUE(user);
    ASSERT_EQ(testsupport::WaitForLine(*user, {QStringLiteral("ready")}), QStringLiteral("ready"));
    QSqlDatabase saving = OpenSecondConnection();
    ASSERT_TRUE(saving.transaction());
    QSqlQuery save(saving);
    ASSERT_TRUE(save.exec("UPDATE locks SET lockedby = lockedby WHERE type = 'qn' AND object = 'BANKA_2'"));
    user->write("go\n");
    user->waitForBytesWritten(10000);
    QElapsedTimer waited;
    waited.start();
    while (Count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = "
                 "'Lock'") < 1 &&
           waited.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_LT(waited.elapsed(), 30000) << "the import did not come to wait for the user's save within 30 s";
    EXPECT_TRUE(save.exec("DELETE FROM mtfst WHERE bank = 'BANKA' AND qnnumber = 2"))
        << save.lastError().text().toStdString();
    ASSERT_TRUE(saving.rollback());
    ASSERT_TRUE(user->waitForFinished(50000)) << "the import was still running after 50 s";
    EXPECT_EQ(user->exitCode(), 0) << user->readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(user->readAllStandardOutput()).trimmed().split(u'\n').last(), "saved 6");
}

// The database server goes away while the statistics are being written: the import fails with the reason, the
// program goes on (the locks it could not give back are its own to take again), and once the server is back the
// same import stores the sitting whole.
TEST_P(StatsImportTest, AServerGoneWhileTheStatisticsAreWrittenFailsAndTheImportGoesThroughOnceItIsBack)
{
    if (IsSQLite())
        GTEST_SKIP() << "only a database server can go away under the program";
    bool failed = false;
    try {
        RunImport(File(), TPromptAnswer::Yes, nullptr, [this] { SetServerAway(true); });
    } catch (const std::exception &e) {
        failed = true;
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("connection to the database was lost")) << e.what();
    }
    EXPECT_TRUE(failed);
    SetServerAway(false);
    EXPECT_EQ(StatsRows("scast"), 0);
    EXPECT_EQ(RunImport(File()).Saved, 7);
    for (const char *table : {"scast", "mtfst", "stfst", "emst", "swast", "oscest", "essayst"})
        EXPECT_EQ(StatsRows(table), 1) << table;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[locks]"), 0);
}

// The server is lost when the file's questions are looked up in their banks: the check says they could not be
// checked and why, and raises, so that no question is said not to be in its bank and no import is offered anyway.
TEST_P(StatsImportTest, QuestionsThatCannotBeLookedUpAreSaidUncheckedNeverNotFound)
{
    if (IsSQLite())
        GTEST_SKIP() << "only a database server can be lost under the program";
    TRun run(File(), *fExam);
    run.Import->CheckFile();
    run.Import->ReadImportExam();
    run.Import->ReadImportQuestions();
    SetServerAway(true);
    QString why;
    try {
        const bool agreed = run.Import->CheckImportQuestions();
        ADD_FAILURE() << "checked behind a lost server, agreeing: " << agreed;
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    SetServerAway(false);
    EXPECT_TRUE(why.contains("could not be checked: the connection to the database was lost")) << why.toStdString();
    EXPECT_FALSE(why.contains("not found")) << why.toStdString();
}

TH_INSTANTIATE_DB_TEST(StatsImportTest);

} // namespace
