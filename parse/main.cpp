#include "parse/CommandLine.h"
#include "parse/ParseApp.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // The SQL drivers are plugins, and plugins need the application object.
    QCoreApplication app(argc, argv);
    // The shell has already split the command line: one token per argument.
    TCommandLine commandLine(QCoreApplication::arguments());
    return RunParse(commandLine, stdout, stderr, stdin);
}
