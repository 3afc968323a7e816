// Printing and exporting a version of an examination, on both databases, read back from outside: the preview's
// PDF through pdftotext, the rich-text file by its page breaks, the CSV files by name, the QTI zip through unzip
// and xmllint; and the version report's pages.
#include "data/SqlDialect.h"
#include "document/OvRichEdit.h"
#include "document/PrintOptions.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/ReportEngine.h"
#include "document/ReportRenderers.h"
#include "document/RichEditPreview.h"
#include "exam/ExamPrintCommand.h"
#include "exam/VersionReport.h"
#include "model/SCAQuestion.h"
#include "richtext/RichDocument.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/QuestionPrintTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/document/PrintTestSupport.h"
#include "tests/exam/ExamTestSupport.h"
#include "tests/model/QuestionTestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

using printui::Click;

// The print-options dialog set to a file output of a type (rbFileRTF, rbFileHTML, rbFileCSV) and OK.
std::function<void(QDialog &)> FileOutput(const char *type, const QString &file)
{
    return [type, file](QDialog &form) {
        Click(form, "rbFile");
        Click(form, type);
        form.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(file);
        Click(form, "btnOK");
    };
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ExamPrint : public ExamDbTest
{
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        if (!fSettings)
            return;
        InstallQuestionReport();
        InstallQuestionExport();
        InstallRichEditPrinting();
        TOvRichEditPreview::SetTempFolder(fPreviewDir.path());
        Defaults->SetExportFolder(fDir.path() + QLatin1Char('/'));
        RecordAudit();
        Defaults->ItemLabel = QStringLiteral("Item");
        Defaults->CorrectLabel = QStringLiteral("Correct");
    }

    // A bank question whose texts name it, so that the output shows which question stands where; with a
    // picture in its text when asked.
    std::unique_ptr<TQuestion> Question(TQuestionStyle style, int number, int items, bool picture = false,
                                        const std::function<void(TQuestion &)> &adjust = {},
                                        const QString &bank = QStringLiteral("BANKA"))
    {
        auto q = NewStyleQuestion(style, 1, items, number, bank);
        q->SetTitle(QStringLiteral("Title %1").arg(number));
        q->SetSkill(QStringLiteral("Skill %1").arg(number % 2));
        q->SetStatus(qstActive);
        TBaseQuestion *text = q->Text(0);
        text->SetText(Rtf(QStringLiteral("Stem of question %1").arg(number)));
        if (picture)
            text->SetText(printtest::PictureRtf(QStringLiteral("Stem of question %1").arg(number).toLatin1()));
        for (int i = 0; i < int(text->Items().size()); ++i)
            if (auto *item = dynamic_cast<TItem *>(text->GetItem(i)))
                item->SetText(Rtf(QStringLiteral("Part %1 of %2").arg(i + 1).arg(number)));
        if (auto *sca = TextOf<TSCAQuestion>(*q)) {
            sca->SetAnswer(2);
            sca->SetCorrect(2);
            sca->SetIncorrect(0);
        }
        if (auto *em = TextOf<TEMQuestion>(*q)) {
            for (int o = 0; o < 3; ++o) {
                auto option = std::make_unique<TEMOption>();
                option->CreateOption(o + 1);
                option->SetText(Rtf(QStringLiteral("Option %1").arg(o + 1)));
                em->Options().push_back(std::move(option));
            }
            for (int i = 0; i < items; ++i) {
                em->Stem(i)->SetText(Rtf(QStringLiteral("Stem %1 of question %2").arg(i + 1).arg(number)));
                em->Stem(i)->SetAnswer(1);
                em->Stem(i)->SetCorrect(1);
            }
        }
        if (adjust)
            adjust(*q);
        InsertQuestion(*q);
        return q;
    }

    // Examination 7 with three versions:
    //   working copy: 21 (SCA), 24 (MTF, items 1 and 3 chosen), 25 (EM, stems 2, 5 and 6), 22 (SCA)
    //   version 0:    22, 21, 23
    //   version 1:    23, 21
    void SeedThreeVersions()
    {
        fExam = StoreExam(7);
        fExam->SetName(QStringLiteral("Finals & <June>"));
        fExam->SetStartQn(1);
        fExamRows->Edit();
        fExam->SaveToFile();
        auto q21 = Question(qsSingleCA, 21, 4, true);
        auto q22 = Question(qsSingleCA, 22, 4);
        auto q23 = Question(qsSingleCA, 23, 3);
        auto q24 = Question(qsMultipleTF, 24, 4);
        auto q25 = Question(qsExtended, 25, 6);
        Select(*q24, {0, 2});
        Select(*q25, {1, 4, 5});
        Place(*fExam, *q21, 1);
        Place(*fExam, *q24, 2);
        Place(*fExam, *q25, 3); // positions 3, 4 and 5
        Place(*fExam, *q22, 6);
        Place(*fExam, *q22, 1, 0);
        Place(*fExam, *q21, 2, 0);
        Place(*fExam, *q23, 3, 0);
        Place(*fExam, *q23, 1, 1);
        Place(*fExam, *q21, 2, 1);
    }

    bool Print(TExamPrintRequest &request) { return PrintExamVersion(nullptr, QStringLiteral("writer"), request); }

    // The preview of a version saved as a PDF; its pages' text.
    QString PreviewPdf(int version, const QString &pdf)
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([](QDialog &options) {
                Click(options, "rbPreview");
                Click(options, "btnOK");
            })
            .DriveDialog([](QDialog &window) { static_cast<TOvRichEditPreview &>(window).SavePdfClick(); })
            .AnswerFile({pdf});
        TExamPrintRequest request;
        request.ExamNo = 7;
        request.Version = version;
        EXPECT_TRUE(Print(request));
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        printtest::KeepOutput(pdf);
        return printtest::PdfPages(pdf).join(QStringLiteral("\n"));
    }

    QString File(const QString &name) const { return fDir.filePath(name); }

    std::unique_ptr<TExam> fExam;
    QTemporaryDir fDir;
    QTemporaryDir fPreviewDir;
};

