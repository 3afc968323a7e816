/*
 * Holds the questions of an examination version in row order and joins them to the bank questions
 * they name. Fill comes first and makes one TExamQn per row; FillBankQuestions then gathers the
 * bank questions, bank by bank, and hands each held question its sub-tests. When fWhole shows that
 * the list already holds the version asked for, the names come from memory instead of a query.
 * Look-ups from a placed question to its bank question go through fBankQuestionIndex, with slower
 * searches behind it.
 */
#include "model/exam/ExamQnList.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamError.h"
#include <QHash>
#include <QMap>

#include <algorithm>

namespace
{

// A recordset is given an empty name for the main connection and the real name for any other.
QString ConnectionNameOf(const QSqlDatabase &db)
{
    return db.connectionName() == TdmTHADOData::MainConnectionName() ? QString() : db.connectionName();
}

} // namespace

TExamQnList::TExamQnList() : fConnection(MainConnection()), fBankQuestions(std::make_unique<TDisplayQuestionList>())
{
    fBankQuestions->SetConnection(fConnection);
    // Sorted and without duplicates, so a sub-test shared by many questions is listed once.
    fSubTests.SetSorted(true);
    fSubTests.SetDuplicates(dupIgnore);
}

TExamQnList::~TExamQnList() = default;

// The display list runs its own queries, so both must change together. Questions already held are
// not read again.
void TExamQnList::SetConnection(const QSqlDatabase &db)
{
    fConnection = db;
    fBankQuestions->SetConnection(db);
}

void TExamQnList::Clear()
{
    fItems.clear();
    // Reset along with the items, or FillBankQuestions would take the emptied list for the
    // complete version.
    fWhole.reset();
}

void TExamQnList::Fill()
{
    if (!fExam)
        return;
    auto rows = std::make_unique<TRecordset>();
    rows->SetConnectionName(ConnectionNameOf(fConnection));
    rows->SetCommandType(cmdText);
    rows->SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] = :v ORDER BY [examqnno]"));
    rows->SetParams({{QStringLiteral(":e"), fExam->ExamNo()}, {QStringLiteral(":v"), fExam->Version()}});
    rows->SetUpdateTable(QStringLiteral("examqn"));
    rows->Open();
    TExam *exam = fExam;
    // The examination is set before the row is read; LoadColumns then takes the examination number
    // from the row itself.
    Fill(
        rows.get(), exam->ExamNo(), [exam](TExamQn *qn) { qn->SetCurrentExam(exam); }, exam->Version());
    // Each question keeps a plain pointer to this recordset, so it must live as long as they do.
    // The previous one is released only now, after the inner Fill has cleared the questions that
    // pointed to it.
    fRows = std::move(rows);
    // Set last because the inner Fill calls Clear, which resets it, and so that a fill that raises
    // is not taken for complete.
    fWhole = {exam->ExamNo(), exam->Version()};
}

void TExamQnList::Fill(TRecordset *table, int examNo, const std::function<void(TExamQn *)> &beforeLoad, int version)
{
    Clear();
    if (!table)
        return;
    // The version's item rows by the number their question row carries.
    const QHash<int, std::vector<int>> itemsOf = TExamQn::ReadItemNumbers(fConnection, examNo, version);
    if (!table->Active())
        table->Open();
    fItems.reserve(size_t(table->RecordCount()));
    // Looked up once, after the table is open, and used for every row.
    const TExamQn::TColumns columns(*table);
    for (table->First(); !table->Eof(); table->Next()) {
        // All questions share the one table, whose cursor moves on, so a question's row must be
        // located again before it is edited.
        auto qn = std::make_unique<TExamQn>(table);
        if (beforeLoad)
            beforeLoad(qn.get());
        // No option is passed, as the item numbers were read for the whole version above. A row
        // outside its block stops the fill instead of being skipped, so the list is not taken for
        // complete without it.
        if (!qn->LoadColumns(columns, 0))
            throw EExamError(QStringLiteral("Question number %1 of examination %2 lies outside the block of its "
                                            "version.")
                                 .arg(table->FieldByName(QStringLiteral("examqnno"))->AsString())
                                 .arg(examNo));
        // Must follow LoadColumns, which sets the version and position that make up the key.
        qn->TakeItemNumbers(itemsOf);
        fItems.push_back(std::move(qn));
    }
}

