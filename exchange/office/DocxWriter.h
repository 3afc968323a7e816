#pragma once
// A Word document (.docx) written as the program's Word template lays out a question: each part a heading
// paragraph whose text its bookmark covers, then the part's paragraphs up to the next heading. It makes the
// templates the program ships (one per question style), and documents filled in the same way.
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

struct TDocxWriterRun {
    TDocxWriterRun(const QString &text = QString(), bool bold = false, bool italic = false, bool underline = false)
        : Text(text), Bold(bold), Italic(italic), Underline(underline)
    {
    }
    explicit TDocxWriterRun(const QImage &picture) : Picture(picture) {}
    QString Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    // A picture run (no text then), stored in the package as PNG.
    QImage Picture;
};

using TDocxWriterParagraph = std::vector<TDocxWriterRun>;

struct TDocxWriterPart {
    QString Name;
    // The marker paragraph's text: what the part is for (it is never imported).
    QString Caption;
    std::vector<TDocxWriterParagraph> Paragraphs;
};

class TDocxWriter
{
public:
    // A paragraph outside every part (a heading of the document, say).
    void AddParagraph(const TDocxWriterParagraph &paragraph) { fBody.push_back({QString(), QString(), {paragraph}}); }
    void AddPart(const TDocxWriterPart &part) { fBody.push_back(part); }
    // Writes the package whole or not at all; false with the reason in why.
    bool Save(const QString &fileName, QString &why) const;

private:
    std::vector<TDocxWriterPart> fBody;
};

// The parts of the template of a style (SCA, MTF, STF or EMQ documents), each with one empty paragraph to fill.
std::vector<TDocxWriterPart> WordTemplateParts(TQuestionStyle style);
// The headings the templates of every style give the part of that name, and the name itself.
QStringList WordTemplateHeadings(const QString &partName);
// The template of the style as a document; false with the reason in why.
bool WriteWordTemplate(TQuestionStyle style, const QString &fileName, QString &why);
// "Single Correct Answer Question.docx" and so on.
QString WordTemplateFileName(TQuestionStyle style);
