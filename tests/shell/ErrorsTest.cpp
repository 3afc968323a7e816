// The errors window: the lines shown one each, read-only, modally through the dialog service.
#include "shell/Errors.h"
#include "shell/ScriptedDialogService.h"
#include "tests/shell/ShellTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(Errors, ShowsEachLineModallyAndClosesWithOK)
{
    const QStringList lines = {
        QStringLiteral("a.xml (3:14): unexpected end of file"),
        QStringLiteral("At present, only Logical Identifier Questions may be imported. (Heart)")};
    TScriptedDialogService dialogs;
    QStringList seen;
    bool readOnly = false;
    // The handler has to be queued before ShowErrors, because that call is modal and comes back
    // only once the click on btnOK has closed the window.
    dialogs.DriveDialog([&](QDialog &dialog) {
        auto *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("memErrors"));
        ASSERT_NE(memo, nullptr);
        // Splitting at line feeds gives the list back only if each entry takes exactly one line:
        // two entries, two lines. The text is copied out here, so the checks below need no pointer
        // into the window.
        seen = memo->toPlainText().split(QLatin1Char('\n'));
        readOnly = memo->isReadOnly();
        EXPECT_TRUE(shelltest::SaveScreenshot(dialog, QStringLiteral("Errors")));
        dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    ShowErrors(lines, QStringLiteral("Import"));
    EXPECT_EQ(seen, lines);
    EXPECT_TRUE(readOnly);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().DialogName, QStringLiteral("frmErrors"));
    EXPECT_EQ(dialogs.Last().Caption, QStringLiteral("Import"));
    // No second handler is queued; the count staying at 1 proves that an empty list opens nothing.
    ShowErrors({}, QStringLiteral("Import"));
    EXPECT_EQ(dialogs.Requests().size(), 1u) << "nothing to show, no window";
}
