/*
 * Loads, saves and removes questions in the qn table, singly or many at a time. Single questions
 * go through a recordset opened for one current row, version -1. Sets of questions are read with
 * one statement per table, either at once through LoadRowsOf or through TQuestionSets, where
 * numbers are added first and the first Load reads them together. For answer keys, a style with
 * its own reader gets light questions built from a few columns, and the other styles fall back on
 * LoadCurrent. Questions outlive the recordsets they are filled from, so their table is set back
 * to null after use.
 */
#include "model/QuestionStore.h"

#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/BankRowsBatch.h"
#include "model/BaseQuestion.h"
#include "model/ModelError.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlQuery>
#include <set>

#include <functional>

// Opens the current row of one question; the recordset is empty if there is none, which Save uses
// to choose between adding and editing. The caller owns it.
std::unique_ptr<TRecordset> TQuestionStore::Row(const QString &bank, int number)
{
    auto row = std::make_unique<TRecordset>();
    row->SetCommandType(cmdText);
    row->SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND [version] = -1"));
    row->SetParams({{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}});
    // Names the table that changes made through this recordset are written to.
    row->SetUpdateTable(QStringLiteral("qn"));
    row->Open();
    return row;
}

bool TQuestionStore::Load(TQuestion &question, const QString &bank, int number, int level, int version)
{
    // A guard rather than a plain call, so the table is also released when the load throws.
    const auto release = qScopeGuard([&] { question.SetTable(nullptr); });
    return question.PartialLoadFromDatabase(bank, number, level, version);
}

namespace
{

// The rows of the questions of one bank and version, one statement per table for all of them, each row loaded
// into the question target gives for its number (none: the row is passed over) and handed to done with whether
// it loaded; the rows go with the call.
void LoadRowsOf(const QString &bank, int version, const QList<int> &numbers, int level,
                const std::function<TQuestion *(int number)> &target,
                const std::function<void(TQuestion &question, bool loaded)> &done)
{
    if (numbers.isEmpty())
        return;
    // Declared before the batch and the recordset, so it is also destroyed after them: their reads
    // lie within it.
    TReadTransaction reads(MainConnection());
    // Their texts' rows, lists, objectives and the bank's trees are read a table at a time for all of them.
    TBankRowsBatch batch(bank, version, numbers, level);
    TRecordset rows;
    rows.SetCommandType(cmdText);
    rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [version] = :v AND [number] "
                                       "IN (%1)")
                            .arg(NumberListSelect(MainConnection(), QStringLiteral(":ns"))));
    rows.SetParams({{QStringLiteral(":b"), bank.trimmed()},
                    {QStringLiteral(":v"), version},
                    {QStringLiteral(":ns"), NumberListValue(numbers)}});
    rows.SetUpdateTable(QStringLiteral("qn"));
    rows.Open();
    // For each row target, the load and done run in turn before the next row is looked at.
    // LoadCurrent relies on this to pass its question from one callback to the other.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TQuestion *question = target(rows.FieldByName(QStringLiteral("number"))->AsInteger());
        if (!question)
            continue;
        const bool ok = question->PartialLoadFromFile(&rows, level, &batch);
        // No question keeps the rows.
        question->SetTable(nullptr);
        done(*question, ok);
    }
}

} // namespace

// Loads the current versions of the given numbers. A number without a row, or whose question did
// not load, is missing from the map, so callers have to look it up rather than expect an entry.
std::map<int, std::shared_ptr<TQuestion>> TQuestionStore::LoadCurrent(const QString &bank, const QList<int> &numbers,
                                                                      int level)
{
    std::map<int, std::shared_ptr<TQuestion>> loaded;
    // Holds the question between the two callbacks: the first makes it for the row, the second
    // moves it into the map if it loaded. A failed one is dropped when the next replaces it or the
    // call ends.
    std::shared_ptr<TQuestion> current;
    LoadRowsOf(
        bank, -1, numbers, level,
        [&](int) {
            current = std::make_shared<TQuestion>();
            return current.get();
        },
        [&](TQuestion &question, bool ok) {
            if (ok)
                loaded.emplace(question.Number(), std::move(current));
        });
    return loaded;
}

