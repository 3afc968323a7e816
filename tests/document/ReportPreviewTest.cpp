// The "Report Preview" window, driven offscreen through its controls' names.
#include "document/ReportPreview.h"
#include "document/ReportOutput.h"
#include "document/ReportRenderers.h"
#include "shell/ScriptedDialogService.h"
#include "tests/document/ReportTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Drives the modal preview from inside: a callback is queued with the scripted dialog service,
// RunReport opens the window, and the callback clicks its controls and closes it before RunReport
// returns. Results needed afterwards are carried out in captured flags, which also prove that the
// callback ran. Widgets are looked up by object name, so renaming one breaks these tests.
TEST(ReportPreview, ShowsThePagesAtTheZoomAndNavigates)
{
    TReportSystem system;
    reporttest::SetUpSample(system, 150, QPageLayout::Portrait);
    system.Destination = rdPreview;
    TScriptedDialogService dialogs;
    bool driven = false;
    dialogs.DriveDialog([&](QDialog &d) {
        driven = true;
        auto &preview = dynamic_cast<TfrmReportPreview &>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Preview"));
        EXPECT_TRUE(d.windowState() & Qt::WindowMaximized);
        const int pages = system.LastDocument()->PageCount();
        // With three pages or more, Next lands on page 2 without reaching the end, so the later
        // click on Last is a real move. A failed assertion here leaves only the callback.
        ASSERT_GE(pages, 3);
        auto *label = d.findChild<QLabel *>(QStringLiteral("lblPageCount"));
        EXPECT_EQ(label->text(), QStringLiteral("of %1").arg(pages));
        auto *img = d.findChild<QLabel *>(QStringLiteral("imgPage"));
        const int widthAt100 = img->pixmap().width();
        // The pixmap is measured in device pixels, so the ratio is divided out first. A4 is 8.27
        // inches wide: at 96 logical dpi that is about 794, with 2 pixels allowed for rounding.
        EXPECT_NEAR(widthAt100 / d.devicePixelRatioF(), 8.27 * d.logicalDpiX(), 2) << "100 % is the page's size";
        EXPECT_FALSE(d.findChild<QPushButton *>(QStringLiteral("btnPrior"))->isEnabled());
        d.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        EXPECT_EQ(preview.CurrentPage(), 2);
        d.findChild<QPushButton *>(QStringLiteral("btnLast"))->click();
        EXPECT_EQ(preview.CurrentPage(), pages);
        EXPECT_FALSE(d.findChild<QPushButton *>(QStringLiteral("btnNext"))->isEnabled());
        d.findChild<QSpinBox *>(QStringLiteral("edtPage"))->setValue(1);
        EXPECT_EQ(preview.CurrentPage(), 1);
        auto *zoom = d.findChild<QComboBox *>(QStringLiteral("cbxZoom"));
        zoom->setCurrentIndex(zoom->findData(50));
        EXPECT_NEAR(img->pixmap().width(), widthAt100 / 2.0, 2);
        // Print is clicked only where it must fail, so a machine with a printer gets no test
        // pages. The answer to the resulting message is queued below, before RunReport opens the
        // preview.
        if (InstalledPrinters().isEmpty())
            d.findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        d.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    if (InstalledPrinters().isEmpty())
        dialogs.AnswerMessage(mrOK);
    RunReport(system);
    EXPECT_TRUE(driven);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
    if (InstalledPrinters().isEmpty()) {
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, QStringLiteral("No printer has been installed."));
    }
}

// Esc closes the preview, as its Close does.
TEST(ReportPreview, EscClosesIt)
{
    TReportSystem system;
    reporttest::SetUpSample(system, 10, QPageLayout::Portrait);
    system.Destination = rdPreview;
    TScriptedDialogService dialogs;
    bool closed = false;
    dialogs.DriveDialog([&](QDialog &d) {
        // The key goes to the focused widget, as from a user; offscreen there may be none, and
        // then the dialog gets it.
        QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        closed = !d.isVisible();
    });
    RunReport(system);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
}

} // namespace
