// The routines that need windows: enabling, key filters, column sizing, error and file dialogs, opening files,
// printing plain text and copying pictures.
#include "shell/FileDialog.h"
#include "shell/PrintString.h"
#include "shell/ScriptedDialogService.h"
#include "shell/UIHelpers.h"
#include "tests/common/TestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "util/StringList.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

TEST(WindowHelpers, EnableControlsReachesEveryNestedControl)
{
    QWidget panel;
    auto *group = new QGroupBox(&panel);
    auto *inner = new QLineEdit(group);
    auto *button = new QPushButton(&panel);
    // Qt remembers that a widget was disabled by itself, and enabling its parent does not bring it
    // back. The last loop therefore passes only if EnableControls sets the nested widgets one by
    // one.
    inner->setEnabled(false);
    EnableControls(&panel, false);
    for (QWidget *w : std::initializer_list<QWidget *>{&panel, group, inner, button})
        EXPECT_FALSE(w->isEnabled());
    EnableControls(&panel, true);
    for (QWidget *w : std::initializer_list<QWidget *>{&panel, group, inner, button})
        EXPECT_TRUE(w->isEnabled()) << "each control is set, also one that was off before";
}

// One key and whether each of the two filters lets it through.
struct TKeyCase {
    char16_t Key;
    bool Integer;
    bool Float; // with ',' as the local separator
};

// Prints the code, as in key8 for Backspace, because some of the keys have no printable form.
void PrintTo(const TKeyCase &c, std::ostream *os)
{
    *os << "key" << int(c.Key);
}

class WindowHelpersKeys : public ::testing::TestWithParam<TKeyCase>
{
};

TEST_P(WindowHelpersKeys, FiltersKeepOnlyNumberKeys)
{
    // With a comma as the separator the point must be refused, which shows that the filter follows
    // the settings it is given.
    TFormatSettings local = FixedFormatSettings();
    local.DecimalSeparator = QLatin1Char(',');
    // The filters change the key they are passed: a refused key becomes null, an accepted one
    // stays as it is.
    QChar integer(GetParam().Key);
    FilterIntegerKey(integer);
    EXPECT_EQ(!integer.isNull(), GetParam().Integer);
    if (GetParam().Integer) {
        EXPECT_EQ(integer, QChar(GetParam().Key));
    }
    // A fresh copy, since the integer filter may have set the other one to null.
    QChar floating(GetParam().Key);
    EXPECT_EQ(FilterFloatKey(floating, local), GetParam().Float);
    EXPECT_EQ(!floating.isNull(), GetParam().Float);
}

// Backspace has to pass or typing could not be corrected. The last key is an Arabic-Indic digit,
// which Unicode counts as a digit but the filters refuse.
INSTANTIATE_TEST_SUITE_P(WindowHelpers, WindowHelpersKeys,
                         ::testing::Values(TKeyCase{u'0', true, true}, TKeyCase{u'9', true, true},
                                           TKeyCase{u'-', true, true}, TKeyCase{u'\b', true, true},
                                           TKeyCase{u',', false, true}, TKeyCase{u'.', false, false},
                                           TKeyCase{u'+', false, false}, TKeyCase{u'a', false, false},
                                           TKeyCase{u'\r', false, false}, TKeyCase{u'\u0661', false, false}));

// A window placed where its title bar would be above the screen's work area, below or beside it, or taller than
// it, is brought inside with its whole frame: before the desktop has framed it (the first show, when its position
// is that of its client area and a title bar's height goes above) as well as after.
struct TPlacingCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char *Name;
    QPoint At;  // from the work area's top left
    int Height; // pixels; with AreaHeight, added to the work area's height
    bool AreaHeight;
    // Whether the geometry must differ afterwards, by position or by size.
    bool Moved;
};

void PrintTo(const TPlacingCase &c, std::ostream *os)
{
    *os << c.Name;
}

class WindowHelpersPlacing : public ::testing::TestWithParam<std::tuple<TPlacingCase, bool>>
{
};