// The order in which the stems of the questions appear in a text.
QStringList StemOrder(const QString &text)
{
    QStringList order;
    QRegularExpression re(QStringLiteral("Stem (\\d )?of question (\\d+)"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString number = m.captured(2);
        if (order.isEmpty() || order.last() != number)
            order << number;
    }
    return order;
}

TEST_P(ExamPrint, EachVersionPrintsItsOwnOrderToThePreviewsPdf)
{
    SeedThreeVersions();
    struct TCase {
        int Version;
        QStringList Order;
    };
    const TCase cases[] = {{-1, {"21", "24", "25", "22"}}, {0, {"22", "21", "23"}}, {1, {"23", "21"}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Version);
        const QString text = PreviewPdf(c.Version, File(QStringLiteral("v%1.pdf").arg(c.Version + 2)));
        EXPECT_EQ(StemOrder(text), c.Order) << text.toStdString();
    }
    // The working copy: the extended-matching question once, with exactly its three stems; the multiple
    // true/false question with its two chosen items.
    const QString text = PreviewPdf(-1, File(QStringLiteral("working.pdf")));
    for (const char *shown :
         {"Stem 2 of question 25", "Stem 5 of question 25", "Stem 6 of question 25", "Part 1 of 24", "Part 3 of 24"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    for (const char *left : {"Stem 1 of question 25", "Stem 3 of question 25", "Part 2 of 24", "Part 4 of 24"})
        EXPECT_FALSE(text.contains(QLatin1String(left))) << left;
    EXPECT_EQ(text.count(QStringLiteral("Stem of question 25")), 1);
    // Running numbers from the examination's first number: the stems of 25 take 3 to 5.
    for (const char *numbered : {"1. Stem of question 21", "2. Stem of question 24", "3. Stem 2 of question 25",
                                 "5. Stem 6 of question 25", "6. Stem of question 22"})
        EXPECT_TRUE(text.contains(QLatin1String(numbered))) << numbered;
    EXPECT_TRUE(AuditLines.isEmpty()) << "a preview writes no audit line";
}

TEST_P(ExamPrint, ForcedRichTextPutsEveryQuestionOnANewPageAndNumbersThemOnByItems)
{
    SeedThreeVersions();
    const QString file = File(QStringLiteral("finals.rtf"));
    TScriptedDialogService dialogs;
    TExamPrintRequest request;
    request.ExamNo = 7;
    request.Forced = foVarel;
    request.OutputFile = file;
    ASSERT_TRUE(Print(request));
    EXPECT_TRUE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty()) << "the forced mode asks nothing";
    printtest::KeepOutput(file);
    const QByteArray rtf = testsupport::ReadFileBytes(file);
    // Four runs, three breaks between them and none after the last.
    EXPECT_EQ(rtf.count("\\page"), 3);
    const QString text = printui::RtfText(file);
    EXPECT_EQ(StemOrder(text), (QStringList{"21", "24", "25", "22"}));
    // Sequential items: 21 is 1, the two chosen items of 24 are 2 and 3, the stems of 25 are 4 to 6, 22 is 7.
    for (const char *numbered :
         {"1\\.\\s*Stem of question 21", "2\\.\\s*Part 1 of 24", "3\\.\\s*Part 3 of 24",
          "4\\.\\s*Stem 2 of question 25", "6\\.\\s*Stem 6 of question 25", "7\\.\\s*Stem of question 22"})
        EXPECT_TRUE(QRegularExpression(QLatin1String(numbered)).match(text).hasMatch()) << numbered;
    EXPECT_EQ(AuditLines, QStringList{QStringLiteral("Exam 7 exported to ") + file});
}

// Without a format style the rich-text file states all four margins, so a reader lays the page out as the
// program's own preview does instead of falling back on its defaults; LibreOffice's page shows them.
TEST_P(ExamPrint, ARichTextFileWithoutAFormatStyleStatesItsTopAndBottomMargins)
{
    SeedThreeVersions();
    const QString file = File(QStringLiteral("plain.rtf"));
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileRTF", file)).AnswerMessage(mrNo);
    TExamPrintRequest request;
    request.ExamNo = 7;
    ASSERT_TRUE(Print(request));
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    const QByteArray rtf = testsupport::ReadFileBytes(file);
    EXPECT_TRUE(rtf.contains("\\paperw11907\\paperh16840\\margl1800\\margr1800\\margt1440\\margb1440"))
        << rtf.left(400).toStdString();
    TRichDocument back;
    back.LoadRtf(rtf);
    EXPECT_EQ(back.PageSetup().MarginTop, 1440);
    EXPECT_EQ(back.PageSetup().MarginBottom, 1440);
    if (!printtest::OfficeInstalled()) {
        std::cout << "soffice is not installed: the file is not opened in LibreOffice here\n";
        return;
    }
    const QString pdf = printtest::OfficePdf(file, fDir.path());
    ASSERT_FALSE(pdf.isEmpty()) << "LibreOffice made no PDF of " << file.toStdString();
    printtest::KeepOutput(pdf);
    const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
    EXPECT_NEAR(info.Width, 595.3, 1);
    EXPECT_NEAR(info.Height, 841.9, 1);
    // The first stem stands where the program's preview puts it.
    const printtest::TPdfWord office = printtest::Word(printtest::PdfWords(pdf), QStringLiteral("Stem"));
    PreviewPdf(-1, File(QStringLiteral("preview.pdf")));
    const printtest::TPdfWord preview =
        printtest::Word(printtest::PdfWords(File(QStringLiteral("preview.pdf"))), QStringLiteral("Stem"));
    ASSERT_GT(preview.Top, 0);
    EXPECT_NEAR(office.Top, preview.Top, 4);
    EXPECT_NEAR(office.Left, preview.Left, 4);
    EXPECT_GT(office.Top, 72) << "below the inch of the top margin";
}

// A station is numbered in the examination's running order like every other question; its items are not
// numbered as questions, and an item left blank (the editor's default last item) prints nothing.
TEST_P(ExamPrint, AStationCarriesItsExaminationNumberAndItsBlankItemPrintsNothing)
{
    fExam = StoreExam(7);
    fExam->SetStartQn(1);
    fExamRows->Edit();
    fExam->SaveToFile();
    auto q21 = Question(qsSingleCA, 21, 4);
    auto q30 = Question(qsOSCE, 30, 4, false, [](TQuestion &q) {
        TBaseQuestion &station = *q.Text(0);
        station.SetItemNumbering(nsNumeric);
        for (int i = 0; i < 3; ++i)
            station.GetItem(i)->SetText(Rtf(QStringLiteral("%1. Part %1 of 30").arg(i + 1)));
        // What the editor gives a new item: its number and nothing else.
        station.GetItem(3)->SetText(*station.EditorNewItemText(4));
    });
    auto q22 = Question(qsSingleCA, 22, 4);
    Place(*fExam, *q21, 1);
    Place(*fExam, *q30, 2);
    Place(*fExam, *q22, 3);
    const QString text = PreviewPdf(-1, File(QStringLiteral("station.pdf")));
    for (const char *numbered : {"1. Stem of question 21", "2. Stem of question 30", "3. Stem of question 22"})
        EXPECT_TRUE(text.contains(QLatin1String(numbered))) << numbered << "\n" << text.toStdString();
    for (const char *part : {"1. Part 1 of 30", "2. Part 2 of 30", "3. Part 3 of 30"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    // No line holding a number alone.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("(?m)^\\s*\\d+\\.\\s*$")).match(text).hasMatch())
        << text.toStdString();
}

// The status bar's "Printing ... Please Wait..." goes when the work it names is over: before the preview it
// built comes up (a station among the questions), when a file is written, when the options are cancelled and
// when the file cannot be written.
TEST_P(ExamPrint, TheStatusBarIsClearedWhenThePrintingWorkEnds)
{
    fExam = StoreExam(7);
    fExam->SetStartQn(1);
    fExamRows->Edit();
    fExam->SaveToFile();
    Place(*fExam, *Question(qsSingleCA, 21, 4), 1);
    Place(*fExam, *Question(qsOSCE, 30, 3), 2);
    Place(*fExam, *Question(qsSingleCA, 22, 4), 3);
    TTestMainForm main({}, {});
    struct TCase {
        const char *Name;
        std::function<void(TScriptedDialogService &, QString &)> Drive;
    };
    const QString rtf = File(QStringLiteral("status.rtf"));
    const QString pdf = File(QStringLiteral("status.pdf"));
    const TCase cases[] = {
        {"preview, saved as PDF",
         [&](TScriptedDialogService &dialogs, QString &whileShown) {
             dialogs
                 .DriveDialog([](QDialog &options) {
                     Click(options, "rbPreview");
                     Click(options, "btnOK");
                 })
                 .DriveDialog([&](QDialog &window) {
                     whileShown = main.Status;
                     static_cast<TOvRichEditPreview &>(window).SavePdfClick();
                 })
                 .AnswerFile({pdf});
         }},
        {"rich-text file", [&](TScriptedDialogService &dialogs,
                               QString &) { dialogs.DriveDialog(FileOutput("rbFileRTF", rtf)).AnswerMessage(mrNo); }},
        {"options cancelled",
         [&](TScriptedDialogService &dialogs, QString &) {
             dialogs.DriveDialog([](QDialog &options) { Click(options, "btnCancel"); });
         }},
        {"file not writable", [&](TScriptedDialogService &dialogs, QString &) {
             QFile::setPermissions(fDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             dialogs.DriveDialog(FileOutput("rbFileRTF", File(QStringLiteral("locked.rtf")))).AnswerMessage(mrOK);
         }}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogService dialogs;
        QString whileShown = QStringLiteral("not shown");
        c.Drive(dialogs, whileShown);
        main.Status = QStringLiteral("Ready");
        TExamPrintRequest request;
        request.ExamNo = 7;
        Print(request);
        EXPECT_EQ(dialogs.Remaining(), 0);
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
        EXPECT_FALSE(whileShown.contains(QStringLiteral("Wait"))) << whileShown.toStdString();
        EXPECT_FALSE(main.Status.contains(QStringLiteral("Wait"))) << main.Status.toStdString();
    }
    QFile::setPermissions(fDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(printtest::PdfPages(pdf).join(QString()).contains(QStringLiteral("Stem of question 30")));
}

// Questions that each fit on a page are never split over a page turn: a question's stem and all its items are on
// one page; and the extended-matching options print in the items' font and size.
TEST_P(ExamPrint, AQuestionThatFitsOnAPageIsNotSplitAndOptionsTakeTheBodyFont)
{
    fExam = StoreExam(7);
    fExam->SetStartQn(1);
    fExamRows->Edit();
    fExam->SaveToFile();
    std::vector<std::unique_ptr<TQuestion>> questions;
    for (int n = 0; n < 24; ++n) {
        questions.push_back(Question(n == 23 ? qsExtended : qsSingleCA, 40 + n, 6, false, [](TQuestion &q) {
            // Options written in a small size of a font this computer does not have.
            if (auto *em = TextOf<TEMQuestion>(q))
                for (auto &option : em->Options())
                    option->SetText(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs12 Choice ") +
                                    QByteArray::number(option->OptionNo()) + "\\par}");
        }));
        Place(*fExam, *questions.back(), n + 1);
    }
    const QString pdf = File(QStringLiteral("kept.pdf"));
    PreviewPdf(-1, pdf);
    const QStringList pages = printtest::PdfPages(pdf);
    ASSERT_GE(pages.size(), 2) << "the questions fill more than a page";
    QRegularExpression part(QStringLiteral("(?:Part \\d|Stem \\d) of (?:question )?(\\d+)"));
    int checked = 0;
    for (int p = 0; p < pages.size(); ++p) {
        for (auto it = part.globalMatch(pages[p]); it.hasNext();) {
            const QString number = it.next().captured(1);
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Stem of question ") + number))
                << "an item of question " << number.toStdString() << " is on page " << p + 1 << " without its stem";
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Choice 3")));
    // The options are in the font the items print in (pdffonts lists every font embedded), not a fallback.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QString list = QString::fromLocal8Bit(fonts.readAllStandardOutput());
    const QStringList lines = list.split(QLatin1Char('\n')).mid(2);
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QLatin1String("Liberation"))) << list.toStdString();
        }
    }
}

TEST_P(ExamPrint, CsvWritesOneFilePerStyleNamedWithADashOrOneFileUnderTheChosenName)
{
    SeedThreeVersions();
    const QString chosen = File(QStringLiteral("exam.csv"));
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileCSV", chosen)).AnswerMessage(mrOK);
        QStringList exported;
        TExamPrintRequest request;
        request.ExamNo = 7;
        request.ExportedFiles = &exported;
        ASSERT_TRUE(Print(request));
        const QStringList expected = {File(QStringLiteral("exam Single Correct Answer.csv")),
                                      File(QStringLiteral("exam Multiple True-False.csv")),
                                      File(QStringLiteral("exam Extended Matching.csv"))};
        for (const QString &f : expected)
            EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
        EXPECT_EQ(exported.size(), 3);
        EXPECT_FALSE(QFile::exists(chosen));
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(messages.back().Text.startsWith(QStringLiteral("Export Complete.\r\n\r\n")));
        EXPECT_EQ(AuditLines.back(), Defaults->ExamLabel + QStringLiteral(" 7 exported to Excel"));
    }
    // Version 1 holds single correct answers only: one file under the chosen name, and the style files of the
    // export before are gone.
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileCSV", chosen)).AnswerMessage(mrNo).AnswerMessage(mrOK);
        TExamPrintRequest request;
        request.ExamNo = 7;
        request.Version = 1;
        ASSERT_TRUE(Print(request));
        EXPECT_EQ(Entries(fDir.path()), QStringList{QStringLiteral("exam.csv")});
        const QByteArray csv = testsupport::ReadFileBytes(chosen);
        EXPECT_GE(csv.indexOf("Stem of question 23"), 0) << csv.toStdString();
        EXPECT_LT(csv.indexOf("Stem of question 23"), csv.indexOf("Stem of question 21")) << "the version's order";
    }
}

// A small disk of its own (a tmpfs) mounted in the folder for the length of a test; unmounted however it ends.
class TSmallDisk
{
public:
    TSmallDisk(const QString &folder, const char *size) : fFolder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", fFolder.constData(), "tmpfs", 0, options.constData()) == 0)
            fMounted = true;
        else
            fWhy = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TSmallDisk()
    {
        if (fMounted)
            ::umount2(fFolder.constData(), MNT_DETACH);
    }
    bool Mounted() const { return fMounted; }
    const QString &Why() const { return fWhy; }
    // Fills the disk and then frees `pages` of its pages again.
    bool FillLeaving(int pages)
    {
        const QByteArray filler = fFolder + "/filler";
        const int fd = ::open(filler.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(kPage, 'x');
        off_t size = 0;
        while (::write(fd, block.data(), block.size()) == ssize_t(block.size()))
            size += kPage;
        const bool ok = errno == ENOSPC && ::ftruncate(fd, std::max<off_t>(0, size - off_t(pages) * kPage)) == 0;
        ::close(fd);
        return ok;
    }
    static int PagesOf(qint64 bytes) { return int((bytes + kPage - 1) / kPage); }

private:
    static constexpr int kPage = 4096;
    QByteArray fFolder;
    bool fMounted = false;
    QString fWhy;
};

// A disk that fills while the second file of a CSV export is being written: the files of the export before stay
// as they were, nothing says the export completed, no audit line is written, and the message names the file that
// failed and the reason.
TEST_P(ExamPrint, ACsvExportOnADiskThatFillsKeepsTheEarlierFilesAndNamesTheFileThatFailed)
{
    SeedThreeVersions();
    TSmallDisk disk(File(QStringLiteral("disk")), "1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "a small disk cannot be mounted here (mounting needs root): " << disk.Why().toStdString();
    const QString chosen = File(QStringLiteral("disk/exam.csv"));
    const QStringList files = {File(QStringLiteral("disk/exam Single Correct Answer.csv")),
                               File(QStringLiteral("disk/exam Multiple True-False.csv")),
                               File(QStringLiteral("disk/exam Extended Matching.csv"))};
    {
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileCSV", chosen)).AnswerMessage(mrOK);
        TExamPrintRequest request;
        request.ExamNo = 7;
        ASSERT_TRUE(Print(request));
    }
    // The earlier export's files, marked so that what is read back shows whose they are; the disk then holds room
    // for the staging folder's lock and the first new file only.
    const int firstPages = TSmallDisk::PagesOf(QFileInfo(files[0]).size());
    for (const QString &f : files)
        ASSERT_TRUE(testsupport::WriteFileBytes(f, "earlier " + QFile::encodeName(QFileInfo(f).fileName())));
    AuditLines.clear();
    ASSERT_TRUE(disk.FillLeaving(1 + firstPages));

    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileCSV", chosen)).AnswerMessage(mrYes).AnswerMessage(mrOK);
    TExamPrintRequest request;
    request.ExamNo = 7;
    EXPECT_FALSE(Print(request));
    for (const QString &f : files)
        EXPECT_EQ(testsupport::ReadFileBytes(f), "earlier " + QFile::encodeName(QFileInfo(f).fileName()))
            << f.toStdString();
    QStringList expected = {QStringLiteral("exam Extended Matching.csv"),
                            QStringLiteral("exam Multiple True-False.csv"),
                            QStringLiteral("exam Single Correct Answer.csv"), QStringLiteral("filler")};
    EXPECT_EQ(Entries(File(QStringLiteral("disk"))), expected) << "nothing of the failed export is left";
    EXPECT_TRUE(AuditLines.isEmpty()) << AuditLines.join(QStringLiteral("; ")).toStdString();
    QStringList shown;
    for (const auto &m : dialogs.RequestsOf(TScriptedDialogService::TKind::Message))
        shown << m.Text;
    EXPECT_FALSE(shown.join(QString()).contains(QStringLiteral("Export Complete"))) << shown.join('|').toStdString();
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Cannot creating file: ") + files[1])) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(files[1]) && shown[1].contains(QStringLiteral("No space left on device")))
        << shown[1].toStdString();
}

// What unzip lists of an archive: the entry names.
QStringList ZipEntries(const QString &zip)
{
    const QString out = printtest::RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    QStringList names = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QByteArray ZipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

TEST_P(ExamPrint, TheQtiZipHoldsTheFileAsTheDeliveryProductReadsItAndLeavesTheUsersFilesAlone)
{
    SeedThreeVersions();
    fExam->SetFeedback(false);
    const QString zip = File(QStringLiteral("finals.june.zip"));
    const QByteArray photos = "not really a picture";
    ASSERT_TRUE(testsupport::WriteFileBytes(File(QStringLiteral("finals-photos.jpg")), photos));
    ASSERT_TRUE(testsupport::WriteFileBytes(File(QStringLiteral("finals.rtf")), "{\\rtf1 mine}"));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileHTML", zip));
    TExamPrintRequest request;
    request.ExamNo = 7;
    const bool ok = Print(request);
    QLocale::setDefault(before);
    ASSERT_TRUE(ok) << dialogs.Problems().join("; ").toStdString();
    // The file and the picture of question 21, named after the file's base name and the item.
    const QStringList entries = ZipEntries(zip);
    ASSERT_EQ(entries.size(), 2) << entries.join(" ").toStdString();
    EXPECT_EQ(entries[0], QStringLiteral("finals.xml"));
    const QString picture = entries[1];
    EXPECT_TRUE(picture.startsWith(QStringLiteral("finalsQ01"))) << picture.toStdString();
    EXPECT_TRUE(picture.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(Entries(fDir.path()), (QStringList{QStringLiteral("finals-photos.jpg"), QStringLiteral("finals.june.zip"),
                                                 QStringLiteral("finals.rtf")}))
        << "nothing of the build is left beside the zip, and the user's own files stay";
    EXPECT_EQ(testsupport::ReadFileBytes(File(QStringLiteral("finals-photos.jpg"))), photos);
    EXPECT_EQ(AuditLines, QStringList{Defaults->ExamLabel + QStringLiteral(" 7 exported to QTI")});

    const QByteArray xml = ZipEntry(zip, QStringLiteral("finals.xml"));
    printtest::KeepOutput(zip);
    const QString extracted = File(QStringLiteral("check.xml"));
    ASSERT_TRUE(testsupport::WriteFileBytes(extracted, xml));
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), extracted});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QFile::remove(extracted);

    const QStringList lines = QString::fromUtf8(xml).split(QStringLiteral("\r\n"));
    auto has = [&lines](const QString &line) { return lines.contains(line); };
    EXPECT_EQ(lines.value(0), QStringLiteral("<questestinterop>"));
    EXPECT_TRUE(has(QStringLiteral("  <assessment ident=\"A07\" title=\"Finals &amp; &lt;June&gt;\" "
                                   "maxattempts=\"0\">")))
        << xml.left(400).toStdString();
    EXPECT_TRUE(has(QStringLiteral("    <assessmentmetadata>")));
    EXPECT_TRUE(has(QStringLiteral("    <assessmentcontrol feedbackswitch=\"No\">")));
    // Sections by skill: 21 and 25 are of skill 1, 24 and 22 of skill 0; each change opens a section.
    EXPECT_TRUE(has(QStringLiteral("    <section ident=\"S01\" title=\"Skill 1\">")));
    EXPECT_TRUE(has(QStringLiteral("    <section ident=\"S02\" title=\"Skill 0\">")));
    EXPECT_EQ(lines.count(QStringLiteral("    </section>")), 4);
    // Items numbered by position; the stems of 25 by the running number, after 21 and 24 (one each, as the
    // items of a multiple true/false question count on only in sequential numbering).
    QStringList idents;
    const QRegularExpression item(QStringLiteral("^ *<item ident=\"(I\\d+)\""));
    for (const QString &line : lines)
        if (const QRegularExpressionMatch m = item.match(line); m.hasMatch())
            idents << m.captured(1);
    EXPECT_EQ(idents, (QStringList{"I01", "I02", "I03", "I04", "I05", "I06"}));
    // Each stem of 25 has its own title, as the examination's list shows it.
    QStringList stemTitles;
    const QRegularExpression stemItem(QStringLiteral("^ *<item ident=\"I0[345]\" title=\"([^\"]*)\""));
    for (const QString &line : lines)
        if (const QRegularExpressionMatch m = stemItem.match(line); m.hasMatch())
            stemTitles << m.captured(1);
    EXPECT_EQ(stemTitles, (QStringList{"Stem 2 of question 25", "Stem 5 of question 25", "Stem 6 of question 25"}));
    EXPECT_TRUE(xml.contains(picture.toUtf8())) << "the question text names its picture";
    EXPECT_TRUE(xml.contains("<setvar varname=\"Score\" action=\"Add\">")) << "the declared variable";
    EXPECT_TRUE(xml.contains("2.00")) << "scores with a full stop whatever the locale";
    EXPECT_FALSE(xml.contains("2,00"));
    // The single correct answer has no incorrect score and so no condition for it; the multiple true/false
    // question takes the bank's incorrect score for its false items.
    const QString text = QString::fromUtf8(xml);
    const QString first = text.section(QStringLiteral("<item ident=\"I02\""), 0, 0);
    const QString second =
        text.section(QStringLiteral("<item ident=\"I02\""), 1).section(QStringLiteral("</item>"), 0, 0);
    EXPECT_FALSE(first.contains(QStringLiteral("Incorrect Response")));
    EXPECT_TRUE(second.contains(QStringLiteral("Incorrect Response")));
    EXPECT_TRUE(second.contains(QStringLiteral("rcardinality=\"Multiple\"")));
    EXPECT_EQ(lines.value(lines.size() - 2), QStringLiteral("</questestinterop>"));
}

// Characters XML does not allow, typed or pasted into an examination's name and rubric (U+000B is what office
// programs put on the clipboard for a manual line break), never leave the delivery product's file unreadable.
TEST_P(ExamPrint, TheQtiFileOfTheDeliveryProductIsWellFormedWhateverTheTextsHold)
{
    SeedThreeVersions();
    // (A lone surrogate, which the writer replaces too, cannot be stored on the server at all.)
    fExam->SetName(QStringLiteral("Finals\u000bJune\u0001 \u0002"));
    fExam->SetRubric(QStringLiteral("Read\u000bcarefully\u001f\uFFFE"));
    fExamRows->Edit();
    fExam->SaveToFile();
    const QString zip = File(QStringLiteral("finals.zip"));
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileHTML", zip));
    TExamPrintRequest request;
    request.ExamNo = 7;
    ASSERT_TRUE(Print(request)) << dialogs.Problems().join("; ").toStdString();
    const QString extracted = File(QStringLiteral("check.xml"));
    ASSERT_TRUE(testsupport::WriteFileBytes(extracted, ZipEntry(zip, QStringLiteral("finals.xml"))));
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), extracted});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(testsupport::ReadFileBytes(extracted));
    EXPECT_TRUE(text.contains(QStringLiteral("title=\"Finals\nJune\uFFFD \uFFFD\""))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Read\ncarefully\uFFFD\uFFFD")));
    QFile::remove(extracted);
}

TEST_P(ExamPrint, AMissingBankQuestionIsReportedAndStopsADeliveryExportButNotAPrint)
{
    SeedThreeVersions();
    ExecSqlValues(Db(), "DELETE FROM [dbo].[qn] WHERE [number] = ?", {22});
    // The preview goes on without it and says which one is missing.
    {
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([](QDialog &options) {
                Click(options, "rbPreview");
                Click(options, "btnOK");
            })
            .AnswerMessage(mrOK)
            .DriveDialog([](QDialog &window) { window.close(); });
        TExamPrintRequest request;
        request.ExamNo = 7;
        EXPECT_TRUE(Print(request));
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].Text.contains(QStringLiteral("Question 6: Question 22 of Bank 'BANKA'")))
            << messages[0].Text.toStdString();
    }
    // Rich text with a page per question: the three written ones, with no empty page for the one left out.
    {
        const QString rtf = File(QStringLiteral("left-out.rtf"));
        TScriptedDialogService dialogs;
        dialogs
            .DriveDialog([&rtf](QDialog &form) {
                Click(form, "rbFile");
                Click(form, "rbFileRTF");
                form.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(rtf);
                QCheckBox *newPage = static_cast<TfrmPrintOptions &>(form).Check(QStringLiteral("chkExamQnNewPage"));
                ASSERT_NE(newPage, nullptr);
                if (!newPage->isChecked())
                    newPage->click();
                Click(form, "btnOK");
            })
            .AnswerMessage(mrOK)
            .AnswerMessage(mrNo);
        TExamPrintRequest request;
        request.ExamNo = 7;
        EXPECT_TRUE(Print(request));
        EXPECT_EQ(testsupport::ReadFileBytes(rtf).count("\\page"), 2);
        EXPECT_EQ(StemOrder(printui::RtfText(rtf)), (QStringList{"21", "24", "25"}));
        QFile::remove(rtf);
        AuditLines.clear();
    }
    // The QTI file for delivery is not written at all.
    const QString zip = File(QStringLiteral("finals.zip"));
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileHTML", zip)).AnswerMessage(mrOK);
    TExamPrintRequest request;
    request.ExamNo = 7;
    EXPECT_FALSE(Print(request));
    EXPECT_EQ(dialogs.Last().Type, mtError);
    EXPECT_TRUE(dialogs.Last().Text.startsWith(Defaults->ExamLabel + QStringLiteral(" 7 was not exported")))
        << dialogs.Last().Text.toStdString();
    EXPECT_TRUE(Entries(fDir.path()).isEmpty());
    EXPECT_TRUE(AuditLines.isEmpty());
}

