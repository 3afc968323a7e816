/*
 * Writes one question into a rich-text report. Print makes the question write through fBuilder,
 * moves output to a separate part document when the end of the report allows it, and lets
 * PrintParts add title, text with options and items, details, answers, scores and statistics in
 * that order. Rich texts pass through one shared scratch editor, where they are numbered, given
 * fonts and indented before being appended to fOut. Charts enter the report as pixels and are
 * replaced by PNG bytes encoded on a small thread pool. On success and on failure alike, the part
 * is copied back into the report first and the remaining encodings are collected afterwards.
 */
#include "document/QuestionReport.h"

#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "document/OvRichEdit.h"
#include "document/QuestionStatsReport.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/RtfFormat.h"
#include "richtext/RtfPicture.h"
#include "richtext/THOSCETools.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <future>

namespace
{

const QString CRLF = QStringLiteral("\r\n");

// A score as the report writes it: two decimals, and "NAN" for one that is still unset after the bank defaults.
QString Score(float value)
{
    return Format(QStringLiteral("%.2f"), {double(value)}).trimmed();
}

// 1/100 inch to points, rounded, as format-style paragraphs are applied.
int HundredthsToPoints(int value)
{
    // 50 hundredths of an inch become 50 * 72 / 100 = 36 points, and an indent of -25 becomes -18,
    // so hanging indents keep their sign.
    return int(DelphiRound(value * 72.0 / 100.0));
}

int Points(double value)
{
    return int(DelphiRound(value));
}

// The font is taken by value, so setting the flag leaves the caller's font (a format's or the
// defaults') as it was; styles already set, such as italic, are kept.
TFont Bold(TFont font)
{
    font.Style |= fsBold;
    return font;
}

// The lines of a string list as one text.
QString JoinLines(const TStringList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list[i];
    return lines.join(CRLF);
}

// Neither text nor picture, as the lines of a rich text count blank ones.
bool IsBlankParagraph(const QTextBlock &block)
{
    // A picture makes the paragraph count as filled whatever its text. This has to be tested
    // first, because the object replacement character that stands for it is removed from the text
    // below.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            return false;
    QString text = block.text();
    text.remove(QChar::ObjectReplacementCharacter);
    // The text is not trimmed: a paragraph holding just spaces is not blank here, whereas the test
    // in KeepTogether does treat it as blank.
    return text.isEmpty();
}

// Copies one paragraph with its paragraph and character formats (and list) to the end of the cursor's document:
// into the cursor's paragraph, which takes its formats, when it is the first (the cursor's paragraph is empty).
// After a table the paragraph is already there, with the character format the table's end gives it.
void CopyParagraph(const QTextBlock &block, QTextCursor &to, bool first, bool afterTable,
                   QHash<const QTextList *, QTextList *> &lists)
{
    if (!first) {
        to.insertBlock(block.blockFormat(), block.charFormat());
    } else {
        to.setBlockFormat(block.blockFormat());
        if (!afterTable)
            to.setBlockCharFormat(block.charFormat());
    }
    // The map leads from a list of the source to its copy. The first paragraph of a list creates
    // the copy and later ones join it; without the map each paragraph would start a list of its
    // own and numbering would begin again at every line.
    if (const QTextList *list = block.textList()) {
        if (QTextList *mine = lists.value(list))
            mine->add(to.block());
        else
            lists.insert(list, to.createList(list->format()));
    }
    // Copying fragment by fragment keeps each run's character format. A picture is a fragment too:
    // its placeholder character is inserted with the image format, which refers to the picture by
    // name, so the target document needs a resource of that name.
    for (auto f = block.begin(); !f.atEnd(); ++f)
        to.insertText(f.fragment().text(), f.fragment().charFormat());
}

// The whole document at the cursor, its tables included, as appending a document writes it.
void CopyDocument(const QTextDocument &source, QTextCursor &to)
{
    // One map serves the whole copy, so a list whose paragraphs are interrupted by a table is
    // still joined to the same new list.
    QHash<const QTextList *, QTextList *> lists;
    bool first = true, afterTable = false;
    for (QTextFrame::iterator it = source.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            QTextCursor sel(const_cast<QTextDocument *>(&source));
            // A frame's boundary characters lie just outside its first and last positions.
            // Selecting from one before to one after takes the table itself and not merely the
            // text in its cells.
            sel.setPosition(frame->firstPosition() - 1);
            sel.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
            to.insertFragment(QTextDocumentFragment(sel));
            to.movePosition(QTextCursor::End);
            // Inserting a table leaves an empty paragraph after it. Treating the next paragraph as
            // the first one fills that paragraph; inserting a new block instead would add a blank
            // line after every table.
            first = afterTable = true;
            continue;
        }
        if (it.currentBlock().isValid())
            CopyParagraph(it.currentBlock(), to, first, afterTable, lists);
        first = afterTable = false;
    }
}

// One switch for the whole program: while it is true BeginPart makes no part and questions are
// written straight into the report. It is read when a question starts, so changing it does not
// affect one already being printed.
bool gWriteInPlace = false;

// The hash of a picture's pixels, remembered by the key of its contents: the charts come from a cache of their
// own, so a long report adds the same picture many times, and hashing its pixels is a good part of a question's
// cost. A key stands for one unchanged content only, so a remembered hash is always the pixels' own.
size_t PixelHash(const QImage &image)
{
    // Each thread has its own map, so no lock is needed. Emptying it at 256 entries bounds its
    // size and costs no more than hashing some pictures again.
    thread_local QHash<qint64, size_t> known;
    const qint64 key = image.cacheKey();
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    // The hash covers the raw pixel bytes and neither width nor height, which is why AddPicture
    // puts the size into the picture's name as well.
    const size_t pixels = qHash(QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    if (known.size() >= 256)
        known.clear();
    known.insert(key, pixels);
    return pixels;
}

// A stateless adapter between the IQuestionReport interface and the report object. Each call
// builds its own TQuestionReport, whose destructor runs before the call returns, so no picture
// encoding or builder outlives the call.
class TQuestionReportService : public IQuestionReport
{
public:
    void PrintToFile(TQuestion &question, TOvRichEdit &richEdit, const TReportOptions &options) override
    {
        TQuestionReport report(question, richEdit, options);
        report.Print();
    }
};

} // namespace

