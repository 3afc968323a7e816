// The question report seen from outside: the report of a question of every style is saved as RTF with its
// paper and margins, read back with the RTF reader, and its plain lines compared with the layouts users see.
#include "document/QuestionReport.h"
#include "document/HTMLImage.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionStatsReport.h"
#include "document/QuestionStyleList.h"
#include "document/RichEditPreview.h"
#include "document/RichPaging.h"
#include "document/StatsCharts.h"
#include "model/Course.h"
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
#include "richtext/RtfPicture.h"
#include "tests/common/TestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/PrintTestSupport.h"

#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

namespace
{

// Question and item texts are stored as RTF bytes, so a plain text goes through a document of its
// own and comes back in that form.
QByteArray Rtf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

// Adds up the lengths of the image fragments instead of counting the fragments: Qt joins
// neighbouring characters of equal format into one fragment, so the same picture twice in a row is
// one fragment of length 2. Walking the blocks from the start of the document takes in those
// inside table cells as well.
int Pictures(const QTextDocument &doc)
{
    int count = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                count += it.fragment().length();
    return count;
}

} // namespace

// A test fills fOptions, builds questions with NewQuestion and hands them to Report, which writes
// them to a file and reads that back into fRead. The checks then look at the returned lines, at
// fRead for pictures and formats, or at fFile printed through the preview. Nothing is compared
// with the editor's own content unless a test builds its TOvRichEdit itself.
class QuestionReportTest : public doctest::SettingsDbTest
{
protected:
    void SetUp() override
    {
        SettingsDbTest::SetUp();
        // A skip or a fatal failure in the base class ends only the base's SetUp, not this one.
        // Without this check the lines below would go on to use a database and defaults that may
        // not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The report is installed for all tests here; the tests that also write CSV rows install
        // the export themselves.
        InstallQuestionReport();
        // Correct answers score 2 unless the question says otherwise; stems are numbered 1., 2., ...
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status], [correct], [incorrect], [void], "
            "[qnnumbering], [qnsep], [itemnumbering], [itemsep]) VALUES ('BANKA', 'Anatomy Bank', 2, 2, 0, 0, 1, '.', "
            "4, '.')");
        // One language, so a question has one text unless a test raises the number before it makes
        // its question.
        Defaults->Languages = 1;
        Defaults->Language = 0;
        // The labels are fixed here because the expected lines contain them word for word. A test
        // that needs another wording changes the label before it prints.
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
        // Without a device that takes a document the report stays empty, as the test with sodExcel
        // shows. A test that resets fOptions to its defaults therefore has to set this again, and
        // the numbering too if it wants numbers.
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
        // The style has to be known before CreateQuestion, which is given only the bank's defaults
        // and builds the text of the class that belongs to the style. The tests rely on that class
        // in their casts.
        q->SetStyle(style);
        q->SetBankName(QStringLiteral("BANKA"));
        // The 7 shows up in the expected lines twice, as the printed number "7." and as "BANKA -
        // Question 7".
        q->SetNumber(7);
        q->SetBankNumber(7);
        TQuestionBankDefaults bank;
        bank.DefaultNoItems = int(items.size());
        // Extended-matching questions get three options from this, answered by the letters A to C.
        // Tests that name the options supply three texts to match.
        bank.DefaultNoOptions = 3;
        q->CreateQuestion(&bank);
        TBaseQuestion *t = q->Text(0);
        t->SetText(Rtf(text));
        // Bounded by both counts, as a style may create fewer items than there are texts. Only the
        // first text is filled; tests with a second language fill Text(1) themselves.
        for (int i = 0; i < int(items.size()) && i < int(t->Items().size()); ++i)
            t->GetItem(i)->SetText(Rtf(items[i]));
        return q;
    }

    // The report of the questions as RTF on disk, read back: its plain lines (and the document for pictures).
    QStringList Report(std::initializer_list<TQuestion *> questions, const QString &name = QStringLiteral("r.rtf"))
    {
        // All questions go one after another into a single report, in the order given.
        TOvRichEdit report;
        for (TQuestion *q : questions)
            q->PrintToFile(report, fOptions);
        // Paper and margins belong to the saved file, so they are set before saving. The margins
        // are in hundredths of an inch in the order left, top, right, bottom: 1.25 inches at the
        // sides and half an inch above and below.
        report.SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], TRect{125, 50, 125, 50});
        fFile = fTempDir.filePath(name);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(report.SaveWithMargins(fFile, false));
        QFile f(fFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // fRead and fFile are replaced by each call, so a check on them after several reports
        // concerns the last one.
        fRead.LoadRtf(f.readAll());
        printtest::KeepOutput(fFile);
        return fRead.Lines();
    }

    // The RTF file opened in the preview and printed from it into a PDF file, as a user prints it.
    static bool PreviewToPdf(TOvRichEditPreview &preview, const QString &rtf, const QString &pdf)
    {
        preview.SetFileName(rtf);
        preview.show();
        // The PDF page takes the size the preview read from the RTF, so a wrong paper size in the
        // file shows up in the PDF's own measurements.
        TPdfTarget target(pdf, QPageSize(preview.PaperInches(), QPageSize::Inch));
        const bool printed = preview.PrintTo(target);
        // The target is finished whether or not printing succeeded, and before anyone reads the
        // file; that is why the result is held in a variable first.
        target.End();
        printtest::KeepOutput(pdf);
        return printed;
    }

    // The words of the RTF file's first page as the preview prints it (kept as a picture too).
    QList<printtest::TPdfWord> PrintedWords(const QString &rtf, const QString &name)
    {
        TOvRichEditPreview preview;
        // The words are taken from the PDF with their positions in points. The picture made from
        // the preview is kept for looking at and takes no part in the checks.
        const QString pdf = fTempDir.filePath(name + QStringLiteral(".pdf"));
        EXPECT_TRUE(PreviewToPdf(preview, rtf, pdf));
        printtest::KeepImage(preview.RenderPage(0, 96), name + QStringLiteral("-1.png"));
        preview.close();
        return printtest::PdfWords(pdf);
    }

    // Defined further down, after the helpers SCAEntry and FillTrueFalse that it uses.
    std::vector<std::unique_ptr<TQuestion>> EveryStyleQuestions();

    TReportOptions fOptions;
    // The path of the last file written by Report, for tests that go on to print it.
    QString fFile;
    // The last report as read back from its file, so formats and pictures found here have survived
    // the saving.
    TRichDocument fRead;
};

TEST_P(QuestionReportTest, SingleCorrectAnswerWithTitleItemsStarDetailsAndScores)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Which bone is in the arm?"),
                         {QStringLiteral("Femur"), QStringLiteral("Humerus"), QStringLiteral("Tibia")});
    q->SetTitle(QStringLiteral("Arm bones"));
    q->SetQnTime(90);
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    // The question counts its answers from 1, so 2 is B, which gets the star in the list and
    // stands after "Correct:".
    sca->SetAnswer(2);
    sca->SetCorrect(NAN); // takes the bank's 2
    // An unset pass mark is not filled in from the bank as the correct score above is; it is
    // printed as NAN.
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
        "Ebel Score:\tNAN",
        "CCT Score:\tNAN",
    };
    // Joined into one string so that a failure shows both reports whole, with | marking the ends
    // of lines.
    EXPECT_EQ(lines.join('|').toStdString(), expected.join('|').toStdString());

    // Without the time, the title and the number: no time line, no title lines, the text unnumbered.
    q->SetQnTime(0);
    // The options for title and time stay on; it is the empty title and the time of 0 that remove
    // their lines. The star also stays on and is still expected before Humerus.
    q->SetTitle(QString());
    fOptions.QnNumbering = nsNone;
    fOptions.ShowCorrect = fOptions.ShowScores = fOptions.BankQnNo = fOptions.Style = false;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "Which bone is in the arm?|A.\tFemur|B.\t* Humerus|C.\tTibia");
}