// The walk itself, given its options as the print-options dialog would: it shows and asks nothing, and what it
// wrote, what it left out and why, and the report to show come back in its outcome.
TEST_P(ExamPrint, TheWalkOpensNoWindowAndReturnsWhatItWroteAndWhatItLeftOut)
{
    SeedThreeVersions();
    ExecSqlValues(Db(), "DELETE FROM [dbo].[qn] WHERE [number] = ?", {22});
    TScriptedDialogService noDialogs;
    const auto walk = [](TOvOutputDevice device, TOvOutputFileType type, const QString &file, TPrintOutcome &out) {
        TExamPrintRequest request;
        request.ExamNo = 7;
        TExamVersionPrint print(request);
        if (!print.Open()) {
            out = std::move(print.Outcome());
            return false;
        }
        TReportOptions options;
        options.OutputDevice = device;
        options.OutputFileType = type;
        options.FileName = file;
        const bool ok = print.Run(options);
        out = std::move(print.Outcome());
        return ok;
    };
    const QString missing = QStringLiteral("Question 6: Question 22 of Bank 'BANKA'");
    {
        SCOPED_TRACE("preview");
        TPrintOutcome out;
        EXPECT_TRUE(walk(sodPreview, ftNone, QString(), out));
        EXPECT_TRUE(out.Done);
        ASSERT_NE(out.Report, nullptr) << "the report is the window's to show";
        EXPECT_EQ(out.Device, sodPreview);
        ASSERT_EQ(out.Notes.size(), 1u);
        EXPECT_EQ(out.Notes[0].Kind, TPromptKind::Warning);
        EXPECT_TRUE(out.Notes[0].Text.startsWith(QStringLiteral("These Questions could not be loaded")))
            << out.Notes[0].Text.toStdString();
        EXPECT_TRUE(out.Notes[0].Text.contains(missing));
        EXPECT_TRUE(out.Written.isEmpty());
    }
    {
        SCOPED_TRACE("rich text");
        const QString rtf = File(QStringLiteral("walk.rtf"));
        TPrintOutcome out;
        EXPECT_TRUE(walk(sodFile, ftRTF, rtf, out));
        EXPECT_EQ(out.Written, QStringList{rtf});
        EXPECT_EQ(out.OfferToOpen, rtf) << "the window offers to open the one document";
        EXPECT_EQ(out.Report, nullptr);
        ASSERT_EQ(out.Notes.size(), 1u);
        EXPECT_TRUE(out.Notes[0].Text.contains(missing));
        QFile::remove(rtf);
    }
    {
        SCOPED_TRACE("rich text that cannot be written");
        // A folder of the name stands where the file goes, so only the write itself can find the fault.
        const QString rtf = File(QStringLiteral("taken.rtf"));
        ASSERT_TRUE(QDir().mkpath(rtf));
        const auto removeFolder = qScopeGuard([&rtf] { QDir(rtf).removeRecursively(); });
        TPrintOutcome out;
        EXPECT_FALSE(walk(sodFile, ftRTF, rtf, out));
        EXPECT_FALSE(out.Done);
        EXPECT_TRUE(out.Written.isEmpty());
        EXPECT_TRUE(out.OfferToOpen.isEmpty());
        ASSERT_EQ(out.Notes.size(), 2u);
        EXPECT_EQ(out.Notes[1].Kind, TPromptKind::Error);
        EXPECT_EQ(out.Notes[1].Text, TOvRichEdit::SaveProblem(rtf));
        EXPECT_FALSE(out.Notes[1].Detail.isEmpty()) << "the reason is shown on request";
    }
    {
        SCOPED_TRACE("delivery");
        TPrintOutcome out;
        EXPECT_FALSE(walk(sodExport, ftHTML, File(QStringLiteral("walk.zip")), out));
        EXPECT_FALSE(out.Done);
        ASSERT_EQ(out.Notes.size(), 1u);
        EXPECT_EQ(out.Notes[0].Kind, TPromptKind::Error);
        EXPECT_TRUE(out.Notes[0].Text.startsWith(Defaults->ExamLabel + QStringLiteral(" 7 was not exported")));
        EXPECT_TRUE(out.Written.isEmpty());
        EXPECT_TRUE(out.OfferToOpen.isEmpty());
    }
    {
        SCOPED_TRACE("in use");
        fExam->SetExamInUse(true);
        TPrintOutcome out;
        EXPECT_FALSE(walk(sodPreview, ftNone, QString(), out));
        ASSERT_EQ(out.Notes.size(), 1u);
        EXPECT_EQ(out.Notes[0], (TPromptNote{QStringLiteral("Cannot print ") + Defaults->ExamLabel +
                                                 QStringLiteral(".\nIt is currently in use by someone else."),
                                             TPromptKind::Warning, QString()}));
        fExam->SetExamInUse(false);
    }
    EXPECT_TRUE(noDialogs.Requests().empty()) << "the walk opens no window";
    EXPECT_TRUE(Entries(fDir.path()).isEmpty());
}