// A new picture of the report goes to PNG on the thread pool while the question goes on, and the report holds the
// PNG bytes in its place once the question is done: a report of a bank that has been sat shows thousands of
// different charts, whose pixels would be most of what it holds, and encoding them one after another would take
// longer than drawing them.
class TPictureEncodings
{
public:
    void Encode(const QUrl &name, const QImage &image)
    {
        Remember(name, image);
        // A packaged_task can be moved but not copied, while the pool's start takes a copyable
        // function, so the task is shared through a pointer. The lambda holds its own QImage,
        // which keeps the pixels alive until the encoding has run.
        auto task = std::make_shared<std::packaged_task<QByteArray()>>([image] { return rtf::EncodePng(image); });
        // The future is taken before the task starts, and entries stay in the order of the calls,
        // which is the order HoldDone relies on to find the oldest.
        fPending.push_back({name, task->get_future()});
        Pool().start([task] { (*task)(); });
    }
    // Whether the picture the report holds (its pixels, or its PNG) is the image: at once when the image is the one
    // it was made of (the charts come from a cache of their own, so a long report adds the same image many times).
    static bool Holds(const QUrl &name, const QVariant &held, const QImage &image)
    {
        if (held.userType() == QMetaType::QImage)
            return held.value<QImage>() == image;
        // The key lookup is the cheap way out. If this image's key is unknown or belongs to
        // another name, the held PNG is decoded and compared pixel by pixel, so forgetting a key
        // costs time but does not change the answer.
        return Made().value(image.cacheKey()) == name || rtf::ResourceImage(held) == image;
    }
    // Waits for the encodings and gives the document each picture's bytes in place of its pixels.
    void Hold(QTextDocument &doc)
    {
        for (TPending &p : fPending)
            Give(p, doc, nullptr);
        fPending.clear();
    }
    // Gives the report (and the part of it being built, which shows the same pictures) the bytes of the encodings
    // done so far, waiting for the oldest while more than a few are left: a question sat many times shows dozens of
    // charts, whose pixels would otherwise all be held until the question ends.
    void HoldDone(QTextDocument &doc, QTextDocument *part)
    {
        // With three threads six encodings may stay open. If eight are pending, the first two are
        // waited for; from the third on, six or fewer remain and the loop stops at the first one
        // that is not ready. A finished encoding behind an unfinished one therefore waits for a
        // later call.
        const size_t kept = size_t(2 * Pool().maxThreadCount());
        size_t done = 0;
        for (; done < fPending.size(); ++done) {
            TPending &p = fPending[done];
            if (fPending.size() - done <= kept && p.Png.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                break;
            Give(p, doc, part);
        }
        // Just the entries handed over are removed. Give takes the result out of the future, which
        // can be done once, so none of them may stay in the list.
        fPending.erase(fPending.begin(), fPending.begin() + qsizetype(done));
    }

private:
    // A few threads keep up with the charts drawn: each thread keeps its own memory, which more would only spread.
    static QThreadPool &Pool()
    {
        // The pool is created on first use, shared by all reports and never deleted, so it does
        // not take part in the destruction of static objects when the program ends.
        static QThreadPool *pool = [] {
            auto *p = new QThreadPool;
            // Eight processors give 3 threads, two give 1, and a single one also gives 1 because
            // the lower bound catches the 0.
            p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
            return p;
        }();
        return *pool;
    }
    // The pictures made lately, by the keys of the images they were made of (a key stands for one unchanged
    // content only).
    static QHash<qint64, QUrl> &Made()
    {
        thread_local QHash<qint64, QUrl> made;
        return made;
    }
    static void Remember(const QUrl &name, const QImage &image)
    {
        // Clearing before the insertion keeps the newest entry in the map. The lost keys merely
        // send Holds down its slower path.
        if (Made().size() >= 256)
            Made().clear();
        Made().insert(image.cacheKey(), name);
    }
    struct TPending {
        QUrl Name;
        std::future<QByteArray> Png;
    };
    static void Give(TPending &p, QTextDocument &doc, QTextDocument *part)
    {
        const QByteArray encoded = p.Png.get();
        // An encoding that gave no bytes leaves the resource alone, so the document goes on
        // showing the picture from its pixels.
        if (encoded.isEmpty())
            return;
        // Copied here, so that what the report keeps is not spread over the encoding threads' own memory.
        const QByteArray bytes(encoded.constData(), encoded.size());
        doc.addResource(QTextDocument::ImageResource, p.Name, bytes);
        if (part)
            part->addResource(QTextDocument::ImageResource, p.Name, bytes);
    }
    std::vector<TPending> fPending;
};

// Output starts on the report itself. BeginPart may turn both fOut and fBuilder to a part, and the
// two have to change together, since some methods write to fOut directly and others through the
// question and its builder.
TQuestionReport::TQuestionReport(TQuestion &question, TOvRichEdit &report, const TReportOptions &options)
    : fQuestion(question), fReport(report), fOut(&report), fOptions(options), fBuilder(report, fOptions),
      fEncodings(std::make_unique<TPictureEncodings>())
{
}

TQuestionReport::~TQuestionReport()
{
    // After a normal or a failed Print nothing is pending any more and this does nothing. It
    // matters when the object goes away with encodings still open: the document then gets their
    // bytes before fEncodings is destroyed.
    fEncodings->Hold(*fReport.document());
    // The builder goes with this object, so the question must not keep it.
    if (fQuestion.RichEdit() == &fBuilder)
        fQuestion.SetRichEdit(nullptr);
}

// The text of the settings' language, or text 0 when the question has none in that language. It
// can still be null, so callers test the result.
TBaseQuestion *TQuestionReport::DefaultText() const
{
    TBaseQuestion *text = fQuestion.Text(Defaults->Language);
    return text ? text : fQuestion.Text(0);
}

// --- fonts ---

TFont TQuestionReport::TitleFont() const
{
    return Bold(fOptions.Format ? fOptions.Format->TitleFont : Defaults->Font);
}

TFont TQuestionReport::QuestionFont() const
{
    return fOptions.Format ? fOptions.Format->QuestionFont : Defaults->QuestionFont;
}

TFont TQuestionReport::ItemFont() const
{
    return fOptions.Format ? fOptions.Format->ItemFont : Defaults->ItemFont;
}

// Without a format the options take the default item font; TextWidth must be given the same font
// as the printed number, or the indent will not match it.
TFont TQuestionReport::OptionFont() const
{
    return fOptions.Format ? fOptions.Format->OptionFont : Defaults->ItemFont;
}

double TQuestionReport::TextWidth(const QString &text, const TFont &font) const
{
    // Measured at 72 dots per inch, so the width is in points and the indent matches the printed number.
    QImage device(1, 1, QImage::Format_RGB32);
    // Qt wants dots per metre: 72 / 0.0254 is 2834.6, cut to 2834. The image is a single pixel
    // because just its resolution matters for the measurement.
    device.setDotsPerMeterX(int(72 / 0.0254));
    device.setDotsPerMeterY(int(72 / 0.0254));
    return QFontMetricsF(font.ToQFont(), &device).horizontalAdvance(text);
}

// --- report assembly ---

void TQuestionReport::AddLines(const QString &title, const QStringList &lines, unsigned options)
{
    // Labelled paragraphs are added by the question, not by this class, so Print must have given
    // the question its builder before any of them is written.
    fQuestion.AddParagraph(title, lines.join(CRLF), options);
}

void TQuestionReport::AddEmptyLine()
{
    fOut->AddTrailingBlankLines(1);
}

void TQuestionReport::AddPicture(const QImage &image)
{
    QTextDocument *doc = fReport.document();
    // Charts of the same values are one picture of the report, held once: a long report repeats many (those of
    // questions without statistics).
    const size_t pixels = PixelHash(image);
    // The hash is padded to 16 hexadecimal digits: a 640 by 480 picture with hash ab is named
    // report-chart-00000000000000ab-640x480. Equal charts thus arrive at the same name and share
    // one resource.
    QUrl name(QStringLiteral("report-chart-%1-%2x%3")
                  .arg(pixels, 16, 16, QLatin1Char('0'))
                  .arg(image.width())
                  .arg(image.height()));
    const QVariant held = doc->resource(QTextDocument::ImageResource, name);
    if (!held.isValid()) {
        // The pixels go in first so that the picture can be shown at once; the encoding later
        // replaces them under the same name.
        doc->addResource(QTextDocument::ImageResource, name, image);
        fEncodings->Encode(name, image);
    } else if (!TPictureEncodings::Holds(name, held, image)) { // another picture of the same hash
        // The counter is static, so numbers are not repeated between reports in one run. A
        // numbered name has no size at its end and cannot equal a name made from a hash.
        static int serial = 0;
        name = QUrl(QStringLiteral("report-chart-%1").arg(++serial));
        doc->addResource(QTextDocument::ImageResource, name, image);
        fEncodings->Encode(name, image);
    }
    // The part shows the picture as the report will (it shares the pixels).
    if (fOut != &fReport)
        fOut->document()->addResource(QTextDocument::ImageResource, name,
                                      doc->resource(QTextDocument::ImageResource, name));
    QTextCursor c(fOut->document());
    c.movePosition(QTextCursor::End);
    // A block's length includes its paragraph separator, so 1 means an empty paragraph, which the
    // picture can use. Anything longer gets a new paragraph, keeping the chart off the line of
    // text before it.
    if (c.block().length() > 1)
        c.insertBlock();
    QTextImageFormat f;
    f.setName(name.toString());
    f.setWidth(image.width());
    f.setHeight(image.height());
    c.insertImage(f);
    // Leaves an empty paragraph after the picture, so that what is written next does not run on
    // beside it.
    c.insertBlock();
    fEncodings->HoldDone(*doc, fOut != &fReport ? fOut->document() : nullptr);
}

// Continues the document's last paragraph and does not start a new one. The position is noted
// before the insertion so that the font reaches the new text and not what already stood on the
// line.
void TQuestionReport::InsertAtEnd(const QString &text, const TFont &font)
{
    QTextCursor c(fOut->document());
    c.movePosition(QTextCursor::End);
    const int from = c.position();
    c.insertText(text);
    ApplyReportFont(*fOut, from, c.position(), font);
}

// Replaces whatever the scratch editor held and tells whether the new text is worth printing.
// There is one scratch editor for the whole question, so its content must be appended to fOut
// before the next call here, including calls made inside other helpers.
bool TQuestionReport::LoadScratch(const QByteArray &rich)
{
    fScratch->Clear();
    fScratch->LoadFromStream(rich);
    return !IsBlankReportText(fScratch->RichDocument());
}

void TQuestionReport::AddRichParagraph(const QString &title, const QByteArray &rich, bool blankParagraphs)
{
    // A blank text leaves no trace: neither its title nor the blank lines around it are written.
    if (!LoadScratch(rich))
        return;
    if (blankParagraphs && fOptions.Format && fOptions.Format->BlankParagraphs >= 0)
        fScratch->SetBlankLinesBetweenParagraphs(fOptions.Format->BlankParagraphs);
    fOut->MinTrailingBlankLines(1);
    fQuestion.AddParagraph(title, fScratch->RichDocument(), apForceNewLine | apDontApplyDefaultFont);
    fOut->MinTrailingBlankLines(1);
}

void TQuestionReport::AddModelAnswer(const QByteArray &answer, float marks)
{
    if (fOptions.EssayModel)
        AddRichParagraph(QStringLiteral("Model Answer:"), answer, false);
    // The marks depend on their own option and not on the answer, so they are printed even when
    // the model answer is blank or switched off.
    if (fOptions.EssayMarks) {
        fOut->MinTrailingBlankLines(1);
        fQuestion.AddParagraph(QStringLiteral("Available Marks:"), Format(QStringLiteral("%.2f"), {double(marks)}), 0);
        fOut->MinTrailingBlankLines(1);
    }
}

void TQuestionReport::AddFeedback(const QByteArray &positive, const QByteArray &negative)
{
    AddRichParagraph(Defaults->PosFeedbackLabel + QStringLiteral(":"), positive, true);
    AddRichParagraph(Defaults->NegFeedbacklabel + QStringLiteral(":"), negative, true);
}

// Applies a format's paragraph settings to everything in the scratch editor. The settings work on
// the selection, hence SelectAll first; moving the cursor to the start afterwards drops the
// selection again.
void TQuestionReport::ApplyPara(const TPara &para)
{
    fScratch->SelectAll();
    fScratch->Paragraph().SetAlignment(para.Alignment);
    fScratch->Paragraph().SetFirstIndent(HundredthsToPoints(para.FirstIndent));
    fScratch->Paragraph().SetLeftIndent(HundredthsToPoints(para.LeftIndent));
    fScratch->Paragraph().SetRightIndent(HundredthsToPoints(para.RightIndent));
    fScratch->moveCursor(QTextCursor::Start);
}

// Lays out numbered text in two passes, the first for all paragraphs and the second for the first
// one, which carries the number. With q = 20 and w = 15, later paragraphs get a first indent of 35
// and left indent 0; the first paragraph gets 20, with left indent 50 if its line has a tab and 15
// if not. The order matters, because the second pass overwrites part of the first.
void TQuestionReport::ApplyIndentRule(double q, double w)
{
    fScratch->SelectAll();
    fScratch->Paragraph().SetFirstIndent(Points(q + w));
    fScratch->Paragraph().SetLeftIndent(0);
    fScratch->Paragraph().SetRightIndent(0);
    fScratch->moveCursor(QTextCursor::Start);
    fScratch->Paragraph().SetFirstIndent(Points(q));
    const bool tab = fScratch->Lines()[0].contains(QLatin1Char('\t'));
    fScratch->Paragraph().SetLeftIndent(Points(tab ? q + 2 * w : w));
}

// Tells whether the items carry the question numbers. PrintText then leaves out the number of the
// question itself, and PrintItem numbers each item from the examination's count, so both must ask
// the same method.
bool TQuestionReport::ItemsAsQuestions() const
{
    const TQuestionStyleTraits &style = QuestionStyleTraits(fQuestion.Style());
    return (style.ItemsAreExamQuestions && fOptions.ExamQnNo) || (style.HasItemStyle() && fOptions.SequentialItems);
}

// Decides whether item n, counted from 1, belongs in this print. CurrentItem counts from 0 and a
// negative value means every item: in an exam print with CurrentItem 2, item 3 is taken. If
// ItemsSelected is on as well, either reason is enough. The status comes from the default text, so
// all languages print the same items.
bool TQuestionReport::TakesEMItem(int n) const
{
    if (!fOptions.ExamPrint && !fOptions.ItemsSelected)
        return true;
    if (fOptions.ExamPrint && (fQuestion.CurrentItem() < 0 || n - 1 == fQuestion.CurrentItem()))
        return true;
    if (fOptions.ItemsSelected) {
        const TBaseQuestion *text = DefaultText();
        const TCustomItem *item = text ? text->GetItem(n - 1) : nullptr;
        return item && item->ExamStatus() == estSelected;
    }
    return false;
}

// Here an exam print and ItemsSelected ask for the same thing: the item must be marked as selected
// in the default text. CurrentItem plays no part, unlike in TakesEMItem.
bool TQuestionReport::TakesMTFItem(int n) const
{
    if (!fOptions.ExamPrint && !fOptions.ItemsSelected)
        return true;
    const TBaseQuestion *text = DefaultText();
    const TCustomItem *item = text ? text->GetItem(n - 1) : nullptr;
    return item && item->ExamStatus() == estSelected;
}

// --- the report ---

void TQuestionReport::Print()
{
    // Tabs left by earlier output are cleared before the question is given the builder, and all
    // this comes before BeginPart, which redirects that same builder.
    fQuestion.ClearTabs();
    fQuestion.SetRichEdit(&fBuilder);
    // The report continues on a line of its own, also after a line the caller added (a page-break marker).
    {
        QTextCursor end(fReport.document());
        end.movePosition(QTextCursor::End);
        if (end.block().length() > 1)
            end.insertBlock();
    }
    BeginPart();
    // What is written so far stays in the report when a part of the question fails.
    try {
        PrintParts();
    } catch (...) {
        // The part is merged first because Hold gives bytes to the report alone; the same order is
        // used when printing succeeds. The exception then goes on to the caller.
        EndPart();
        fEncodings->Hold(*fReport.document());
        throw;
    }
    EndPart();
    fEncodings->Hold(*fReport.document());
}

void TQuestionReport::PrintParts()
{
    // Where this question begins, for KeepTogether at the end. It is a position in fOut's
    // document, so it has to be taken after BeginPart has chosen that document.
    const int start = fOut->document()->lastBlock().position();
    // Has to exist before the first text is printed, since LoadScratch and the layout helpers use
    // it without a test.
    fScratch = std::make_unique<TOvRichEdit>();
    // Before any part is written, so that every part shows the same scores.
    if (TCustomBank *shared = SharedBankRow(fOptions, fQuestion)) {
        fBankDefaults = QuestionBankDefaults(*shared);
        fQuestion.TakeBankDefaultScores(fBankDefaults);
    } else {
        // With no shared bank row to use, the question fills a bank object of its own. Both
        // branches leave the defaults in fBankDefaults, which the item scores are worked out from
        // later.
        fBank = std::make_unique<TCustomBank>();
        fQuestion.GetBankDefaultScores(*fBank);
        fBankDefaults = QuestionBankDefaults(*fBank);
    }

    PrintTitle();
    fQuestion.SetTabs({100, 100});
    if (fOptions.BankQnNo)
        fQuestion.AddParagraph(fOptions.BankName + QStringLiteral(" - ") + Defaults->QuestionLabel +
                                   QStringLiteral(" ") + QString::number(fQuestion.BankNumber()),
                               QStringLiteral(" "), 0);
    if (fOptions.Category && fQuestion.Categories().Count() > 0 && fQuestion.FullCategories().Count() > 0)
        fQuestion.AddParagraph(Defaults->CategoryLabel + QStringLiteral(":"), JoinLines(fQuestion.FullCategories()), 0);
    PrintTextBlock();
    PrintDetails();
    PrintCorrectAndScores();
    if (fOptions.Review)
        PrintReview();
    if (fOptions.Flags)
        PrintFlags();
    PrintStatistics();
    if (fOptions.ExamPrint)
        fOut->SetBlankLines(0, fOptions.BlankLines, true);
    // Comes last, because it looks for the last line of text the whole question has written.
    KeepTogether(start);
}

void TQuestionReport::SetWriteInPlace(bool inPlace)
{
    gWriteInPlace = inPlace;
}

// Starts a separate small document for the question if the end of the report is simple enough to
// be carried over. When any condition fails, fPart stays null, output goes to the report directly
// and EndPart does nothing.
void TQuestionReport::BeginPart()
{
    QTextDocument *doc = fReport.document();
    if (gWriteInPlace)
        return;
    // A report that begins with blank lines has them trimmed by what the question writes; the part would not see
    // them.
    if (fReport.RichDocument().LeadingBlankLines() > 0)
        return;
    // The anchor is the last paragraph that is not blank. The part starts with a copy of it and
    // the blank ones after it, so that the rules counting trailing blank lines see the same
    // surroundings as in the report.
    QTextBlock anchor = doc->lastBlock();
    while (anchor.isValid() && IsBlankParagraph(anchor))
        anchor = anchor.previous();
    if (!anchor.isValid())
        return;
    // Removing and rewriting a paragraph in a list or a table would disturb the structure it
    // belongs to, so a report that ends in one is written in place.
    for (QTextBlock b = anchor; b.isValid(); b = b.next())
        if (b.textList() || QTextCursor(b).currentFrame() != doc->rootFrame())
            return;
    fPart = std::make_unique<TOvRichEdit>();
    fPart->setVisible(false);
    QTextDocument *part = fPart->document();
    part->setDefaultFont(doc->defaultFont());
    part->setDefaultTextOption(doc->defaultTextOption());
    QTextCursor to(part);
    QHash<const QTextList *, QTextList *> lists;
    for (QTextBlock b = anchor; b.isValid(); b = b.next())
        CopyParagraph(b, to, b == anchor, false, lists);
    CopyImages(*doc, *part, anchor.position());
    // The position stays valid only while the text of the report is unchanged. Until EndPart, all
    // text must therefore go to fOut or the builder and not to fReport.
    fPartFrom = anchor.position();
    fOut = fPart.get();
    fBuilder.WriteInto(*fOut);
}

void TQuestionReport::EndPart()
{
    if (!fPart)
        return;
    // Both targets return to the report before the part is destroyed, so that nothing is left
    // pointing at it.
    fOut = &fReport;
    fBuilder.WriteInto(fReport);
    // The report's end, from its last line of text on, becomes the part: one change of the report's paragraphs
    // for the whole question.
    QTextCursor c(fReport.document());
    c.beginEditBlock();
    c.setPosition(fPartFrom);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // Removing the tail leaves one empty paragraph at fPartFrom. CopyDocument fills it with the
    // part's first paragraph, the copied anchor, so the earlier text comes back once and without
    // an extra line.
    c.removeSelectedText();
    CopyDocument(*fPart->document(), c);
    c.endEditBlock();
    fPart.reset();
}

// A question that fits on a page is not split across two (its stem on one, its items on the next): each of its
// paragraphs goes with the one after it, up to its last line of text; the blank lines that end it are where a
// page may turn. A question taller than a page still runs on over the break.
void TQuestionReport::KeepTogether(int from)
{
    QTextDocument *doc = fOut->document();
    // Lines of nothing but spaces count as blank here, so they do not hold a question to the next
    // page, while a picture counts as content.
    const auto blank = [](const QTextBlock &b) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return false;
        return b.text().trimmed().isEmpty();
    };
    QTextBlock last = doc->lastBlock();
    while (last.isValid() && last.position() >= from && blank(last))
        last = last.previous();
    if (!last.isValid() || last.position() < from)
        return;
    // The paragraph the next question begins in is the document's final one; the last line of text is kept
    // with what follows only when a blank line of this question stands between.
    const QTextBlock end = last.next().isValid() && last.next().next().isValid() ? last.next() : last;
    QTextBlockFormat keep;
    keep.setProperty(rtf::KeepWithNext, true);
    QTextCursor c(doc);
    // If a blank line and the final paragraph follow the last text, end is that blank line and the
    // last text is marked too. If just the final paragraph follows, end is the last text itself
    // and marking stops before it; otherwise it would be tied to the next question.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b != end; b = b.next()) {
        c.setPosition(b.position());
        // The format merged holds a single property, so alignment, indents and spacing of the
        // paragraph are left as they are.
        c.mergeBlockFormat(keep);
    }
}

