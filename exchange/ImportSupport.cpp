/*
 * Gives the question imports their common steps, working on the bank's tables and the global
 * Defaults settings. Category paths become category numbers, objective texts become numbers in the
 * question or entries in the bank's lists, and plain text becomes RTF. For a numbered question,
 * ImportedNumberExists tells whether the number is taken, OverwriteAnswer gets the decision, and
 * SaveImportedQuestion takes it as its overwrite flag. No state is kept here between calls: the
 * standing answer belongs to the caller.
 */
#include "exchange/ImportSupport.h"

#include "bankui/QuestionCommands.h"
#include "data/Defaults.h"
#include "data/Format.h"
#include "data/Recordset.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/BaseQuestion.h"
#include "model/Category.h"
#include "model/Item.h"
#include "model/Question.h"
#include "richtext/RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

QString ImportQuestionLabel()
{
    return Defaults->QuestionLabel.isEmpty() ? QStringLiteral("Question") : Defaults->QuestionLabel;
}

namespace
{

// Does the work of both public path functions, which differ in mayLeaveOutRoot alone. The table is
// filtered to the bank's own rows, so a path is matched against that bank's categories.
int CategoryPath(const QString &bank, const QString &path, bool mayLeaveOutRoot)
{
    if (path.trimmed().isEmpty())
        return -1;
    TovTable cat(dtADO);
    cat.SetTableName(QStringLiteral("cat"));
    cat.SetFilter(QStringLiteral("[bank] = :b"), {{QStringLiteral(":b"), bank}});
    cat.Open();
    TCategory finder;
    finder.SetBank(bank);
    QString full = path.trimmed();
    if (mayLeaveOutRoot) {
        // A path such as "A\" splits into "A" and an empty level, and is refused here before a
        // category can be added for it.
        const QStringList levels = full.split(QLatin1Char('\\'));
        if (std::any_of(levels.begin(), levels.end(), [](const QString &l) { return l.trimmed().isEmpty(); }))
            return -1;
        // Category 1 is taken as the root. With the root "Cardiology", "Arrhythmias\Atrial"
        // becomes "Cardiology\Arrhythmias\Atrial", while "cardiology\Arrhythmias" stays as it is.
        // When the root's text is empty the path is used unchanged.
        const QString root = finder.FullCatPath(&cat, 1);
        // Texts compare without case, as the schema compares them.
        if (!root.isEmpty() && full.section(QLatin1Char('\\'), 0, 0).compare(root, Qt::CaseInsensitive) != 0)
            full = root + QLatin1Char('\\') + full;
    }
    return finder.FindAddCategoryFromString(bank, &cat, full);
}

} // namespace

int ImportCategoryPath(const QString &bank, const QString &path)
{
    return CategoryPath(bank, path, false);
}

int ImportCategoryInBank(const QString &bank, const QString &path)
{
    return CategoryPath(bank, path, true);
}

namespace
{

// The number and parent of the bank's objective of that level and description (or of that number when the
// description is empty); false when there is none.
bool FindObjective(const QString &bank, int level, const QString &description, int number, int &found, int &parent)
{
    TRecordset row;
    row.SetCommandType(cmdText);
    if (description.isEmpty()) {
        row.SetCommandText(QStringLiteral("SELECT [number], [parent] FROM [dbo].[objective] WHERE [objlevel] = :l AND "
                                          "[bank] = :b AND [number] = :n"));
        row.SetParams({{QStringLiteral(":l"), level}, {QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}});
    } else {
        row.SetCommandText(QStringLiteral("SELECT [number], [parent] FROM [dbo].[objective] WHERE [objlevel] = :l AND "
                                          "[bank] = :b AND [description] = :d"));
        row.SetParams(
            {{QStringLiteral(":l"), level}, {QStringLiteral(":b"), bank}, {QStringLiteral(":d"), description}});
    }
    row.Open();
    if (row.IsEmpty())
        return false;
    // The results are written after the query has run and just when a row was found, so a failed
    // search leaves the caller's values alone. LookUpObjective relies on number being passed by
    // value: it hands in the same variable as number and as parent.
    found = row.FieldByName(QStringLiteral("number"))->AsInteger();
    parent = row.FieldByName(QStringLiteral("parent"))->AsInteger();
    return true;
}

} // namespace