TEST_P(QuestionReportTest, HotspotAndPictureItemsAndFeedbackWithoutText)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Click the heart"), {QStringLiteral("one"), QStringLiteral("two")});
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    // A hotspot answer is printed as a placeholder in place of its text. The texts themselves are
    // kept: once hotspots are off again below, option A prints "one".
    sca->SetHotspots(true);
    sca->SetFeedback(Rtf(QStringLiteral("Well done")));
    fOptions.QuestionText = true;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\tClick the heart|A.\t{Hotspot}|B.\t{Hotspot}");

    // Feedback without the text: the number, then the question's feedback paragraph after one blank line, no
    // item texts.
    fOptions.QuestionText = false;
    fOptions.ShowFeedback = true;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\t||Feedback:|Well done");

    // An option that is only a picture is printed with its number, and so is feedback that is only a picture
    // (its line, then the blank line after it).
    TOvRichEdit picture;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    picture.InsertPicture(image);
    // RTF whose sole content is the picture, so its plain text is empty and a check on the text
    // alone would take it for nothing.
    const QByteArray pictureOnly = picture.RichDocument().SaveRtf();
    sca->SetHotspots(false);
    sca->GetItem(1)->SetText(pictureOnly);
    sca->SetFeedback(pictureOnly);
    fOptions.QuestionText = true;
    // Read back as plain lines a picture leaves no text. After "Feedback:" come the picture's own
    // line and the blank line, both empty, and option B consists of its letter and tab.
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\tClick the heart||Feedback:|||A.\tone|B.\t");
    // One picture is the feedback, the other is option B; the lines above could not tell whether
    // they were kept.
    EXPECT_EQ(Pictures(fRead.Document()), 2);
}

TEST_P(QuestionReportTest, TrueFalseStylesListCorrectAnswersAndScores)
{
    // The list of a multiple true/false question has one line per item below its heading. The
    // single true/false question has one answer, which stands on the heading's line under the
    // singular "Correct:".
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
    // The loop below runs over the question's options and indexes this list, so it must have at
    // least as many names as NewQuestion creates options.
    const QStringList options = {"Heart", "Kidney", "Liver"};
    for (int i = 0; i < int(em->Options().size()); ++i)
        em->Options()[std::size_t(i)]->SetText(Rtf(options[i]));
    // Stem answers count from 1 like those of a single-answer question: 1 is Heart with the letter
    // A, 2 is Kidney with B.
    em->Stem(0)->SetAnswer(1);
    em->Stem(1)->SetAnswer(2);
    fOptions.QuestionText = fOptions.ShowCorrect = true;
    fOptions.QnNumbering = nsNone;
    const QStringList lines = Report({q.get()});
    // The options come before the question text, with a blank line between, and the stems are
    // numbered with figures, so that letters stand for options alone.
    EXPECT_EQ(lines.join('|').toStdString(), "Options:|A.\tHeart|B.\tKidney|C.\tLiver||Match the organ|"
                                             "1.\tPumps blood|2.\tFilters blood|Corrects:|Item 1:\tA|Item 2:\tB");

    // A label already ending in a lower-case "s" gets no second one; an upper-case "S" gets one.
    // Without a label there is no heading.
    const QString vocabulary = Defaults->OptionLabel;
    for (const auto &[label, heading] :
         {std::pair{"Answers", "Answers:"}, std::pair{"ANSWERS", "ANSWERSs:"}, std::pair{"", "A.\tHeart"}}) {
        Defaults->OptionLabel = QString::fromLatin1(label);
        // Only the first line is looked at: it is the heading, or option A when the label is
        // empty. value(0) gives an empty string for a report without lines, so a failure is
        // reported and does not end the program.
        EXPECT_EQ(Report({q.get()}).value(0), QString::fromLatin1(heading));
    }

    // Options not written yet print nothing, so there is no heading above them either.
    Defaults->OptionLabel = vocabulary;
    for (auto &option : em->Options())
        option->SetText(Rtf(QString()));
    // The stems' answers are still listed by letter, because they refer to an option's place and
    // not to its text.
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(),
              "Match the organ|1.\tPumps blood|2.\tFilters blood|Corrects:|Item 1:\tA|Item 2:\tB");
}