void TQuestionReport::PrintTitle()
{
    if (!fOptions.Title || fQuestion.Title().isEmpty())
        return;
    QTextCursor c(fOut->document());
    c.movePosition(QTextCursor::End);
    const int from = c.position();
    c.insertText(fQuestion.Title());
    // The first new block ends the title's line and the second leaves a blank line below it. Both
    // lie inside the range that gets the title font.
    c.insertBlock();
    c.insertBlock();
    ApplyReportFont(*fOut, from, c.position(), TitleFont());
    // What follows the title is not bold.
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    c.mergeCharFormat(plain);
    // A QTextCursor is a copy, and the plain weight is known to this one alone. Handing it back
    // makes the editor's own cursor go on from the end with that weight.
    fOut->setTextCursor(c);
}

void TQuestionReport::PrintTextBlock()
{
    const TQuestionStyle style = fQuestion.Style();
    if (!fOptions.QuestionText && !(fOptions.ShowFeedback && QuestionStyleTraits(style).PrintsFeedback))
        return;
    // Items and options add this width to their indents, so it must be 0 when no question number
    // is printed, not a value left from before.
    fQnWidth = 0;
    if (fOptions.QnNumbering != nsNone && !QuestionStyleTraits(style).ItemsAreExamQuestions)
        fQnWidth = TextWidth(TQuestion::FormatNumber(fOptions.QnNumbering, fQuestion.Number(), fOptions.QnSeparator) +
                                 QStringLiteral("  "),
                             QuestionFont());
    const int count = int(fQuestion.Texts().size());
    // With three texts and AllLanguages on, indexes 0 to 2 are printed; otherwise just the chosen
    // one. An index without a text is skipped below.
    const int from = fOptions.AllLanguages ? 0 : fOptions.Language;
    const int to = fOptions.AllLanguages ? count - 1 : fOptions.Language;
    for (int index = from; index <= to; ++index) {
        TBaseQuestion *text = fQuestion.Text(index);
        if (!text)
            continue;
        // The format's numbering is set on the text itself and must be in place before PrintText,
        // which asks the text for its item numbers and their widths.
        if (fOptions.Format) {
            text->SetItemNumbering(fOptions.Format->ItemStyle);
            text->SetItemSeparator(fOptions.Format->ItemSeparator);
        }
        // A station's texts are its sheets, and the index names the person each is for. The line
        // is left out when a single sheet is printed.
        if (QuestionStyleTraits(style).Station && to > from)
            fQuestion.AddParagraph(QStringLiteral("Sheet:"), PersonTypeNames[index] + QStringLiteral(" Sheet"), 0);
        PrintText(*text);
    }
}

