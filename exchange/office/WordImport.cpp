#include "exchange/office/WordImport.h"

#include "data/Defaults.h"
#include "exchange/ImportSupport.h"
#include "exchange/office/DocxWriter.h"
#include "exchange/office/ExcelValueRules.h"
#include "exchange/office/WordPartName.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Prompts.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "util/DateTime.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"
#include "util/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <optional>

struct TWordImportState {
    explicit TWordImportState(TQuestion &q) : Q(q) {}
    TQuestion &Q;
    TQuestionStyle DocumentStyle = qsNone;
    bool CategoriesUntouched = true;
    bool MonthSeen = false;
    bool OptionsSeen = false;
    int OptionCounter = 0;
    QString TitleCandidate;
    // A "Correct" value that names no answer the style has: reported as an invalid answer.
    bool BadAnswer = false;
    // The answer as the document gave it, and the first answer that named none: the message quotes them.
    QString AnswerText, BadAnswerText;
    // Whether the question's answer was given ("Correct"), and which items' or stems' were ("Correct" + letter).
    bool AnswerGiven = false;
    QSet<int> ItemAnswersGiven;
    bool StemRead = false;
    // The items whose text the document gave, and those it gave only something else (an answer, a feedback).
    QSet<int> ItemsRead, ItemsNamed;
};