TEST_P(WindowHelpersPlacing, TheWholeFrameEndsInsideTheWorkArea)
{
    const auto &[c, framed] = GetParam();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // For TallerThanTheArea on an area 1000 pixels high this gives a client height of 1000 + 100 =
    // 1100.
    const QRect client(area.topLeft() + c.At, QSize(300, c.AreaHeight ? area.height() + c.Height : c.Height));
    QWidget window(nullptr, Qt::Window);
    if (framed) {
        window.show();
        // Without a frame the second half of the cases would only repeat the first.
        ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform frames a shown window";
    }
    window.setGeometry(client);
    FitToAvailableScreen(window);
    // Before the window is shown its real frame is unknown, so the height of the style's title bar
    // is reckoned at the top and nothing at the other sides.
    QMargins frame(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    if (framed) {
        // The frame's width on each side is the distance between the outer and the client
        // rectangle. With the client's top at 100 and the frame's at 70 the upper margin is 30.
        const QRect f = window.frameGeometry(), g = window.geometry();
        frame = {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    const QRect outer = window.geometry().marginsAdded(frame);
    EXPECT_TRUE(area.contains(outer)) << "frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                      << outer.height() << " in " << area.width() << "x" << area.height();
    EXPECT_GE(outer.top(), area.top()) << "the title bar is on the screen";
    // Guards the other direction too: a window that already fits must stay exactly where it was
    // put.
    EXPECT_EQ(window.geometry() != client, c.Moved);
}

// Six placings, each not yet framed and framed, make twelve tests.
INSTANTIATE_TEST_SUITE_P(
    WindowHelpers, WindowHelpersPlacing,
    ::testing::Combine(::testing::Values(TPlacingCase{"Inside", QPoint(100, 100), 200, false, false},
                                         TPlacingCase{"AtTheTopOfTheArea", QPoint(50, 0), 200, false, true},
                                         TPlacingCase{"AboveTheArea", QPoint(50, -120), 200, false, true},
                                         TPlacingCase{"AsTallAsTheArea", QPoint(0, 0), 0, true, true},
                                         TPlacingCase{"TallerThanTheArea", QPoint(20, 10), 100, true, true},
                                         TPlacingCase{"BelowAndRightOfTheArea", QPoint(5000, 4000), 200, false, true}),
                       ::testing::Bool()),
    [](const auto &info) {
        // Gives names such as InsideFramed and InsideNotYetFramed.
        return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Framed" : "NotYetFramed");
    });

TEST(WindowHelpers, FitGridColumnsGivesTheFillerWhatIsLeft)
{
    QTableWidget grid(2, 3);
    grid.resize(400, 300);
    ASSERT_TRUE(grid.showGrid());
    // The fraction 0 marks the column that takes the rest. Of 400 pixels the others get 200 and
    // 100, and 8 are held back, which leaves 92.
    FitGridColumns(grid, {0.5, 0, 0.25}, true);
    EXPECT_EQ(grid.columnWidth(0), 200);
    EXPECT_EQ(grid.columnWidth(1), 92);
    EXPECT_EQ(grid.columnWidth(2), 100);

    // Without the flag the scroll bar's width is kept free whether it shows or not.
    const int bar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    FitGridColumns(grid, {0.5, 0, 0.25}, false);
    // The share can end in a half, for example 385 * 0.5 = 192.5 with a bar of 15 pixels, so the
    // expected width needs the same rounding as the code and not a plain cast.
    EXPECT_EQ(grid.columnWidth(0), int(DelphiRound((400 - bar) * 0.5)));
    // Whatever the rounding does to single columns, the filler makes up for it and the sum stays
    // fixed.
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), 400 - bar - 8);
}

// --- error and file dialogs ------------------------------------------------------------------------------------

TEST(WindowHelpers, ErrorDialogOffersTheDetails)
{
    TScriptedDialogService dialogs;
    const EDatabaseError error(QStringLiteral("Table qn is locked."));
    // The first call uses up Yes and the OK that closes the details, the second call only No, and
    // the third the last OK.
    dialogs.AnswerMessage(mrYes).AnswerMessage(mrOK).AnswerMessage(mrNo).AnswerMessage(mrOK);
    ShowErrorDialog(QStringLiteral("The question could not be saved."), &error, 1234);
    ShowErrorDialog(QStringLiteral("The question could not be saved."), &error, 1234);
    // Without an error object there are no details to offer, so the box has just an OK button.
    ShowErrorDialog(QStringLiteral("Plain."), nullptr, 0);
    const auto &asked = dialogs.Requests();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("The question could not be saved.\r\n\r\nDo you want to see the details of "
                                            "this problem ?"));
    EXPECT_EQ(asked[0].Buttons, TMsgDlgButtons(mbYes) | mbNo);
    EXPECT_EQ(asked[0].HelpContext, 1234);
    EXPECT_EQ(asked[1].Text, QStringLiteral("Table qn is locked.")) << "Yes shows the error itself";
    EXPECT_EQ(asked[2].Buttons, TMsgDlgButtons(mbYes) | mbNo) << "No shows nothing more";
    EXPECT_EQ(asked[3].Text, QStringLiteral("Plain."));
    EXPECT_EQ(asked[3].Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(asked[3].Type, mtError);
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

class WindowHelpersFiles : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test's body from running, so the tests can rely on the
    // folder and on bank.exp being there. The folder is removed together with fDir.
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fExisting = fDir.filePath(QStringLiteral("bank.exp"));
        ASSERT_TRUE(testsupport::WriteFileBytes(fExisting, "x"));
    }
    QTemporaryDir fDir;
    QString fExisting;
};

