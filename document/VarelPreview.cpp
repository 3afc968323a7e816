/*
 * Builds a web page for one question from two HTML templates and opens it on the desktop. Run
 * clears the work folder, loads the templates and sends each page line through PageLine, which
 * copies it or fills in its tags; the item template tag leads to AnswerArea, which writes the
 * choices through Choice. The page gathers in fOutput and its pictures in fImages, both made
 * afresh by Run before the first line. A cancel is polled between template lines and leaves no
 * page saved or opened. The folder overrides are shared by the whole process.
 */
#include "document/VarelPreview.h"

#include "data/Defaults.h"
#include "data/dmTHADOData.h"
#include "document/HTMLImage.h"
#include "model/Category.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/QTITools.h"
#include "richtext/THOSCETools.h"
#include "shell/DialogService.h"
#include "shell/PleaseWait.h"
#include "shell/ShellLauncher.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// An empty string stands for the default folder, so clearing an override needs no separate flag.
QString gTemplateFolder;
QString gWorkFolder;

// Callers append file names and masks straight to the folder, so it has to end in a slash: "work"
// becomes "work/" and "work/" stays.
QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Each tag must keep its opening brace: PageLine and Choice copy a line without one unchanged
// before they look for tags.
const QString QuestionTitleTag = QStringLiteral("{Question Title}");
const QString BankNameTag = QStringLiteral("{Bank Name}");
const QString CategoryNameTag = QStringLiteral("{Category Name}");
const QString QuestionTextTag = QStringLiteral("{Question Text}");
const QString ItemTemplateTag = QStringLiteral("{Item Template}");
const QString ItemStyleTag = QStringLiteral("{Item Style}");
const QString ItemIdTag = QStringLiteral("{Item ID}");
const QString ItemTextTag = QStringLiteral("{Item Text}");

// The first occurrence only; the rest of the line stays as it is.
QString ReplaceFirst(const QString &line, const QString &tag, const QString &value)
{
    QString result = line;
    const qsizetype at = result.indexOf(tag);
    if (at >= 0)
        result.replace(at, tag.size(), value);
    return result;
}

// Plain values go into the page as text, never as markup.
QString Escaped(const QString &text)
{
    // Double quotes become entities too, so the result also fits inside a quoted attribute, such
    // as the alt text in ImageMap.
    return text.toHtmlEscaped();
}

// A missing file is no error here; Run tests the page template for being empty.
void ReadTemplate(TStringList &list, const QString &fileName)
{
    if (QFileInfo(fileName).isFile())
        list.LoadFromFile(fileName, teUTF8);
}

} // namespace

// The text is looked up once and may be null, so the methods that use it test it first. The
// question is held by reference and must outlive the preview; the options are copied.
TVarelPreview::TVarelPreview(TQuestion &question, const TReportOptions &options)
    : fQuestion(question), fOptions(options), fText(question.Text(Defaults->Language))
{
}

// Defined here because deleting the unique_ptr members needs their full types, which the header
// only declares.
TVarelPreview::~TVarelPreview() = default;

QString TVarelPreview::TemplateFolder()
{
    if (!gTemplateFolder.isEmpty())
        return WithSlash(gTemplateFolder);
    return GetAppFolder() + QStringLiteral("varel/");
}

void TVarelPreview::SetTemplateFolder(const QString &folder)
{
    gTemplateFolder = folder;
}

QString TVarelPreview::WorkFolder()
{
    if (!gWorkFolder.isEmpty()) {
        // An override may name a folder that does not exist yet.
        QDir().mkpath(gWorkFolder);
        return WithSlash(gWorkFolder);
    }
    return GetTempFolder(QStringLiteral("varel/"));
}

void TVarelPreview::SetWorkFolder(const QString &folder)
{
    gWorkFolder = folder;
}

bool TVarelPreview::Cancelled() const
{
    return fPleaseWait && fPleaseWait->Cancelled();
}

void TVarelPreview::StepProgress()
{
    if (fPleaseWait)
        fPleaseWait->SetValue(fPleaseWait->Value() + 1);
}

