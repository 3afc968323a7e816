// The question report seen from outside: the report of a question of every style is saved as RTF with its
// paper and margins, read back with the RTF reader, and its plain lines compared with the layouts users see.
#include "document/QuestionReport.h"
#include "document/OvRichEdit.h"
#include "document/RichEditPreview.h"
#include "document/RichPaging.h"
#include "model/EMQuestion.h"
#include "model/EMStats.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/OSCEStats.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/PrintTestSupport.h"

#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

namespace
{

QByteArray Rtf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

int Pictures(const QTextDocument &doc)
{
    int count = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++count;
    return count;
}

} // namespace

class QuestionReportTest : public doctest::SettingsDbTest
{
protected:
    void SetUp() override
    {
        SettingsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallQuestionReport();
        // Correct answers score 2 unless the question says otherwise; stems are numbered 1., 2., ...
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status], [correct], [incorrect], [void], "
            "[qnnumbering], [qnsep], [itemnumbering], [itemsep]) VALUES ('BANKA', 'Anatomy Bank', 2, 2, 0, 0, 1, '.', "
            "4, '.')");
        Defaults->Languages = 1;
        Defaults->Language = 0;
        Defaults->QuestLabel = Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->StationLabel = QStringLiteral("Station");
        Defaults->ItemLabel = QStringLiteral("Item");
        Defaults->OptionLabel = QStringLiteral("Option");
        Defaults->CorrectLabel = QStringLiteral("Correct");
        Defaults->PassMarkLabel = QStringLiteral("Pass Mark");
        Defaults->CCTScoreLabel = QStringLiteral("CCT Score");
        Defaults->CategoryLabel = QStringLiteral("Category");
        Defaults->ExamLabel = QStringLiteral("Examination");
        Defaults->PosFeedbackLabel = QStringLiteral("Feedback");
        Defaults->NegFeedbacklabel = QStringLiteral("Negative Feedback");
        Defaults->DateFormat = QStringLiteral("dd/mm/yyyy");
        Defaults->ObjectivesTable = false;
        Defaults->Font = TFont(QStringLiteral("Arial"), 10);
        Defaults->QuestionFont = TFont(QStringLiteral("Times New Roman"), 11);
        Defaults->ItemFont = TFont(QStringLiteral("Times New Roman"), 11);
        fOptions.OutputDevice = sodFile;
        fOptions.QnNumbering = nsNumeric;
        fOptions.QnSeparator = QStringLiteral(".");
        fOptions.BankName = QStringLiteral("BANKA");
    }

    void Sql(const char *sql) { ExecSqlValues(Db(), QString::fromLatin1(sql), {}); }

    // A question of the style in bank BANKA with the bank's default items and the given texts.
    std::unique_ptr<TQuestion> NewQuestion(TQuestionStyle style, const QString &text, const QStringList &items)
    {
        auto q = std::make_unique<TQuestion>();
        q->SetStyle(style);
        q->SetBankName(QStringLiteral("BANKA"));
        q->SetNumber(7);
        q->SetBankNumber(7);
        TQuestionBankDefaults bank;
        bank.DefaultNoItems = int(items.size());
        bank.DefaultNoOptions = 3;
        q->CreateQuestion(&bank);
        TBaseQuestion *t = q->Text(0);
        t->SetText(Rtf(text));
        for (int i = 0; i < int(items.size()) && i < int(t->Items().size()); ++i)
            t->GetItem(i)->SetText(Rtf(items[i]));
        return q;
    }

    // The report of the questions as RTF on disk, read back: its plain lines (and the document for pictures).
    QStringList Report(std::initializer_list<TQuestion *> questions, const QString &name = QStringLiteral("r.rtf"))
    {
        TOvRichEdit report;
        for (TQuestion *q : questions)
            q->PrintToFile(report, fOptions);
        report.SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], TRect{125, 50, 125, 50});
        fFile = fTempDir.filePath(name);
        EXPECT_TRUE(report.SaveWithMargins(fFile, false));
        QFile f(fFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        fRead.LoadRtf(f.readAll());
        printtest::KeepOutput(fFile);
        return fRead.Lines();
    }

    TReportOptions fOptions;
    QString fFile;
    TRichDocument fRead;
};