TEST_F(WindowHelpersFiles, OpenDialogRefusesAMissingFile)
{
    TScriptedDialogService dialogs;
    const QString missing = fDir.filePath(QStringLiteral("gone.exp"));
    // One answer per step of the three calls below: a missing file and its warning, then the
    // existing file with the second filter, then a cancelled dialog.
    dialogs.AnswerFile({missing}).AnswerMessage(mrOK).AnswerFile({fExisting}, 2).CancelFile();
    TOpenDialog dialog;
    dialog.Title = QStringLiteral("Import Statistics");
    dialog.Filter = QStringLiteral("Statistics|*.exp|All files|*.*");
    EXPECT_FALSE(ExecuteOpenDialog(dialog));
    EXPECT_TRUE(ExecuteOpenDialog(dialog));
    EXPECT_EQ(dialog.FileName, fExisting);
    // The filter chosen in the dialog is handed back, counted from 1.
    EXPECT_EQ(dialog.FilterIndex, 2);
    EXPECT_FALSE(ExecuteOpenDialog(dialog));
    const auto warnings = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(warnings.size(), 1u) << "a cancelled dialog warns of nothing";
    EXPECT_EQ(warnings[0].Text, QStringLiteral("File does not exist: ") + missing);
    EXPECT_EQ(warnings[0].Type, mtWarning);
    // The dialog's title arrives as the text of the file request.
    EXPECT_EQ(dialogs.Requests().front().Text, QStringLiteral("Import Statistics"));
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

TEST_F(WindowHelpersFiles, SaveDialogChecksWithoutTouchingTheFile)
{
    // The folder is missing, so creating the file fails for root as well, which a mere lack of
    // permission would not ensure.
    const QString unwritable = fDir.filePath(QStringLiteral("no-such-folder/export.rtf"));
    TScriptedDialogService dialogs;
    dialogs.AnswerFile({unwritable}).AnswerMessage(mrOK).AnswerFile({fDir.filePath(QStringLiteral("new.rtf"))});
    TSaveDialog dialog;
    EXPECT_FALSE(ExecuteSaveDialog(dialog));
    EXPECT_TRUE(ExecuteSaveDialog(dialog));
    EXPECT_FALSE(QFile::exists(fDir.filePath(QStringLiteral("new.rtf")))) << "nothing is left behind by the check";
    const auto warnings = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Text,
              QStringLiteral("Cannot write to: %1. Please check if you have sufficient permissions to "
                             "write to this file.")
                  .arg(unwritable));
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

TEST_F(WindowHelpersFiles, SaveDialogLeavesAReadOnlyFileReadOnly)
{
    ASSERT_TRUE(QFile::setPermissions(fExisting, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    struct stat before {
    };
    // stat needs the name in the encoding of the file system, which encodeName supplies.
    ASSERT_EQ(::stat(QFile::encodeName(fExisting).constData(), &before), 0);
    TScriptedDialogService dialogs;
    dialogs.AnswerFile({fExisting}).AnswerMessage(mrOK); // the warning comes unless the test runs as root
    TSaveDialog dialog;
    const bool accepted = ExecuteSaveDialog(dialog);
    // Root may write to a read-only file, so the dialog accepts it there and refuses it for other
    // users.
    EXPECT_EQ(accepted, ::geteuid() == 0);
    struct stat after {
    };
    ASSERT_EQ(::stat(QFile::encodeName(fExisting).constData(), &after), 0);
    // Making the file writable for the check would show here, even if the answer were right.
    EXPECT_EQ(after.st_mode, before.st_mode) << "checking must not change the file's mode";
}

TEST_F(WindowHelpersFiles, ExportedFileIsOpenedOnlyWhenWanted)
{
    // Takes the place of the launcher as soon as it is built, so no real program is started; it
    // puts the previous one back when it ends.
    shelltest::TRecordingLauncher launcher;
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrNo).AnswerMessage(mrYes);
    AskOpenExportedFile(fExisting);
    EXPECT_TRUE(launcher.Opened.isEmpty());
    AskOpenExportedFile(fExisting);
    EXPECT_EQ(launcher.Opened, QStringList{fExisting});
    // No answers are queued for these two calls, as neither a missing file nor an empty name may
    // lead to a question.
    AskOpenExportedFile(fDir.filePath(QStringLiteral("missing.rtf")));
    AskOpenExportedFile(QString());
    const auto asked = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(asked.size(), 2u) << "no question for a missing file";
    EXPECT_EQ(asked[0].Text,
              QStringLiteral("Export complete.\r\n\r\n%1\r\n\r\nWould you like to open this document?").arg(fExisting));
    EXPECT_EQ(asked[0].Buttons, TMsgDlgButtons(mbYes) | mbNo);
}

TEST_F(WindowHelpersFiles, ShellOpensPlainDocumentsOnly)
{
    const QString script = fDir.filePath(QStringLiteral("run.sh"));
    ASSERT_TRUE(testsupport::WriteFileBytes(script, "#!/bin/sh\ntouch pwned\n"));
    // The execute permission is what sets this file apart from the plain documents that may be
    // opened.
    ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
    shelltest::TRecordingLauncher launcher;
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), fExisting, QString(), QString(), true, 1), 0);
    // An empty verb counts as open, and a relative name is looked up in the folder passed as the
    // fourth argument; the launcher therefore receives the full path both times.
    EXPECT_EQ(ShellExecuteAndWait(QString(), QStringLiteral("bank.exp"), QString(), fDir.path(), false, 1), 0);
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), fDir.filePath(QStringLiteral("missing.udl")), QString(),
                                  QString(), true, 1),
              -1);
    // A folder exists but is not a document, so it is refused like the missing file.
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), fDir.path(), QString(), QString(), false, 1), -1);
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), script, QStringLiteral("; rm -rf ~"), QString(), true, 1),
              -1);
    // The file could be opened, but print is not a verb that is carried out.
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("print"), fExisting, QString(), QString(), false, 0), -1);
    // Only the two accepted calls got as far as the launcher.
    EXPECT_EQ(launcher.Opened, QStringList({fExisting, fExisting}));
    EXPECT_FALSE(QFile::exists(fDir.filePath(QStringLiteral("pwned"))));

    // Replaces the first launcher until the test ends. Its false comes back to the caller as -1,
    // although the file itself is in order.
    shelltest::TRecordingLauncher refusing(false);
    EXPECT_EQ(ShellExecuteAndWait(QStringLiteral("open"), fExisting, QString(), QString(), false, 1), -1);
}

