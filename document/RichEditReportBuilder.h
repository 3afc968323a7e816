#pragma once
// The report a question builds its labelled paragraphs into, over a rich edit: the title in the label font, the
// text in the body font, the hanging indent and tab stops the question asks for, appended at the end of the edit.
#include "document/PrintDefs.h"
#include "model/ReportBuilder.h"

class TOvCustomRichEdit;
class TOvRichEdit;
class QTextDocument;

// The font of a TFont as a rich edit's selection takes it, on the characters from..to of the edit or document.
void ApplyReportFont(TOvCustomRichEdit &edit, int from, int to, const TFont &font);
void ApplyReportFont(QTextDocument &document, int from, int to, const TFont &font);

class TRichEditReportBuilder : public IReportBuilder
{
public:
    // Neither is owned; both outlive the builder.
    TRichEditReportBuilder(TOvRichEdit &edit, const TReportOptions &options);

    // The paragraphs go into another edit from now on (a part assembled on its own before it joins the report);
    // the pages stay the first edit's. It must outlive the builder or the next call.
    void WriteInto(TOvRichEdit &text) { fText = &text; }

    // The preview, a printer, an RTF file and the HTML file are documents; CSV output is not.
    bool BuildsDocument() const override;
    void AppendParagraph(const TReportParagraph &paragraph) override;

    // A rich-text report flows: the page is the edit's page rectangle and a new page is the "<<New Page>>"
    // marker line that saving turns into a page break.
    int PageTop() const override;
    int PageBottom() const override;
    int PageNumber() const override;
    int FirstPage() const override;
    int LastPage() const override;
    void StartNewPage(int left) override;

    // The label font of the options' style, or the settings object's font in bold.
    TFont LabelFont() const;
    // The body font of the options' style, or the settings object's font.
    TFont BodyFont() const;

private:
    TOvRichEdit &fEdit;
    TOvRichEdit *fText;
    const TReportOptions &fOptions;
};
