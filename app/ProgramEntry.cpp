#include "app/Program.h"
#include "util/DateTime.h"

#include <QApplication>

int main(int argc, char **argv)
{
    NameSystemTimeZone();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvendel"));
    QApplication::setApplicationName(QStringLiteral("Tollhaven"));
    return RunProgram(QApplication::arguments().mid(1));
}