// --- printing --------------------------------------------------------------------------------------------------

class WindowHelpersPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fPdf = fDir.filePath(QStringLiteral("out.pdf"));
        fPrinter.setOutputFormat(QPrinter::PdfFormat);
        fPrinter.setOutputFileName(fPdf);
        // At 300 dots per inch the expected positions are easy to work out: a margin of 0.75 inch
        // is 225 pixels.
        fPrinter.setResolution(300);
        // Letter paper without margins of its own, so the margins given to PrintString count from
        // the edge of the sheet.
        fPrinter.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        fFont = QFont(QStringLiteral("Courier New"));
        fFont.setPointSize(10);
    }
    static TStringList Lines(int count)
    {
        TStringList lines;
        for (int i = 1; i <= count; ++i)
            lines.Add(QStringLiteral("Line %1").arg(i));
        return lines;
    }
    // Counts the page objects in the file. The [^s] leaves out the /Pages node that groups them,
    // and Latin-1 turns each byte into one character, so binary parts do not upset the search.
    int PdfPages() const
    {
        const QByteArray pdf = testsupport::ReadFileBytes(fPdf);
        return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }
    QTemporaryDir fDir;
    QString fPdf;
    QPrinter fPrinter{QPrinter::HighResolution};
    QFont fFont;
};

struct TPagesCase {
    int Lines;
    int Pages;
};

// Prints the case as 55lines, for example, so that a failure tells which length broke wrongly.
void PrintTo(const TPagesCase &c, std::ostream *os)
{
    *os << c.Lines << "lines";
}

class WindowHelpersPrintPages : public WindowHelpersPrint, public ::testing::WithParamInterface<TPagesCase>
{
};

// 11 inches less 0.75 and 1.0 of margin at 6 lines per inch hold 55 lines of a 10 point font.
TEST_P(WindowHelpersPrintPages, LinesBreakIntoPages)
{
    // The four numbers are the left, right, top and bottom margins in inches, followed by the
    // lines per inch. The height left is 9.25 inches, or 55.5 lines, and the half line is not
    // used.
    const int pages =
        PrintString(Lines(GetParam().Lines), fFont, false, 0.75, 0.5, 0.75, 1.0, 6, nullptr, nullptr, fPrinter);
    EXPECT_EQ(pages, GetParam().Pages);
    // The returned count is compared with the file too, since a right sum would not prove that the
    // pages were written.
    EXPECT_EQ(PdfPages(), GetParam().Pages);
}

