// One main for every test binary: widgets need a QApplication, and tests never need a display.
#include "tests/common/EndedRuns.h"
#include "tests/common/TestSupport.h"
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// The sanitizers' settings of every test binary, however it is started: leak detection off (Qt keeps caches to
// the end that it never frees, and the leak checker's own stop of the threads at exit can crash on a library's
// thread-local storage), stack traces for undefined behaviour. The same settings in each test's environment
// reached no test: ctest kept only the first variable of that list.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TH_XLS_READER
    if (qEnvironmentVariableIsEmpty("TOLLHAVEN_XLS_READER"))
        qputenv("TOLLHAVEN_XLS_READER", TH_XLS_READER);
#endif
    // Tests that depend on the user's locale set it themselves; everything else sees a fixed one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvendel");
    // Temporary names carry the run's process id, so that what a killed run (a helper a test kills, a test the
    // runner stops at its time limit) leaves behind is removed by the next run.
    QApplication::setApplicationName(endedruns::RunName("Tollhaven-tests"));
    QApplication::setApplicationDisplayName("Tollhaven-tests");
    // A helper leaves that to the runs: in a process-number namespace of its own every other run looks ended.
    if (qEnvironmentVariableIsEmpty("TH_TEST_CHILD"))
        endedruns::RemoveLeftovers("Tollhaven-tests");
    int childExit = 0;
    if (testsupport::RunTestChild(argc, argv, childExit))
        return childExit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
