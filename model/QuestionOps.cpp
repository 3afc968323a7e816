// Whole-question operations: filling a new question, copying, comparing, purging, the change history and find
// and replace across every searchable part.
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/ChangeRec.h"
#include "model/EMQuestion.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/RichDocument.h"
#include "util/StringUtils.h"
#include "util/StyleTables.h"
#include "util/SysUtils.h"

namespace
{

// Copies a course and, by recursion, the courses below it, so the result shares no node with the
// source. A null node gives an empty course, not null.
std::unique_ptr<TCourse> CopyCourseTree(const TCourse *node)
{
    auto copy = std::make_unique<TCourse>();
    if (!node)
        return copy;
    copy->Assign(node);
    // An entry without a course of its own is still added by its text, which keeps the copy's
    // entries at the same positions as the source's.
    for (int i = 0; i < node->Items().Count(); ++i) {
        if (const TCourse *child = node->Items().Items(i))
            copy->Items().AddObject(node->Items()[i], CopyCourseTree(child));
        else
            copy->Items().Add(node->Items()[i]);
    }
    return copy;
}

} // namespace

// Tops the question up rather than rebuilding it: texts, items and options already there stay, and
// the loops add what is lacking. A null bank still makes the texts, but no default items or
// options.
void TQuestion::CreateQuestion(const TQuestionBankDefaults *bank)
{
    // A station's texts are its person sheets, not languages: it has the sheets its station style gives, so a
    // new station starts with the candidate's alone, whatever the number of languages.
    const auto textCount = [this]() {
        if (!QuestionStyleTraits(fStyle).Station)
            return int(Defaults->Languages);
        int sheets = 1;
        if (const auto *first = fTexts.empty() ? nullptr : dynamic_cast<const TBaseQuestion *>(fTexts.front().get()))
            VisitSomeStyles(*first,
                            [&](const TOSCEStation &candidate) { sheets = StationSheetCount(candidate.StnStyle()); });
        return sheets;
    };
    // textCount is asked again on each pass because the first text can change the answer. A new
    // station starts with a count of 1; once its first text exists, that text's StnStyle decides
    // how many more sheets follow.
    for (int k = int(fTexts.size()); k < textCount(); ++k) {
        std::unique_ptr<TBaseQuestion> text = CreateQuestionText(fStyle, this);
        // A style for which no text can be made ends the whole method here, before the items and
        // options.
        if (!text)
            return;
        text->CreateQuestion(bank, k);
        fTexts.push_back(std::move(text));
    }
    if (!bank)
        return;
    // A text without items (single true/false, short written answer) makes none.
    if (bank->DefaultNoItems > 0) {
        for (auto &entry : fTexts) {
            auto *text = dynamic_cast<TBaseQuestion *>(entry.get());
            if (!text)
                continue;
            // Numbers go on from the items already there: with 2 items and a default of 5, items
            // 3, 4 and 5 are added. A bank default below the present count removes nothing.
            while (int(text->Items().size()) < bank->DefaultNoItems) {
                std::unique_ptr<TCustomItem> item = text->NewItem();
                // Without this break a text that makes no items would never reach the wanted size
                // and the loop would not end.
                if (!item)
                    break;
                item->CreateItem(int(text->Items().size()) + 1);
                item->SetBankName(fBankName);
                text->Items().push_back(std::move(item));
            }
        }
    }
    // Only texts of the TEMQuestion kind have this option list; VisitSomeStyles passes over the
    // others. Options are numbered on from the existing ones, as the items are.
    if (bank->DefaultNoOptions > 0)
        for (auto &entry : fTexts)
            if (auto *each = dynamic_cast<TBaseQuestion *>(entry.get()))
                VisitSomeStyles(*each, [&](TEMQuestion &text) {
                    while (int(text.Options().size()) < bank->DefaultNoOptions) {
                        auto option = std::make_unique<TEMOption>();
                        option->CreateOption(int(text.Options().size()) + 1);
                        text.Options().push_back(std::move(option));
                    }
                });
}

void TQuestion::CreateQuestion(const TCustomBank *bank)
{
    if (!bank) {
        // The cast picks the overload for bank defaults; a bare nullptr would fit both overloads
        // and not compile.
        CreateQuestion(static_cast<const TQuestionBankDefaults *>(nullptr));
        return;
    }
    const TQuestionBankDefaults defaults = QuestionBankDefaults(*bank);
    CreateQuestion(&defaults);
}

