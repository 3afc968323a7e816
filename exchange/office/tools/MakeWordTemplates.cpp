// Writes the program's Word templates, one per question style, into the folder given: the build puts them
// beside the program, from where the first start copies them into the user's documents folder.
#include "exchange/office/DocxWriter.h"
#include "model/QuestionStyleFactory.h"

#include <QDir>
#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "%s cannot be made\n", argv[1]);
        return 1;
    }
    for (int s = 0; s < QuestionStyleCount; ++s) {
        const TQuestionStyle style = TQuestionStyle(s);
        if (!QuestionStyleTraits(style).WordMarker)
            continue;
        QString why;
        if (!WriteWordTemplate(style, QDir(folder).filePath(WordTemplateFileName(style)), why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    }
    return 0;
}
