// Where a report goes: the engine only makes the document; the caller shows, prints or files it.
#include "document/ReportOutput.h"
#include "document/ReportRenderers.h"
#include "shell/ScriptedDialogService.h"
#include "tests/document/ReportTestSupport.h"
#include "util/Exceptions.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace
{

// Checks the split between making a report and delivering it. Run() returns a document that the
// system keeps and hands back through LastDocument(). RunReport() also acts on Destination: a file
// run calls OnAfterPrint, a preview opens a dialog, and a printer run needs an installed printer.
// The scripted dialog service is created before each run so that windows opened on the way are
// recorded in it.
TEST(ReportOutput, TheEngineGivesItsDocumentAndSendsItNowhere)
{
    for (const TReportDestination destination : {rdPreview, rdPrinter, rdFile}) {
        SCOPED_TRACE(int(destination));
        TReportSystem system;
        reporttest::SetUpSample(system, 150, QPageLayout::Portrait);
        system.Destination = destination;
        int filed = 0;
        system.OnAfterPrint = [&](const TReportDocument &) { ++filed; };
        TScriptedDialogService dialogs;
        const TReportDocument &document = system.Run();
        EXPECT_GE(document.PageCount(), 2);
        EXPECT_EQ(system.LastDocument(), &document);
        EXPECT_TRUE(dialogs.Requests().empty()) << "the engine opened a window";
        EXPECT_EQ(filed, 0);
    }
}

TEST(ReportOutput, TheCallerPreviewsPrintsOrFilesTheDocumentTheEngineMade)
{
    // One system, one filed list and one dialog service serve all three runs, so the count must
    // still be 1 at the end: neither the preview nor the failed print may add to the file run's
    // entry.
    TReportSystem system;
    reporttest::SetUpSample(system, 150, QPageLayout::Portrait);
    std::vector<const TReportDocument *> filed;
    system.OnAfterPrint = [&](const TReportDocument &document) { filed.push_back(&document); };

    system.Destination = rdFile;
    TScriptedDialogService dialogs;
    RunReport(system);
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0], system.LastDocument()) << "the file run is handed the pages just made";
    EXPECT_TRUE(dialogs.Requests().empty());

    system.Destination = rdPreview;
    int previewedPages = 0;
    // Queued before RunReport because it runs while the preview is open; rejecting closes the
    // window and lets RunReport return.
    dialogs.DriveDialog([&](QDialog &d) {
        previewedPages = system.LastDocument()->PageCount();
        d.reject();
    });
    RunReport(system);
    const auto shown = dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("Report Preview"));
    EXPECT_GE(previewedPages, 2);
    EXPECT_EQ(filed.size(), 1u) << "a preview files nothing";

    system.Destination = rdPrinter;
    // An empty list means no printers whatever the machine has; nullopt below drops the override
    // again.
    SetInstalledPrintersOverride(QStringList{});
    try {
        RunReport(system);
        ADD_FAILURE() << "printing without a printer went through";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No printer has been installed."));
    }
    SetInstalledPrintersOverride(std::nullopt);
    EXPECT_EQ(filed.size(), 1u);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << qPrintable(dialogs.Problems().join(u'\n'));
}

} // namespace