// The cases lie on both sides of each page break: 55 lines still fit on one page and 110 on two,
// and a single line more starts another.
INSTANTIATE_TEST_SUITE_P(WindowHelpers, WindowHelpersPrintPages,
                         ::testing::Values(TPagesCase{1, 1}, TPagesCase{55, 1}, TPagesCase{56, 2}, TPagesCase{110, 2},
                                           TPagesCase{111, 3}));

TEST_F(WindowHelpersPrint, MeasuringPrintsNothing)
{
    // With true as the third argument the pages are counted as in printing, 3 for 111 lines, but
    // the printer is not started.
    EXPECT_EQ(PrintString(Lines(111), fFont, true, 0.75, 0.5, 0.75, 1.0, 6, nullptr, nullptr, fPrinter), 3);
    EXPECT_FALSE(QFile::exists(fPdf));
}

TEST_F(WindowHelpersPrint, CallbacksSeeEachPageAndMayStop)
{
    std::vector<int> headers;
    std::vector<QRect> footerAreas;
    const TPrintStringCallback header = [&](QPainter &, int page, bool &, const QRect &) { headers.push_back(page); };
    const TPrintStringCallback footer = [&](QPainter &, int, bool &, const QRect &area) {
        footerAreas.push_back(area);
    };
    // The callbacks are called while measuring as well. The 60 lines make two pages, so each
    // callback runs twice.
    EXPECT_EQ(PrintString(Lines(60), fFont, true, 0.75, 0.5, 0.75, 1.0, 6, header, footer, fPrinter), 2);
    EXPECT_EQ(headers, (std::vector<int>{1, 2}));
    ASSERT_EQ(footerAreas.size(), 2u);
    // The page is 11 inches high; less the bottom margin of 1.0 that is 10 inches, or 3000 pixels.
    EXPECT_EQ(footerAreas[0].top(), 300 * 10) << "the footer starts at the bottom margin";
    EXPECT_EQ(footerAreas[0].left(), 225);

    // Clears the flag on page 2. A stopped run returns 0 and not the number of pages reached.
    const TPrintStringCallback stop = [](QPainter &, int page, bool &carryOn, const QRect &) { carryOn = page < 2; };
    EXPECT_EQ(PrintString(Lines(60), fFont, true, 0.75, 0.5, 0.75, 1.0, 6, stop, nullptr, fPrinter), 0);
}

TEST_F(WindowHelpersPrint, MarginsLeavingNoRoomAreRefused)
{
    try {
        // The side margins add up to 9 inches on a sheet 8.5 inches wide, while 10 inches of
        // height remain, so the width alone causes the refusal.
        PrintString(Lines(3), fFont, false, 4.5, 4.5, 0.5, 0.5, 6, nullptr, nullptr, fPrinter);
        FAIL() << "no error";
    } catch (const EPrinter &error) {
        // The exception is caught by hand because its text is to be compared, not just its type.
        EXPECT_EQ(error.Message(), QStringLiteral("PrintString: the supplied margins are too large, there is no area "
                                                  "to print left on the page."));
    }
}

// --- pictures --------------------------------------------------------------------------------------------------

TEST(WindowHelpers, PictureIsScaledAsAskedUntilTheAnswerIsANumber)
{
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    TScriptedDialogService dialogs;
    // The first answer is not a number and the second lies below 1, so the question comes back
    // after both. The 50 ends it and makes 200 x 100 into 100 x 50.
    dialogs.AnswerInput(true, QStringLiteral("half")).AnswerInput(true, QStringLiteral("0"));
    dialogs.AnswerInput(true, QStringLiteral("50"));
    ASSERT_TRUE(ScalePictureToClipboard(picture, true));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(100, 50));
    const auto asked = dialogs.RequestsOf(TScriptedDialogService::TKind::Input);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].Caption, QStringLiteral("Scale image"));
    EXPECT_EQ(asked[0].Text, QStringLiteral("Scale (1 - 100%)"));
    EXPECT_EQ(asked[0].InputText, QStringLiteral("100"));

    // A text replaces the picture from the first part, so that an unwanted copy after cancelling
    // would be noticed.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    dialogs.AnswerInput(false);
    EXPECT_FALSE(ScalePictureToClipboard(picture, true));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept")) << "cancelling leaves the clipboard alone";

    // With false there is no question, and the picture goes to the clipboard in its full size.
    EXPECT_TRUE(ScalePictureToClipboard(picture, false));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(200, 100));
    EXPECT_TRUE(dialogs.Problems().isEmpty());
}

} // namespace