TEST_P(QuestionReportTest, SingleCorrectAnswerWithTitleItemsStarDetailsAndScores)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Which bone is in the arm?"),
                         {QStringLiteral("Femur"), QStringLiteral("Humerus"), QStringLiteral("Tibia")});
    q->SetTitle(QStringLiteral("Arm bones"));
    q->SetQnTime(90);
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    sca->SetAnswer(2);
    sca->SetCorrect(NAN); // takes the bank's 2
    sca->SetPassMark(NAN);
    fOptions.Title = fOptions.BankQnNo = fOptions.QuestionText = fOptions.ShowCorrectStar = true;
    fOptions.ShowCorrect = fOptions.ShowScores = fOptions.Time = fOptions.Style = true;
    const QStringList lines = Report({q.get()});
    const QStringList expected = {
        "Arm bones",
        "",
        "BANKA - Question 7\t ",
        "7.\tWhich bone is in the arm?",
        "A.\tFemur",
        "B.\t* Humerus",
        "C.\tTibia",
        "Question Style:\tSingle Correct Answer",
        "Time for Completion:\t90s",
        "Correct:\tB",
        "Scores:",
        "Correct Score:\t2.00",
        "Incorrect Score: \t0.00",
        "Void Score: \t0.00",
        "Pass Mark: \tNAN",
        "Ebel Score:\t0.00",
        "CCT Score:\t0.00",
    };
    EXPECT_EQ(lines.join('|').toStdString(), expected.join('|').toStdString());

    // Without the time, the title and the number: no time line, no title lines, the text unnumbered.
    q->SetQnTime(0);
    q->SetTitle(QString());
    fOptions.QnNumbering = nsNone;
    fOptions.ShowCorrect = fOptions.ShowScores = fOptions.BankQnNo = fOptions.Style = false;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "Which bone is in the arm?|A.\tFemur|B.\t* Humerus|C.\tTibia");
}

TEST_P(QuestionReportTest, HotspotItemsAndFeedbackWithoutText)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Click the heart"), {QStringLiteral("one"), QStringLiteral("two")});
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    sca->SetHotspots(true);
    sca->SetFeedback(Rtf(QStringLiteral("Well done")));
    fOptions.QuestionText = true;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\tClick the heart|A.\t{Hotspot}|B.\t{Hotspot}");

    // Feedback without the text: the number, then the question's feedback paragraph after one blank line, no
    // item texts.
    fOptions.QuestionText = false;
    fOptions.ShowFeedback = true;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\t||Feedback:|Well done");
}

TEST_P(QuestionReportTest, TrueFalseStylesListCorrectAnswersAndScores)
{
    auto mtf = NewQuestion(qsMultipleTF, QStringLiteral("About the heart"),
                           {QStringLiteral("It has four chambers"), QStringLiteral("It is a bone")});
    auto *m = dynamic_cast<TMTFQuestion *>(mtf->Text(0));
    m->MTFItem(0)->SetAnswer(1);
    m->MTFItem(1)->SetAnswer(0);
    auto stf = NewQuestion(qsSingleTF, QStringLiteral("The sky is blue"), {});
    dynamic_cast<TSTFQuestion *>(stf->Text(0))->SetAnswer(1);
    fOptions.QuestionText = fOptions.ShowCorrect = true;
    const QStringList lines = Report({mtf.get(), stf.get()});
    EXPECT_EQ(lines.join('|').toStdString(), "7.\tAbout the heart|A.\tIt has four chambers|B.\tIt is a bone|"
                                             "Corrects:|A:\tTrue|B:\tFalse|7.\tThe sky is blue|Correct:\tTrue");

    // An examination print of two selected items: the list shows only those.
    dynamic_cast<TItem *>(m->GetItem(1))->SetExamStatus(estSelected);
    fOptions.ItemsSelected = true;
    fOptions.QuestionText = false;
    EXPECT_EQ(Report({mtf.get()}).join('|').toStdString(), "Corrects:\tB:\tFalse");
}

