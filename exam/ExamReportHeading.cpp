// The examination's heading lines in a printed or exported report. The heading follows the chosen print format,
// which the report windows own, so it is written here rather than beside the examination's rows.
#include "data/Defaults.h"
#include "document/PrintDefs.h"
#include "model/ReportBuilder.h"
#include "model/exam/Exam.h"
#include "richtext/RichDocument.h"
#include "util/DateTime.h"
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

// Each chosen part becomes its own paragraph through the append lambda, in a fixed order: number
// and name on one line, then date, description and instructions. The result is true once at least
// one paragraph went to the target; it is false when no part was chosen or the only chosen ones
// were an empty description or empty instructions.
bool TExam::PrintToFile(IReportBuilder &target, const TReportOptions &options)
{
    // A null format is allowed: title and body then both use the default font.
    fFormat = options.Format;
    const TFont titleFont = fFormat ? fFormat->TitleFont : Defaults->Font;
    const TFont bodyFont = fFormat ? fFormat->Font : Defaults->Font;
    bool written = false;
    auto append = [&](const QString &text, const TFont &font, bool centred) {
        TRichDocument doc;
        QTextCursor c(&doc.Document());
        QTextBlockFormat block;
        block.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
        c.setBlockFormat(block);
        QTextCharFormat chars;
        chars.setFont(font.ToQFont());
        c.insertText(text, chars);
        c.insertBlock(block, chars);
        TReportParagraph paragraph;
        // Body points at a document local to this call, so the target must be done with it when
        // AppendParagraph returns.
        paragraph.Body = &doc;
        paragraph.ApplyBodyFont = false;
        paragraph.KeepOwnFonts = true;
        paragraph.SetTabs = false;
        target.AppendParagraph(paragraph);
        written = true;
    };
    if (options.ExamNo || options.ExamName) {
        QString line;
        if (options.ExamNo)
            line += QString::number(fExamNo);
        // The separator needs both parts: number 12 and name Anatomy give "12 - Anatomy".
        if (options.ExamNo && options.ExamName)
            line += QStringLiteral(" - ");
        if (options.ExamName)
            line += fName;
        append(line, titleFont, true);
    }
    if (options.ExamDate)
        append(FormatDateTime(QStringLiteral("d mmmm yyyy"), fExamDate), titleFont, true);
    if (options.ExamDescription && !fDescription.isEmpty())
        append(fDescription, bodyFont, false);
    if (options.ExamInstructions && !fRubric.isEmpty())
        append(fRubric, bodyFont, false);
    return written;
}