// Loads the given bank object in place, so the caller's bank changes too. With an empty bank name
// or a closed connection the scores come from whatever the bank object already holds.
void TQuestion::GetBankDefaultScores(TCustomBank &bank)
{
    // Without a database (a question built in memory) there is no bank to ask.
    if (!BankName().isEmpty() && MainConnection().isOpen())
        bank.LoadFromDatabase(MainConnection(), BankName());
    TakeBankDefaultScores(QuestionBankDefaults(bank));
}

void TQuestion::TakeBankDefaultScores(const TQuestionBankDefaults &defaults)
{
    for (int i = 0; i < int(Texts().size()); ++i)
        if (TBaseQuestion *text = Text(i))
            text->GetDefaultScores(defaults);
}

// Makes this question a copy of the other with its own texts and objective trees. A null source
// leaves everything as it was.
void TQuestion::Assign(const TQuestion *other)
{
    if (!other)
        return;
    AssignHeader(*other);
    // Has to be set before the texts are rebuilt below, since CreateQuestionText chooses their
    // class by fStyle.
    fStyle = other->fStyle;
    fChanges = other->fChanges;
    fUserStatus = other->fUserStatus;
    fExamStatus = other->fExamStatus;
    fExportStatus = other->fExportStatus;
    fCrossRef = other->fCrossRef;
    fWriterCode = other->fWriterCode;
    fAccessNo = other->fAccessNo;
    fStage2Ref = other->fStage2Ref;
    fProofReadingQA = other->fProofReadingQA;
    fSyllabusQA = other->fSyllabusQA;
    fStructuralQA = other->fStructuralQA;
    fFlags = other->fFlags;
    fState = other->fState;
    fTollhaven = other->fTollhaven;
    fCopying = other->fCopying;
    fHotspots = other->fHotspots;
    fLoadedLevel = other->fLoadedLevel;
    fLoadFailed = other->fLoadFailed;
    fStyleDamaged = other->fStyleDamaged;
    fDamagedFields = other->fDamagedFields;
    fCategories = other->fCategories;
    // The old lists take the source's current lists, not its old ones, so the copy starts with no
    // difference between old and current. The same goes for fOldLinked and fOldRelated.
    fOldCategories = other->fCategories;
    CopyFullCategories(other->fFullCategories, fFullCategories);
    fKeywords = other->fKeywords;
    fLinked = other->fLinked;
    fOldLinked = other->fLinked;
    fRelated = other->fRelated;
    fOldRelated = other->fRelated;
    // The objectives are copied tree by tree, so a later change to one question's courses does not
    // reach the other's.
    ClearList(fObjectives);
    for (int i = 0; i < other->fObjectives.Count(); ++i)
        fObjectives.AddObject(other->fObjectives[i], CopyCourseTree(other->fObjectives.Items(i)));
    fTexts.clear();
    for (const auto &text : other->fTexts) {
        // Each text is made anew with this question as its owner and then filled, because the
        // source's texts belong to the source. If the style has no text class the copy ends up
        // without texts.
        std::unique_ptr<TBaseQuestion> copy = CreateQuestionText(fStyle, this);
        if (!copy)
            break;
        copy->Assign(text.get());
        fTexts.push_back(std::move(copy));
    }
    AssignSelection(other);
}