// A version's bank questions are read in sets and each bank's row once, whichever order the banks come in: a
// version of twice the questions runs the same statements. Each question still shows its own bank's name and
// the score its bank gives where the question leaves it unset.
TEST_P(ExamPrint, APrintReadsItsBanksRowsOnceAndItsQuestionsInSets)
{
    Sql("UPDATE [dbo].[banks] SET [correct] = 7 WHERE [filename] = 'BANKB'");
    long long statements[2] = {0, 0};
    for (int size = 1; size <= 2; ++size) {
        SCOPED_TRACE(size);
        fExam = StoreExam(size);
        for (int k = 0; k < 6 * size; ++k) {
            auto q = Question(
                qsSingleCA, 100 * size + k, 4, false,
                [](TQuestion &question) { TextOf<TSCAQuestion>(question)->SetCorrect(NAN); },
                k % 2 ? QStringLiteral("BANKB") : QStringLiteral("BANKA"));
            Place(*fExam, *q, k + 1);
        }
        TExamPrintRequest request;
        request.ExamNo = size;
        TExamVersionPrint print(request);
        ASSERT_TRUE(print.Open());
        TReportOptions options;
        options.OutputDevice = sodPreview;
        options.BankQnNo = true;
        options.ShowScores = true;
        std::map<QString, long long> profile;
        SetStatementProfile(&profile);
        const long long before = ExecutedStatementCount();
        const bool printed = print.Run(options);
        statements[size - 1] = ExecutedStatementCount() - before;
        SetStatementProfile(nullptr);
        ASSERT_TRUE(printed);
        ASSERT_NE(print.Outcome().Report, nullptr);
        const QString text = print.Outcome().Report->toPlainText();
        for (int k = 0; k < 6 * size; ++k) {
            const bool b = k % 2;
            const QString shown =
                QStringLiteral("Bank %1 - Question %2").arg(b ? "BANKB" : "BANKA").arg(100 * size + k);
            const qsizetype at = text.indexOf(shown);
            ASSERT_GE(at, 0) << shown.toStdString() << "\n" << text.toStdString();
            const qsizetype score = text.indexOf(QStringLiteral("Correct Score:"), at);
            ASSERT_GE(score, 0) << shown.toStdString();
            EXPECT_EQ(text.mid(score, 20).section(QLatin1Char('\t'), 1, 1).left(4), b ? "7.00" : "2.00")
                << shown.toStdString();
        }
        // No statement runs once a question.
        for (const auto &[sql, runs] : profile)
            if (runs >= 6 * size)
                ADD_FAILURE() << runs << " x " << sql.toStdString();
    }
    EXPECT_EQ(statements[0], statements[1]);
}