void TQuestionReport::PrintText(TBaseQuestion &text)
{
    const TQuestionStyleTraits &style = QuestionStyleTraits(fQuestion.Style());
    const TFormat *format = fOptions.Format.get();
    // The option list of this style stands above the question text, ahead of the number too.
    if (fOptions.QuestionText)
        VisitSomeStyles(text, [&](TEMQuestion &em) {
            if (!em.Options().empty())
                PrintOptions(em);
        });
    // A station is numbered like every other question: its items carry numbers of their own, which would
    // otherwise read as the examination's question numbers.
    if (fOptions.QnNumbering != nsNone && !ItemsAsQuestions())
        InsertAtEnd(TQuestion::FormatNumber(fOptions.QnNumbering, fQuestion.Number(), fOptions.QnSeparator) +
                        QStringLiteral("\t"),
                    QuestionFont());
    if (fOptions.QuestionText) {
        // The result is deliberately not tested: a blank text is formatted and appended like any
        // other, so the question number already written is followed by its paragraph.
        LoadScratch(text.Text());
        if (format) {
            ApplyReportFont(*fScratch, 0, fScratch->TextLength(), format->QuestionFont);
            if (format->BlankParagraphs >= 0)
                fScratch->SetBlankLinesBetweenParagraphs(format->BlankParagraphs);
        }
        // The format's paragraph settings replace the indent measured from the number. Stations
        // use the measured indent even when there is a format.
        if (!style.Station && format)
            ApplyPara(format->QuestionPara);
        else
            fScratch->SetIndentsAllParagraphs(0, Points(fQnWidth), 0);
        fOut->Append(*fScratch);
        VisitSomeStyles(text, [&](const TSWAQuestion &swa) { AddModelAnswer(swa.Answer(), swa.GetMaxScore()); });
    }
    if (fOptions.ShowFeedback && style.PrintsFeedback)
        AddFeedback(text.Feedback(), text.NegFeedback());
    if (text.Items().empty())
        return;
    fOut->SetBlankLines(0, fOptions.BlankLinesQnItems, format != nullptr);
    // Starts again for every text, so each language or sheet numbers its items from the same
    // point.
    fCounter = 0;
    for (int i = 0; i < int(text.Items().size()); ++i)
        PrintItem(text, i);
}