TEST_P(QuestionReportTest, EssayShortAnswerAndStationScores)
{
    auto essay = NewQuestion(qsEssay, QStringLiteral("Describe the heart"), {QStringLiteral("Part one")});
    auto *e = dynamic_cast<TEssayQuestion *>(essay->Text(0));
    // The part's score appears twice, as the marks available beside the part and as "Item A" in
    // the scores. The maximum of 10 is set separately and is not their sum: it is printed as
    // given.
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
    EXPECT_TRUE(all.contains("Scores:|Item A:\t5.00||Maximum Score:\t10.00|Pass Mark:\t0.00|Ebel Score: \tNAN|"
                             "CCT Score:\tNAN"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Model Answer:|Femur")) << all.toStdString();
    EXPECT_TRUE(all.contains("Scores:|Maximum Score:\t3.00|Pass Mark:\t0.00")) << all.toStdString();

    auto station = NewQuestion(qsOSCE, QStringLiteral("Take a history"), {QStringLiteral("Greets the patient")});
    // A fresh set of options clears the model answers, marks and texts chosen for the essays; the
    // output device has to be set again for anything to be printed.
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
    // The response counts are fixed and add up to 100, so for an entry of 100 candidates a count
    // is also its percentage. With another number of candidates the entry serves for dates and
    // means, not for its percentages.
    auto s = std::make_unique<TSCAQnStats>(QStringLiteral("BANKA"));
    s->SetTestNo(testNo);
    s->SetTestDate(date);
    s->SetNoOfCands(cands);
    s->SetMean(mean);
    // Statistics count answers from 0, unlike the question itself: 1 is B here, the option with
    // the 60 responses below, and the facility of 0.6 is its share.
    s->SetAnswer(1);
    s->SetFacility(0.6f);
    s->SetItemDisc(NAN);
    for (int k = 1; k <= 5; ++k)
        s->SetPentiles(k, 20.0f * float(k));
    // Item -2 holds the multiple answers and -1 the blank ones; the options A to D are 0 to 3. D
    // has no discrimination, which must be printed as n/a and drawn without a bar.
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
    // The older entry does not reach the tables, as one most recent entry is asked for, but it
    // does count in the summary of times used, candidates and mean.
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
    // The 0 of the scale stands after 40 blanks, and one unit of R is 20 characters wide. The rows
    // below are checked against that: B with 0.35 has 40 + 7 = 47 blanks before its bar, A with
    // -0.2 has 40 - 4 = 36.
    const QString header = "\tP\tR\tM\t" + QString(40, ' ') + "0";
    EXPECT_TRUE(lines.contains(header)) << all.toStdString();
    // The number after the bar is the percentage of candidates, 60 of 100, and the star marks the
    // correct option.
    EXPECT_TRUE(lines.contains("B\t0.600\t0.350\t55.0\t" + QString(47, ' ') + "| 60 *")) << all.toStdString();
    EXPECT_TRUE(lines.contains("A\t0.200\t-0.200\t40.0\t" + QString(36, ' ') + "| 20")) << all.toStdString();
    EXPECT_TRUE(lines.contains("D\t0.050\tn/a\t0.0")) << "no bar without R";
    // The void line puts multiple and blank answers together: (2 + 3) / 100.
    EXPECT_TRUE(lines.contains("Void\t0.050")) << all.toStdString();
    // One pentile chart and one frequency pie, both for the most recent entry; the older one adds
    // none.
    EXPECT_EQ(Pictures(fRead.Document()), 2);
    // Weighted by the candidates: (100 x 0.5 + 50 x 0.8) / 150.
    EXPECT_TRUE(all.contains("Summary Statistics:|Times Used:\t2|Total Candidates:\t150|Overall Mean:\t0.60"))
        << all.toStdString();

    // An entry with candidates but no mean leaves the weighted mean as it was: its candidates do not count.
    t->Stats().push_back(SCAEntry(15, 42000, 50, NAN));
    fOptions.StatsPentiles = fOptions.StatsFreqPie = false;
    EXPECT_TRUE(Report({q.get()}).join('|').contains("Total Candidates:\t200|Overall Mean:\t0.60"))
        << fRead.Text().toStdString();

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
    // A template because a single true/false entry and an item of a multiple true/false entry have
    // these setters in common. The numbers agree with each other: 25 + 10 + 5 = 40 candidates, and
    // the thirds 12 + 8 + 5 give the 25 who were right.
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

// A question of every style with a text, items, feedback and one statistics entry each.
std::vector<std::unique_ptr<TQuestion>> QuestionReportTest::EveryStyleQuestions()
{
    // Two tests use this set, and one of them compares its output byte for byte with a recorded
    // file. Changing a text, a number or the order of the styles here changes that output as well.
    std::vector<std::unique_ptr<TQuestion>> questions;
    const QStringList items = {"First answer", "Second answer", "Third answer"};
    for (TQuestionStyle style :
         {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended, qsEssay, qsPMP, qsShortEssay, qsOSCE}) {
        // The style's name is part of the text and is also the title, so a test can tell from the
        // printed words which question it is looking at.
        auto q = NewQuestion(style, QStringLiteral("The question text of ") + QuestionStyleNames[style],
                             style == qsSingleTF || style == qsShortEssay ? QStringList() : items);
        q->SetTitle(QuestionStyleNames[style]);
        q->SetQnTime(90);
        TBaseQuestion *t = q->Text(0);
        t->SetFeedback(Rtf(QStringLiteral("Feedback of the question")));
        // Options without a text are not printed, so they are filled for the list and its heading
        // to appear.
        if (auto *em = dynamic_cast<TEMQuestion *>(t))
            for (auto &o : em->Options())
                o->SetText(Rtf(QStringLiteral("An option")));
        TDateTime date = 46000;
        std::unique_ptr<TQnStats> stats;
        // Each branch makes the statistics class that belongs to the style. What they have in
        // common, such as candidates, date and mean, is set once after the branches.
        if (style == qsSingleCA) {
            stats = SCAEntry(3, date, 100, 0.55f);
        } else if (style == qsSingleTF) {
            auto s = std::make_unique<TSTFQnStats>(QStringLiteral("BANKA"));
            FillTrueFalse(*s);
            stats = std::move(s);
        } else if (style == qsMultipleTF) {
            auto s = std::make_unique<TMTFQnStats>(QStringLiteral("BANKA"));
            // Three item entries to match the question's three items; the charts are drawn per
            // item, so this number decides how many pictures the report holds.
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
                // Four entries per stem, numbered from -1: the correct one with 24 responses and
                // three others with 5 make 24 + 15 = 39, the number of candidates given to this
                // style further down.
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
            // A station's statistics go one level deeper than those of the essays: the item holds
            // responses, and each response has a mean of its own.
            auto resp = std::make_unique<TOSCERespStats>();
            resp->SetMean(1.5f);
            item->Resps().push_back(std::move(resp));
            s->Items().push_back(std::move(item));
            stats = std::move(s);
        } else {
            // Essay, PMP and short essay share this class of statistics.
            auto s = std::make_unique<TEssayQnStats>(QStringLiteral("BANKA"));
            s->SetFacility(0.45f);
            auto part = std::make_unique<TEssayItemStats>();
            part->SetMean(2.25f);
            s->Items().push_back(std::move(part));
            stats = std::move(s);
        }
        // SCAEntry has already set the 100 candidates that its response counts add up to. The
        // others get 40, as FillTrueFalse assumes, or 39 for extended matching.
        if (style != qsSingleCA)
            stats->SetNoOfCands(style == qsExtended ? 39 : 40);
        stats->SetTestDate(date);
        // Set for all styles, which replaces the 0.55 passed to SCAEntry above.
        stats->SetMean(0.6f);
        t->Stats().push_back(std::move(stats));
        questions.push_back(std::move(q));
    }
    return questions;
}

TEST_P(QuestionReportTest, EveryStyleSavedAsRtfAndRenderedAsPdf)
{
    std::vector<std::unique_ptr<TQuestion>> questions = EveryStyleQuestions();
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
        // The marker goes between questions and not before the first, so the report does not open
        // with an empty page.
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
    // Sixteen charts in all; the HTML export at the end of the test must produce the same number
    // of picture files.
    EXPECT_EQ(Pictures(fRead.Document()), 2 + 2 + 6 + 6);

    TOvRichEditPreview preview;
    const QString pdf = fTempDir.filePath(QStringLiteral("every-style.pdf"));
    ASSERT_TRUE(PreviewToPdf(preview, rtf, pdf));
    for (int page = 0; page < preview.PageCount(); ++page)
        printtest::KeepImage(preview.RenderPage(page, 96), QStringLiteral("every-style-%1.png").arg(page + 1));
    const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
    // A lower bound, as each question starts a page and a long one may run on to a second.
    EXPECT_GE(info.Pages, int(questions.size()));
    // A4 is 210 mm wide, which is 595.3 points.
    EXPECT_NEAR(info.Width, 595, 1);
    const QStringList pages = printtest::PdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    // The pages are joined because the words looked for may stand on any of them; only the check
    // on the first page below depends on where a page ends.
    const QString text = pages.join(QString());
    for (const char *expected : {"Single Correct Answer", "Pass Mark:", "NAN", "Time for Completion:", "90s",
                                 "Item Discrimination:", "| 60 *", "Station Scores:", "Response Analysis:"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    // Each question starts a page: the first page holds only the first question.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Multiple True/False")));
    preview.close();

    // The HTML file of the editor's export: every chart a picture file beside the page.
    THTMLImageList images(fTempDir.path(), hifDefault, QStringLiteral("report"));
    const QString html = fTempDir.filePath(QStringLiteral("every-style.htm"));
    ASSERT_TRUE(report.SaveToHTML(html, &images));
    EXPECT_EQ(images.Count(), 16);
    // The size limit catches picture files that were created but hold little or nothing.
    for (int i = 0; i < images.Count(); ++i)
        EXPECT_GT(QFileInfo(images.FilePath(i)).size(), 1000) << images.FilePath(i).toStdString();
}

// The report (RTF) and the CSV rows of a question of every style, with every option on, as a whole question and
// as an examination prints the items it chose, read back byte for byte as they were recorded: what a style prints
// is decided by its description, and a change there must not change one byte of what the user gets.
TEST_P(QuestionReportTest, EveryStyleWithEveryOptionGivesTheRecordedRtfAndCsv)
{
    InstallQuestionExport();
    std::vector<std::unique_ptr<TQuestion>> questions = EveryStyleQuestions();
    // Feedback on the items is added here and not in EveryStyleQuestions, so the other test that
    // uses the set prints without it.
    for (const auto &q : questions)
        for (int i = 0; i < int(q->Text(0)->Items().size()); ++i) {
            TCustomItem *item = q->Text(0)->GetItem(i);
            item->SetFeedback(Rtf(QStringLiteral("Feedback of the item")));
            item->SetNegFeedback(Rtf(QStringLiteral("Negative feedback of the item")));
        }
    TReportOptions all = fOptions;
    all.Title = all.BankQnNo = all.QuestionText = all.ShowFeedback = all.ShowCorrect = all.ShowScores = true;
    all.ShowCorrectStar = all.Time = all.Style = all.EssayMarks = all.EssayModel = all.HeaderLine = true;
    all.MostRecentStats = 1;
    all.StatsDate = all.StatsName = all.StatsCands = all.StatsMean = all.StatsStdDev = all.StatsFacility = true;
    all.StatsDiscrim = all.StatsPointBiser = all.StatsCorrect = all.StatsThirds = all.StatsRespFreq = true;
    all.StatsPercent = all.StatsMeanResp = all.StatsItemDisc = all.StatsNoPassed = all.StatsItems = true;
    all.StatsResponses = all.StatsPentiles = all.StatsFreqPie = all.StatsTimesUsed = all.StatsMeanFacility = true;
    // Copied from the full set, so the examination pass differs from the first in the settings
    // changed below and in nothing else.
    TReportOptions chosen = all;
    chosen.ExamPrint = chosen.ItemsSelected = chosen.ExamQnNo = chosen.SequentialItems = true;
    chosen.EMQnNumber = 4;
    chosen.StatsPentiles = chosen.StatsFreqPie = false; // the charts are the same as the whole question's

    QByteArray out;
    for (const auto &[name, options] : {std::pair{"whole", all}, std::pair{"chosen", chosen}})
        for (const auto &q : questions) {
            const bool examination = options.ExamPrint;
            // Both passes use the same questions, so the current item and the exam status of each
            // item are written anew in either pass. In the examination the second stem is the one
            // being shown.
            q->SetCurrentItem(examination ? 1 : -1);
            // In the examination all items but the first are selected, so an item wrongly printed
            // would be item A.
            for (int i = 0; i < int(q->Text(0)->Items().size()); ++i)
                q->Text(0)->GetItem(i)->SetExamStatus(examination && i != 0 ? estSelected : estNone);
            // These lines separate the sections, so a difference in the combined output can be
            // traced to a pass, a style and a kind of file.
            out += QByteArray("== ") + name + ' ' + QuestionStyleNames[q->Style()].toUtf8() + " report\n";
            TOvRichEdit report;
            q->PrintToFile(report, options);
            const QString rtf = fTempDir.filePath(QStringLiteral("recorded.rtf"));
            ASSERT_TRUE(report.SaveWithMargins(rtf, false));
            // The bytes are taken from the saved file, so paper, margins and the RTF header are
            // compared too, not just the text.
            out += testsupport::ReadFileBytes(rtf) + '\n';
            out += QByteArray("== ") + name + ' ' + QuestionStyleNames[q->Style()].toUtf8() + " csv\n";
            TOvRichEdit scratch;
            // New lists for each question: otherwise its headings would be merged with those of
            // the question before.
            TQuestionStyleList lists;
            q->ExportToFile(scratch, lists, options);
            out += lists[q->Style()].Text().toUtf8();
        }
    const QString kept = fTempDir.filePath(QStringLiteral("every-style-outputs.txt"));
    // Written before the comparison, so that the output is there to be looked at when the two
    // differ.
    testsupport::WriteFileBytes(kept, out);
    printtest::KeepOutput(kept);
    EXPECT_TRUE(testsupport::MatchesRecordedOutput(QStringLiteral("outputs/every-style-outputs.txt"), out))
        << "compare " << kept.toStdString() << " with tests/fixtures/outputs/every-style-outputs.txt";
}

TEST_P(QuestionReportTest, ExaminationPrintsOnlyTheChosenItems)
{
    auto q = NewQuestion(qsMultipleTF, QStringLiteral("Stem"), {"one", "two", "three", "four", "five"});
    auto *m = dynamic_cast<TMTFQuestion *>(q->Text(0));
    // Items B and D are chosen and have gaps around them, so numbering by place in the printout
    // and numbering by own letter give different results.
    for (int i : {1, 3}) {
        m->MTFItem(i)->SetExamStatus(estSelected);
        m->MTFItem(i)->SetAnswer(1);
    }
    auto stats = std::make_unique<TMTFQnStats>(QStringLiteral("BANKA"));
    // All five items get statistics; those of A, C and E must be held back by the selection and
    // not be missing for want of data.
    for (int i = 0; i < 5; ++i) {
        auto item = std::make_unique<TMTFItemStats>();
        FillTrueFalse(*item);
        stats->Items().push_back(std::move(item));
    }
    stats->SetNoOfCands(40);
    m->Stats().push_back(std::move(stats));
    fOptions.ExamPrint = fOptions.ItemsSelected = fOptions.ExamQnNo = true;
    fOptions.QuestionText = fOptions.ShowCorrect = true;
    fOptions.MostRecentStats = 1;
    fOptions.StatsCands = fOptions.StatsFacility = fOptions.StatsPentiles = true;
    QString all = Report({q.get()}, QStringLiteral("mtf-exam.rtf")).join(QLatin1Char('|'));
    // Printed items are numbered one after another; the answers keep the items' own letters.
    EXPECT_TRUE(all.startsWith("7.\tStem|A.\ttwo|B.\tfour|Corrects:|B:\tTrue|D:\tTrue|")) << all.toStdString();
    // The heading stands once although two items print statistics below it.
    EXPECT_EQ(all.count("Most Recent Statistics:"), 1);
    EXPECT_TRUE(all.contains("Item B Statistics:") && all.contains("Item D Statistics:")) << all.toStdString();
    EXPECT_FALSE(all.contains("Item A Statistics:") || all.contains("Item C Statistics:")) << all.toStdString();
    EXPECT_EQ(Pictures(fRead.Document()), 2) << "charts only for the chosen items";

    // Items numbered in one sequence across the examination: in the question numbering after the base, and no
    // question number of their own.
    fOptions.SequentialItems = true;
    // The base is the number already used before this question, so its two printed items become 11
    // and 12.
    fOptions.EMQnNumber = 10;
    // Statistics are switched off, as this part looks only at how the report begins.
    fOptions.MostRecentStats = 0;
    all = Report({q.get()}).join('|');
    EXPECT_TRUE(all.startsWith("Stem|11.\ttwo|12.\tfour|")) << all.toStdString();

    // An extended-matching stem printed on its own: only its text, answer and keywords.
    auto em = NewQuestion(qsExtended, QStringLiteral("Match"), {"first", "second", "third"});
    auto *e = dynamic_cast<TEMQuestion *>(em->Text(0));
    for (int i = 0; i < 3; ++i) {
        // Answers, texts and keywords all differ from stem to stem, so each printed piece shows
        // which stem it came from.
        e->Stem(i)->SetAnswer(i + 1);
        e->Stem(i)->Keywords().Add(QStringLiteral("kw%1").arg(i + 1));
    }
    // The current item counts from 0: 2 is the stem printed as "3." with the answer C and the
    // keyword kw3. Its number stays its own and does not become 1 for being alone.
    em->SetCurrentItem(2);
    // Starting from defaults drops the selection, the sequence numbering and the statistics of the
    // part above; device and numbering are then given again.
    fOptions = TReportOptions{};
    fOptions.OutputDevice = sodFile;
    fOptions.ExamPrint = fOptions.QuestionText = fOptions.ShowCorrect = fOptions.Keywords = true;
    fOptions.QnNumbering = nsNumeric;
    fOptions.QnSeparator = QStringLiteral(".");
    all = Report({em.get()}).join('|');
    EXPECT_EQ(all.toStdString(), "7.\tMatch|3.\tthird|Corrects:\tItem 3:\tC|Keyword(s):\tkw3");
    EXPECT_FALSE(all.contains("first") || all.contains("kw1")) << all.toStdString();
}

TEST_P(QuestionReportTest, FormatStyleGivesNumberingFontsAndBlankLines)
{
    auto style = std::make_shared<TFormat>();
    // The format decides the items' numbering here, giving "a)" and "b)". The question keeps the
    // "7." that the report options ask for.
    style->ItemStyle = nsLowerCase;
    style->ItemSeparator = QStringLiteral(")");
    style->TitleFont = TFont(QStringLiteral("Courier New"), 14);
    style->BlankParagraphs = -1;
    fOptions.Format = style;
    // This is the empty line between the stem and the first answer; the one below the title is
    // there without it.
    fOptions.BlankLinesQnItems = 1;
    fOptions.Title = fOptions.QuestionText = true;
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Stem"), {"Femur", "Humerus"});
    q->SetTitle(QStringLiteral("Bones"));
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "Bones||7.\tStem||a)\tFemur|b)\tHumerus");
    // The title is the first paragraph, and its format is read from the saved file, so the font
    // must have come through the RTF. It is expected in bold although nothing here asks for bold.
    const QTextCharFormat title = fRead.Document().firstBlock().begin().fragment().charFormat();
    EXPECT_EQ(title.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
}

TEST_P(QuestionReportTest, StationSheetsAndResponseStatistics)
{
    auto q = NewQuestion(qsOSCE, QStringLiteral("History"), {"Greets", "Asks"});
    // The style is set before CreateQuestion is called again, and the station then has three
    // texts: the sheets for candidate, examiner and role player.
    dynamic_cast<TOSCEStation *>(q->Text(0))->SetStnStyle(ossRolePlay);
    TQuestionBankDefaults bank;
    bank.DefaultNoItems = 0;
    q->CreateQuestion(&bank);
    ASSERT_EQ(q->Texts().size(), 3u);
    auto stats = std::make_unique<TOSCEQnStats>(QStringLiteral("BANKA"));
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<TOSCEItemStats>();
        for (int r = 0; r < 2; ++r) {
            auto resp = std::make_unique<TOSCERespStats>();
            // The first response gets the mean 1.50 and the second 2.50, so the checks below can
            // tell them apart.
            resp->SetMean(1.5f + float(r));
            item->Resps().push_back(std::move(resp));
        }
        stats->Items().push_back(std::move(item));
    }
    q->Text(0)->Stats().push_back(std::move(stats));
    // With all languages chosen the report goes through all three texts, each of which prints its
    // own sheet.
    fOptions.AllLanguages = fOptions.QuestionText = true;
    fOptions.MostRecentStats = 1;
    fOptions.StatsResponses = fOptions.StatsMean = fOptions.StatsPentiles = true;
    const QString all = Report({q.get()}).join('|');
    for (const char *sheet : {"Sheet:\tCandidate Sheet", "Sheet:\tExaminer Sheet", "Sheet:\tRole Player Sheet"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(sheet))) << sheet;
    // Without item analysis each item's first response paragraph opens with the item line and an empty line.
    EXPECT_TRUE(all.contains("Response Analysis:|\tQuestion 1:\t||\tItem A:\tMean Score:\t1.50")) << all.toStdString();
    // The second response's paragraph is one line, so it stands on its title's line.
    EXPECT_TRUE(all.contains("Response Analysis:\t\tItem B:\tMean Score:\t2.50")) << all.toStdString();
    // The item's line belongs to its first response alone, so it is found once although the item
    // has two.
    EXPECT_EQ(all.count("\tQuestion 2:\t"), 1);
    EXPECT_EQ(Pictures(fRead.Document()), 0) << "stations have no charts";
}

TEST_P(QuestionReportTest, StatisticsEdgeCasesOfMatchingAndTrueFalse)
{
    // A stem with two correct options: both letters without a separator, then the response scores.
    auto em = NewQuestion(qsExtended, QStringLiteral("Match"), {"first"});
    auto emStats = std::make_unique<TEMQnStats>(QStringLiteral("BANKA"));
    auto stem = std::make_unique<TEMItemStats>();
    // No single answer is given; the letters come from the options marked as correct, the first
    // and the third, hence AC.
    stem->SetAnswer(-1);
    for (int optionNo = 0; optionNo < 3; ++optionNo) {
        auto option = std::make_unique<TEMOptionStats>();
        option->SetOptionNo(optionNo);
        option->SetCorrect(optionNo != 1);
        option->SetMarkedScore(optionNo != 1 ? 1.0f : -0.5f);
        option->SetThisResp(10);
        stem->Options().push_back(std::move(option));
    }
    emStats->Items().push_back(std::move(stem));
    emStats->SetNoOfCands(30);
    em->Text(0)->Stats().push_back(std::move(emStats));
    fOptions.MostRecentStats = 1;
    fOptions.StatsCorrect = fOptions.StatsRespFreq = true;
    QString all = Report({em.get()}).join('|');
    EXPECT_TRUE(all.contains("Correct:\tAC")) << all.toStdString();
    // Both tables star the correct options. The scores for not marking were left alone and are
    // printed as 0.00.
    EXPECT_TRUE(all.contains("Response Analysis:|Response\tTotal\t|A*\t10|B\t10|C*\t10|Response Scores:|"
                             "Response\tScore if Marked\tScore if not Marked|A*\t1.00\t0.00|B\t-0.50\t0.00|"
                             "C*\t1.00\t0.00"))
        << all.toStdString();

    // A true/false entry without answers: no pie, but the empty line before the charts; a multiple true/false
    // item without statistics still gets its (empty) pentile chart.
    auto stf = NewQuestion(qsSingleTF, QStringLiteral("True?"), {});
    stf->Text(0)->Stats().push_back(std::make_unique<TSTFQnStats>(QStringLiteral("BANKA")));
    auto mtf = NewQuestion(qsMultipleTF, QStringLiteral("Items"), {"one"});
    mtf->Text(0)->Stats().push_back(std::make_unique<TMTFQnStats>(QStringLiteral("BANKA")));
    fOptions = TReportOptions{};
    fOptions.OutputDevice = sodFile;
    fOptions.MostRecentStats = 1;
    fOptions.StatsFreqPie = true;
    // The returned lines are not needed here; the call fills fRead, which the two checks below
    // look at.
    Report({stf.get()});
    EXPECT_EQ(Pictures(fRead.Document()), 0);
    EXPECT_EQ(fRead.Lines(), QStringList({""})) << "only the empty line before the charts";
    // The two chart options are tried one at a time, because with both on, one count of pictures
    // could not show which chart was drawn.
    fOptions.StatsFreqPie = false;
    fOptions.StatsPentiles = true;
    Report({mtf.get()});
    EXPECT_EQ(Pictures(fRead.Document()), 1);

    // Pentiles on an essay draw nothing; its analysis needs the item statistics option.
    auto essay = NewQuestion(qsEssay, QStringLiteral("Essay"), {"part"});
    auto essayStats = std::make_unique<TEssayQnStats>(QStringLiteral("BANKA"));
    essayStats->Items().push_back(std::make_unique<TEssayItemStats>());
    essay->Text(0)->Stats().push_back(std::move(essayStats));
    // The mean by itself gives no analysis of the parts. Once StatsItems is on, the single part is
    // listed with its unset mean as 0.00.
    fOptions.StatsMean = true;
    all = Report({essay.get()}).join('|');
    EXPECT_EQ(Pictures(fRead.Document()), 0);
    EXPECT_FALSE(all.contains("Response Analysis:"));
    fOptions.StatsItems = true;
    EXPECT_TRUE(Report({essay.get()}).join('|').contains("Response Analysis:\t\tItem A:\tMean Score:\t0.00"));
}

TEST_P(QuestionReportTest, AllStatisticsNewestFirstEqualDatesInListOrder)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Text"), {"a"});
    // The entries are added neither in date order nor in its reverse, so the report has to sort
    // them; tests 1 and 3 share a date to show what happens to a tie.
    for (const auto &[testNo, date] : {std::pair{1, 45000}, std::pair{2, 46000}, std::pair{3, 45000}})
        q->Text(0)->Stats().push_back(SCAEntry(testNo, date, 10, 0.5f));
    fOptions.AllStats = fOptions.StatsName = true;
    QStringList numbers;
    for (const QString &line : Report({q.get()}))
        if (line.startsWith("Question Statistics:\tExamination Number:\t"))
            numbers << line.section('\t', 2);
    // Sorted by date, equal dates keeping their order (1 before 3), then printed from the last: 2, 3, 1.
    EXPECT_EQ(numbers, QStringList({"2", "3", "1"}));
    fOptions.AllStats = false;
    // A value above 1 still prints one entry, the newest, and under another heading than the full
    // list uses.
    fOptions.MostRecentStats = 5;
    EXPECT_EQ(Report({q.get()}).filter("Examination Number:"),
              QStringList({"Most Recent Statistics:\tExamination Number:\t2"}));
}

// A chain of objective nodes from a domain down, each the first child of the one before.
std::unique_ptr<TCourse> Chain(const QStringList &names)
{
    // An empty list of names gives a null pointer, as no node is made.
    std::unique_ptr<TCourse> top;
    TCourse *parent = nullptr;
    for (const QString &name : names) {
        auto node = std::make_unique<TCourse>();
        node->SetName(name);
        // The address is taken before the node is moved into its parent. It stays valid
        // afterwards, because the tree owns the node and the top of the tree is returned to the
        // caller.
        TCourse *raw = node.get();
        if (parent)
            parent->Items().AddObject(name, std::move(node));
        else
            top = std::move(node);
        parent = raw;
    }
    return top;
}

TEST_P(QuestionReportTest, DetailsObjectivesHistoryReviewAndFlags)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Text"), {"a"});
    q->SetSynopsis(QStringLiteral("A short one"));
    q->SetComments(QStringLiteral("Check the wording"));
    q->Keywords().Add(QStringLiteral("heart"));
    q->Keywords().Add(QStringLiteral("blood"));
    q->AddChange(QStringLiteral("alice"), QStringLiteral("10:15"), QStringLiteral("01/02/2026"), QStringLiteral("New"));
    q->SetWriterCode(QStringLiteral("W1"));
    // The flags are bits in the order of the flag list: 2 is the second bit, so Reviewed is False
    // and Checked is True. The third flag is defined with false and does not appear in the report.
    q->SetFlags(2u);
    q->Objectives().AddObject(QStringLiteral("Medicine"), Chain({"Medicine", "Year 1", "Anatomy"}));
    // This chain stops at its second level, so its block has no skill line, and an empty line
    // separates the two blocks.
    q->Objectives().AddObject(QStringLiteral("Surgery"), Chain({"Surgery", "Year 2"}));
    Defaults->SynopsisLabel = QStringLiteral("Synopsis");
    Defaults->DomainLabel = QStringLiteral("Domain");
    Defaults->CourseLabel = QStringLiteral("Course");
    Defaults->SkillLabel = QStringLiteral("Skill");
    Defaults->ObjectivesTable = true;
    Defaults->ShowWriterCode = true;
    Defaults->ShowAccessNo = false;
    Defaults->WriterCodeLabel = QStringLiteral("Writer");
    Defaults->Flags.Clear();
    Defaults->Flags.AddObject(QStringLiteral("Reviewed"),
                              std::make_unique<TFlagType>(QStringLiteral("Reviewed"), true));
    Defaults->Flags.AddObject(QStringLiteral("Checked"), std::make_unique<TFlagType>(QStringLiteral("Checked"), true));
    Defaults->Flags.AddObject(QStringLiteral("Hidden"), std::make_unique<TFlagType>(QStringLiteral("Hidden"), false));
    fOptions.Synopsis = fOptions.Course = fOptions.Comment = fOptions.Keywords = fOptions.History = true;
    fOptions.Review = fOptions.Flags = true;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(),
              "Synopsis:\tA short one|Objectives:|Domain:\tMedicine|Course:\tYear 1|Skill:\tAnatomy||"
              "Domain:\tSurgery|Course:\tYear 2|Comments:\tCheck the wording|Keywords:|heart|blood|"
              "Change History:\talice\t10:15\t01/02/2026\tNew|Writer:|W1|Reviewed:|False|Checked:|True");
}

TEST_P(QuestionReportTest, AllLanguagesOrTheChosenOne)
{
    // Raised before the question is made, which then has a second text to fill.
    Defaults->Languages = 2;
    auto q = NewQuestion(qsSingleCA, QStringLiteral("English"), {"yes"});
    q->Text(1)->SetText(Rtf(QStringLiteral("Deutsch")));
    q->Text(1)->GetItem(0)->SetText(Rtf(QStringLiteral("ja")));
    fOptions.QuestionText = true;
    // Languages count from 0, so 1 picks the second text. With AllLanguages on, below, this choice
    // no longer matters and both texts are printed in order.
    fOptions.Language = 1;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\tDeutsch|A.\tja");
    fOptions.AllLanguages = true;
    EXPECT_EQ(Report({q.get()}).join('|').toStdString(), "7.\tEnglish|A.\tyes|7.\tDeutsch|A.\tja");
}

TEST_P(QuestionReportTest, NothingForOutputThatIsNotADocument)
{
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Text"), {QStringLiteral("one")});
    // Time is an option that would give a line of its own, so the empty report is not just the
    // result of having nothing to print.
    fOptions.Time = true;
    q->SetQnTime(90);
    fOptions.OutputDevice = sodExcel;
    EXPECT_EQ(Report({q.get()}), QStringList());
    // The editor is local to Report and is gone by now; a pointer kept by the question would point
    // to a destroyed object.
    EXPECT_EQ(q->RichEdit(), nullptr) << "the question keeps no report after the call";
}

// A label that reaches its tab stop pushes its value on to the next stop: in the report's RTF, in the preview that
// pages it and in the HTML written from it; the labels of the change history and the statistics summary in the
// report's 12-point font.
TEST_P(QuestionReportTest, ALabelThatReachesItsStopPushesItsValueOn)
{
    // The larger font is what makes the labels reach their tab stops, so it must be set before the
    // question is printed.
    Defaults->Font = TFont(QStringLiteral("Arial"), 12);
    auto q = NewQuestion(qsEssay, QStringLiteral("Essay text"), {"Part one"});
    q->AddChange("Administrator", "03:27", "19/12/2026", "Created");
    auto s = std::make_unique<TEssayQnStats>(QStringLiteral("BANKA"));
    // The entry needs no scores: its name, number and candidates are the values whose labels are
    // long enough for this test.
    s->SetTestNo(12);
    s->SetTestName("Finals");
    s->SetTestQnNo(5);
    s->SetNoOfCands(40);
    s->SetTestDate(46000);
    q->Text(0)->Stats().push_back(std::move(s));
    fOptions.History = true;
    fOptions.MostRecentStats = 1;
    fOptions.StatsName = fOptions.StatsCands = true;
    TOvRichEdit report;
    q->PrintToFile(report, fOptions);
    report.SetShowPage(PaperWidths[opsA4], PaperHeights[opsA4], TRect{125, 50, 125, 50});
    const QString rtf = fTempDir.filePath(QStringLiteral("reached-stops.rtf"));
    ASSERT_TRUE(report.SaveWithMargins(rtf, false));
    printtest::KeepOutput(rtf);
    const QList<printtest::TPdfWord> words = PrintedWords(rtf, QStringLiteral("reached-stops"));
    // About 3.0 points, nine tenths of a blank of 0.278 em in the 12-point font; the tenth allows
    // for rounding of positions in the PDF.
    const double blank = 12 * 0.278 * 0.9; // points
    // The last word of each label. If a label ran into its value the two would be one word in the
    // PDF, and looking up the label would find nothing.
    for (const char *label : {"No.:", "Administrator", "Number:", "Candidates:"}) {
        const printtest::TPdfWord before = printtest::Word(words, QString::fromLatin1(label));
        const printtest::TPdfWord after = printtest::WordAfter(words, QString::fromLatin1(label));
        ASSERT_FALSE(before.Text.isEmpty()) << label << " runs into its value";
        ASSERT_FALSE(after.Text.isEmpty()) << label;
        EXPECT_GE(after.Left - before.Right, blank) << label << " touches " << after.Text.toStdString();
    }

    // The HTML page gives the tab after the label at least a blank of room too.
    THTMLImageList images(fTempDir.path(), hifDefault, QStringLiteral("reached"));
    const QString html = fTempDir.filePath(QStringLiteral("reached-stops.htm"));
    ASSERT_TRUE(report.SaveToHTML(html, &images));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // In the page a tab is an inline block with a width in points, so the room after the label can
    // be read from its style and compared with the same limit.
    const QRegularExpressionMatch tab =
        QRegularExpression(QStringLiteral("No\\.:<span style=\"display:inline-block;width:([\\d.]+)pt\"")).match(page);
    ASSERT_TRUE(tab.hasMatch()) << page.toStdString();
    EXPECT_GE(tab.captured(1).toDouble(), blank);
}

// The item-discrimination chart is set in a fixed-pitch font at a size that fits the text width: in the RTF each
// row stays one line, and in the preview every bar stands where its R puts it, with R = 0 under the header's "0".
// Two questions with the same statistics draw the same two charts: the report holds each picture once and shows
// it at all four places, and its RTF gives all four back.
TEST_P(QuestionReportTest, ChartsOfTheSameValuesAreOnePictureOfTheReport)
{
    auto first = NewQuestion(qsSingleCA, QStringLiteral("First"), {"a", "b", "c", "d"});
    auto second = NewQuestion(qsSingleCA, QStringLiteral("Second"), {"a", "b", "c", "d"});
    // SCAEntry gives both questions identical numbers, so their charts have the same content
    // although they are drawn for different questions.
    for (TQuestion *q : {first.get(), second.get()})
        q->Text(0)->Stats().push_back(SCAEntry(12, 46000, 100, 0.5f));
    fOptions.MostRecentStats = 1;
    fOptions.StatsPentiles = fOptions.StatsFreqPie = true;
    TOvRichEdit report;
    for (TQuestion *q : {first.get(), second.get()})
        q->PrintToFile(report, fOptions);
    QStringList names;
    // The names are taken from the report itself and not from a saved file, since the sharing is a
    // matter of the document's resources.
    for (QTextBlock b = report.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
    // Two charts per question in the order of printing: 0 and 2 are the pentile charts, 1 and 3
    // the pies. The last comparison makes sure that the two kinds did not end up under one name.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], names[2]);
    EXPECT_EQ(names[1], names[3]);
    EXPECT_NE(names[0], names[1]);
    // The picture behind the shared name must be a real chart of full size, not just a name that
    // happens to be equal.
    const QImage pentiles =
        rtf::ResourceImage(report.document()->resource(QTextDocument::ImageResource, QUrl(names[0])));
    EXPECT_EQ(pentiles.size(), QSize(kStatsChartWidth, kStatsChartHeight));

    Report({first.get(), second.get()});
    EXPECT_EQ(Pictures(fRead.Document()), 4);
}

// What a report holds paragraph by paragraph: text, paragraph and character formats, lists and table cells.
struct TParagraphDump {
    QString Text;
    QTextBlockFormat Block;
    QTextCharFormat Char;
    // The text in runs of equal character format, so the points at which the format changes are
    // compared as well.
    QList<QPair<QString, QTextCharFormat>> Runs;
    bool InList = false;
    QTextListFormat List;
    // The cell within its table, or -1 for both outside a table.
    int Row = -1, Column = -1;
    bool operator==(const TParagraphDump &o) const
    {
        return Text == o.Text && Block == o.Block && Char == o.Char && Runs == o.Runs && InList == o.InList &&
               List == o.List && Row == o.Row && Column == o.Column;
    }
};

// Reduces a document to values that can be compared between two documents. Tables need no walk of
// their own: the paragraphs in their cells are among the blocks, and the row and column say where
// they stood.
std::vector<TParagraphDump> Paragraphs(const QTextDocument &doc)
{
    std::vector<TParagraphDump> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        TParagraphDump p;
        p.Text = b.text();
        p.Block = b.blockFormat();
        // Which list object a paragraph belongs to is numbered by the document; the list's own format is what shows.
        p.Block.clearProperty(QTextFormat::ObjectIndex);
        p.Char = b.charFormat();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            p.Runs.append({it.fragment().text(), it.fragment().charFormat()});
        if (b.textList()) {
            p.InList = true;
            p.List = b.textList()->format();
        }
        // A cursor placed at the paragraph has a current table only if the paragraph lies in one;
        // otherwise the pointer is null and row and column keep their -1.
        if (QTextTable *table = QTextCursor(b).currentTable()) {
            const QTextTableCell cell = table->cellAt(b.position());
            p.Row = cell.row();
            p.Column = cell.column();
        }
        out.push_back(p);
    }
    return out;
}

// A question is assembled in a document of its own and joins the report at once: the report must come out as
// if each of its paragraphs had been written into the report, whatever the report ended with (blank lines, a
// page-break marker, pictures, a table, a list) or began with.
TEST_P(QuestionReportTest, QuestionsAssembledOnTheirOwnGiveTheReportTheSameParagraphs)
{
    // A formatted paragraph followed by a table of two rows and two columns. It ends with the
    // table's last row, which is the difficult end for whatever is added next.
    const QByteArray table = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 See the \\b table\\b0\\par\r\n"
                             "\\trowd\\cellx2000\\cellx5000\\pard\\intbl one\\cell two\\cell\\row\r\n"
                             "\\trowd\\cellx2000\\cellx5000\\pard\\intbl three\\cell four\\cell\\row\r\n}";
    // A numbered list of two entries in the older RTF notation, after one ordinary paragraph.
    const QByteArray list = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Steps:\\par\r\n"
                            "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360}\\fi-360\\li720 "
                            "\\i first\\i0\\par\r\n{\\pntext 2.\\tab}second\\par\r\n}";
    auto titled = NewQuestion(qsSingleCA, QStringLiteral("Which bone is in the arm?"), {"Femur", "Humerus"});
    titled->SetTitle(QStringLiteral("Arm bones"));
    auto charted = NewQuestion(qsSingleCA, QStringLiteral("With statistics"), {"a", "b", "c", "d"});
    charted->Text(0)->Stats().push_back(SCAEntry(12, 46000, 100, 0.5f));
    auto tabled = NewQuestion(qsSingleCA, QString(), {"x", "y"});
    tabled->Text(0)->SetText(table);
    tabled->Text(0)->GetItem(1)->SetText(table);
    auto listed = NewQuestion(qsMultipleTF, QString(), {"true", "false"});
    listed->Text(0)->SetText(list);
    listed->Text(0)->GetItem(1)->SetText(list);
    // Without a title or numbers it writes nothing before its details, whose blank lines reach back into the
    // question before.
    auto bare = NewQuestion(qsSingleCA, QString(), {});
    // Questions are repeated so that different kinds meet: the bare one follows charts and a list,
    // and others follow a table, a list and the bare one itself. The counts checked at the end
    // depend on how often each occurs here.
    const std::vector<TQuestion *> questions = {titled.get(), charted.get(), bare.get(),   tabled.get(), titled.get(),
                                                listed.get(), charted.get(), listed.get(), bare.get(),   titled.get()};
    fOptions.QuestionText = fOptions.ShowCorrectStar = fOptions.ShowCorrect = fOptions.ShowScores = true;
    fOptions.Style = true;
    fOptions.MostRecentStats = 1;
    fOptions.StatsPentiles = fOptions.StatsFreqPie = true;
    const struct {
        const char *name;
        bool examPrint, newPage, numbered;
        int blankLines, leadingBlankLines;
    } cases[] = {
        {"one after the other", false, false, true, 0, 0},
        {"an examination's blank lines between", true, false, true, 2, 0},
        {"nothing before the details", true, false, false, 2, 0},
        {"each on a new page", false, true, true, 0, 0},
        {"a report that opens with blank lines", true, false, false, 1, 2},
    };
    // The flag is static and outlasts the test. The destructor resets it even when an assertion
    // leaves the test early, so later tests are not written in place by accident.
    struct TInPlace {
        ~TInPlace() { TQuestionReport::SetWriteInPlace(false); }
    } restore;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fOptions.ExamPrint = c.examPrint;
        fOptions.BlankLines = c.blankLines;
        fOptions.Title = fOptions.BankQnNo = c.numbered;
        fOptions.QnNumbering = c.numbered ? nsNumeric : nsNone;
        // Builds the same report twice over: written paragraph by paragraph into the report, which
        // serves as the standard, or assembled apart and joined. The flag is set first because
        // PrintToFile goes by it.
        const auto build = [&](bool inPlace) {
            TQuestionReport::SetWriteInPlace(inPlace);
            auto report = std::make_unique<TOvRichEdit>();
            // Gives the case its blank lines at the very start, before any question has been
            // written.
            report->AddTrailingBlankLines(c.leadingBlankLines);
            for (size_t i = 0; i < questions.size(); ++i) {
                if (c.newPage && i > 0)
                    report->AddLine(QStringLiteral("<<New Page>>"));
                questions[i]->PrintToFile(*report, fOptions);
            }
            return report;
        };
        const auto inPlace = build(true), inParts = build(false);
        const std::vector<TParagraphDump> expected = Paragraphs(*inPlace->document());
        const std::vector<TParagraphDump> actual = Paragraphs(*inParts->document());
        // The loop below indexes both lists by the same number, so a difference in length has to
        // stop the test here.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(actual[i] == expected[i]) << "paragraph " << i << ": " << expected[i].Text.toStdString();
        // Compares the saved form as well, which covers what the paragraph dump leaves out.
        EXPECT_EQ(inParts->RichDocument().SaveRtf(), inPlace->RichDocument().SaveRtf());
        // What the questions were chosen to bring (an examination prints only the chosen true/false items).
        EXPECT_EQ(Pictures(*inParts->document()), 4);
        // The two tables, one in the text and one in the second answer of the question that occurs
        // once.
        EXPECT_EQ(inParts->document()->rootFrame()->childFrames().size(), 2);
        // The question with lists occurs twice. Its text and its second item each hold a list of
        // two entries, 2 x 2 x 2 = 8 paragraphs. No item is selected, so an examination prints the
        // texts alone and 4 remain.
        EXPECT_EQ(std::count_if(actual.begin(), actual.end(), [](const TParagraphDump &p) { return p.InList; }),
                  c.examPrint ? 4 : 8);
    }
}

