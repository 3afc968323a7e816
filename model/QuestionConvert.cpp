// Converting multiple true/false questions into single true/false questions: one new question per statement,
// its text the stem followed by the statement, for one question or for a whole bank.
#include "data/DbTransaction.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/STFQuestion.h"
#include "model/StyleRows.h"
#include "model/StyleVisitor.h"
#include "richtext/RichDocument.h"

#include <memory>

namespace
{

// The first stream, a blank, then the second, as one rich text.
QByteArray JoinRichTexts(const QByteArray &first, const QByteArray &second)
{
    // Each stream is a complete rich text of its own, so the two are joined as loaded documents
    // and written out once. Putting the bytes end to end would not give one document. Neither
    // argument is changed.
    TRichDocument joined;
    joined.LoadFromStream(first);
    joined.AddLine(QStringLiteral(" "));
    TRichDocument tail;
    tail.LoadFromStream(second);
    joined.Append(tail);
    return joined.SaveToStream();
}

// Convert uses this both to test whether the old title came from the question text and to make the
// new title, so both follow the same notion of a first line.
QString FirstLine(const QByteArray &stream)
{
    TRichDocument doc;
    doc.LoadFromStream(stream);
    return doc.Line(0);
}

// Finds the statistics of one statement within a test record by its item number. The pointer
// refers to an object the record owns, so it may be used only while the record lives. It is null
// when no item has that number or when the matching item is of another style.
const TMTFItemStats *StatementStats(const TQnStats &record, int itemNo)
{
    const TMTFItemStats *found = nullptr;
    for (const auto &item : record.Items())
        if (item->ItemNo() == itemNo) {
            // The items are held by a general type. The visitor hands over the object as
            // TMTFItemStats, and found stays null if it is not one.
            VisitSomeStyles(*item, [&](const TMTFItemStats &own) { found = &own; });
            break;
        }
    return found;
}

// The single true/false record of one test built from the statement's record in it.
std::unique_ptr<TSTFQnStats> ConvertStats(const TQnStats &record, int itemNo, const QString &bankName,
                                          TRecordset *table)
{
    // The fields that identify the test are filled before the statement is looked up, so a record
    // is returned even when the test holds nothing for that statement.
    auto stats = std::make_unique<TSTFQnStats>(bankName, table);
    stats->SetNumber(record.Number());
    stats->SetVersion(record.Version());
    stats->SetTestNo(record.TestNo());
    stats->SetTestDate(record.TestDate());
    stats->SetTestName(record.TestName());
    stats->SetNoOfCands(record.NoOfCands());
    // Records of one test differ only by subject and filter; without them two records would share one key.
    stats->SetSubject(record.Subject());
    stats->SetFilter(record.Filter());
    // A spread over the whole multi-statement question does not describe one statement, so the
    // value is marked as not available.
    stats->SetStdDev(NAN);
    const TMTFItemStats *item = StatementStats(record, itemNo);
    // Without figures for this statement the record goes back with its test details and candidate
    // count, and the item values keep what the constructor gave them.
    if (!item)
        return stats;
    // The statement's facility serves twice, as the mean of the new one-statement question and,
    // further down, as its facility.
    stats->SetMean(item->Facility());
    stats->SetAnswer(item->Answer());
    stats->SetCandsMulti(item->CandsMulti());
    stats->SetCandsBlank(item->CandsBlank());
    stats->SetCandsDontKnow(item->CandsDontKnow());
    stats->SetCandsFalse(item->CandsFalse());
    stats->SetCandsTrue(item->CandsTrue());
    stats->SetTopThirdRight(item->TopThirdRight());
    stats->SetMidThirdRight(item->MidThirdRight());
    stats->SetLowThirdRight(item->LowThirdRight());
    stats->SetTopThirdWrong(item->TopThirdWrong());
    stats->SetMidThirdWrong(item->MidThirdWrong());
    stats->SetLowThirdWrong(item->LowThirdWrong());
    stats->SetTopThirdVoid(item->TopThirdVoid());
    stats->SetMidThirdVoid(item->MidThirdVoid());
    stats->SetLowThirdVoid(item->LowThirdVoid());
    stats->SetTestMeanRight(item->TestMeanRight());
    stats->SetTestMeanWrong(item->TestMeanWrong());
    stats->SetTestMeanVoid(item->TestMeanVoid());
    stats->SetItemDisc(item->ItemDisc());
    stats->SetPointBiser(item->PointBiser());
    stats->SetFacility(item->Facility());
    stats->SetPentiles(item->Pentiles());
    return stats;
}

// AddChange reads an empty user as the logged-on user. When there is no such name, this supplies a
// fixed one so that the history line still has an author.
QString ConvertAuthor()
{
    const QString user = Defaults->CurrentUserName();
    return user.isEmpty() ? QStringLiteral("Administrator") : user;
}

} // namespace