TEST_P(ExamPrint, BadTargetsAndAnEmptyVersionWriteNothing)
{
    SeedThreeVersions();
    struct TCase {
        const char *Name;
        const char *Type;
        QString File;
        const char *Message;
    };
    const TCase cases[] = {
        {"missing folder", "rbFileRTF", File(QStringLiteral("nowhere/finals.rtf")), "Cannot creating file: "},
        {"blank name", "rbFileCSV", File(QStringLiteral("   ")), "Cannot creating file: "},
        {"missing folder, QTI", "rbFileHTML", File(QStringLiteral("nowhere/finals.zip")), "Cannot creating file: "},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput(c.Type, c.File)).AnswerMessage(mrOK);
        TExamPrintRequest request;
        request.ExamNo = 7;
        EXPECT_FALSE(Print(request));
        ASSERT_FALSE(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).empty());
        EXPECT_TRUE(dialogs.Last().Text.startsWith(QLatin1String(c.Message))) << dialogs.Last().Text.toStdString();
        EXPECT_TRUE(Entries(fDir.path()).isEmpty());
    }
    // A disk that fills while the zip is written: no zip, no audit line, the message says so.
    {
        const QString zip = File(QStringLiteral("full.zip"));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog(FileOutput("rbFileHTML", zip)).AnswerMessage(mrOK);
        TExamPrintRequest request;
        request.ExamNo = 7;
        bool ok = true;
        {
            const testsupport::TFileSizeLimit full(600);
            ASSERT_TRUE(full.Active());
            ok = Print(request);
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(dialogs.Last().Text.startsWith(QStringLiteral("Cannot creating file: ") + zip))
            << dialogs.Last().Text.toStdString();
        EXPECT_TRUE(Entries(fDir.path()).isEmpty());
    }
    // A version without questions.
    TScriptedDialogService dialogs;
    dialogs.DriveDialog(FileOutput("rbFileRTF", File(QStringLiteral("empty.rtf")))).AnswerMessage(mrOK);
    TExamPrintRequest request;
    request.ExamNo = 7;
    request.Version = 5;
    EXPECT_FALSE(Print(request));
    EXPECT_TRUE(dialogs.Last().Text.contains(QStringLiteral("has no Questions"))) << dialogs.Last().Text.toStdString();
    EXPECT_TRUE(Entries(fDir.path()).isEmpty());
    EXPECT_TRUE(AuditLines.isEmpty());
    // Cancel says so to the caller.
    TScriptedDialogService cancelling;
    cancelling.DriveDialog([](QDialog &options) { Click(options, "btnCancel"); });
    TExamPrintRequest cancelled;
    cancelled.ExamNo = 7;
    EXPECT_FALSE(Print(cancelled));
    EXPECT_TRUE(cancelled.LastPrintCancelled);
}