TEST_P(QuestionReportTest, DiscriminationChartLinesUpInAFixedPitchFontThatFits)
{
    // A large body font makes the chart's wide rows exceed the text width, so the chart has to
    // choose a smaller size for itself.
    Defaults->Font = TFont(QStringLiteral("Arial"), 12);
    auto q = NewQuestion(qsSingleCA, QStringLiteral("Question"), {"One", "Two", "Three"});
    q->Text(0)->Stats().push_back(SCAEntry(3, 46000, 100, 0.55f));
    fOptions.MostRecentStats = 1;
    fOptions.StatsItemDisc = true;
    const QStringList lines = Report({q.get()}, QStringLiteral("chart.rtf"));
    // One paragraph per row, in the fixed-pitch font, no bigger than the body.
    const int row = int(lines.indexOf(QRegularExpression(QStringLiteral("^B\t.*\\| 60 \\*$"))));
    ASSERT_GE(row, 0) << lines.join('|').toStdString();
    const QTextBlock block = fRead.Document().findBlockByNumber(row);
    const QFont font = QTextCursor(block).charFormat().font();
    EXPECT_EQ(font.families().value(0, font.family()), "Courier New");
    EXPECT_LE(font.pointSizeF(), 12);

    const QList<printtest::TPdfWord> words = PrintedWords(fFile, QStringLiteral("chart"));
    // The bars of A (R -0.2), B (0.35) and C (-0.1) and the header's 0, each on its row's line.
    QList<printtest::TPdfWord> bars;
    printtest::TPdfWord zero;
    const printtest::TPdfWord header = printtest::Word(words, QStringLiteral("M"));
    for (const printtest::TPdfWord &word : words) {
        if (word.Text == QLatin1String("|"))
            bars.append(word);
        // Other zeros may stand on the page, so the one wanted must lie within 2 points of the
        // height of the header's M.
        if (word.Text == QLatin1String("0") && std::abs(word.Top - header.Top) < 2)
            zero = word;
    }
    // The statistics have a fourth option, D, but it has no discrimination and so no bar. The bars
    // were collected in the order of the words, so bar 0 belongs to A, which the heights below
    // confirm.
    ASSERT_EQ(bars.size(), 3);
    ASSERT_EQ(zero.Text, "0");
    for (const char *label : {"A", "B", "C"})
        EXPECT_NEAR(bars[label[0] - 'A'].Top, printtest::Word(words, QString::fromLatin1(label)).Top, 2)
            << "the row of " << label << " does not wrap";
    // The same values as in SCAEntry for A, B and C; the two have to be changed together.
    const double r[] = {-0.2, 0.35, -0.1};
    // A and B are 0.55 apart in R, which at 20 characters per unit is 11 characters. Dividing
    // their distance by 11 gives the width of one character, with which the places of C and of the
    // 0 are then predicted: 2 and 4 characters to the right of A.
    const double step = (bars[1].Left - bars[0].Left) / ((r[1] - r[0]) * 20); // one character
    EXPECT_GT(step, 0);
    EXPECT_NEAR(bars[2].Left, bars[0].Left + (r[2] - r[0]) * 20 * step, 0.5) << "bars line up";
    EXPECT_NEAR(zero.Left, bars[0].Left - r[0] * 20 * step, 0.5) << "R = 0 stands under the 0";
    // The right margin of 1.25 inches is 90 points, so no bar may end beyond 505, with one point
    // allowed.
    for (const printtest::TPdfWord &bar : bars)
        EXPECT_LE(bar.Right, 595 - 125 * 0.72 + 1) << "inside the right margin";
}