namespace
{

// "The part "Correct" gives no Correct Answer; the Question ..." with what became of the question.
QString Unanswered(const QStringList &parts, const QString &outcome)
{
    const bool one = parts.size() == 1;
    return QStringLiteral("%1 %2 %3 no %4; the %5 %6.")
        .arg(one ? QStringLiteral("The part") : QStringLiteral("The parts"), parts.join(QStringLiteral(", ")),
             one ? QStringLiteral("gives") : QStringLiteral("give"), Defaults->CorrectLabel, ImportQuestionLabel(),
             outcome);
}

// Whether the documents of the style have item parts.
bool ItemStyle(TQuestionStyle style)
{
    return QuestionStyleTraits(style).HasItems;
}

// The length the part has as text when all of it is selected: its characters (list labels are none of them), one a
// picture, and the mark that ends each paragraph, so that a two-letter item ("AF", "No") is read and an empty
// paragraph is not; a part with nothing visible in it has none.
int RichLength(const std::vector<const TDocxParagraph *> &paragraphs)
{
    int length = int(paragraphs.size());
    bool visible = false;
    for (const TDocxParagraph *p : paragraphs)
        for (const TDocxRun &run : p->Runs) {
            if (run.Label)
                continue;
            length += run.Picture.isEmpty() ? int(run.Text.size()) : 1;
            visible = visible || !run.Picture.isEmpty() || !run.Text.trimmed().isEmpty();
        }
    return visible ? length : 0;
}

// The 1-based position a letter names ("A" 1), either case; 0 for anything else.
// A part that takes one answer names it by one letter ("A", or "A." as some type it); two letters ("AC") name
// two answers, which the part cannot hold, so they name none rather than the first.
int LetterPosition(const QString &value)
{
    const QString answer = value.trimmed();
    const QChar c = answer.isEmpty() ? QChar() : answer.at(0).toUpper();
    if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
        return 0;
    const bool more =
        std::any_of(answer.begin() + 1, answer.end(), [](QChar after) { return after.isLetterOrNumber(); });
    return more ? 0 : c.unicode() - 'A' + 1;
}

float NumberOrZero(const QString &value)
{
    double v = 0;
    return TryStrToFloat(value, v) ? float(v) : 0.0f;
}

TDateTime DateOrToday(const QString &value, bool monthOnly)
{
    TDateTime date = 0;
    if (!monthOnly && TryStrToDate(value, date))
        return date;
    if (TryStrToDate(QStringLiteral("01/") + value, date))
        return date;
    return Date();
}

// The item at index of the text, with every item before it made.
TItem *EnsureItem(TBaseQuestion &text, int index)
{
    while (int(text.Items().size()) <= index) {
        std::unique_ptr<TCustomItem> item = text.NewItem();
        if (!item)
            return nullptr;
        item->CreateItem(int(text.Items().size()) + 1);
        text.Items().push_back(std::move(item));
    }
    return dynamic_cast<TItem *>(text.GetItem(index));
}

TEMOption *EnsureOption(TEMQuestion &text, int index)
{
    while (int(text.Options().size()) <= index) {
        auto option = std::make_unique<TEMOption>();
        option->CreateOption(int(text.Options().size()) + 1);
        text.Options().push_back(std::move(option));
    }
    return text.Options()[size_t(index)].get();
}

// Where the heading ends on its line: where the part's bookmark ends, since the template's bookmark covers its
// heading and what is typed after it stays outside; else, for a bookmark that covers nothing or runs on (older
// templates), after the template's heading for the part where the line begins with it (the longest that fits,
// without regard to case); -1 when neither says, and the line is the heading alone.
int HeadingLength(const TDocxParagraph &marker, const QString &partName)
{
    if (marker.NameEnd > 0)
        return marker.NameEnd;
    const QString line = marker.Text();
    int length = -1;
    for (const QString &heading : WordTemplateHeadings(partName))
        if (heading.size() > length && line.startsWith(heading, Qt::CaseInsensitive))
            length = int(heading.size());
    return length;
}

// The text typed on a heading's own line after the heading, as a paragraph of its own; none when the line holds
// nothing more than the heading and what sets it apart (blanks, a colon or a dash).
std::optional<TDocxParagraph> TypedAfterHeading(const TDocxParagraph &marker, const QString &partName)
{
    int skip = HeadingLength(marker, partName);
    if (skip < 0)
        return std::nullopt;
    TDocxParagraph typed;
    typed.Alignment = marker.Alignment;
    for (const TDocxRun &run : marker.Runs) {
        if (run.Label)
            continue;
        if (skip >= int(run.Text.size()) && run.Picture.isEmpty()) {
            skip -= int(run.Text.size());
            continue;
        }
        TDocxRun rest = run;
        rest.Text = run.Text.mid(skip);
        skip = 0;
        typed.Runs.push_back(rest);
    }
    // The separator between heading and text: blanks, then one colon or dash, then blanks.
    bool separatorSeen = false;
    while (!typed.Runs.empty()) {
        TDocxRun &first = typed.Runs.front();
        if (!first.Picture.isEmpty())
            break;
        qsizetype at = 0;
        while (at < first.Text.size()) {
            const QChar c = first.Text.at(at);
            const bool dash = c == QChar(0x2013) || c == QChar(0x2014) ||
                              (c == QLatin1Char('-') && at + 1 < first.Text.size() && first.Text.at(at + 1).isSpace());
            if (c.isSpace())
                ++at;
            else if (!separatorSeen && (c == QLatin1Char(':') || dash))
                ++at, separatorSeen = true;
            else
                break;
        }
        first.Text.remove(0, at);
        if (!first.Text.isEmpty())
            break;
        typed.Runs.erase(typed.Runs.begin());
    }
    if (typed.Runs.empty())
        return std::nullopt;
    return typed;
}

} // namespace

TWordImport::TWordImport(TBank &bank, int category, IPrompts &prompts)
    : fBank(bank), fCategory(category), fPrompts(prompts)
{
}

TWordImport::~TWordImport() = default;

void TWordImport::Problem(const QString &text)
{
    fProblems << (fDocumentName.isEmpty() ? text : fDocumentName + QStringLiteral(": ") + text);
}

QString TWordImport::OfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString TWordImport::ConvertDoc(const QString &fileName, const QString &dir, QString &why)
{
    const QString program = OfficeProgram();
    if (program.isEmpty()) {
        why = QStringLiteral("Word documents of the older kind (.doc) and OpenDocument texts (.odt) can only be "
                             "read when LibreOffice is installed; save the document as .docx or install LibreOffice.");
        return QString();
    }
    // A profile of its own, so that a LibreOffice the user has open is neither used nor disturbed.
    QProcess office;
    office.setProgram(program);
    office.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir + "/profile").toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                         QStringLiteral("docx"), QStringLiteral("--outdir"), dir,
                         QFileInfo(fileName).absoluteFilePath()});
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start();
    if (!office.waitForFinished(120000)) {
        office.kill();
        office.waitForFinished();
        why = QStringLiteral("LibreOffice did not convert the document in time.");
        return QString();
    }
    const QString converted = QDir(dir).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".docx"));
    if (office.exitCode() != 0 || !QFileInfo::exists(converted)) {
        why = QStringLiteral("LibreOffice could not convert the document: ") +
              QString::fromLocal8Bit(office.readAll()).trimmed();
        return QString();
    }
    return converted;
}