TEST_P(QuestionReportTest, ExtendedMatchingOptionsHeadingFollowsTheVocabulary)
{
    auto q = NewQuestion(qsExtended, QStringLiteral("Match the organ"),
                         {QStringLiteral("Pumps blood"), QStringLiteral("Filters blood")});
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    const QStringList options = {"Heart", "Kidney", "Liver"};
    for (int i = 0; i < int(em->Options().size()); ++i)
        em->Options()[std::size_t(i)]->SetText(Rtf(options[i]));
    em->Stem(0)->SetAnswer(1);
    em->Stem(1)->SetAnswer(2);
    fOptions.QuestionText = fOptions.ShowCorrect = true;
    fOptions.QnNumbering = nsNone;
    const QStringList lines = Report({q.get()});
    EXPECT_EQ(lines.join('|').toStdString(), "Options:|A.\tHeart|B.\tKidney|C.\tLiver||Match the organ|"
                                             "1.\tPumps blood|2.\tFilters blood|Corrects:|Item 1:\tA|Item 2:\tB");

    // A label already ending in a lower-case "s" gets no second one; an upper-case "S" gets one.
    for (const auto &[label, heading] : {std::pair{"Answers", "Answers:"}, std::pair{"ANSWERS", "ANSWERSs:"}}) {
        Defaults->OptionLabel = QString::fromLatin1(label);
        EXPECT_EQ(Report({q.get()}).value(0), QString::fromLatin1(heading));
    }
}