// Tests the plain fields first and the lists, objective trees and texts last. Some of what Assign
// copies, such as fExportStatus, fState, fHotspots and fFullCategories, takes no part in the tests
// made here.
bool TQuestion::Compare(const TCustomQuestion *other) const
{
    const auto *o = dynamic_cast<const TQuestion *>(other);
    if (!o || !TCustomQuestion::Compare(other))
        return false;
    if (fStyle != o->fStyle || fChanges.Text() != o->fChanges.Text() || fUserStatus != o->fUserStatus ||
        fExamStatus != o->fExamStatus || fCrossRef != o->fCrossRef || fWriterCode != o->fWriterCode ||
        fAccessNo != o->fAccessNo || fStage2Ref != o->fStage2Ref || fProofReadingQA != o->fProofReadingQA ||
        fSyllabusQA != o->fSyllabusQA || fStructuralQA != o->fStructuralQA || fFlags != o->fFlags ||
        fTollhaven != o->fTollhaven || fCopying != o->fCopying)
        return false;
    // Order matters: the same entries in another order count as a difference.
    const auto sameList = [](const TStringList &a, const TStringList &b) {
        if (a.Count() != b.Count())
            return false;
        for (int i = 0; i < a.Count(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    };
    if (!sameList(fCategories, o->fCategories) || !sameList(fKeywords, o->fKeywords) ||
        !sameList(fLinked, o->fLinked) || !sameList(fRelated, o->fRelated) ||
        fObjectives.Count() != o->fObjectives.Count() || fTexts.size() != o->fTexts.size())
        return false;
    // The counts are known to be equal by now, so one index serves both lists. An objective
    // without a course makes the questions differ, even if both sides lack it.
    for (int i = 0; i < fObjectives.Count(); ++i) {
        const TCourse *a = fObjectives.Items(i);
        const TCourse *b = o->fObjectives.Items(i);
        if (!a || !b || !a->Compare(b))
            return false;
    }
    // For a style without texts the contents are not compared, though the number of texts was
    // compared above.
    if (QuestionStyleHasTexts(fStyle))
        for (std::size_t i = 0; i < fTexts.size(); ++i) {
            const auto *a = dynamic_cast<const TBaseQuestion *>(fTexts[i].get());
            if (!a || !a->Compare(o->fTexts[i].get()))
                return false;
        }
    return true;
}

// Purges the question with its links and the rows of its style's tables. Without a table or a bank
// name nothing is deleted. The style passed in, not fStyle, decides which style tables are
// cleared.
void TQuestion::Delete(TRecordset *questionTable, const QString &bankName, TQuestionStyle style, int number)
{
    if (!questionTable || bankName.isEmpty())
        return;
    SetTable(questionTable);
    QSqlDatabase &db = MainConnection();
    const TSqlParams key{{QStringLiteral(":n"), number}, {QStringLiteral(":b"), bankName.trimmed()}};
    // One transaction, and every statement limited to the bank: a purge either happens completely or not at
    // all, and never reaches the same number in another bank.
    TTransaction transaction(db);
    // There is no condition on the version, so older versions go together with the current one.
    ExecSql(db, QStringLiteral("DELETE FROM [dbo].[qn] WHERE [number] = :n AND [bank] = :b"), key);
    struct Link {
        const char *table;
        const char *column;
    };
    // qnqn is listed twice because the question can stand at either end of a relation: a row goes
    // whether the number is in qnnumber1 or in qnnumber2.
    std::vector<Link> links{{"qncat", "qnnumber"}, {"kwd", "qnnumber"}, {"qnqn", "qnnumber1"}, {"qnqn", "qnnumber2"}};
    // The qnobjective table is touched only where Defaults says that objectives are kept in a
    // table.
    if (Defaults->ObjectivesTable)
        links.push_back({"qnobjective", "qnnumber"});
    // After the question's own row and before its links, as a save takes them (TQuestion::SaveLinks).
    LockQuestionLinks(db, bankName.trimmed(), number);
    for (const Link &l : links)
        ExecSql(db,
                QStringLiteral("DELETE FROM [dbo].[%1] WHERE [%2] = :n AND [bank] = :b")
                    .arg(QLatin1String(l.table), QLatin1String(l.column)),
                key);
    // The examination copies of a station share its bank and number; they belong to their examinations.
    const QStringList withCopies{QStringLiteral("osce"), QStringLiteral("osceit"), QStringLiteral("osceresp")};
    // The three tables in withCopies get BankRowsOnly as an extra condition; for the style's other
    // tables %2 becomes empty and the bank and number alone decide.
    for (const QString &table : StyleRowTables(style))
        ExecSql(db,
                QStringLiteral("DELETE FROM [dbo].[%1] WHERE [qnnumber] = :n AND [bank] = :b%2")
                    .arg(table, withCopies.contains(table) ? QStringLiteral(" AND ") + BankRowsOnly() : QString()),
                key);
    transaction.Commit();
    // Comes after the commit, so that an open table is read again without the purged rows.
    if (questionTable->Active())
        questionTable->Requery();
}

// A moment of 0 stands for now. The time and date are turned into text from one value, so they
// cannot fall on different sides of midnight.
QString TQuestion::AddChange(const QString &user, const QString &comment, TDateTime moment)
{
    const TDateTime when = moment == 0 ? Now() : moment;
    const TFormatSettings local = LocalFormatSettings();
    return AddChange(user, FormatDateTime(QStringLiteral("hh:nn"), when, local),
                     FormatDateTime(QStringLiteral("dd/mm/yyyy"), when, local), comment);
}

// Builds one history line of four fields separated by tabs: author, time, date and comment. An
// empty user is replaced by the current user's name.
QString TQuestion::ChangeLine(const QString &user, const QString &timeText, const QString &dateText,
                              const QString &comment)
{
    const QString author = user.isEmpty() ? Defaults->CurrentUserName() : user;
    // The history is one line per change: a line break inside the comment would start a line without fields.
    return author + QLatin1Char('\t') + timeText + QLatin1Char('\t') + dateText + QLatin1Char('\t') +
           ReplaceLineBreaks(comment, QStringLiteral(" "));
}

QString TQuestion::AddChange(const QString &user, const QString &timeText, const QString &dateText,
                             const QString &comment)
{
    const QString line = ChangeLine(user, timeText, dateText, comment);
    // New lines go in at the top, so the latest change added comes first.
    fChanges.Insert(0, line);
    return line;
}

// Searches the texts, then the keywords, the header fields and the objective names, as the option
// bits select. found carries over from part to part and is never reset here, so the caller has to
// clear it before a new search. A plain find stops looking after the first hit; a replace goes on
// through the keywords and header fields.
void TQuestion::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                            TFindReplaceOptions options)
{
    for (auto &entry : fTexts)
        if (auto *text = dynamic_cast<TBaseQuestion *>(entry.get()))
            text->FindReplace(findText, replaceText, found, options);
    const auto search = [&](QString &value) {
        if (found && !(options & froReplace))
            return;
        bool hit = false;
        // The search result goes into its own flag, since found may already be true from an
        // earlier part and would then hide whether this value matched.
        const QString result = TRichDocument::FindOrReplaceText(value, findText, replaceText, options, hit);
        if (hit) {
            found = true;
            if (options & froReplace)
                value = result;
        }
    };
    // Bit 15 selects the keywords. Each is searched through a local copy and put back by Set,
    // since search changes the string it is given.
    if (options & (1u << 15))
        for (int i = 0; i < fKeywords.Count(); ++i) {
            QString keyword = fKeywords[i];
            search(keyword);
            fKeywords.Set(i, keyword);
        }
    // Pairs an option bit with the field it selects: an options value with bit 16 set searches the
    // title, one with bit 23 the cross reference.
    const std::pair<unsigned, QString *> fields[] = {{16, &fTitle},    {17, &fCourse},    {18, &fSkill},
                                                     {19, &fSubject},  {20, &fObjective}, {21, &fComments},
                                                     {22, &fSynopsis}, {23, &fCrossRef}};
    for (const auto &[bit, field] : fields)
        if (options & (1u << bit))
            search(*field);
    // A replacement can make the title longer, so it is cut back with a limit of 100. This runs
    // after a plain find as well.
    fTitle = LeftWhole(fTitle, 100);
    if (!Defaults->ObjectivesTable)
        return;
    // The names of the objective trees count towards the result but are never changed here.
    const std::pair<unsigned, int> depths[] = {{24, 0}, {17, 1}, {18, 2}, {19, 3}, {20, 4}};
    for (const auto &[bit, depth] : depths) {
        // Here any earlier hit ends the search, in replace mode too, because the names can only
        // turn found to true.
        if (!(options & (1u << bit)) || found)
            continue;
        for (int k = 0; k < fObjectives.Count() && !found; ++k) {
            const TCourse *node = fObjectives.Items(k);
            // Each step follows the first child only. A tree that is not deep enough gives null
            // and is passed over.
            for (int d = 0; node && d < depth; ++d)
                node = node->Items().Count() > 0 ? node->Items().Items(0) : nullptr;
            if (!node)
                continue;
            bool hit = false;
            TRichDocument::FindOrReplaceText(node->Name(), findText, QString(), options & ~froReplace, hit);
            found = found || hit;
        }
    }
}