bool TWordImport::ImportFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString label = ImportQuestionLabel();
    TQuestion q;
    q.SetDatabaseName(fBank.Directory());
    q.SetBankName(fBank.FileName());
    q.SetTitle(QStringLiteral("New ") + label);
    q.SetStyle(fBank.DefaultQnStyle());
    q.Categories().Clear();
    q.Categories().Add(QString::number(fCategory));
    q.SetStatus(qstActive);
    q.SetDocuments(info.absoluteFilePath() + QStringLiteral("\r\n"));
    q.SetCreatedDate(QDateTimeToDateTime(info.lastModified()));
    q.SetNumber(q.GetNextNumber());
    fPrompts.Progress(QStringLiteral("Importing ") + label + QLatin1Char(' ') + QString::number(q.Number()));
    fDocumentName = info.fileName();
    const TScopeExit forget([this] { fDocumentName.clear(); });
    try {
        QString path = info.absoluteFilePath();
        // Only a .doc or an .odt needs a folder, for LibreOffice's conversion; a .docx is read straight from its
        // archive. An .odt (typed by name in the open dialog) would otherwise be read as a .docx and hold nothing.
        std::optional<QTemporaryDir> converted;
        if (info.suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0 ||
            info.suffix().compare(QLatin1String("odt"), Qt::CaseInsensitive) == 0) {
            QString why;
            converted.emplace(RunWorkFolderTemplate());
            path = converted->isValid() ? ConvertDoc(path, converted->path(), why) : QString();
            if (path.isEmpty()) {
                Problem(why.isEmpty() ? QStringLiteral("no temporary folder for the conversion.") : why);
                return false;
            }
        }
        // Text the document gives no font of its own comes in as the editor writes it.
        const TDocxDocument document(path, Defaults->Font.ToQFont());
        if (!ReadDocument(document, q))
            return false;
    } catch (const EImportError &e) {
        fProblems << QString::fromUtf8(e.what());
        return false;
    }
    if (ImportedNumberExists(fBank.FileName(), q.Number())) {
        fPrompts.Tell(QStringLiteral("%1 \"%2\" already exists.").arg(label).arg(q.Number()), TPromptKind::Error);
        return false;
    }
    fPrompts.Progress(QStringLiteral("Saving ") + label + QStringLiteral(", Please Wait..."));
    SaveImportedQuestion(q, fBank.FileName(), false);
    fImported << q.Number();
    Defaults->Audit(Format(QStringLiteral("%s %d imported to %s '%s' from Word document"),
                           {label, q.Number(), Defaults->BankLabel, fBank.Name()}),
                    fBank.FileName(), 0);
    return true;
}

bool TWordImport::ReadDocument(const TDocxDocument &document, TQuestion &question)
{
    TWordImportState s(question);
    std::vector<TWordPart> parts = SplitIntoParts(document.Paragraphs());
    // Every question of a template begins at its style marker. Documents put together from several filled
    // templates (Writer's Insert > Text from File) hold one marker each: read as one, their parts would fold into
    // a single question and the others be lost without a word.
    const auto questions = std::count_if(parts.begin(), parts.end(), [](const TWordPart &part) {
        return ParseWordPartName(part.Name).Kind == TWordPartKind::Style;
    });
    if (questions > 1) {
        const QString label = ImportQuestionLabel();
        Problem(QStringLiteral("The document holds %1 %2s; a Word document is imported as one %2. Save each %2 in a "
                               "document of its own. The %2 has not been imported.")
                    .arg(questions)
                    .arg(label));
        return false;
    }
    // What was typed on a heading's own line comes first in its part; the lines live as long as the parts.
    std::deque<TDocxParagraph> typedLines;
    for (TWordPart &part : parts)
        if (part.Marker)
            if (std::optional<TDocxParagraph> typed = TypedAfterHeading(*part.Marker, part.Name)) {
                typedLines.push_back(std::move(*typed));
                part.Paragraphs.insert(part.Paragraphs.begin(), &typedLines.back());
            }
    for (const TWordPart &part : parts)
        Commit(s, part, document);
    return Finish(s);
}