// Fills the page in memory and saves it at the end. Every way out of the try block goes through
// cleanUp: missing templates, an exception, a cancel and success.
void TVarelPreview::Run()
{
    fWorkFolder = WorkFolder();
    fPleaseWait = std::make_unique<TfrmPleaseWait>();
    fPleaseWait->SetText(QStringLiteral("Constructing Preview."));
    // One step for the answer area and one per item: four items give a maximum of 5.
    fPleaseWait->SetMaxValue((fText ? int(fText->Items().size()) : 0) + 1);
    fPleaseWait->SetValue(0);
    fPleaseWait->SetShowCancel(true);
    fPleaseWait->Show();
    // Spares the img* pictures and preview.html, which the browser may still be loading after Run
    // has returned.
    auto cleanUp = [this] {
        DeleteFilesByMask(fWorkFolder + QStringLiteral("convert*.rtf"));
        DeleteFilesByMask(fWorkFolder + QStringLiteral("convert*.html"));
        if (fPleaseWait)
            fPleaseWait->hide();
        fPleaseWait.reset();
    };
    try {
        // The previous preview's files go now; its pictures were kept until here so that the browser could
        // still show them.
        for (const char *mask :
             {"convert*.rtf", "convert*.html", "convert*.jpg", "convert*.png", "img*", "preview.html"})
            DeleteFilesByMask(fWorkFolder + QLatin1String(mask));
        ReadTemplate(fPageTemplate, TemplateFolder() + QStringLiteral("template.html"));
        ReadTemplate(fItemTemplate, TemplateFolder() + QStringLiteral("item template.html"));
        // Only the page template is required; with an empty item template Choice simply has no
        // lines to write.
        if (fPageTemplate.IsEmpty()) {
            fPleaseWait->hide();
            TMessageRequest request;
            request.Text = QStringLiteral("HTML Preview templates are not installed");
            request.Type = mtWarning;
            request.Buttons = mbOK;
            DialogService().MessageDlg(request);
            cleanUp();
            return;
        }
        fOutput = std::make_unique<TQTIStringList>();
        // Created after the old img* files are deleted, since it works in the same folder with the
        // same prefix.
        fImages = std::make_unique<THTMLImageList>(fWorkFolder, Defaults->ExportImageStyle, QStringLiteral("img"));
        for (int i = 0; i < fPageTemplate.Count(); ++i) {
            if (Cancelled())
                break;
            PageLine(fPageTemplate[i]);
            // Handles a click on the cancel button, so that the test at the top of the loop can
            // see it.
            DialogService().ProcessEvents();
        }
        const bool cancelled = Cancelled();
        fPleaseWait->hide();
        if (!cancelled) {
            // Copied before the page is saved, so a preview.html among the template files cannot
            // replace the new page.
            CopyFolder(TemplateFolder(), fWorkFolder);
            const QString page = fWorkFolder + QStringLiteral("preview.html");
            fOutput->SetLineBreak(QStringLiteral("\r\n"));
            fOutput->SaveToFile(page, teUTF8BOM);
            ShellLauncher().OpenDocument(page);
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

// The first three tags write the line with the tag replaced by its value. The question text and
// item template tags stand for generated HTML, and their own line is not written.
void TVarelPreview::PageLine(const QString &line)
{
    if (!line.contains(QLatin1Char('{'))) {
        fOutput->Add(line);
        return;
    }
    if (line.contains(QuestionTitleTag))
        fOutput->Add(ReplaceFirst(line, QuestionTitleTag, Escaped(fQuestion.Title())));
    if (line.contains(BankNameTag))
        fOutput->Add(ReplaceFirst(line, BankNameTag, Escaped(fOptions.BankName)));
    if (line.contains(CategoryNameTag) && fQuestion.Categories().Count() > 0) {
        TCategory category;
        // An entry that is not a number becomes 0 and, like a failed load, ends in the description
        // of a fresh TCategory.
        const int number = StrToIntDef(fQuestion.Categories()[0], 0);
        if (number < 1 || !category.LoadFromDatabase(MainConnection(), fQuestion.BankName(), number))
            category.SetDescription(TCategory().Description());
        fOutput->Add(ReplaceFirst(line, CategoryNameTag, Escaped(category.Description())));
    }
    const bool intoPage = line.contains(QuestionTextTag);
    if (intoPage && fText)
        VisitStyle(*fText, TStyleCases{[&](const TSCAQuestion &sca) {
                                           if (sca.OptionsAreHotspots(fQuestion.Hotspots()))
                                               ImageMap(sca);
                                       },
                                       [](const auto &) {}});
    QuestionTextHtml(intoPage);
    if (line.contains(ItemTemplateTag)) {
        StepProgress();
        AnswerArea();
    }
}

// Makes each option's rectangle a link to correct.html or incorrect.html. Answer() counts from 1
// and i from 0: with Answer() at 2, the area for i = 1 leads to correct.html.
void TVarelPreview::ImageMap(const TSCAQuestion &sca)
{
    fOutput->Add(QStringLiteral("<map name=\"map00\">"));
    const int count = int(sca.Items().size());
    for (int i = 0; i < count; ++i) {
        const TSCAItem *item = sca.SCAItem(i);
        // A null item gives a default QRect, written as 0,0,-1,-1.
        const QRect r = item ? item->Hotspot() : QRect();
        const QString coords = QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
        if (count == 1) {
            fOutput->Add(QStringLiteral("<area shape=\"rect\" coords=\"") + coords +
                         QStringLiteral("\" nohref=\"\" />"));
        } else {
            const QString target =
                i + 1 == sca.Answer() ? QStringLiteral("correct.html") : QStringLiteral("incorrect.html");
            fOutput->Add(QStringLiteral("<area shape=\"rect\" coords=\"") + coords + QStringLiteral("\" alt = \"") +
                         Escaped(sca.GetItemString(i + 1)) + QStringLiteral("\" href=\"") + target +
                         QStringLiteral("\" />"));
        }
    }
    fOutput->Add(QStringLiteral("</map>"));
}

// Runs for each page line with a brace. A null target keeps the text out of the page on lines
// without the question text tag, while the image list is passed either way.
void TVarelPreview::QuestionTextHtml(bool intoPage)
{
    if (!fText)
        return;
    TQTIStringList *target = intoPage ? fOutput.get() : nullptr;
    AddQTIText(fText->Text(), target, 2, fImages.get(), false);
    VisitStyle(*fText, TStyleCases{[&](const TEMQuestion &em) {
                                       if (const TEMItem *stem = em.Stem(fQuestion.CurrentItem())) {
                                           if (intoPage)
                                               fOutput->Add(QStringLiteral("<br/>"));
                                           AddQTIText(stem->Text(), target, 2, fImages.get(), false);
                                       }
                                   },
                                   [](const auto &) {}});
}

// Puts the first picture into one cell that spans the answer rows; without a picture no cell is
// written.
void TVarelPreview::AnswersCell(int rows)
{
    if (fImages->Count() < 1)
        return;
    fOutput->Add(QStringLiteral("<td rowspan = \"") + QString::number(rows) + QStringLiteral("\">"));
    fOutput->Add(QStringLiteral("<div class = \"answers\">"));
    const THTMLImage *first = fImages->Items(0);
    fOutput->Add(first ? first->Tag() : QString());
    fOutput->Add(QStringLiteral("</div>"));
    fOutput->Add(QStringLiteral("</td>"));
}

// The template around the answers must open the first row and close the last, as no method here
// does.
void TVarelPreview::RowBreak()
{
    fOutput->Add(QStringLiteral("</tr>"));
    fOutput->Add(QStringLiteral("<tr class=\"a\">"));
}

void TVarelPreview::AnswerArea()
{
    if (!fText)
        return;
    // Only a single correct answer text has hotspots; the text's class is the question's style.
    if (fText->OptionsAreHotspots(fQuestion.Hotspots())) {
        // The choices are areas of the picture, so the cell with the picture is the whole answer
        // area.
        AnswersCell(1);
        return;
    }
    // What the text's own class says about its answer area: whether its items are the choices and in how many
    // columns they stand (0: all on one row), or the extended-matching text whose options are the choices.
    bool itemChoices = false;
    QString kind;
    int columns = 0;
    const TSTFQuestion *trueFalse = nullptr;
    const TEMQuestion *extended = nullptr;
    // The styles without choices set none of these locals, so no branch below runs for them.
    VisitEveryStyle(
        *fText,
        [&](const TSCAQuestion &sca) {
            itemChoices = true;
            kind = QStringLiteral("radio");
            columns = sca.Columns();
        },
        [&](const TMTFQuestion &mtf) {
            itemChoices = true;
            kind = QStringLiteral("checkbox");
            columns = mtf.Columns();
        },
        [&](const TSTFQuestion &stf) { trueFalse = &stf; }, [&](const TEMQuestion &em) { extended = &em; },
        TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    if (itemChoices) {
        const int count = int(fText->Items().size());
        if (count == 0)
            return;
        AnswersCell(count);
        for (int n = 1; n <= count; ++n) {
            TCustomItem *item = fText->GetItem(n - 1);
            const QString id = Escaped(fText->GetItemString(n));
            Choice(kind, id, id, item ? item->Text() : QByteArray(), QString());
            // Five items in 2 columns break after 2 and 4. The n < count test keeps four items
            // from ending in an empty row, and testing for 0 first avoids a division by zero.
            if (n < count && (columns == 0 || n % columns == 0))
                RowBreak();
            StepProgress();
        }
        return;
    }
    if (trueFalse) {
        AnswersCell(2);
        Choice(QStringLiteral("radio"), QString(), QString(), QByteArray(), QStringLiteral("True"));
        if (trueFalse->Columns() == 1)
            RowBreak();
        StepProgress();
        Choice(QStringLiteral("radio"), QString(), QString(), QByteArray(), QStringLiteral("False"));
        StepProgress();
        return;
    }
    if (const TEMQuestion *em = extended) {
        if (em->Options().empty())
            return;
        const int count = int(em->Options().size());
        const TEMItem *stem = em->Stem(fQuestion.CurrentItem());
        // The current stem decides whether several options may be ticked; without a stem they are
        // radio buttons.
        const QString optionKind = stem && stem->Multiple() ? QStringLiteral("checkbox") : QStringLiteral("radio");
        AnswersCell(count);
        for (int n = 1; n <= count; ++n) {
            Choice(optionKind, Escaped(em->GetOptionString(n)), Escaped(em->GetItemString(n)),
                   em->Options()[std::size_t(n - 1)]->Text(), QString());
            if (n < count && (em->Columns() == 0 || n % em->Columns() == 0))
                RowBreak();
            StepProgress();
        }
    }
}

// Each template line takes one branch, tested in the order style, id, text. A style line is
// written only if it holds the id tag too, and a line with a brace but none of the three tags is
// dropped.
void TVarelPreview::Choice(const QString &style, const QString &id, const QString &styleLineId, const QByteArray &rich,
                           const QString &plain)
{
    for (int i = 0; i < fItemTemplate.Count(); ++i) {
        // A choice cut short here does no harm, since Run saves nothing once cancelled.
        if (Cancelled())
            break;
        const QString &line = fItemTemplate[i];
        if (!line.contains(QLatin1Char('{'))) {
            fOutput->Add(line);
        } else if (line.contains(ItemStyleTag)) {
            if (line.contains(ItemIdTag))
                fOutput->Add(ReplaceFirst(ReplaceFirst(line, ItemStyleTag, style), ItemIdTag, styleLineId));
        } else if (line.contains(ItemIdTag)) {
            fOutput->Add(ReplaceFirst(line, ItemIdTag, id));
        } else if (line.contains(ItemTextTag)) {
            // "True" and "False" arrive as plain text and need escaping; the text line itself is
            // replaced, not filled in.
            if (rich.isEmpty() && !plain.isEmpty())
                fOutput->Add(Escaped(plain));
            else
                AddQTIText(rich, fOutput.get(), 2, fImages.get(), false);
        }
        DialogService().ProcessEvents();
    }
}