// The essay and station analysis lines (stops 100, 200, 200) are drawn in to the printable width of A4 with
// 1.25-inch margins, keeping their proportions: every value stands on its label's line, inside the margin.
TEST_P(QuestionReportTest, EssayAndStationAnalysisFitThePrintableWidth)
{
    auto essay = NewQuestion(qsEssay, QStringLiteral("Essay text"), {"Part one"});
    auto s = std::make_unique<TEssayQnStats>(QStringLiteral("BANKA"));
    s->SetNoOfCands(40);
    auto part = std::make_unique<TEssayItemStats>();
    // These values are set on the part and not on the entry, so the figures looked for on the page
    // are those of the analysis line.
    part->SetMean(2.25f);
    part->SetFacility(0.45f);
    part->SetStdDev(1.5f);
    part->SetCorrCoeff(0.31f);
    s->Items().push_back(std::move(part));
    essay->Text(0)->Stats().push_back(std::move(s));
    fOptions.MostRecentStats = 1;
    fOptions.StatsItems = fOptions.StatsMean = fOptions.StatsStdDev = true;
    fOptions.StatsFacility = fOptions.StatsDiscrim = true;
    Report({essay.get()}, QStringLiteral("analysis.rtf"));
    const QList<printtest::TPdfWord> words = PrintedWords(fFile, QStringLiteral("analysis"));
    // The right edge of the text: 595 points of paper less the 90 of the margin.
    const double right = 595 - 125 * 0.72;
    // The first word of each label with its value; a label of several words comes out of the PDF
    // as several words.
    for (const char *pair : {"Mean|2.25", "Standard|1.50", "Correlation|0.31"}) {
        const QStringList p = QString::fromLatin1(pair).split('|');
        // The analysis line's label is the last of its kind on the page (the summary above has its own).
        printtest::TPdfWord label, value;
        // The loop does not stop at a match, so a later one replaces an earlier one and the last
        // on the page remains.
        for (const printtest::TPdfWord &w : words) {
            if (w.Text == p[0])
                label = w;
            if (w.Text == p[1])
                value = w;
        }
        ASSERT_FALSE(value.Text.isEmpty()) << pair;
        EXPECT_NEAR(value.Top, label.Top, 2) << p[1].toStdString() << " stays on the line of " << p[0].toStdString();
        EXPECT_LE(value.Right, right + 1) << p[1].toStdString() << " inside the right margin";
    }
}