void TWordImport::Commit(TWordImportState &s, const TWordPart &part, const TDocxDocument &document)
{
    const TWordPartName name = ParseWordPartName(part.Name);
    if (!name.Problem.isEmpty()) {
        Problem(name.Problem);
        return;
    }
    TQuestion &q = s.Q;
    if (name.Kind == TWordPartKind::Style) {
        s.DocumentStyle = QuestionStyleOfWordMarker(name.Family);
        q.SetStyle(s.DocumentStyle);
        if (q.Texts().empty()) {
            // The document brings its own items and options.
            TQuestionBankDefaults defaults = QuestionBankDefaults(fBank);
            defaults.DefaultNoItems = 0;
            defaults.DefaultNoOptions = 0;
            q.CreateQuestion(&defaults);
        }
        return;
    }
    const QString text = TDocxDocument::PlainText(part.Paragraphs);
    if (name.Kind == TWordPartKind::Header) {
        if (!text.trimmed().isEmpty())
            CommitHeader(s, part.Name, text.trimmed(), text);
        return;
    }
    if (name.Kind != TWordPartKind::Rich || part.Paragraphs.empty())
        return;
    if (part.Name == QLatin1String("Options")) {
        // Each paragraph is an option of its own, from the option counter on.
        for (const TDocxParagraph *p : part.Paragraphs) {
            const std::vector<const TDocxParagraph *> one{p};
            CommitRich(s, part.Name, document.RichText(one), RichLength(one));
        }
        return;
    }
    const int length = RichLength(part.Paragraphs);
    if (length >= 3 || part.Name.contains(QLatin1String("Feedback"))) {
        if (part.Name == QLatin1String("Stem"))
            for (const TDocxParagraph *p : part.Paragraphs)
                if (!p->Text().trimmed().isEmpty()) {
                    s.TitleCandidate = p->Text().trimmed();
                    break;
                }
        CommitRich(s, part.Name, document.RichText(part.Paragraphs), length);
    }
}

void TWordImport::CommitRich(TWordImportState &s, const QString &partName, const QByteArray &rich, int length)
{
    TQuestion &q = s.Q;
    const TWordPartName name = ParseWordPartName(partName);
    TBaseQuestion *text = q.Text(Defaults->Language);
    if (!text) {
        Problem(QStringLiteral("The part \"%1\" comes before the style marker and was not read.").arg(partName));
        return;
    }
    const TQuestionStyle style = q.Style();
    if (name.Family.startsWith(QLatin1String("Option"))) {
        s.OptionsSeen = true;
        VisitSomeStyles(*text, [&](TEMQuestion &em) {
            if (partName == QLatin1String("Options")) {
                if (length >= 3)
                    EnsureOption(em, s.OptionCounter)->SetText(rich);
                ++s.OptionCounter;
                return;
            }
            if (name.Index >= 0)
                s.OptionCounter = name.Index;
            if (length >= 3)
                EnsureOption(em, s.OptionCounter)->SetText(rich);
        });
        return;
    }
    if (partName == QLatin1String("Stem")) {
        text->SetText(rich);
        s.StemRead = true;
        return;
    }
    if (name.Index < 0) {
        if (name.Family == QLatin1String("Feedback"))
            text->SetFeedback(rich);
        else if (name.Family == QLatin1String("NegFeedback"))
            text->SetNegFeedback(rich);
        return;
    }
    if (!ItemStyle(style))
        return;
    if (name.Family == QLatin1String("Item")) {
        if (TItem *item = EnsureItem(*text, name.Index)) {
            item->SetText(rich);
            s.ItemsRead.insert(name.Index);
        }
        return;
    }
    TItem *item = EnsureItem(*text, name.Index);
    if (!item)
        return;
    if (length >= 3)
        s.ItemsNamed.insert(name.Index);
    const bool negative = name.Family == QLatin1String("NegFeedback");
    QByteArray value = rich;
    // A feedback left (nearly) empty repeats the one of the item before.
    if (length < 3 && name.Index > 0)
        if (auto *previous = dynamic_cast<TItem *>(text->GetItem(name.Index - 1)))
            value = negative ? previous->NegFeedback() : previous->Feedback();
    if (negative)
        item->SetNegFeedback(value);
    else
        item->SetFeedback(value);
}

