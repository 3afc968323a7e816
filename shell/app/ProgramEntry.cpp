/*
 * Creates and names the application, then runs the program on the arguments after argv[0].
 */
#include "shell/app/Program.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvendel"));
    QApplication::setApplicationName(QStringLiteral("Tollhaven"));
    return RunProgram(QApplication::arguments().mid(1));
}