void LookUpObjective(TQuestion &question, TBank &bank, int level, const QString &text)
{
    if (!Defaults->DropDownLists || text.isEmpty())
        return;
    // Without the table the text goes into the bank's list for levels 1 to 3, once; the range test
    // comes first because the entry for level 4 is null.
    if (!Defaults->ObjectivesTable) {
        TStringList *lists[] = {&bank.CourseList(), &bank.SkillList(), &bank.SubjectList(), nullptr};
        if (level >= 1 && level <= 3 && lists[level - 1]->IndexOf(text) < 0)
            lists[level - 1]->Add(text);
        return;
    }
    const QString name = question.BankName();
    // Each level's row names its parent; the chain is followed up to the course as far as it is found.
    void (TQuestion::*setNumber[])(int) = {&TQuestion::SetCourseNo, &TQuestion::SetSkillNo, &TQuestion::SetSubjectNo,
                                           &TQuestion::SetObjectiveNo};
    int number = 0, parent = 0;
    if (level < 1 || level > 4 || !FindObjective(name, level, text, 0, number, parent))
        return;
    (question.*setNumber[level - 1])(number);
    // For a level 3 text found as number 12 with parent 5, whose own row has parent 2, the
    // question gets subject 12, skill 5 and course 2. A parent's number is set before its row is
    // read, so a missing row ends the climb with that number already in place.
    for (int above = level - 1; above >= 1; --above) {
        (question.*setNumber[above - 1])(parent);
        if (above == 1 || !FindObjective(name, above, QString(), parent, number, parent))
            return;
    }
}

QByteArray RichTextFromPlain(const QString &text, const TFont &font, QString *firstLine)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat format;
    format.setFont(font.ToQFont());
    format.setForeground(font.Colour());
    QString normalised = text;
    // The pair must be replaced before the single "\r", or each "\r\n" would become two line
    // breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor.insertText(normalised, format);
    if (firstLine) {
        // Cleared first so that a text of blank lines gives an empty result and not the caller's
        // old value.
        firstLine->clear();
        for (const QString &line : normalised.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) {
                *firstLine = line.trimmed();
                break;
            }
    }
    return rtf::WriteRtf(doc);
}

TPromptAnswer OverwriteAnswer(IPrompts *prompts, TToAllAnswer &standing, int number, bool skip)
{
    if (!prompts)
        return TPromptAnswer::No;
    TPromptQuestion question;
    question.Text = QStringLiteral("%1 number %2 already exists in this %3.\nOverwrite it?")
                        .arg(ImportQuestionLabel())
                        .arg(number)
                        .arg(Defaults->BankLabel);
    question.Skip = skip;
    // The caller must pass the same standing object through the whole run, or an earlier "to all"
    // answer is lost and the user is asked again.
    return standing.Ask(*prompts, question);
}

void CopyItemFeedback(TBaseQuestion &text)
{
    // Going upwards lets a feedback spread over several gaps: "A", empty, empty becomes "A", "A",
    // "A". The first item has none before it and keeps what it has; the two kinds of feedback are
    // filled independently.
    for (int i = 1; i < int(text.Items().size()); ++i) {
        TCustomItem *item = text.GetItem(i);
        const TCustomItem *previous = text.GetItem(i - 1);
        if (item->Feedback().isEmpty())
            item->SetFeedback(previous->Feedback());
        if (item->NegFeedback().isEmpty())
            item->SetNegFeedback(previous->NegFeedback());
    }
}

bool ImportKeepsQuestionWithoutAnswer()
{
    return !Defaults->QuestionValidate;
}

bool ImportedNumberExists(const QString &bank, int number)
{
    // Numbers of 0 or less mean no number yet and are answered without a query.
    return number > 0 && !TQuestionCommands::QuestionRow(bank, number)->IsEmpty();
}

void SaveImportedQuestion(TQuestion &question, const QString &bank, bool overwrite)
{
    auto row = TQuestionCommands::QuestionRow(bank, question.Number() > 0 ? question.Number() : 0);
    if (overwrite && !row->IsEmpty())
        row->Edit();
    else
        row->Append();
    try {
        question.SaveToFile(row.get(), bank);
    } catch (...) {
        // The row is destroyed when this function ends, so the question is detached from it on
        // failure as well as on success; the exception then goes on to the caller.
        question.SetTable(nullptr);
        throw;
    }
    question.SetTable(nullptr);
}