int TWordImport::CategoryOfLine(const QString &bank, const QString &line)
{
    const int number = ImportCategoryInBank(bank, line);
    if (number < 0)
        Problem(QStringLiteral("The category \"%1\" names no %2 of the %3; it was left out.")
                    .arg(line.trimmed(), Defaults->CategoryLabel.toLower(), Defaults->BankLabel.toLower()));
    return number;
}

void TWordImport::CommitHeader(TWordImportState &s, const QString &partName, const QString &value,
                               const QString &rawText)
{
    TQuestion &q = s.Q;
    const TWordPartName name = ParseWordPartName(partName);
    const QString &f = name.Family;
    TBaseQuestion *text = q.Text(Defaults->Language);
    if (name.Index < 0) {
        if (f == QLatin1String("Author")) {
            q.SetCreator(value);
            q.SetStage2Ref(value);
        } else if (f == QLatin1String("Title")) {
            q.SetTitle(value);
        } else if (f == QLatin1String("Synopsis")) {
            q.SetSynopsis(value);
        } else if (f == QLatin1String("Skill")) {
            q.SetSkill(value);
            LookUpObjective(q, fBank, 2, value);
        } else if (f == QLatin1String("Subject")) {
            q.SetSubject(value);
            LookUpObjective(q, fBank, 3, value);
        } else if (f == QLatin1String("Reference")) {
            q.SetCrossRef(value);
        } else if (f == QLatin1String("Category")) {
            for (const QString &line : TExcelValueRules::Lines(rawText)) {
                const int number = CategoryOfLine(q.BankName(), line);
                if (number < 0)
                    continue;
                // The document's first category replaces the view's, even where it is the view's own: otherwise
                // the next one would replace both.
                if (s.CategoriesUntouched)
                    q.Categories().Clear();
                s.CategoriesUntouched = false;
                if (q.Categories().IndexOf(QString::number(number)) < 0)
                    q.Categories().Add(QString::number(number));
            }
        } else if (f == QLatin1String("Time")) {
            q.SetQnTime(StrToIntDef(value, 0));
        } else if (f == QLatin1String("Month")) {
            q.SetComments(q.Comments() + QStringLiteral("Initially Submitted: ") + value + QStringLiteral("\r\n"));
            q.SetCreatedDate(DateOrToday(value, true));
            s.MonthSeen = true;
        } else if (f == QLatin1String("Date")) {
            q.SetCreatedDate(DateOrToday(value, false));
        } else if (f == QLatin1String("Correct")) {
            if (text)
                VisitEveryStyle(
                    *text,
                    [&](TSCAQuestion &sca) {
                        sca.SetAnswer(LetterPosition(value));
                        s.BadAnswer = sca.Answer() == 0;
                        s.AnswerGiven = true;
                        s.AnswerText = value.trimmed();
                    },
                    [&](TSTFQuestion &stf) {
                        const auto answer = TExcelValueRules::TrueFalseAnswer(value);
                        if (answer)
                            stf.SetAnswer(*answer);
                        s.BadAnswer = !answer;
                        s.AnswerGiven = true;
                        s.AnswerText = value.trimmed();
                    },
                    TNothingFor<TMTFQuestion, TEMQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        } else if (f == QLatin1String("Comments")) {
            q.SetComments(q.Comments() + value + QStringLiteral("\r\n"));
        } else if (f == QLatin1String("Year")) {
            q.SetCrossRef(q.CrossRef() + QStringLiteral("Year: ") + value);
        } else if (f == QLatin1String("Book")) {
            q.SetCrossRef(q.CrossRef() + QStringLiteral(", Book: ") + value);
        } else if (f == QLatin1String("Paragraph")) {
            q.SetCrossRef(q.CrossRef() + QStringLiteral(", Paragraph: ") + value);
        } else if (f == QLatin1String("Access")) {
            q.SetAccessNo(value);
        } else if (f == QLatin1String("Writer")) {
            q.SetCreator(value);
            q.SetWriterCode(value);
        } else if (f == QLatin1String("Stage2Edition")) {
            q.SetStage2Ref(value);
        } else if (f == QLatin1String("Stage2Page")) {
            q.SetStage2Ref(q.Stage2Ref() + QLatin1Char(' ') + value + QStringLiteral("\r\n"));
        } else if (f == QLatin1String("ProofDate")) {
            q.SetProofReadingQA(value);
        } else if (f == QLatin1String("ProofComplete")) {
            q.SetProofReadingQA(q.ProofReadingQA() + QLatin1Char('\t') + value);
        } else if (f == QLatin1String("ProofFeedback")) {
            q.SetProofReadingQA(q.ProofReadingQA() + QLatin1Char('\t') + value + QStringLiteral("\r\n"));
        } else if (f == QLatin1String("SyllabusComplete")) {
            q.SetSyllabusQA(value);
        } else if (f == QLatin1String("SyllabusFeedback")) {
            q.SetSyllabusQA(q.SyllabusQA() + QLatin1Char('\t') + value);
        } else if (f == QLatin1String("SyllabusFlag")) {
            q.SetSyllabusQA(q.SyllabusQA() + QLatin1Char('\t') + value + QStringLiteral("\r\n"));
            fSyllabusFlag = value;
        } else if (f == QLatin1String("StructuralComplete")) {
            q.SetStructuralQA(value);
        } else if (f == QLatin1String("StructuralFeedback")) {
            q.SetStructuralQA(q.StructuralQA() + QLatin1Char('\t') + value);
        } else if (f == QLatin1String("StructuralFlag")) {
            q.SetStructuralQA(q.StructuralQA() + QLatin1Char('\t') + value + QStringLiteral("\r\n"));
            fStructuralFlag = value;
        } else if (f == QLatin1String("Keywords")) {
            for (const QString &line : TExcelValueRules::Lines(rawText))
                q.Keywords().Add(line);
        } else if (f == QLatin1String("Ebel")) {
            if (text)
                VisitSomeStyles(*text, [&](TSCAQuestion &sca) { sca.SetEbelScore(NumberOrZero(value)); });
        }
        return;
    }
    // The letter families name an item of the document's own style.
    if (!text)
        return;
    if (f == QLatin1String("Correct")) {
        VisitEveryStyle(
            *text,
            [&](TMTFQuestion &mtf) {
                EnsureItem(mtf, name.Index);
                if (TMTFItem *item = mtf.MTFItem(name.Index)) {
                    const auto answer = TExcelValueRules::TrueFalseAnswer(value);
                    if (answer)
                        item->SetAnswer(*answer);
                    if (!answer && s.BadAnswerText.isEmpty())
                        s.BadAnswerText = value.trimmed();
                    s.BadAnswer = s.BadAnswer || !answer;
                    s.ItemsNamed.insert(name.Index);
                    s.ItemAnswersGiven.insert(name.Index);
                }
            },
            [&](TEMQuestion &em) {
                EnsureItem(em, name.Index);
                if (TEMItem *stem = em.Stem(name.Index)) {
                    stem->SetAnswer(LetterPosition(value));
                    if (stem->Answer() == 0 && s.BadAnswerText.isEmpty())
                        s.BadAnswerText = value.trimmed();
                    s.BadAnswer = s.BadAnswer || stem->Answer() == 0;
                    s.ItemsNamed.insert(name.Index);
                    s.ItemAnswersGiven.insert(name.Index);
                }
            },
            TNothingFor<TSCAQuestion, TSTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        return;
    }
    // The other letter families name a stem.
    TEMItem *stem = nullptr;
    VisitSomeStyles(*text, [&](TEMQuestion &em) {
        EnsureItem(em, name.Index);
        stem = em.Stem(name.Index);
    });
    if (!stem)
        return;
    if (f == QLatin1String("Category")) {
        for (const QString &line : TExcelValueRules::Lines(rawText)) {
            const int number = CategoryOfLine(q.BankName(), line);
            if (number >= 0 && stem->Categories().IndexOf(QString::number(number)) < 0)
                stem->Categories().Add(QString::number(number));
        }
    } else if (f == QLatin1String("Keywords")) {
        for (const QString &line : TExcelValueRules::Lines(rawText))
            stem->Keywords().Add(line);
    } else if (f == QLatin1String("Ebel")) {
        stem->SetEbelScore(NumberOrZero(value));
    }
}

bool TWordImport::Finish(TWordImportState &s)
{
    TQuestion &q = s.Q;
    const QString label = ImportQuestionLabel();
    TBaseQuestion *text = q.Text(Defaults->Language);
    // The template's item parts that were left blank (their feedback parts made them) are no items; an item the
    // document gave an answer or feedback stays, so that its missing text is reported rather than dropped.
    if (text)
        while (!text->Items().empty() && !text->ItemHasText(int(text->Items().size()) - 1) &&
               !s.ItemsNamed.contains(int(text->Items().size()) - 1))
            text->Items().pop_back();
    // An answer beyond the items, or a stem's beyond the options, keeps the question out.
    bool badAnswer = s.BadAnswer;
    if (text)
        VisitEveryStyle(
            *text, [&](TSCAQuestion &sca) { badAnswer = badAnswer || sca.Answer() > int(sca.Items().size()); },
            [&](TEMQuestion &em) {
                if (s.OptionsSeen)
                    for (int i = 0; i < int(em.Items().size()); ++i)
                        if (em.Stem(i) && em.Stem(i)->Answer() > int(em.Options().size()))
                            badAnswer = true;
            },
            TNothingFor<TMTFQuestion, TSTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    if (Defaults->CopyFeedback && text && ItemStyle(q.Style()))
        CopyItemFeedback(*text);

    // Everything that keeps the question out is found before anything is asked or changed.
    const QString writer = q.WriterCode().trimmed();
    const bool badWriter =
        s.MonthSeen && (writer.size() != 3 || !std::all_of(writer.begin(), writer.end(), [](QChar c) {
                            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                        }));
    const auto flagOk = [](const QString &flag) {
        return !flag.trimmed().isEmpty() && QStringLiteral("DOR").contains(flag.trimmed().at(0));
    };
    const bool badFlags = s.MonthSeen && !(flagOk(fSyllabusFlag) && flagOk(fStructuralFlag));
    const QString notImported = QStringLiteral("\nThe ") + label + QStringLiteral(" has not been imported.");
    const bool rightStyle = s.DocumentStyle != qsNone && q.Style() == s.DocumentStyle && text;
    QStringList unanswered;
    if (rightStyle) {
        const QStringList empty = EmptyParts(s, *text);
        if (!empty.isEmpty()) {
            Problem(QStringLiteral("%1 %2 read empty; the %3 has not been imported.")
                        .arg(empty.size() == 1 ? QStringLiteral("The part") : QStringLiteral("The parts"),
                             empty.join(QStringLiteral(", ")), label));
            return false;
        }
        // A missing answer is never made up: the question comes in without it only as the editor saves one.
        unanswered = UnansweredParts(s, *text);
        if (!unanswered.isEmpty() && !ImportKeepsQuestionWithoutAnswer()) {
            Problem(Unanswered(unanswered, QStringLiteral("has not been imported")));
            return false;
        }
    }
    // A box names the document and the value it refused, so that the user knows what to mend where.
    const auto refuse = [&](const QString &message) {
        fPrompts.Tell(fDocumentName.isEmpty() ? message : fDocumentName + QStringLiteral(": ") + message,
                      TPromptKind::Error);
        return false;
    };
    const auto quoted = [](const QString &value) {
        return value.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(value);
    };
    if (badWriter)
        return refuse(QStringLiteral("The Item Writer code") + quoted(writer) + QStringLiteral(" is not valid.") +
                      notImported);
    if (badAnswer)
        return refuse(QStringLiteral("The ") + Defaults->CorrectLabel +
                      quoted(s.BadAnswerText.isEmpty() ? s.AnswerText : s.BadAnswerText) +
                      QStringLiteral(" is not valid.") + notImported);
    if (badFlags)
        return refuse(QStringLiteral("The Quality Assurance flags") +
                      quoted(fSyllabusFlag.trimmed() + QStringLiteral("\", \"") + fStructuralFlag.trimmed()) +
                      QStringLiteral(" are not valid.") + notImported);
    if (!rightStyle)
        return refuse(QStringLiteral("The ") + label + QStringLiteral(" is the wrong style for this ") +
                      Defaults->BankLabel + QStringLiteral("\nand has not been imported."));

    // Accepted.
    if (s.MonthSeen) {
        const auto marked = [&](QChar letter) {
            return fSyllabusFlag.trimmed().startsWith(letter) || fStructuralFlag.trimmed().startsWith(letter);
        };
        const QString status = marked(QLatin1Char('D'))   ? QStringLiteral("Discard")
                               : marked(QLatin1Char('R')) ? QStringLiteral("Review")
                                                          : QStringLiteral("Validation");
        q.SetUserStatusString(status);
        if (q.UserStatus() == 0) {
            Defaults->AddQuestionStatus(status);
            Defaults->SaveSettings();
            Defaults->Audit(QStringLiteral("Question status '%1' added from Word document").arg(status),
                            fBank.FileName(), 0);
            q.SetUserStatusString(status);
        }
        if (status != QLatin1String("Validation")) {
            const bool review = status == QLatin1String("Review");
            fPrompts.Tell(
                QStringLiteral("This ") + label +
                    (review ? QStringLiteral(" has been marked with review status.")
                            : QStringLiteral(" has been marked with discard status.")) +
                    QStringLiteral("\nPlease place this ") + label +
                    (review ? QStringLiteral(" within the REVIEW ") : QStringLiteral(" within the DISCARD ")) +
                    Defaults->CategoryLabel + QLatin1Char('.'),
                TPromptKind::Information);
            const int chosen = fPrompts.ChooseCategory(QStringLiteral("Choose Category"));
            if (chosen > 0) {
                q.Categories().Clear();
                q.Categories().Add(QString::number(chosen));
            }
        }
    }
    if (!unanswered.isEmpty())
        Problem(Unanswered(unanswered, QStringLiteral("was imported without it")));
    // Options the document did not give are shown by their labels only.
    if (text && !s.OptionsSeen)
        VisitSomeStyles(*text, [](TEMQuestion &em) { em.SetLayout(em.Layout() | 2); });
    if ((q.Title() == QStringLiteral("New ") + label || Defaults->QuestionTitleFromQuestionText()) &&
        !s.TitleCandidate.isEmpty())
        q.SetTitle(s.TitleCandidate);
    q.SetChanger(QStringLiteral("Import"));
    q.SetChangedDate(Date());
    q.AddChange(QStringLiteral("Import"), label + QStringLiteral(" imported from Word document."));
    return true;
}

QStringList TWordImport::EmptyParts(const TWordImportState &s, const TBaseQuestion &text) const
{
    QStringList empty;
    if (!s.StemRead)
        empty << QStringLiteral("\"Stem\"");
    if (!ItemStyle(s.Q.Style()))
        return empty;
    // An item is needed when the document gave it anything, or gave the text of an item after it; blank
    // trailing parts of the template are not.
    const int last = s.ItemsRead.isEmpty() ? -1 : *std::max_element(s.ItemsRead.begin(), s.ItemsRead.end());
    if (last < 0)
        empty << QStringLiteral("\"ItemA\"");
    for (int i = 0; i < int(text.Items().size()); ++i)
        if (!s.ItemsRead.contains(i) && (i < last || s.ItemsNamed.contains(i)))
            empty << QStringLiteral("\"Item%1\"").arg(QChar(u'A' + i));
    return empty;
}

QStringList TWordImport::UnansweredParts(const TWordImportState &s, const TBaseQuestion &text) const
{
    // The items of multiple true/false and the stems of extended matching are answered one by one; the other
    // styles' questions have one answer.
    const TQuestionStyleTraits &traits = QuestionStyleTraits(s.Q.Style());
    if (!traits.HasItems || !(traits.HasOptions || traits.MultipleResponse))
        return s.AnswerGiven ? QStringList() : QStringList{QStringLiteral("\"Correct\"")};
    QStringList parts;
    for (int i = 0; i < int(text.Items().size()); ++i)
        if (!s.ItemAnswersGiven.contains(i))
            parts << QStringLiteral("\"Correct%1\"").arg(QChar(u'A' + i));
    return parts;
}