void TExamQnList::FillBankQuestions(int examNo, int version, TDisplayQuestionOptions options)
{
    fBankQuestions->Clear();
    fBankQuestionIndex.clear();
    // The bank questions each version row names, by bank (as the bank spells it in the first row naming it).
    QMap<QString, QPair<QString, QList<int>>> numbersOf;
    // The style each row's bank question had when the row was added, which it is expected to have still.
    QMap<QString, std::map<int, TQuestionStyle>> stylesOf;
    const auto name = [&](const QString &bank, int number) {
        // Names differing only in case fall into one group, so each bank is filled once.
        auto &entry = numbersOf[bank.toUpper()];
        if (entry.first.isEmpty())
            entry.first = bank;
        // The stems of an extended-matching question occupy several rows with the same bank
        // number, which is wanted only once.
        if (!entry.second.contains(number))
            entry.second << number;
    };
    if (fWhole == std::pair{examNo, version}) {
        // The list holds every row of the version already.
        for (const auto &qn : fItems) {
            name(qn->BankName(), qn->BankQnNo());
            // When a bank question is named by several rows, emplace keeps the style of the first.
            stylesOf[qn->BankName().toUpper()].emplace(qn->BankQnNo(), qn->Style());
        }
        // Gives the numbers the ascending order the query in the other branch asks for.
        for (auto &entry : numbersOf)
            std::sort(entry.second.begin(), entry.second.end());
    } else {
        // Finished once read, so the connection keeps the statement for the next time the view opens.
        QSqlQuery q = ExecKeptSql(fConnection,
                                  QStringLiteral("SELECT DISTINCT e.[bankname], e.[bankqnno] FROM [dbo].[examqn] e "
                                                 "WHERE e.[examno] = :e AND e.[version] = :v ORDER BY e.[bankname], "
                                                 "e.[bankqnno]"),
                                  {{QStringLiteral(":e"), examNo}, {QStringLiteral(":v"), version}});
        while (q.next())
            name(q.value(0).toString(), q.value(1).toInt());
        q.finish();
    }
    const TDisplayQuestionOptions all =
        options | TDisplayQuestionOptions{dqoCategories, dqoItems, dqoObjectives, dqoBank};
    for (auto it = numbersOf.cbegin(); it != numbersOf.cend(); ++it) {
        fBankQuestions->SetBankName(it.value().first);
        TDisplayQuestionCondition condition;
        condition.Numbers = it.value().second;
        // Empty when the names came from the query, which reads no styles.
        condition.ExpectedStyles = stylesOf.value(it.key());
        fBankQuestions->Fill(all, condition);
    }
    fBankQuestionIndex.reserve(fBankQuestions->Count());
    for (int i = 0; i < fBankQuestions->Count(); ++i) {
        // The bank name is folded just as BankQuestionIndex folds it; the two must stay alike or
        // the quick look-up finds nothing.
        const QPair<QString, int> key{fBankQuestions->EntryBank(i).toCaseFolded(), fBankQuestions->EntryNumber(i)};
        // Of several entries with the same key the first is kept.
        if (!fBankQuestionIndex.contains(key))
            fBankQuestionIndex.insert(key, i);
    }
    fSubTests.Clear();
    // Under a sub-test setting that names no field no question has sub-tests: its bank question is not made
    // for them, only when its row is first drawn.
    const QString &field = Defaults->SubTestField;
    const bool named =
        field.compare(QLatin1String("category"), Qt::CaseInsensitive) == 0 || TQuestion::IsObjectiveKind(field);
    for (const auto &qn : fItems) {
        const int index = BankQuestionIndex(qn.get());
        // A question whose bank question was not found keeps the sub-tests and flag it has.
        if (index < 0)
            continue;
        if (!named) {
            qn->SubTests() = TStringList();
            qn->SetInSubTest(false);
            continue;
        }
        TDisplayQuestion *bankQuestion = fBankQuestions->Items(index);
        qn->SubTests() = bankQuestion->GetSubTestList();
        qn->SetInSubTest(qn->SubTests().Count() > 0);
        // Blank sub-tests stay in the question's own list but are left out of the combined one.
        for (int i = 0; i < qn->SubTests().Count(); ++i)
            if (!qn->SubTests()[i].trimmed().isEmpty())
                fSubTests.Add(qn->SubTests()[i]);
    }
}

TDisplayQuestion *TExamQnList::FindBankQuestion(const TExamQn *question) const
{
    const int index = BankQuestionIndex(question);
    return index >= 0 ? fBankQuestions->Items(index) : nullptr;
}

// Tries three ways in turn: the index built by FillBankQuestions, the list's own search, and a
// walk through all entries. Returns -1 when none finds the question.
int TExamQnList::BankQuestionIndex(const TExamQn *question) const
{
    if (!question)
        return -1;
    // The entry found by name and number, while it still is where it was found.
    const auto known = fBankQuestionIndex.constFind({question->BankName().toCaseFolded(), question->BankQnNo()});
    // The display list may have changed since the index was built, so the remembered place is
    // checked for range, number and bank name before it is used.
    if (known != fBankQuestionIndex.constEnd() && known.value() < fBankQuestions->Count() &&
        fBankQuestions->EntryNumber(known.value()) == question->BankQnNo() &&
        fBankQuestions->EntryBank(known.value()).compare(question->BankName(), Qt::CaseInsensitive) == 0)
        return known.value();
    const int index = fBankQuestions->IndexOf(TDisplayQuestionList::Index(question->BankName(), question->BankQnNo()));
    if (index >= 0)
        return index;
    // Bank names compare without regard to case; the entries answer without being made.
    for (int i = 0; i < fBankQuestions->Count(); ++i)
        if (fBankQuestions->EntryBank(i).compare(question->BankName(), Qt::CaseInsensitive) == 0 &&
            fBankQuestions->EntryNumber(i) == question->BankQnNo())
            return i;
    return -1;
}