QStringList TQuestion::Convert(const TCustomBank *newBank, TRecordset *newTable, int &nextNumber,
                               TQuestionStyle newStyle, TQuestionStyle oldStyle)
{
    QStringList failures;
    // The new style must be the one the old style names as its item style. A mismatch or a missing
    // bank or table returns an empty list and leaves nextNumber as it was, so the caller sees no
    // failure.
    if (!QuestionStyleTraits(oldStyle).HasItemStyle() || QuestionStyleTraits(oldStyle).ItemStyle != newStyle ||
        !newBank || !newTable)
        return failures;
    // Points into this question's own texts. It stays null when there is no text in the current
    // language or that text is not multiple true/false, and then nothing is written.
    const TMTFQuestion *source = nullptr;
    if (const TBaseQuestion *text = Text(Defaults->Language))
        VisitSomeStyles(*text, [&](const TMTFQuestion &own) { source = &own; });
    if (!source)
        return failures;
    const QString bankName = newBank->FileName();
    // Kept for the failure path. If numbering starts at 12 and the third statement fails after 12
    // and 13 were saved, both are undone and nextNumber returns to 12.
    const int firstNumber = nextNumber;
    QSqlDatabase &db = MainConnection();
    try {
        // The statements of one question convert together or not at all, so a failure leaves no half question
        // and no gap in the numbers.
        TTransaction transaction(db);
        // Decided once, before the loop. A title equal to the first line of the stem is taken as
        // derived from the text, and each new question then gets the first line of its own joined
        // text. A title that differs is copied unchanged.
        const bool titleFromText = Defaults->QuestionTitleFromQuestionText() && fTitle == FirstLine(source->Text());
        for (int i = 0; i < int(source->Items().size()); ++i) {
            const TMTFItem *statement = source->MTFItem(i);
            if (!statement)
                continue;
            TQuestion converted;
            converted.SetBankName(bankName);
            converted.SetNumber(nextNumber);
            converted.SetVersion(fVersion);
            converted.SetStyle(qsSingleTF);
            converted.SetTitle(fTitle);
            converted.SetSynopsis(fSynopsis);
            converted.SetComments(fComments);
            converted.SetCreator(fCreator);
            converted.SetCreatedDate(fCreatedDate);
            converted.SetChanger(fChanger);
            converted.SetChangedDate(Date());
            converted.GetChanges() = fChanges;
            // Must follow the copy of the history: the new line goes on top of the copied ones,
            // and assigning the history afterwards would lose it.
            converted.AddChange(ConvertAuthor(),
                                QStringLiteral("Converted from Multiple True/False ") + Defaults->QuestionLabel);
            converted.SetStatus(fStatus);
            converted.SetUserStatus(fUserStatus);
            converted.SetSkill(fSkill);
            converted.SetSubject(fSubject);
            converted.SetQnTime(fQnTime);
            converted.SetDocuments(fDocuments);
            converted.SetCrossRef(fCrossRef);
            converted.SetPersonnel(fPersonnel);
            converted.SetEquipment(fEquipment);
            converted.Categories() = fCategories;
            converted.Keywords() = fKeywords;
            converted.Linked() = fLinked;
            converted.Related() = fRelated;

            auto text = std::make_unique<TSTFQuestion>(&converted);
            text->SetLanguage(Defaults->Language);
            // Set before the title, which may be read back from this joined text a few lines
            // below.
            text->SetText(JoinRichTexts(source->Text(), statement->Text()));
            if (titleFromText)
                converted.SetTitle(FirstLine(text->Text()));
            text->SetFeedback(JoinRichTexts(source->Feedback(), statement->Feedback()));
            text->SetItemNumbering(newBank->ItemNumbering());
            text->SetItemSeparator(newBank->ItemSeparator());
            // Scores, pass mark and columns belong to the whole question and are the same for each
            // new one; the answer below comes from the single statement.
            text->SetCorrect(source->Correct());
            text->SetIncorrect(source->Incorrect());
            text->SetVoid(source->Void());
            text->SetPassMark(source->PassMark());
            text->SetColumns(source->Columns());
            text->SetAnswer(statement->Answer());
            // One new record per test record of the source. The loop index i is matched against
            // the item number in the statistics, so it must remain the statement's position even
            // when earlier entries were skipped.
            for (const auto &record : source->Stats())
                text->Stats().push_back(ConvertStats(*record, i, bankName, newTable));
            converted.Texts().push_back(std::move(text));

            // Puts the table into insert state, which the save then fills. A failure from here on
            // can leave that row pending, which is why the handler checks the state.
            newTable->Append();
            converted.PartialSaveToFile(newTable, bankName, llAll);
            converted.SetTable(nullptr);
            // The save takes another number when this one was taken meanwhile; the next follows it.
            nextNumber = converted.Number() + 1;
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        // The transaction object went out of scope before this handler runs. What remains is to
        // restore the number, drop a pending row and reread the table so that it no longer shows
        // undone rows.
        nextNumber = firstNumber;
        if (newTable->State() == dsInsert || newTable->State() == dsEdit)
            newTable->Cancel();
        if (newTable->Active())
            newTable->Requery();
        const auto *ex = dynamic_cast<const Exception *>(&e);
        failures << QStringLiteral("%1 %2: %3")
                        .arg(Defaults->QuestionLabel)
                        .arg(fNumber)
                        .arg(ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
    }
    return failures;
}

bool TBank::Convert(TBank *newBank, TQuestionStyle oldStyle, TQuestionStyle newStyle, QStringList *failures,
                    const std::function<void(int done, int count)> &progress)
{
    if (!newBank)
        return false;
    QSqlDatabase &db = MainConnection();
    const QString source = FileName().trimmed();
    const QString target = newBank->FileName().trimmed();
    using stylerows::OpenSelection;

    {
        // Categories are copied and committed before any question, since the new questions take
        // over the category lists of the old ones. An error here leaves the method as an exception
        // instead of being added to failures.
        TTransaction transaction(db);
        TRecordset from;
        OpenSelection(from, QStringLiteral("cat"), QStringLiteral("[bank] = :b"), {{QStringLiteral(":b"), source}},
                      QStringLiteral("[catnumber]"));
        TRecordset to;
        OpenSelection(to, QStringLiteral("cat"), QStringLiteral("[bank] = :b"), {{QStringLiteral(":b"), target}});
        for (from.First(); !from.Eof(); from.Next()) {
            to.Append();
            // Copies by column name and skips id, which belongs to the source row. The bank column
            // is copied too and then overwritten with the target, so the order of these steps
            // matters.
            for (const QString &column : from.FieldNames())
                if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
                    to.FieldByName(column)->SetValue(from.FieldByName(column)->Value());
            to.FieldByName(QStringLiteral("bank"))->SetAsString(target);
            to.Post();
        }
        transaction.Commit();
    }

    // The keys are read completely before any writing starts. Each version is an entry of its own:
    // question 7 in versions 1 and 2, with three statements each, yields six new questions.
    QList<QPair<int, int>> keys;
    {
        QSqlQuery q = ExecSql(db,
                              QStringLiteral("SELECT [number], [version] FROM [dbo].[qn] WHERE [bank] = :b ORDER BY "
                                             "[number], [version]"),
                              {{QStringLiteral(":b"), source}});
        while (q.next())
            keys.append({q.value(0).toInt(), q.value(1).toInt()});
    }

    // One recordset on the target bank's rows serves all questions. Its rows come from a query
    // text, so the table to write to is named separately.
    TRecordset newTable;
    newTable.SetCommandType(cmdText);
    newTable.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b"));
    newTable.SetParams({{QStringLiteral(":b"), target}});
    newTable.SetUpdateTable(QStringLiteral("qn"));
    newTable.Open();

    bool allConverted = true;
    int nextNumber = 1;
    int done = 0;
    if (progress)
        progress(done, int(keys.size()));
    // The questions are written in batches, one commit for each instead of one per question; each question still
    // converts in a transaction of its own inside the batch, so one that fails undoes only itself.
    constexpr int kQuestionsPerCommit = 50;
    std::unique_ptr<TTransaction> batch;
    QList<int> batchNumbers;
    int batchFirstNumber = nextNumber;
    // Does nothing without an open batch, so the call after the loop is harmless when the last
    // question just filled one. Resetting the batch makes the loop open the next one when another
    // question comes.
    const auto commitBatch = [&] {
        if (!batch)
            return;
        try {
            batch->Commit();
        } catch (const std::exception &e) {
            // Nothing of the batch was written: its questions are reported and their numbers are free again.
            allConverted = false;
            // If the batch began at 201 and its questions had used numbers up to 400, numbering
            // resumes at 201.
            nextNumber = batchFirstNumber;
            const auto *ex = dynamic_cast<const Exception *>(&e);
            const QString reason = ex ? ex->Message() : QString::fromLocal8Bit(e.what());
            if (failures)
                for (int number : batchNumbers)
                    *failures << QStringLiteral("%1 %2: %3").arg(Defaults->QuestionLabel).arg(number).arg(reason);
            if (newTable.State() == dsInsert || newTable.State() == dsEdit)
                newTable.Cancel();
            newTable.Requery();
        }
        batch.reset();
        batchNumbers.clear();
    };
    for (const auto &[number, version] : keys) {
        if (!batch) {
            batch = std::make_unique<TTransaction>(db);
            batchFirstNumber = nextNumber;
        }
        TQuestion question;
        // A question that cannot be read is reported at once and stays out of batchNumbers, so a
        // later commit failure does not report it again.
        if (!question.PartialLoadFromDatabase(source, number, llAll, version)) {
            allConverted = false;
            if (failures)
                *failures << QStringLiteral("%1 %2 could not be read.").arg(Defaults->QuestionLabel).arg(number);
        } else if (const QStringList problems = question.Convert(newBank, &newTable, nextNumber, newStyle, oldStyle);
                   !problems.isEmpty()) {
            allConverted = false;
            if (failures)
                *failures << problems;
        } else {
            batchNumbers << number;
        }
        // Counts source questions, not the rows written: 50 questions of four statements make 200
        // new questions in one commit. Failed ones do not count.
        if (int(batchNumbers.size()) >= kQuestionsPerCommit)
            commitBatch();
        if (progress) {
            try {
                progress(++done, int(keys.size()));
            } catch (...) {
                // What was converted so far stays written, as if each question had been committed on its own.
                commitBatch();
                throw;
            }
        }
    }
    // Writes the remainder, for example the last 20 of 120 questions after two full batches. It
    // must precede the return, because a failed commit still changes allConverted.
    commitBatch();
    return allConverted;
}