TEST_P(ExamPrint, TheVersionReportListsEachPositionPerVersionAndTurnsToLandscapeFromVersionFive)
{
    SeedThreeVersions();
    TReportSystem report;
    SetUpVersionReport(report, 7);
    auto doc = report.Generate();
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->Pages[0].Orientation, QPageLayout::Portrait);
    const QString pdf = File(QStringLiteral("versions.pdf"));
    RenderReportToPdf(*doc, pdf, {});
    printtest::KeepOutput(pdf);
    const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
    EXPECT_NEAR(info.Width, 595.0, 2.0);
    EXPECT_NEAR(info.Height, 842.0, 2.0);
    const QStringList text = printtest::PdfPages(pdf).join(QStringLiteral("\n")).split(QLatin1Char('\n'));
    QStringList rows;
    for (const QString &line : text)
        if (QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d")).match(line).hasMatch())
            rows << line.simplified();
    // Positions 1 to 6 of the working copy; version 2 (stored 0) lacks 4 to 6, version 3 lacks 3 to 6.
    EXPECT_EQ(rows, (QStringList{"1 21 22 23", "2 24 21 21", "3 25B 23", "4 25E", "5 25F", "6 22"}))
        << text.join("\n").toStdString();
    EXPECT_TRUE(text.join(" ").contains(QStringLiteral("Exam Version Report")));

    // Six stored versions: landscape.
    for (int v = 2; v <= 5; ++v) {
        auto q = LoadQuestion(QStringLiteral("BANKA"), 21);
        Place(*fExam, *q, 1, v);
    }
    TReportSystem wide;
    SetUpVersionReport(wide, 7);
    auto landscape = wide.Generate();
    EXPECT_EQ(landscape->Pages[0].Orientation, QPageLayout::Landscape);
    EXPECT_GT(landscape->Pages[0].Width, landscape->Pages[0].Height);
}

// Many positions: the table goes on over pages with its headings repeated.
TEST_P(ExamPrint, ALongVersionReportRepeatsItsHeadingsOnEveryPage)
{
    fExam = StoreExam(8);
    auto q = Question(qsSingleCA, 31, 3);
    for (int p = 1; p <= 70; ++p)
        Place(*fExam, *q, p);
    Place(*fExam, *q, 1, 0);
    TReportSystem report;
    SetUpVersionReport(report, 8);
    auto doc = report.Generate();
    ASSERT_GE(doc->PageCount(), 2);
    for (int page = 0; page < doc->PageCount(); ++page) {
        int headings = 0;
        for (const TReportItem *run : doc->TextRuns(page))
            if (run->Content == QStringLiteral("Bank Question Number"))
                ++headings;
        EXPECT_EQ(headings, 1) << "page " << page + 1;
    }
}

} // namespace

TH_INSTANTIATE_DB_TEST(ExamPrint);
