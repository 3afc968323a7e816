#pragma once
// The report of one question (or clinical station) appended as rich text to a report rich edit: title, bank and
// number, categories, the text block per language or person sheet with options, numbered items, feedback and
// model answers, the details, correct answers and scores by style, review, flags and the statistics. What it
// holds is chosen by the report options; the fonts, indents and numbering by their format style.
#include "document/PrintDefs.h"
#include "document/RichEditReportBuilder.h"
#include "model/BaseQuestion.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class TCustomBank;
class TEMQuestion;
class TOSCEStation;
class TOvRichEdit;
class TPictureEncodings;
class TQuestion;
class TQnStats;

class TQuestionReport
{
public:
    // The options are copied; the question and the report are the caller's.
    TQuestionReport(TQuestion &question, TOvRichEdit &report, const TReportOptions &options);
    ~TQuestionReport();
    TQuestionReport(const TQuestionReport &) = delete;
    TQuestionReport &operator=(const TQuestionReport &) = delete;

    // Appends the question's report. Errors of the database and of the rich texts pass to the caller; the
    // question no longer refers to the report afterwards.
    void Print();

    // Every question written straight into the report, paragraph by paragraph, instead of in a part of its own:
    // what the parts must give the report exactly, for checking them.
    static void SetWriteInPlace(bool inPlace);

    // --- what the statistics section works with
    TQuestion &Question() const { return fQuestion; }
    TOvRichEdit &Report() const { return fReport; }
    const TReportOptions &Options() const { return fOptions; }
    // The text of the settings' language (the first one when the question has no such text).
    TBaseQuestion *DefaultText() const;
    // A labelled paragraph of the lines (CR LF between them), through the question.
    void AddLines(const QString &title, const QStringList &lines, unsigned options = 0);
    // An empty line at the end of the report.
    void AddEmptyLine();
    // A picture at the end of the report, on a line of its own; the report keeps it encoded as PNG.
    void AddPicture(const QImage &image);
    // The extended-matching item filter of examination prints (n from 1).
    bool TakesEMItem(int n) const;
    // The multiple true/false item filter of examination prints (n from 1).
    bool TakesMTFItem(int n) const;

private:
    TQuestion &fQuestion;
    TOvRichEdit &fReport;
    // Where the question is written: the report, or the part it is assembled in before it joins the report.
    TOvRichEdit *fOut;
    std::unique_ptr<TOvRichEdit> fPart;
    int fPartFrom = 0; // where the report's copy in the part begins
    TReportOptions fOptions;
    TRichEditReportBuilder fBuilder;
    std::unique_ptr<TPictureEncodings> fEncodings; // the pictures added being encoded
    std::unique_ptr<TOvRichEdit> fScratch;
    std::unique_ptr<TCustomBank> fBank;
    TQuestionBankDefaults fBankDefaults;
    double fQnWidth = 0;
    int fCounter = 0;

    // The question is assembled in a part of its own that starts as a copy of the report's end (from its last
    // line of text on), so that each of its paragraphs and formats changes a small document and the report takes
    // the whole once; without such a line, or with a table at the end, it is written into the report itself.
    void BeginPart();
    void EndPart();
    void PrintParts();
    void PrintTitle();
    void KeepTogether(int from);
    void PrintTextBlock();
    void PrintText(TBaseQuestion &text);
    void PrintOptions(TEMQuestion &em);
    void PrintItem(TBaseQuestion &text, int i);
    void PrintStationResponses(TOSCEStation &station, int i);
    void PrintDetails();
    void PrintCorrectAndScores();
    void PrintEMItemDetails(TEMQuestion &em);
    void PrintReview();
    void PrintFlags();
    void PrintStatistics();

    // Loads a stored rich text into the scratch edit.
    bool LoadScratch(const QByteArray &rich);
    // A stored rich text as a labelled paragraph on its own lines, between single trailing blank lines.
    void AddRichParagraph(const QString &title, const QByteArray &rich, bool blankParagraphs);
    // The model answer and the available marks of an essay text or part, as the options ask for them.
    void AddModelAnswer(const QByteArray &answer, float marks);
    // The positive and negative feedback paragraphs.
    void AddFeedback(const QByteArray &positive, const QByteArray &negative);
    // Inserts the text at the end of the report in the font.
    void InsertAtEnd(const QString &text, const TFont &font);
    // The scratch edit's paragraphs laid out as the format style's paragraph, or hanging as the indent rule says.
    void ApplyPara(const TPara &para);
    void ApplyIndentRule(double q, double w);
    bool ItemsAsQuestions() const;
    double TextWidth(const QString &text, const TFont &font) const;

    TFont TitleFont() const;
    TFont QuestionFont() const;
    TFont ItemFont() const;
    TFont OptionFont() const;
};

// Installs the question report behind TQuestion::PrintToFile; the program does it once at start-up.
void InstallQuestionReport();