// Fills the caller's question objects in place and returns how many loaded. Null entries are
// passed over. Bank names that differ in case or outer spaces share a set, and if two objects
// there have the same version and number, only the first is filled.
int TQuestionStore::LoadEach(const std::vector<TQuestion *> &questions, int level)
{
    // By bank (without case, as the column compares) and version, each question once.
    std::map<std::pair<QString, int>, std::map<int, TQuestion *>> sets;
    for (TQuestion *question : questions)
        if (question)
            sets[{question->BankName().trimmed().toUpper(), question->Version()}].emplace(question->Number(), question);
    int loaded = 0;
    for (const auto &[key, byNumber] : sets) {
        QList<int> numbers;
        for (const auto &entry : byNumber)
            numbers << entry.first;
        LoadRowsOf(
            byNumber.begin()->second->BankName(), key.second, numbers, level,
            [&byNumber](int number) {
                const auto it = byNumber.find(number);
                return it == byNumber.end() ? nullptr : it->second;
            },
            [&loaded](TQuestion &, bool ok) { loaded += ok ? 1 : 0; });
    }
    return loaded;
}

// Returns false, with nothing written, when the mode forbids what would be needed: AddOnly with a
// row already there, or EditOnly without one.
bool TQuestionStore::Save(TQuestion &question, int level, TRowWrite mode)
{
    auto row = Row(question.BankName(), question.Number());
    const bool there = !row->IsEmpty();
    if ((there && mode == TRowWrite::AddOnly) || (!there && mode == TRowWrite::EditOnly))
        return false;
    // Mode Add appends even if a current row exists. Any other mode that gets this far edits the
    // row if there is one and appends if not.
    if (!there || mode == TRowWrite::Add)
        row->Append();
    else
        row->Edit();
    // Declared after row, so it runs before the recordset is destroyed and the question is not
    // left pointing at a dead one.
    const auto release = qScopeGuard([&] { question.SetTable(nullptr); });
    question.PartialSaveToFile(row.get(), level);
    return true;
}

// Changes the question itself: its number becomes 0 and its version -1 before the save. Mode Add
// then appends a row whatever the look-up for number 0 finds.
void TQuestionStore::SaveAsNew(TQuestion &question)
{
    question.SetNumber(0);
    question.SetRowVersion(-1);
    Save(question, llAll, TRowWrite::Add);
}

// A failure to open the row is reported through Failed and gives its result, while an exception
// from the question's own Undelete passes on to the caller.
bool TQuestionStore::Undelete(TQuestion &question)
{
    std::unique_ptr<TRecordset> row;
    try {
        row = Row(question.BankName(), question.Number());
    } catch (const std::exception &e) {
        return Failed("TQuestionStore::Undelete", e);
    }
    const auto release = qScopeGuard([&] { question.SetTable(nullptr); });
    question.SetTable(row.get());
    return question.Undelete();
}

// The status condition is part of the delete itself, so a question that has since been saved with
// another status keeps its row.
void TQuestionStore::RemoveUnsaved(const QString &bank, int number)
{
    ExecSqlValues(MainConnection(),
                  QStringLiteral("DELETE FROM [dbo].[qn] WHERE [bank] = ? AND [number] = ? AND [version] = -1 "
                                 "AND [status] = ?"),
                  {bank, number, int(qstNew)});
}

// Removes the new questions of a bank that nobody is editing any more and returns how many numbers
// it handed to RemoveUnsaved; locked ones are left out.
int TQuestionStore::RemoveAbandoned(const QString &bank)
{
    QList<int> numbers;
    {
        // The numbers are collected first and the query goes out of scope with this block, so no
        // result is still open on the connection when the lock checks and deletes run.
        QSqlQuery rows =
            ExecSqlValues(MainConnection(),
                          QStringLiteral("SELECT [number] FROM [dbo].[qn] WHERE [bank] = ? AND [version] = "
                                         "-1 AND [status] = ?"),
                          {bank, int(qstNew)});
        while (rows.next())
            numbers << rows.value(0).toInt();
    }
    int removed = 0;
    for (int number : numbers) {
        // Serves only to form the lock name from bank and number; nothing is loaded into it.
        TQuestion key;
        key.SetBankName(bank);
        key.SetNumber(number);
        // The add takes the lock before it writes the row and gives it back only after the row is saved or gone: a
        // new row without a live lock has no editor left. A lock of a program that ended is stale, and passed over.
        if (TLock::IsLocked(MainConnection(), QStringLiteral("qn"), key.LockObject()))
            continue;
        RemoveUnsaved(bank, number);
        ++removed;
    }
    return removed;
}

