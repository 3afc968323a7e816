#include "app/Program.h"
#include "shell/Application.h"
#include "util/DateTime.h"

#include <csignal>

int main(int argc, char **argv)
{
    // A write beyond the user's file-size limit must fail like a full disk, so that the writer reports it and
    // removes its temporary file; the signal's default would end the program and lose every open window.
    std::signal(SIGXFSZ, SIG_IGN);
    NameSystemTimeZone();
    TApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvendel"));
    QApplication::setApplicationName(QStringLiteral("Tollhaven"));
    return RunProgram(QApplication::arguments().mid(1));
}