// The report and the CSV of the same question show the same scores: those a text leaves unset are the bank's
// (correct 2, incorrect 0, void 0), and an essay's unset maximum, the bank giving none, is its parts' marks.
TEST_P(QuestionReportTest, TheReportAndTheCsvShowTheBanksScoresForTheUnsetOnes)
{
    InstallQuestionExport();
    // Neither question is given any score, so all figures expected below come from the bank or
    // from the parts.
    auto mtf =
        NewQuestion(qsMultipleTF, QStringLiteral("True or false?"), {QStringLiteral("One"), QStringLiteral("Two")});
    auto essay = NewQuestion(qsEssay, QStringLiteral("Describe the heart"),
                             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Each case holds the lines of the report and the cells of the CSV for the same figures. For
    // the essay the bank's 2 for a correct answer is the mark of each part, and four parts make
    // the maximum of 8.00.
    const struct {
        TQuestion *question;
        TQuestionStyle style;
        QString reportLines;
        QMap<QString, QString> cells;
    } cases[] = {
        {mtf.get(),
         qsMultipleTF,
         "Scores:|Correct Score:\t2.00|Incorrect Score: \t0.00|Void Score: \t0.00|Pass Mark: \tNAN",
         {{"Correct Score", "2.00"}, {"Incorrect Score", "0.00"}, {"Void Score", "0.00"}, {"Pass Mark", "NAN"}}},
        {essay.get(),
         qsEssay,
         "Scores:|Item A:\t2.00|Item B:\t2.00|Item C:\t2.00|Item D:\t2.00||Maximum Score:\t8.00|Pass Mark:\t0.00",
         {{"Maximum Score", "8.00"}, {"Item Score", "2.00"}, {"Pass Mark", "0.00"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        fOptions.ShowScores = true;
        fOptions.QuestionText = false;
        fOptions.QnNumbering = nsNone;
        const QString report = Report({c.question}).join('|');
        EXPECT_TRUE(report.contains(c.reportLines)) << report.toStdString();

        // Separate options, because fOptions is set up for a document. The heading row is needed
        // to find a value by its column's name.
        TReportOptions csv;
        csv.HeaderLine = true;
        csv.ShowScores = true;
        csv.QuestionText = true; // the parts' columns come with the texts
        TOvRichEdit scratch;
        TQuestionStyleList lists;
        c.question->ExportToFile(scratch, lists, csv);
        ASSERT_GE(lists[c.style].Count(), 2);
        // A plain split at commas is enough as long as no text, heading or value in these
        // questions contains one; quotes are taken off the headings afterwards.
        const QStringList headings = lists[c.style][0].split(',');
        const QStringList values = lists[c.style][1].split(',');
        QMap<QString, QString> cells;
        // A row may be shorter than the headings, so the loop ends with the shorter of the two.
        // The first value row holds the first part, whose mark is the "Item Score" compared.
        for (int i = 0; i < headings.size() && i < values.size(); ++i)
            cells.insert(QString(headings[i]).remove('"'), values[i]);
        for (auto it = c.cells.begin(); it != c.cells.end(); ++it)
            EXPECT_EQ(cells.value(it.key()), it.value())
                << it.key().toStdString() << " in " << lists[c.style][0].toStdString() << " / "
                << lists[c.style][1].toStdString();
    }
}

// Tests written with TEST_P run only when their suite is instantiated. The test below is a plain
// TEST and works without the fixture or its database.
TH_INSTANTIATE_DB_TEST(QuestionReportTest);

// The item discrimination chart places its bar by R on a scale from -2 to 2: a value beyond it is marked at the
// scale's end (the value itself still printed) instead of becoming a line of a billion blanks or an int it does not
// fit.
TEST(QuestionStatsReportRows, ADiscriminationBeyondTheChartIsMarkedAtItsEnd)
{
    // The blanks are 40 + 20 x R held between 0 and 80: 0.5 gives 50, -1.5 gives 10, and 2.0 just
    // reaches the end at 80. The limit has to apply before the conversion to int, which is
    // undefined for a float as large as 1e30.
    const struct {
        float R;
        int Blanks; // -1: no bar
    } cases[] = {{0.5f, 50}, {-1.5f, 10}, {2.0f, 80}, {3.0f, 80}, {1e30f, 80}, {-3.4e38f, 0}, {float(NAN), -1}};
    for (const auto &c : cases) {
        // 10 responses from 40 candidates are the 25 percent after the bar, and the final true
        // marks the option as correct with the star.
        const QString row = TQuestionStatsReport::DiscriminationRow(QStringLiteral("A"), 10, 40, c.R, 62.5f, true);
        const QStringList cells = row.split(QLatin1Char('\t'));
        // Cut to 80 characters, so that a row which did grow without limit would not flood the
        // failure message.
        SCOPED_TRACE(row.left(80).toStdString());
        if (c.Blanks < 0) {
            // Letter, P, R and M are left when there is no bar; the bar is a fifth cell and is
            // missing altogether, not empty.
            ASSERT_EQ(cells.size(), 4);
            EXPECT_EQ(cells[2], QStringLiteral("n/a"));
        } else {
            ASSERT_EQ(cells.size(), 5);
            EXPECT_EQ(cells[4], QString(c.Blanks, QLatin1Char(' ')) + QStringLiteral("| 25 *"));
        }
    }
}