// One bank's share of the set. Add fills Numbers, the first Load fills Batch and Rows, and RecNo
// then gives the position in Rows for a question number. Batch and Rows stay open for the later
// loads.
struct TQuestionSets::TBankSet {
    QString Bank;
    QList<int> Numbers;
    std::unique_ptr<TBankRowsBatch> Batch;
    TRecordset Rows;
    QHash<int, int> RecNo;
    bool Read = false;
};

TQuestionSets::TQuestionSets(int level) : fLevel(level) {}

// Defined here because destroying the banks' sets needs the full definition of TBankSet, which
// only this place has.
TQuestionSets::~TQuestionSets() = default;

void TQuestionSets::Add(const QString &bank, int number)
{
    auto &set = fBanks[bank.trimmed().toUpper()];
    if (!set) {
        set = std::make_unique<TBankSet>();
        set->Bank = bank.trimmed();
    }
    // Once the bank has been read, further numbers are ignored; Load answers false for them, as
    // for a number never added.
    if (!set->Read && !set->Numbers.contains(number))
        set->Numbers << number;
}

// The first call for a bank reads all its added numbers together, and later calls only pick their
// row. False means the question was not loaded from the set, and the caller is expected to read it
// by itself.
bool TQuestionSets::Load(TQuestion &question, const QString &bank, int number, int level)
{
    // The rows are fetched for the level given to the constructor, so a request for another level
    // cannot be served from them.
    if (level != fLevel)
        return false;
    const auto found = fBanks.find(bank.trimmed().toUpper());
    if (found == fBanks.end() || !found->second->Numbers.contains(number))
        return false;
    TBankSet &set = *found->second;
    if (!set.Read) {
        // Set before the rows are opened, so a failed read is not tried again for each question:
        // RecNo stays empty and the later calls return false.
        set.Read = true;
        set.Batch = std::make_unique<TBankRowsBatch>(set.Bank, -1, set.Numbers, level);
        set.Rows.SetCommandType(cmdText);
        set.Rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [version] = -1 AND "
                                               "[number] IN (%1)")
                                    .arg(NumberListSelect(MainConnection(), QStringLiteral(":ns"))));
        set.Rows.SetParams({{QStringLiteral(":b"), set.Bank}, {QStringLiteral(":ns"), NumberListValue(set.Numbers)}});
        set.Rows.SetUpdateTable(QStringLiteral("qn"));
        try {
            set.Rows.Open();
        } catch (const std::exception &) {
            // Each question is then read on its own by the caller, whose read says what failed as it always has.
            set.RecNo.clear();
            return false;
        }
        for (set.Rows.First(); !set.Rows.Eof(); set.Rows.Next())
            set.RecNo.insert(set.Rows.FieldByName(QStringLiteral("number"))->AsInteger(), set.Rows.RecNo());
    }
    // A number that was added but has no current row in the table has no position here.
    const auto at = set.RecNo.constFind(number);
    if (at == set.RecNo.constEnd())
        return false;
    // Moves the shared recordset to the question's row, so questions can be loaded in an order
    // other than that of the rows.
    set.Rows.SetRecNo(*at);
    const bool ok = question.PartialLoadFromFile(&set.Rows, level, set.Batch.get());
    question.SetTable(nullptr);
    return ok;
}

// LoadAnswerKeys builds this while loaded is still empty and fills the map afterwards, so fLoaded
// has to refer to the caller's map, not copy it.
TAnswerKeyRead::TAnswerKeyRead(QSqlDatabase &db, const QString &numbered, const TSqlParams &params,
                               std::map<int, std::shared_ptr<TQuestion>> &loaded)
    : fDb(db), fNumbered(numbered), fParams(params), fLoaded(loaded)
{
}