void TQuestionReport::PrintOptions(TEMQuestion &em)
{
    const TFormat *format = fOptions.Format.get();
    // Options not written yet print nothing, and a heading with nothing under it reads as a lost page.
    const auto &all = em.Options();
    // The test loads each option into the scratch editor until one has text, so its content is not
    // meaningful afterwards; the code below clears or reloads it.
    if (std::all_of(all.begin(), all.end(), [this](const auto &option) { return !LoadScratch(option->Text()); }))
        return;
    // Without a vocabulary label for options there is no heading to print.
    if (!(em.Layout() & 2) && !Defaults->OptionLabel.trimmed().isEmpty()) {
        QString label = Defaults->OptionLabel;
        // A label of Option is printed as Options: and one that already ends in s gets just the
        // colon.
        if (!label.endsWith(QLatin1Char('s')))
            label += QLatin1Char('s');
        fScratch->Clear();
        fScratch->SetText(label + QStringLiteral(":"));
        ApplyReportFont(*fScratch, 0, fScratch->TextLength(), format ? format->LabelFont : Bold(Defaults->Font));
        fOut->Append(*fScratch);
        fOut->SetBlankLines(0, 0, true);
    }
    const int options = int(em.Options().size());
    // The last number stands for the widest one, so with twelve options the space is measured from
    // the number of the twelfth, and all options share one indent.
    const double w = em.ItemNumbering() != nsNone
                         ? TextWidth(em.GetFullOptionString(options) + QStringLiteral("  "), OptionFont())
                         : 0;
    // A blank option is skipped but still uses up its number, so the numbers printed here agree
    // with those in the list of correct answers.
    for (int n = 1; n <= options; ++n) {
        if (!LoadScratch(em.Options()[std::size_t(n - 1)]->Text()))
            continue;
        const QString number =
            format ? ItemNumberString(format->OptionStyle, n, format->OptionSeparator) + QStringLiteral("\t")
                   : em.GetFullOptionString(n) + QStringLiteral("\t");
        // A new cursor stands at the start of the document, so the number is put in front of the
        // loaded text. That is why the font range below begins at 0.
        QTextCursor c(fScratch->document());
        c.insertText(number);
        ApplyReportFont(*fScratch, 0, int(number.size()), OptionFont());
        fScratch->SetBlankLines(0, fOptions.BlankLinesOptions, true);
        if (format) {
            ApplyReportFont(*fScratch, 0, fScratch->TextLength(), format->OptionFont);
            if (format->BlankParagraphs >= 0)
                fScratch->SetBlankLinesBetweenParagraphs(format->BlankParagraphs);
            ApplyPara(format->OptionPara);
        } else {
            // The options are one list with their numbers, in the body's font and size, whatever font the
            // option's text was written in (one this computer may not have).
            ApplyReportFont(*fScratch, 0, fScratch->TextLength(), OptionFont());
            ApplyIndentRule(fQnWidth, w);
        }
        fOut->Append(*fScratch);
    }
    // Makes sure that a blank line separates the list from the question text, without adding a
    // second one.
    if (!fOut->RichDocument().LastLine().trimmed().isEmpty())
        AddEmptyLine();
}

