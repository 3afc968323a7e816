// The examination's heading in a report: the parts the options ask for, in the format's fonts.
#include "data/Format.h"
#include "document/OvRichEdit.h"
#include "document/PrintDefs.h"
#include "document/RichEditReportBuilder.h"
#include "model/ReportBuilder.h"
#include "richtext/RichDocument.h"
#include "tests/exam/ExamTestSupport.h"

#include <QTextBlock>
#include <QTextDocument>

namespace
{

// What a report received: each paragraph's text, whether it is centred, and its first character's font family.
class TRecordingReport : public IReportBuilder
{
public:
    struct TLine {
        QString Text;
        bool Centred;
        QString Family;
    };
    bool BuildsDocument() const override { return true; }
    void AppendParagraph(const TReportParagraph &paragraph) override
    {
        const QTextBlock block = paragraph.Body->Document().firstBlock();
        const QString family =
            block.begin() != block.end() ? block.begin().fragment().charFormat().font().family() : QString();
        Lines.push_back({paragraph.Body->Text(), (block.blockFormat().alignment() & Qt::AlignHCenter) != 0, family});
        EXPECT_TRUE(paragraph.KeepOwnFonts);
    }
    int PageTop() const override { return 0; }
    int PageBottom() const override { return 1000; }
    int PageNumber() const override { return 1; }
    int FirstPage() const override { return 0; }
    int LastPage() const override { return 0; }
    void StartNewPage(int) override {}
    std::vector<TLine> Lines;
};

// Examination 12 "Finals" with a description, and options asking for number, name and description in a format
// with a serif title font and a monospaced body font.
std::shared_ptr<TFormat> HeadingExam(TExam &exam, TReportOptions &options)
{
    exam.SetExamNo(12);
    exam.SetName("Finals");
    exam.SetDescription("Written paper");
    auto format = std::make_shared<TFormat>();
    format->TitleFont = TFont("Liberation Serif", 16);
    format->Font = TFont("Liberation Mono", 10);
    options.Format = format;
    options.ExamNo = options.ExamName = options.ExamDescription = true;
    return format;
}

TEST(ExamHeading, HeadingBlockFollowsTheOptions)
{
    TExam exam;
    TReportOptions options;
    const auto format = HeadingExam(exam, options);
    exam.SetExamDate(EncodeDate(2026, 6, 1));
    options.ExamDate = options.ExamInstructions = true;
    TRecordingReport report;
    EXPECT_TRUE(exam.PrintToFile(report, options));
    ASSERT_EQ(report.Lines.size(), 3u);
    // Each block ends with an empty line; the rubric is empty and left out.
    EXPECT_EQ(report.Lines[0].Text, "12 - Finals\r\n");
    EXPECT_TRUE(report.Lines[0].Centred);
    EXPECT_EQ(report.Lines[0].Family, "Liberation Serif");
    EXPECT_EQ(report.Lines[1].Text, "1 June 2026\r\n");
    EXPECT_EQ(report.Lines[2].Text, "Written paper\r\n");
    EXPECT_FALSE(report.Lines[2].Centred);
    EXPECT_EQ(report.Lines[2].Family, "Liberation Mono");
    EXPECT_EQ(exam.Format(), format.get());

    TReportOptions nameOnly;
    nameOnly.ExamName = true;
    TRecordingReport second;
    EXPECT_TRUE(exam.PrintToFile(second, nameOnly));
    ASSERT_EQ(second.Lines.size(), 1u);
    EXPECT_EQ(second.Lines[0].Text, "Finals\r\n");
    TRecordingReport none;
    EXPECT_FALSE(exam.PrintToFile(none, TReportOptions()));
    EXPECT_TRUE(none.Lines.empty());
}

// The heading as the rich-text report lays it out: the title line keeps the title font and its centring, the
// description takes the body font, and each block is followed by an empty line.
TEST(ExamHeading, RichTextReportKeepsTitleFontAndCentring)
{
    TExam exam;
    TReportOptions options;
    HeadingExam(exam, options);
    options.OutputDevice = sodPreview;
    TOvRichEdit edit;
    TRichEditReportBuilder builder(edit, options);
    ASSERT_TRUE(exam.PrintToFile(builder, options));
    QStringList lines;
    for (QTextBlock b = edit.document()->firstBlock(); b.isValid(); b = b.next())
        lines << b.text();
    EXPECT_EQ(lines.mid(0, 4), QStringList({"12 - Finals", "", "Written paper", ""}));
    const QTextBlock title = edit.document()->firstBlock();
    EXPECT_TRUE(title.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(title.begin().fragment().charFormat().font().family(), "Liberation Serif");
    const QTextBlock body = title.next().next();
    EXPECT_FALSE(body.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(body.begin().fragment().charFormat().font().family(), "Liberation Mono");
}

} // namespace