// The statement has to hold %1 where the number list goes; the list's parameter and :b are bound
// from fParams.
QSqlQuery TAnswerKeyRead::Select(const QString &sqlWithNumbers) const
{
    return ExecKeptSql(fDb, sqlWithNumbers.arg(fNumbered), fParams);
}

// Gives null for a number that is not in the map or has another style, so rows that do not belong
// to the question's present style are passed over.
TQuestion *TAnswerKeyRead::Question(int number, TQuestionStyle style) const
{
    const auto found = fLoaded.find(number);
    return found == fLoaded.end() || found->second->Style() != style ? nullptr : found->second.get();
}

// Adds one text per row to the questions of this style, with take filling in the answer. The table
// and answer columns are put into the statement as text, so they have to be fixed names and not
// user input.
void TAnswerKeyRead::Texts(const QString &table, const QString &answer, TQuestionStyle style,
                           const std::function<void(TQuestion &, TBaseQuestion &, const QSqlQuery &)> &take) const
{
    // Three columns come before the answer, so take finds the first answer column at q.value(3).
    // The order by language also sets the order in which texts are added.
    QSqlQuery q = ExecKeptSql(fDb,
                              QStringLiteral("SELECT [qnnumber], [language], [itemstyle], %1 FROM [dbo].[%2] "
                                             "WHERE [bank] = :b AND [version] = -1 AND [qnnumber] IN (%3) "
                                             "ORDER BY [qnnumber], [language]")
                                  .arg(answer, table, fNumbered),
                              fParams);
    while (q.next()) {
        TQuestion *question = Question(q.value(0).toInt(), style);
        if (!question)
            continue;
        std::unique_ptr<TBaseQuestion> text = CreateQuestionText(style, question);
        text->SetBankName(question->BankName());
        text->SetNumber(question->Number());
        text->SetVersion(-1);
        text->SetLanguage(q.value(1).toInt());
        text->SetItemNumbering(TNumberStyle(q.value(2).toInt()));
        // Runs before the text is added, so take must use the text it is given and not look for it
        // in the question's Texts.
        take(*question, *text, q);
        question->Texts().push_back(std::move(text));
    }
    q.finish();
}

// Sorts the questions by whether their style has its own answer-key reader. Those with one start
// as bare questions, which the reader fills; the others are loaded through LoadCurrent.
std::map<int, std::shared_ptr<TQuestion>> TQuestionStore::LoadAnswerKeys(const QString &bank, const QList<int> &numbers)
{
    std::map<int, std::shared_ptr<TQuestion>> loaded;
    if (numbers.isEmpty())
        return loaded;
    QSqlDatabase &db = MainConnection();
    TReadTransaction reads(db);
    const TAnswerKeyRead read(
        db, NumberListSelect(db, QStringLiteral(":ns")),
        {{QStringLiteral(":b"), bank.trimmed()}, {QStringLiteral(":ns"), NumberListValue(numbers)}}, loaded);
    // The questions' rows: their key, as stored, and their style.
    QList<int> others;
    std::set<int> reading;
    {
        QSqlQuery q = read.Select(QStringLiteral("SELECT [number], [style], [bank] FROM [dbo].[qn] WHERE [bank] = :b "
                                                 "AND [version] = -1 AND [number] IN (%1)"));
        while (q.next()) {
            const int number = q.value(0).toInt();
            // A row without a style counts as qsNone, not as style 0 by conversion of the null.
            const TQuestionStyle style = q.value(1).isNull() ? qsNone : TQuestionStyle(q.value(1).toInt());
            if (!QuestionStyleTraits(style).ReadAnswerKeys) {
                others << number;
                continue;
            }
            auto question = std::make_shared<TQuestion>(q.value(2).toString(), -1, number);
            question->SetStyle(style);
            loaded.emplace(number, std::move(question));
            // A set, so each style's reader runs once however many questions have that style.
            reading.insert(int(style));
        }
        q.finish();
    }
    // Runs after all the rows are read, because the readers look up their questions in loaded.
    for (const int style : reading)
        QuestionStyleTraits(TQuestionStyle(style)).ReadAnswerKeys(read);
    for (auto &[number, question] : LoadCurrent(bank, others, llAnswerKeys))
        loaded.emplace(number, std::move(question));
    return loaded;
}