void TQuestionReport::PrintItem(TBaseQuestion &text, int i)
{
    const TQuestionStyleTraits &style = QuestionStyleTraits(fQuestion.Style());
    const TFormat *format = fOptions.Format.get();
    const int n = i + 1;
    TCustomItem *item = text.GetItem(i);
    if (!item)
        return;
    // Items not chosen for this print are left out before the counter is touched, so they do not
    // use up a running number.
    if (style.ItemsChosenPerExam && !(style.ItemsAreExamQuestions ? TakesEMItem(n) : TakesMTFItem(n)))
        return;
    if (!text.OptionsAreHotspots(fQuestion.Hotspots()) && !text.ItemHasText(i)) {
        // Items numbered as questions keep the examination's running numbers, which count every item.
        if (ItemsAsQuestions())
            ++fCounter;
        return;
    }
    if (i > 0)
        fOut->SetBlankLines(0, fOptions.BlankLinesItems, format != nullptr);
    // If items 1 and 3 of three are taken, ExamQnNo numbers them 1 and 2, and without it they keep
    // 1 and 3.
    fCounter = fOptions.ExamQnNo ? fCounter + 1 : n;

    // Stays 0 for stations and for unnumbered items, whose text then starts at the question's own
    // indent.
    double itemWidth = 0;
    if (!style.Station && text.ItemNumbering() != nsNone) {
        const TBaseQuestion *def = DefaultText();
        if (style.HasOptions) {
            // For styles with options the measured number is the one matching the count of options
            // in the default text, not the count of items. If that text is missing, the width is
            // that of the two spaces alone.
            int options = 0;
            if (def)
                VisitSomeStyles(*def, [&](const TEMQuestion &em) { options = int(em.Options().size()); });
            itemWidth =
                TextWidth((def ? def->GetFullItemString(options) : QString()) + QStringLiteral("  "), ItemFont());
        } else {
            itemWidth = TextWidth(text.GetFullItemString(int(text.Items().size())) + QStringLiteral("  "), ItemFont());
        }
    }

    if (fOptions.QuestionText) {
        // A hotspot item has no text to show, so a fixed placeholder takes its place. This also
        // gets it past the blank test below, and it is numbered like other items.
        if (text.OptionsAreHotspots(fQuestion.Hotspots())) {
            fScratch->Clear();
            fScratch->SetText(QStringLiteral("{Hotspot}"));
            ApplyReportFont(*fScratch, 0, fScratch->TextLength(), format ? format->QuestionFont : Defaults->ItemFont);
        } else {
            LoadScratch(item->Text());
        }
        if (format && format->BlankParagraphs >= 0)
            fScratch->SetBlankLinesBetweenParagraphs(format->BlankParagraphs);
        if (!IsBlankReportText(fScratch->RichDocument())) {
            // When items are questions, the number is EMQnNumber plus the counter: after 10
            // questions, the second item becomes 12. Otherwise the text's own item numbering is
            // used. Station items get no number here.
            QString prefix;
            if (ItemsAsQuestions() && fOptions.QnNumbering != nsNone && !style.Station)
                prefix = TQuestion::FormatNumber(fOptions.QnNumbering, fOptions.EMQnNumber + fCounter,
                                                 text.ItemSeparator()) +
                         QStringLiteral("\t");
            else if (text.ItemNumbering() != nsNone && !style.Station)
                prefix = text.GetFullItemString(fCounter) + QStringLiteral("\t");
            // Just two styles can have a starred item: the one whose answer equals n, and those
            // whose answer value is 1. The others are listed explicitly because the visitor must
            // be told about each style.
            if (fOptions.ShowCorrectStar) {
                bool correct = false;
                VisitEveryStyle(
                    text, [&](const TSCAQuestion &sca) { correct = n == sca.Answer(); },
                    [&](const TMTFQuestion &mtf) {
                        const TMTFItem *tf = mtf.MTFItem(i);
                        correct = tf && tf->Answer() == 1;
                    },
                    TNothingFor<TSTFQuestion, TEMQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
                if (correct)
                    prefix += QStringLiteral("* ");
            }
            if (!prefix.isEmpty()) {
                QTextCursor c(fScratch->document());
                c.insertText(prefix);
                ApplyReportFont(*fScratch, 0, int(prefix.size()), ItemFont());
            }
            if (!style.Station && format) {
                ApplyReportFont(*fScratch, 0, fScratch->TextLength(), format->ItemFont);
                ApplyPara(format->ItemPara);
            } else {
                fScratch->SetIndentsAllParagraphs(Points(fQnWidth), Points(itemWidth), 0);
            }
            // The item has to be appended before its model answer, which loads the scratch editor
            // anew and would overwrite it.
            fOut->Append(*fScratch);
            VisitSomeStyles(text, [&](const TEssayQuestion &essay) {
                if (const TEssayItem *part = essay.Part(i))
                    AddModelAnswer(part->Answer(), part->Score());
            });
        }
    }
    // Feedback does not depend on QuestionText, so a report may hold the feedback of the items
    // without their texts.
    if (fOptions.ShowFeedback && style.PrintsFeedback)
        AddFeedback(item->Feedback(), item->NegFeedback());
    VisitSomeStyles(text, [&](TOSCEStation &station) { PrintStationResponses(station, i); });
}

void TQuestionReport::PrintStationResponses(TOSCEStation &station, int i)
{
    TOSCEItem *item = station.Item(i);
    if (!item)
        return;
    // Blank texts are skipped here, so a response without feedback adds no empty lines. Each text
    // that is printed ends with a blank line.
    const auto addResponseText = [&](const QByteArray &rich) {
        if (!LoadScratch(rich))
            return;
        ApplyReportFont(*fScratch, 0, fScratch->TextLength(), Defaults->ItemFont);
        ApplyIndentRule(fQnWidth, 0);
        fOut->Append(*fScratch);
        if (!fOut->RichDocument().LastLine().trimmed().isEmpty())
            AddEmptyLine();
    };
    for (const auto &response : item->Responses()) {
        if (fOptions.QuestionText)
            addResponseText(response->Text());
        if (fOptions.ShowFeedback) {
            addResponseText(response->Feedback());
            addResponseText(response->NegFeedback());
        }
    }
}

void TQuestionReport::PrintDetails()
{
    fOut->SetBlankLines(0, fOptions.BlankLinesDetails, true);
    fQuestion.SetTabs({100, 200, 150, 150, 150});
    const auto add = [&](const QString &title, const QString &text) { fQuestion.AddParagraph(title, text, 0); };
    if (fOptions.Synopsis)
        add(Defaults->SynopsisLabel + QStringLiteral(":"), fQuestion.Synopsis());
    // The objectives table replaces the four separate fields: any one of their options brings in
    // the whole table, and the single fields are then not printed.
    if (Defaults->ObjectivesTable) {
        if (fOptions.Course || fOptions.Skill || fOptions.Subject || fOptions.Objective) {
            TStringList lines;
            const auto &objectives = fQuestion.Objectives();
            for (int i = 0; i < objectives.Count(); ++i) {
                // The separating line depends on the position alone, so an entry without content
                // still adds its blank line.
                if (i > 0)
                    lines.Add(QString());
                const TCourse *node = objectives.Items(i);
                if (node && node->Items().Count() > 0)
                    TQuestion::AddCourse(lines, node, 0);
            }
            add(QStringLiteral("Objectives:"), JoinLines(lines));
        }
    } else {
        if (fOptions.Course)
            add(Defaults->CourseLabel + QStringLiteral(":"), fQuestion.Course());
        if (fOptions.Skill)
            add(Defaults->SkillLabel + QStringLiteral(":"), fQuestion.Skill());
        if (fOptions.Subject)
            add(Defaults->SubjectLabel + QStringLiteral(":"), fQuestion.Subject());
        if (fOptions.Objective)
            add(Defaults->ObjectiveLabel + QStringLiteral(":"), fQuestion.Objective());
    }
    if (fOptions.Personnel)
        add(Defaults->PersonnelLabel + QStringLiteral(":"), fQuestion.Personnel());
    if (fOptions.Equipment)
        add(Defaults->EquipmentLabel + QStringLiteral(":"), fQuestion.Equipment());
    if (fOptions.Status && fQuestion.UserStatus() > 0)
        add(Defaults->QuestionLabel + QStringLiteral(" Status:"), fQuestion.GetUserStatusString());
    if (fOptions.Style)
        add(Defaults->QuestionLabel + QStringLiteral(" Style:"), QuestionStyleNames[fQuestion.Style()]);
    if (fOptions.Time && fQuestion.QnTime() > 0)
        add(QStringLiteral("Time for Completion:"), QString::number(fQuestion.QnTime()) + QStringLiteral("s"));
    if (fOptions.Comment)
        add(QStringLiteral("Comments:"), fQuestion.Comments());
    if (fOptions.Documents)
        add(QStringLiteral("Associated Documents:"), fQuestion.Documents());
    if (fOptions.CrossRef)
        add(Defaults->CrossRefLabel + QStringLiteral(":"), fQuestion.CrossRef());
    if (fOptions.Keywords)
        add(QStringLiteral("Keywords:"), JoinLines(fQuestion.Keywords()));
    // Turns a list of question numbers into lines of number and title, looked up in this
    // question's bank and version. An entry that is no number is looked up as 0.
    const auto titled = [&](const TStringList &numbers) {
        QStringList lines;
        for (int i = 0; i < numbers.Count(); ++i)
            lines << numbers[i] + QStringLiteral(" - ") +
                         TQuestion::GetTitle(fQuestion.BankName(), numbers[i].toInt(), fQuestion.Version());
        return lines.join(CRLF);
    };
    if (fOptions.Linked)
        add(QStringLiteral("Linked ") + Defaults->QuestionLabel + QStringLiteral(":"), titled(fQuestion.Linked()));
    if (fOptions.Related)
        add(QStringLiteral("Related ") + Defaults->QuestionLabel + QStringLiteral(":"), titled(fQuestion.Related()));
    if (fOptions.History) {
        // The history has columns of its own, so it comes last; the tabs set above would not fit
        // it, and these would not fit the other details.
        fQuestion.SetTabs({100, 100, 50, 100, 200});
        add(QStringLiteral("Change History:"), JoinLines(fQuestion.GetChanges()));
    }
}

void TQuestionReport::PrintCorrectAndScores()
{
    TBaseQuestion *text = DefaultText();
    if (!text)
        return;
    fQuestion.SetTabs({100, 200, 50, 100, 200});
    const QString passLabel = Defaults->PassMarkLabel;
    // The order of the lines is relied on further down: the item scores drop the first three and
    // keep pass mark, Ebel and CCT score. A new line has to respect that split.
    const auto sixLines = [&](float correct, float incorrect, float voidScore, float pass, float ebel, float cct) {
        return QStringList{QStringLiteral("Correct Score:\t") + Score(correct),
                           QStringLiteral("Incorrect Score: \t") + Score(incorrect),
                           QStringLiteral("Void Score: \t") + Score(voidScore),
                           passLabel + QStringLiteral(": ") + QStringLiteral("\t") + Score(pass),
                           QStringLiteral("Ebel Score:\t") + Score(ebel),
                           Defaults->CCTScoreLabel + QStringLiteral(":") + QStringLiteral("\t") + Score(cct)};
    };
    const auto essayLines = [&](float max, float pass, float ebel, float cct) {
        return QStringList{QStringLiteral("Maximum Score:\t") + Score(max),
                           passLabel + QStringLiteral(":") + QStringLiteral("\t") + Score(pass),
                           QStringLiteral("Ebel Score: \t") + Score(ebel),
                           Defaults->CCTScoreLabel + QStringLiteral(":") + QStringLiteral("\t") + Score(cct)};
    };
    const QString correctLabel = Defaults->CorrectLabel;
    // A question's texts are always of its style's class (a change of style drops them), so each case is the
    // question's own style.
    const auto scores = [&](const auto &t) {
        // Written for any text type, since the styles that use it offer the same six score
        // methods; the others build their own lines.
        if (fOptions.ShowScores)
            AddLines(QStringLiteral("Scores:"),
                     sixLines(t.Correct(), t.Incorrect(), t.Void(), t.PassMark(), t.EbelScore(), t.CCTScore()));
    };
    VisitStyle(
        *text,
        TStyleCases{
            [&](TSCAQuestion &sca) {
                if (fOptions.ShowCorrect)
                    fQuestion.AddParagraph(correctLabel + QStringLiteral(":"), sca.GetItemString(sca.Answer()), 0);
                scores(sca);
            },
            [&](TMTFQuestion &mtf) {
                if (fOptions.ShowCorrect) {
                    QStringList lines;
                    for (int n = 1; n <= int(mtf.Items().size()); ++n)
                        if (TakesMTFItem(n))
                            if (const TMTFItem *item = mtf.MTFItem(n - 1))
                                lines << mtf.GetItemString(n) + QStringLiteral(":") + QStringLiteral("\t") +
                                             TMTFItem::AnswerString(item->Answer());
                    AddLines(correctLabel + QStringLiteral("s:"), lines);
                }
                scores(mtf);
            },
            [&](TSTFQuestion &stf) {
                if (fOptions.ShowCorrect)
                    fQuestion.AddParagraph(correctLabel + QStringLiteral(":"), TSTFQuestion::AnswerString(stf.Answer()),
                                           0);
                scores(stf);
            },
            [&](TEMQuestion &em) {
                if (fOptions.ShowCorrect) {
                    QStringList lines;
                    for (int n = 1; n <= int(em.Items().size()); ++n) {
                        const TEMItem *item = em.Stem(n - 1);
                        if (!item || !TakesEMItem(n))
                            continue;
                        // With EMQnNumber 10, item 1 is called question 11, matching the number in
                        // the text when items run in sequence. Otherwise the item's label and own
                        // number are used.
                        QString line = fOptions.SequentialItems
                                           ? Defaults->QuestionLabel + QStringLiteral(" ") +
                                                 QString::number(fOptions.EMQnNumber + n) + QStringLiteral(":\t")
                                           : Defaults->ItemLabel + QStringLiteral(" ") + em.GetItemString(n) +
                                                 QStringLiteral(":\t");
                        // Responses run parallel to the options but count from 0 while options
                        // count from 1, so response 0 names option 1. An item with a single answer
                        // stores the option number directly.
                        if (item->Multiple()) {
                            for (std::size_t r = 0; r < item->Responses().size(); ++r)
                                if (item->Responses()[r]->Correct())
                                    line += em.GetOptionString(int(r) + 1) + QStringLiteral(" ");
                        } else {
                            line += em.GetOptionString(item->Answer());
                        }
                        lines << line;
                    }
                    AddLines(correctLabel + QStringLiteral("s:"), lines);
                }
                if (fOptions.ShowScores) {
                    for (int n = 1; n <= int(em.Items().size()); ++n) {
                        TEMItem *item = em.Stem(n - 1);
                        if (!item || !TakesEMItem(n))
                            continue;
                        // Must come before the scores are read: the item takes the defaults worked
                        // out at the start of PrintParts, so it shows the same values as the rest
                        // of the report.
                        item->GetDefaultScores(fBankDefaults);
                        const QString title = QStringLiteral("Scores - ") + Defaults->ItemLabel + QStringLiteral(" ") +
                                              em.GetItemString(n) + QStringLiteral(":");
                        if (!item->Multiple()) {
                            fQuestion.SetTabs({100, 150, 100});
                            AddLines(title, sixLines(item->Correct(), item->Incorrect(), item->Void(), item->PassMark(),
                                                     item->EbelScore(), item->CCTScore()));
                            continue;
                        }
                        fQuestion.SetTabs({100, 100, 100, 50, 100, 50});
                        // The three zeros are placeholders in lines cut off at once by mid(3). An
                        // item with several answers has scores per option instead, which the loop
                        // below adds.
                        QStringList lines = sixLines(0, 0, 0, item->PassMark(), item->EbelScore(), item->CCTScore());
                        lines = lines.mid(3);
                        for (std::size_t r = 0; r < item->Responses().size(); ++r) {
                            const TEMResponse &resp = *item->Responses()[r];
                            lines << Defaults->OptionLabel + QStringLiteral(" ") + em.GetOptionString(int(r) + 1) +
                                         QStringLiteral(":") + QStringLiteral("\t") + QStringLiteral("Marked") +
                                         QStringLiteral("\t") + Score(resp.MarkedScore()) + QStringLiteral(",") +
                                         QStringLiteral("\t") + QStringLiteral("Not marked") + QStringLiteral("\t") +
                                         Score(resp.NotMarkedScore());
                        }
                        AddLines(title, lines);
                    }
                }
                // Runs whether or not answers and scores are printed, because categories and
                // keywords have options of their own.
                PrintEMItemDetails(em);
            },
            [&](TEssayQuestion &essay) {
                if (!fOptions.ShowScores)
                    return;
                QStringList lines;
                for (int n = 1; n <= int(essay.Items().size()); ++n)
                    if (const TEssayItem *part = essay.Part(n - 1))
                        lines << Defaults->ItemLabel + QStringLiteral(" ") + essay.GetItemString(n) +
                                     QStringLiteral(":") + QStringLiteral("\t") + Score(part->Score());
                // An empty line separates the scores of the single items from the totals of the
                // question.
                lines << QString();
                lines << essayLines(essay.GetMaxScore(), essay.PassMark(), essay.EbelScore(), essay.CCTScore());
                AddLines(QStringLiteral("Scores:"), lines);
            },
            [&](TSWAQuestion &swa) {
                if (fOptions.ShowScores)
                    AddLines(QStringLiteral("Scores:"),
                             essayLines(swa.GetMaxScore(), swa.PassMark(), swa.EbelScore(), swa.CCTScore()));
            },
            [&](TOSCEStation &def) {
                if (!fOptions.ShowScores)
                    return;
                // Every sheet printed takes the numbering of the default one.
                const int count = int(fQuestion.Texts().size());
                const int from = fOptions.AllLanguages ? 0 : fOptions.Language;
                const int to = fOptions.AllLanguages ? count - 1 : fOptions.Language;
                for (int index = from; index <= to; ++index)
                    if (TBaseQuestion *sheetText = fQuestion.Text(index))
                        VisitSomeStyles(*sheetText, [&](TOSCEStation &sheet) {
                            sheet.SetItemNumbering(def.ItemNumbering());
                            sheet.SetResponseNumbering(def.ResponseNumbering());
                            sheet.PrintScores(&fQuestion);
                        });
            }});
}

// Prints categories and keywords per item. With all items the title names the item; with a single
// current item the label alone is enough.
void TQuestionReport::PrintEMItemDetails(TEMQuestion &em)
{
    fQuestion.SetTabs({100, 100});
    const bool all = fQuestion.CurrentItem() < 0;
    for (int n = 1; n <= int(em.Items().size()); ++n) {
        TEMItem *item = em.Stem(n - 1);
        // CurrentItem is tested here as well, because TakesEMItem accepts every item when neither
        // an exam print nor a selection is on.
        if (!item || !(all || n - 1 == fQuestion.CurrentItem()) || !TakesEMItem(n))
            continue;
        const QString stem = Defaults->ItemLabel + QStringLiteral(" ") + em.GetItemString(n);
        if (fOptions.Category && item->FullCategories().Count() > 0)
            fQuestion.AddParagraph(all ? stem + QStringLiteral(" ") + Defaults->CategoryLabel + QStringLiteral(":")
                                       : Defaults->CategoryLabel + QStringLiteral(":"),
                                   JoinLines(item->FullCategories()), 0);
        if (fOptions.Keywords && item->Keywords().Count() > 0)
            fQuestion.AddParagraph(all ? stem + QStringLiteral(" Keyword(s):") : QStringLiteral("Keyword(s):"),
                                   JoinLines(item->Keywords()), 0);
    }
}

void TQuestionReport::PrintReview()
{
    // Each row pairs the settings' switch and label with the question's value. A row that is
    // switched on is passed on even when its value is empty, so the reader sees the field is not
    // filled in.
    const struct {
        bool show;
        QString label;
        QString value;
    } rows[] = {
        {Defaults->ShowWriterCode, Defaults->WriterCodeLabel, fQuestion.WriterCode()},
        {Defaults->ShowAccessNo, Defaults->AccessNoLabel, fQuestion.AccessNo()},
        {Defaults->ShowStage2Ref, Defaults->Stage2RefLabel, fQuestion.Stage2Ref()},
        {Defaults->ShowProofReadingQA, Defaults->ProofReadingQALabel, fQuestion.ProofReadingQA()},
        {Defaults->ShowSyllabusQA, Defaults->SyllabusQALabel, fQuestion.SyllabusQA()},
        {Defaults->ShowStructuralQA, Defaults->StructuralQALabel, fQuestion.StructuralQA()},
    };
    for (const auto &row : rows)
        if (row.show)
            fQuestion.AddParagraph(row.label + QStringLiteral(":"), row.value, apForceNewLine);
}

void TQuestionReport::PrintFlags()
{
    // The index into the settings' list is also the number of the question's flag, so hidden flags
    // are skipped without closing the gap.
    for (int i = 0; i < Defaults->Flags.Count(); ++i) {
        const TFlagType *flag = Defaults->Flags.Items(i);
        if (flag && flag->Visible())
            fQuestion.AddParagraph(flag->Description() + QStringLiteral(":"),
                                   fQuestion.GetFlag(i) ? QStringLiteral("True") : QStringLiteral("False"),
                                   apForceNewLine);
    }
}

void TQuestionReport::PrintStatistics()
{
    const TBaseQuestion *text = DefaultText();
    if (!text || text->Stats().empty())
        return;
    const TQnStatsList &stats = text->Stats();
    TQuestionStatsReport section(*this);
    if (fOptions.AllStats) {
        // Year, month and day in this order make text order equal date order: 20231231 comes
        // before 20240105. Subject and filter split entries of one day when the settings show
        // them; the time of day is not compared.
        const auto key = [](const TQnStats &s) {
            QString k = FormatDateTime(QStringLiteral("yyyymmdd"), s.TestDate());
            if (Defaults->ShowStatsSubject)
                k += s.Subject();
            if (Defaults->ShowStatsFilter)
                k += s.Filter();
            return k;
        };
        std::vector<const TQnStats *> ordered;
        for (const auto &s : stats)
            ordered.push_back(s.get());
        // Stable, so entries with equal keys keep their list order and every print of them is the same.
        std::stable_sort(ordered.begin(), ordered.end(), [&](const TQnStats *a, const TQnStats *b) {
            return key(*a).compare(key(*b), Qt::CaseInsensitive) < 0;
        });
        // Walking the sorted list backwards puts the newest entry first; entries with equal keys
        // come out in the reverse of their list order.
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
            section.PrintStatistics(Defaults->QuestionLabel + QStringLiteral(" Statistics:"), **it);
    } else if (fOptions.MostRecentStats > 0) {
        // Whatever number MostRecentStats holds, just the latest entry is printed. A negative
        // index means there is none.
        const int latest = text->GetLatestStats();
        if (latest >= 0)
            section.PrintStatistics(QStringLiteral("Most Recent Statistics:"), *stats[std::size_t(latest)]);
    }
    if (!(fOptions.StatsTimesUsed || fOptions.StatsLastUsed || fOptions.StatsTotalCands || fOptions.StatsMeanFacility))
        return;
    QStringList lines;
    if (fOptions.StatsTimesUsed)
        lines << QStringLiteral("Times Used:\t") + QString::number(stats.size());
    if (fOptions.StatsLastUsed) {
        const int latest = text->GetLatestStats();
        if (latest >= 0)
            lines << QStringLiteral("Last Used:\t") +
                         FormatDateTime(Defaults->DateFormat, stats[std::size_t(latest)]->TestDate());
    }
    // A negative count stands for unknown and is left out, so it cannot lower the total.
    int total = 0;
    for (const auto &s : stats)
        if (s->NoOfCands() >= 0)
            total += s->NoOfCands();
    if (fOptions.StatsTotalCands)
        lines << QStringLiteral("Total Candidates:\t") + QString::number(total);
    if (fOptions.StatsMeanFacility) {
        // The flag chooses between two means. Entries of 100 candidates with mean 0.60 and 50 with
        // 0.90 give a weighted (60 + 45) / 150 = 0.70. If a third entry has no candidates and no
        // mean, the plain mean (0.60 + 0.90) / 2 = 0.75 is printed under the other label.
        bool everyHasCands = true;
        double sum = 0, weighted = 0;
        int withMean = 0, candsWithMean = 0;
        for (const auto &s : stats) {
            if (s->NoOfCands() < 1)
                everyHasCands = false;
            // An unset mean is NaN and would turn both sums into NaN. The candidates are checked
            // before this, so such an entry still affects which mean is printed.
            if (std::isnan(s->Mean()))
                continue;
            ++withMean;
            sum += s->Mean();
            if (s->NoOfCands() > 0) {
                weighted += double(s->NoOfCands()) * s->Mean();
                candsWithMean += s->NoOfCands();
            }
        }
        if (!everyHasCands)
            lines << QStringLiteral("Mean Facility:\t") +
                         (withMean > 0 ? Format(QStringLiteral("%.2f"), {sum / withMean}).trimmed()
                                       : QStringLiteral("n/a"));
        else
            // Weighted by the candidates of the entries that have a mean, so an entry without one does not pull
            // the mean down.
            lines << QStringLiteral("Overall Mean:\t") +
                         (candsWithMean >= 1 ? Format(QStringLiteral("%.2f"), {weighted / candsWithMean}).trimmed()
                                             : QStringLiteral("n/a"));
    }
    // The summary has its own columns, and the tabs are cleared after it so that they do not carry
    // over to what the question writes next.
    fQuestion.SetTabs({100, 150, 50});
    AddLines(QStringLiteral("Summary Statistics:"), lines);
    fQuestion.ClearTabs();
}

void InstallQuestionReport()
{
    // The service is static because its address is handed out and must stay valid for the rest of
    // the run. Calling this again installs the same object.
    static TQuestionReportService service;
    SetQuestionReport(&service);
}
