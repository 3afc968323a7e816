// One main for every test binary: widgets need a QApplication, and tests never need a display.
#include "tests/common/TestSupport.h"
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests that depend on the user's locale set it themselves; everything else sees a fixed one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvendel");
    QApplication::setApplicationName("Tollhaven-tests");
    int childExit = 0;
    if (testsupport::RunTestChild(argc, argv, childExit))
        return childExit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