TEST_P(QuestionReportTest, EssayShortAnswerAndStationScores)
{
    auto essay = NewQuestion(qsEssay, QStringLiteral("Describe the heart"), {QStringLiteral("Part one")});
    auto *e = dynamic_cast<TEssayQuestion *>(essay->Text(0));
    e->Part(0)->SetScore(5);
    e->SetMaxScore(10);
    auto swa = NewQuestion(qsShortEssay, QStringLiteral("Name a bone"), {});
    auto *s = dynamic_cast<TSWAQuestion *>(swa->Text(0));
    s->SetMaxScore(3);
    s->SetAnswer(Rtf(QStringLiteral("Femur")));
    fOptions.QuestionText = fOptions.ShowScores = fOptions.EssayModel = fOptions.EssayMarks = true;
    fOptions.QnNumbering = nsNone;
    const QStringList lines = Report({essay.get(), swa.get()});
    const QString all = lines.join('|');
    EXPECT_TRUE(all.contains("Available Marks:\t5.00")) << all.toStdString();
    EXPECT_TRUE(all.contains("Scores:|Item A:\t5.00||Maximum Score:\t10.00|Pass Mark:\t0.00|Ebel Score: \t0.00|"
                             "CCT Score:\t0.00"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Model Answer:|Femur")) << all.toStdString();
    EXPECT_TRUE(all.contains("Scores:|Maximum Score:\t3.00|Pass Mark:\t0.00")) << all.toStdString();

    auto station = NewQuestion(qsOSCE, QStringLiteral("Take a history"), {QStringLiteral("Greets the patient")});
    fOptions = TReportOptions{};
    fOptions.OutputDevice = sodFile;
    fOptions.ShowScores = true;
    const QString st = Report({station.get()}).join('|');
    EXPECT_TRUE(st.contains("Station Scores:|Maximum Score:\t")) << st.toStdString();
    EXPECT_TRUE(st.contains("Sheet:\tCandidate Sheet")) << st.toStdString();
}

// A single-correct-answer entry: 100 candidates over four options plus blank and multiple answers.
std::unique_ptr<TSCAQnStats> SCAEntry(int testNo, TDateTime date, int cands, float mean)
{
    auto s = std::make_unique<TSCAQnStats>(QStringLiteral("BANKA"));
    s->SetTestNo(testNo);
    s->SetTestDate(date);
    s->SetNoOfCands(cands);
    s->SetMean(mean);
    s->SetAnswer(1);
    s->SetFacility(0.6f);
    s->SetItemDisc(NAN);
    for (int k = 1; k <= 5; ++k)
        s->SetPentiles(k, 20.0f * float(k));
    const struct {
        int itemNo, resp;
        float disc, pc;
    } rows[] = {{-2, 2, 0, 0},      {-1, 3, 0, 0},      {0, 20, -0.2f, 40},
                {1, 60, 0.35f, 55}, {2, 10, -0.1f, 45}, {3, 5, NAN, 0}};
    for (const auto &r : rows) {
        auto item = std::make_unique<TSCAItemStats>();
        item->SetItemNo(r.itemNo);
        item->SetThisResp(r.resp);
        item->SetItemDisc(r.disc);
        item->SetTestPCMean(r.pc);
        item->SetTopThird(r.resp / 2);
        item->SetTestMean(0.5f);
        s->Items().push_back(std::move(item));
    }
    return s;
}

TEST_P(QuestionReportTest, StatisticsTablesDiscriminationBarChartsAndSummary)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Text"), {"a", "b", "c", "d"});
    TBaseQuestion *t = q->Text(0);
    t->Stats().push_back(SCAEntry(12, 46000, 100, 0.5f));
    t->Stats().push_back(SCAEntry(11, 45000, 50, 0.8f));
    fOptions.MostRecentStats = 1;
    fOptions.StatsName = fOptions.StatsCands = fOptions.StatsMean = fOptions.StatsFacility = true;
    fOptions.StatsDiscrim = fOptions.StatsCorrect = fOptions.StatsItemDisc = fOptions.StatsPercent = true;
    fOptions.StatsTimesUsed = fOptions.StatsTotalCands = fOptions.StatsMeanFacility = true;
    fOptions.StatsPentiles = fOptions.StatsFreqPie = true;
    const QStringList lines = Report({q.get()});
    const QString all = lines.join('|');
    EXPECT_TRUE(all.contains("Most Recent Statistics:|Examination Number:\t12|Number of Candidates:\t100|"
                             "Mean Score:\t0.50|Facility:\t0.60|Discrimination:\tn/a|Correct:\tB"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Response Analysis:|Response\tPercent\t|Multi\t2.00|Blank\t3.00|A\t20.00|"))
        << all.toStdString();
    const QString header = "\tP\tR\tM\t" + QString(40, ' ') + "0";
    EXPECT_TRUE(lines.contains(header)) << all.toStdString();
    EXPECT_TRUE(lines.contains("B\t0.600\t0.350\t55.0\t" + QString(47, ' ') + "| 60 *")) << all.toStdString();
    EXPECT_TRUE(lines.contains("A\t0.200\t-0.200\t40.0\t" + QString(36, ' ') + "| 20")) << all.toStdString();
    EXPECT_TRUE(lines.contains("D\t0.050\tn/a\t0.0")) << "no bar without R";
    EXPECT_TRUE(lines.contains("Void\t0.050")) << all.toStdString();
    EXPECT_EQ(Pictures(fRead.Document()), 2);
    // Weighted by the candidates: (100 x 0.5 + 50 x 0.8) / 150.
    EXPECT_TRUE(all.contains("Summary Statistics:|Times Used:\t2|Total Candidates:\t150|Overall Mean:\t0.60"))
        << all.toStdString();

    // An entry without candidates: the plain average of the means, and an entry without a mean does not count.
    t->Stats().push_back(SCAEntry(13, 44000, 0, NAN));
    t->Stats().push_back(SCAEntry(14, 43000, 30, 0.2f));
    fOptions.StatsPentiles = fOptions.StatsFreqPie = false;
    const QString again = Report({q.get()}).join('|');
    EXPECT_TRUE(again.contains("Mean Facility:\t0.50")) << again.toStdString();
    EXPECT_EQ(Pictures(fRead.Document()), 0);
}

// True/false answer statistics: 40 candidates, 25 true, 10 false, 5 not knowing.
template <typename T> void FillTrueFalse(T &s)
{
    s.SetAnswer(1);
    s.SetFacility(0.62f);
    s.SetItemDisc(0.3f);
    s.SetPointBiser(NAN);
    s.SetCandsTrue(25);
    s.SetCandsFalse(10);
    s.SetCandsDontKnow(5);
    s.SetItemDiscTrue(0.3f);
    s.SetItemDiscFalse(-0.25f);
    s.SetItemDiscDK(0.0f);
    s.SetTopThirdRight(12);
    s.SetMidThirdRight(8);
    s.SetLowThirdRight(5);
    s.SetTestMeanRight(0.7f);
    for (int k = 1; k <= 5; ++k)
        s.SetPentile(k, 15.0f * float(k));
}

TEST_P(QuestionReportTest, EveryStyleSavedAsRtfAndRenderedAsPdf)
{
    std::vector<std::unique_ptr<TQuestion>> questions;
    const QStringList items = {"First answer", "Second answer", "Third answer"};
    for (TQuestionStyle style :
         {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended, qsEssay, qsPMP, qsShortEssay, qsOSCE}) {
        auto q = NewQuestion(style, QStringLiteral("The question text of ") + QuestionStyleNames[style],
                             style == qsSingleTF || style == qsShortEssay ? QStringList() : items);
        q->SetTitle(QuestionStyleNames[style]);
        q->SetQnTime(90);
        TBaseQuestion *t = q->Text(0);
        t->SetFeedback(Rtf(QStringLiteral("Feedback of the question")));
        if (auto *em = dynamic_cast<TEMQuestion *>(t))
            for (auto &o : em->Options())
                o->SetText(Rtf(QStringLiteral("An option")));
        TDateTime date = 46000;
        std::unique_ptr<TQnStats> stats;
        if (style == qsSingleCA) {
            stats = SCAEntry(3, date, 100, 0.55f);
        } else if (style == qsSingleTF) {
            auto s = std::make_unique<TSTFQnStats>(QStringLiteral("BANKA"));
            FillTrueFalse(*s);
            stats = std::move(s);
        } else if (style == qsMultipleTF) {
            auto s = std::make_unique<TMTFQnStats>(QStringLiteral("BANKA"));
            for (int i = 0; i < 3; ++i) {
                auto item = std::make_unique<TMTFItemStats>();
                FillTrueFalse(*item);
                s->Items().push_back(std::move(item));
            }
            stats = std::move(s);
        } else if (style == qsExtended) {
            auto s = std::make_unique<TEMQnStats>(QStringLiteral("BANKA"));
            for (int i = 0; i < 3; ++i) {
                auto item = std::make_unique<TEMItemStats>();
                item->SetAnswer(i);
                for (int k = 1; k <= 5; ++k)
                    item->SetPentile(k, 18.0f * float(k));
                for (int optionNo = -1; optionNo < 3; ++optionNo) {
                    auto option = std::make_unique<TEMOptionStats>();
                    option->SetOptionNo(optionNo);
                    option->SetThisResp(optionNo == i ? 24 : 5);
                    option->SetItemDisc(optionNo == i ? 0.4f : -0.1f);
                    option->SetCorrect(optionNo == i);
                    item->Options().push_back(std::move(option));
                }
                s->Items().push_back(std::move(item));
            }
            stats = std::move(s);
        } else if (style == qsOSCE) {
            auto s = std::make_unique<TOSCEQnStats>(QStringLiteral("BANKA"));
            s->SetFacility(0.7f);
            auto item = std::make_unique<TOSCEItemStats>();
            item->SetMean(3.5f);
            auto resp = std::make_unique<TOSCERespStats>();
            resp->SetMean(1.5f);
            item->Resps().push_back(std::move(resp));
            s->Items().push_back(std::move(item));
            stats = std::move(s);
        } else {
            auto s = std::make_unique<TEssayQnStats>(QStringLiteral("BANKA"));
            s->SetFacility(0.45f);
            auto part = std::make_unique<TEssayItemStats>();
            part->SetMean(2.25f);
            s->Items().push_back(std::move(part));
            stats = std::move(s);
        }
        if (style != qsSingleCA)
            stats->SetNoOfCands(style == qsExtended ? 39 : 40);
        stats->SetTestDate(date);
        stats->SetMean(0.6f);
        t->Stats().push_back(std::move(stats));
        questions.push_back(std::move(q));
    }
    fOptions.Title = fOptions.BankQnNo = fOptions.QuestionText = fOptions.ShowFeedback = true;
    fOptions.ShowCorrect = fOptions.ShowScores = fOptions.ShowCorrectStar = fOptions.Time = fOptions.Style = true;
    fOptions.EssayMarks = true;
    fOptions.MostRecentStats = 1;
    fOptions.StatsCands = fOptions.StatsMean = fOptions.StatsFacility = fOptions.StatsDiscrim = true;
    fOptions.StatsCorrect = fOptions.StatsThirds = fOptions.StatsRespFreq = fOptions.StatsPercent = true;
    fOptions.StatsItemDisc = fOptions.StatsItems = fOptions.StatsResponses = true;
    fOptions.StatsPentiles = fOptions.StatsFreqPie = true;
    fOptions.StatsTimesUsed = fOptions.StatsMeanFacility = true;

    TOvRichEdit report;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        if (i > 0)
            report.Lines().Add(QStringLiteral("<<New Page>>"));
        questions[i]->PrintToFile(report, fOptions);
    }
    report.SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], TRect{125, 50, 125, 50});
    const QString rtf = fTempDir.filePath(QStringLiteral("every-style.rtf"));
    ASSERT_TRUE(report.SaveWithMargins(rtf, false));
    printtest::KeepOutput(rtf);

    // One picture per chart: pentiles and frequencies for single correct answer and single true/false, per item
    // for multiple true/false and extended matching (three items each).
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    fRead.LoadRtf(file.readAll());
    EXPECT_EQ(Pictures(fRead.Document()), 2 + 2 + 6 + 6);

    TOvRichEditPreview preview;
    preview.SetFileName(rtf);
    preview.show();
    const QString pdf = fTempDir.filePath(QStringLiteral("every-style.pdf"));
    {
        TPdfTarget target(pdf, QPageSize(preview.PaperInches(), QPageSize::Inch));
        ASSERT_TRUE(preview.PrintTo(target));
        target.End();
    }
    printtest::KeepOutput(pdf);
    for (int page = 0; page < preview.PageCount(); ++page)
        printtest::KeepImage(preview.RenderPage(page, 96), QStringLiteral("every-style-%1.png").arg(page + 1));
    const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
    EXPECT_GE(info.Pages, int(questions.size()));
    EXPECT_NEAR(info.Width, 595, 1);
    const QStringList pages = printtest::PdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    const QString text = pages.join(QString());
    for (const char *expected : {"Single Correct Answer", "Pass Mark:", "NAN", "Time for Completion:", "90s",
                                 "Item Discrimination:", "| 60 *", "Station Scores:", "Response Analysis:"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    // Each question starts a page: the first page holds only the first question.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Multiple True/False")));
    preview.close();
}

TEST_P(QuestionReportTest, NothingForOutputThatIsNotADocument)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Text"), {QStringLiteral("one")});
    fOptions.Time = true;
    q->SetQnTime(90);
    fOptions.OutputDevice = sodExcel;
    EXPECT_EQ(Report({q.get()}), QStringList());
    EXPECT_EQ(q->RichEdit(), nullptr) << "the question keeps no report after the call";
}

TH_INSTANTIATE_DB_TEST(QuestionReportTest);
