/*
 * Reads and writes examinations: their rows in exams, their question rows in examqn and the chosen
 * items in examitem. Version -1 is the working copy and stored versions count up from 0; the
 * version is also part of each stored question number, which ExamKey composes and takes apart.
 * Save, CreateCopy, NewVersion, DeleteVersion and Randomise open a TExamWrite and commit it
 * themselves. DeleteRows, Renumber, ReplaceItems and SetTestFlag open none, so a caller that needs
 * several of them to succeed together must hold one. Updates of exams and examqn move the row
 * version on, which is how Save and ReplaceItems notice that someone else has written.
 */
#include "model/exam/ExamStore.h"

#include "data/Defaults.h"
#include "data/Field.h"
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamError.h"
#include "util/TLHVDefs.h"

#include <QSqlQuery>

#include <algorithm>

namespace
{

// The working copy's row of an examination: the one row of table exams that describes it (an old row without a
// version counts as it).
const char *const kWorkingRow = "[examno] = ? AND COALESCE([version], -1) = -1";

// Takes the first column of the first row. A MAX over no rows still returns one row holding null,
// so whenNull covers that case as well as an empty result.
int IntValue(const QSqlDatabase &db, const QString &bracketSql, const QVariantList &values, int whenNull)
{
    QSqlQuery q = ExecSqlValues(db, bracketSql, values);
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : whenNull;
}

// Opens an editable recordset: sql chooses the rows and updateTable names the table that posted
// changes go to. Everything is set before Open, and the caller owns the result.
std::unique_ptr<TRecordset> Table(const QSqlDatabase &db, const QString &sql, const TSqlParams &params,
                                  const QString &updateTable)
{
    auto rows = std::make_unique<TRecordset>();
    rows->SetConnectionName(db.connectionName());
    rows->SetCommandType(cmdText);
    rows->SetCommandText(sql);
    rows->SetParams(params);
    rows->SetUpdateTable(updateTable);
    rows->Open();
    return rows;
}

// Placeholders for an IN list: 3 gives "?, ?, ?". A count of 0 gives an empty text, which would
// leave "IN ()", so the callers return early for an empty list.
QString Marks(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

EExamError Taken(int examNo)
{
    return EExamError(QStringLiteral("%1 \"%2\" already exists.").arg(Defaults->ExamLabel).arg(examNo));
}

} // namespace

bool TExamRow::Deleted() const
{
    return Status == esDeleted;
}

// The transaction is a member and so starts before the body asks for the lock. Code that checks a
// state and then writes on the strength of it must construct this first, and must call Commit for
// the changes to stay.
TExamWrite::TExamWrite(QSqlDatabase &db, int examNo) : fTransaction(db)
{
    // The scope New Version has always taken, so every writer of the examination queues behind the same lock.
    LockNextId(db, QStringLiteral("examqn"), QStringLiteral("[examno] = :examno"),
               {{QStringLiteral(":examno"), examNo}});
}

TExamStore::TExamStore(const QSqlDatabase &db) : fDb(db) {}

TExamStore::TExamStore() : fDb(MainConnection()) {}

std::unique_ptr<TRecordset> TExamStore::ExamTable(int examNo)
{
    return Table(fDb,
                 QStringLiteral("SELECT * FROM [dbo].[exams] WHERE [examno] = :e AND COALESCE([version], -1) = -1"),
                 {{QStringLiteral(":e"), examNo}}, QStringLiteral("exams"));
}

// Returns null for a number below 1 without asking the database. The examination takes ownership
// of the open recordset before LoadFromFile runs, so its fields are read from the rows it keeps.
std::unique_ptr<TExam> TExamStore::Load(int examNo)
{
    if (examNo < 1)
        return nullptr;
    // Nothing only for an examination that has no row: a read that fails raises, so that a window can say why
    // instead of calling the examination missing.
    auto rows = ExamTable(examNo);
    if (rows->IsEmpty())
        return nullptr;
    rows->First();
    auto exam = std::make_unique<TExam>();
    exam->OwnExamTable(std::move(rows));
    exam->LoadFromFile();
    return exam;
}

// The row loaded is still the working copy's; only the version number is set on the object.
// Whether the version has any questions is not checked here.
std::unique_ptr<TExam> TExamStore::LoadVersion(int examNo, int version)
{
    auto exam = Load(examNo);
    if (exam)
        exam->SetVersion(version);
    return exam;
}

// No row gives esNone, which CreateCopy relies on to see that a number is free. A row that exists
// is reported as at least esInactive, so a null status, read as 0, cannot fall below that.
int TExamStore::Status(int examNo)
{
    QSqlQuery q =
        ExecSqlValues(fDb, QStringLiteral("SELECT [status] FROM [dbo].[exams] WHERE ") + kWorkingRow, {examNo});
    return q.next() ? std::max(q.value(0).toInt(), int(esInactive)) : int(esNone);
}

// Reads the status from the database rather than from an object in memory, so a lock set since the
// examination was opened is noticed.
void TExamStore::RefuseLocked(int examNo)
{
    if (Status(examNo) == esActive)
        throw EExamError(QStringLiteral("%1 %2 has been locked since it was opened here, so its %3s cannot be changed. "
                                        "Close it and open it again to see it as it is now.")
                             .arg(Defaults->ExamLabel)
                             .arg(examNo)
                             .arg(Defaults->QuestionLabel));
}

bool TExamStore::InUse(int examNo)
{
    QSqlQuery q =
        ExecSqlValues(fDb, QStringLiteral("SELECT [inuse] FROM [dbo].[exams] WHERE ") + kWorkingRow, {examNo});
    return q.next() && q.value(0).toInt() != 0;
}

// The condition names only the number, so every row of the examination in exams takes the status.
// The row version moves too, so a Save of an examination read earlier is refused instead of
// putting the old status back. Returns 0 when there is no such examination.
int TExamStore::SetStatus(int examNo, int status)
{
    QVariantList values{status};
    // Called between the status and the number because the values it binds belong between theirs
    // in the statement.
    const QString bump = RowVersionBumpValues(values);
    values << examNo;
    return ExecSqlValues(fDb, QStringLiteral("UPDATE [dbo].[exams] SET [status] = ?, %1 WHERE [examno] = ?").arg(bump),
                         values)
        .numRowsAffected();
}

// One above the highest number, or 1 for an empty table. With numbers 1, 2 and 7 it gives 8, so
// gaps are not refilled. Nothing is reserved: CreateCopy checks the number again under its lock.
int TExamStore::ProposedNumber()
{
    return IntValue(fDb, QStringLiteral("SELECT MAX([examno]) FROM [dbo].[exams]"), {}, 0) + 1;
}

void TExamStore::Create(TExam &exam)
{
    CreateCopy(exam, 0);
}

// Adds the examination's row and, when fromExamNo is above 0, copies that examination's working
// questions to the new working copy; its stored versions are not copied. Create passes 0 and so
// gets a row without questions.
void TExamStore::CreateCopy(TExam &exam, int fromExamNo)
{
    const int examNo = exam.ExamNo();
    if (examNo < 1)
        throw EExamError(QStringLiteral("%1 number %2 is not valid.").arg(Defaults->ExamLabel).arg(examNo));
    TExamWrite write(fDb, examNo);
    // Numbers are checked and taken under the lock every new examination takes.
    LockNextId(fDb, QStringLiteral("exams"));
    if (Status(examNo) != esNone)
        throw Taken(examNo);
    auto rows = ExamTable(examNo);
    rows->Append();
    exam.WriteColumns(*rows);
    rows->Post();
    if (fromExamNo > 0)
        sp_ExamCopy(fDb, fromExamNo, -1, examNo, -1);
    write.Commit();
    // Set only after the commit, so an examination whose creation failed keeps the row version it
    // had.
    exam.SetRowVersion(0);
}

// Writes the object's columns over the stored working row. A negative row version skips the
// comparison with the stored count and overwrites whatever is there; a missing row raises.
void TExamStore::Save(TExam &exam)
{
    TExamWrite transaction(fDb, exam.ExamNo());
    auto rows = ExamTable(exam.ExamNo());
    if (rows->IsEmpty())
        throw EExamError(Defaults->ExamLabel + QStringLiteral(" was not found."));
    rows->First();
    rows->Edit();
    exam.WriteColumns(*rows);
    // Names the count the examination was read with: a row someone else saved since is not replaced.
    if (exam.RowVersion() >= 0)
        rows->SetExpectedVersion(exam.RowVersion());
    rows->Post();
    // The count is read back from the posted row but handed to the object only after Commit, so a
    // failed save leaves the object with the count it was read with.
    const qint64 saved = rows->FieldByName(kRowVersionColumn)->AsInteger();
    transaction.Commit();
    exam.SetRowVersion(saved);
}

// Writes only the changer, the date and a style that was still qsNone, by loading a fresh copy and
// saving that. Other edits pending in exam are therefore not stored by this call. Returns false
// when the examination has no row.
bool TExamStore::Stamp(TExam &exam, const QString &changer, int style)
{
    std::unique_ptr<TExam> stored = Load(exam.ExamNo());
    if (!stored)
        return false;
    // The examination still holds the stored row unless someone else saved it since; only then is the stamped
    // row the one it holds.
    const bool current = stored->RowVersion() == exam.RowVersion();
    stored->SetChanger(changer);
    stored->SetChangeDate(Date());
    if (stored->Style() == qsNone && style != qsNone)
        stored->SetStyle(static_cast<TQuestionStyle>(style));
    Save(*stored);
    exam.SetChanger(stored->Changer());
    exam.SetChangeDate(stored->ChangeDate());
    exam.SetStyle(stored->Style());
    // If exam was read at count 4 and the stored row was also at 4, exam takes the new count and
    // can be saved later. If the stored row was already at 6, exam stays at 4, so its own later
    // Save is still refused and does not overwrite the other user's change.
    if (current)
        exam.SetRowVersion(stored->RowVersion());
    return true;
}

// The result columns are read by position, so a change to the SELECT list must be matched in the
// loop below. The join is a LEFT JOIN so that examinations without questions stay in the list.
// Versions includes the working copy: question rows in versions -1, 0 and 1 count as 3.
std::vector<TExamRow> TExamStore::List(bool deletedVisible)
{
    // The first question's bank, the working copy's count and the count of versions (none without rows) for
    // every examination, in one statement.
    QString sql =
        QStringLiteral("SELECT e.[examno], e.[examdate], e.[examname], e.[status], e.[inuse], e.[style], "
                       "(SELECT MAX(b.[name]) FROM [dbo].[banks] b, [dbo].[examqn] q WHERE q.[examno] = e.[examno] "
                       "AND q.[version] = -1 AND q.[examqnno] = ? AND b.[filename] = q.[bankname]), "
                       "(SELECT COUNT(*) FROM [dbo].[examqn] q WHERE q.[examno] = e.[examno] AND q.[version] = -1), "
                       "v.[versions] "
                       "FROM [dbo].[exams] e LEFT JOIN (SELECT [examno], COUNT(DISTINCT [version]) AS [versions] "
                       "FROM [dbo].[examqn] GROUP BY [examno]) v ON v.[examno] = e.[examno]");
    // This value comes first because its placeholder stands in the SELECT list, ahead of the one
    // the WHERE clause may add.
    QVariantList values{ExamKey::StoredNumber(-1, 1)};
    if (!deletedVisible) {
        sql += QStringLiteral(" WHERE e.[status] <> ?");
        values << int(esDeleted);
    }
    sql += QStringLiteral(" ORDER BY e.[examno]");
    QSqlQuery q = ExecSqlValues(fDb, sql, values);
    std::vector<TExamRow> rows;
    while (q.next()) {
        TExamRow row;
        row.ExamNo = q.value(0).toInt();
        row.ExamDate = StoredDateTimeValue(q.value(1));
        row.Name = q.value(2).toString();
        row.Status = q.value(3).toInt();
        row.InUse = q.value(4).toInt() != 0;
        row.Style = q.value(5).toInt();
        row.Bank = q.value(6).toString();
        row.Questions = q.value(7).toInt();
        row.Versions = q.value(8).isNull() ? 0 : q.value(8).toInt();
        rows.push_back(row);
    }
    return rows;
}

// Empty both when the working copy has no question at position 1 and when that question's bank
// name is blank.
QString TExamStore::FirstQuestionBank(int examNo)
{
    QSqlQuery q = ExecSqlValues(fDb,
                                QStringLiteral("SELECT [bankname] FROM [dbo].[examqn] WHERE [examno] = ? AND "
                                               "[version] = -1 AND [examqnno] = ?"),
                                {examNo, ExamKey::StoredNumber(-1, 1)});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

// Looks through every version, not only the working copy; DISTINCT keeps a question placed in
// several versions to one entry.
QList<int> TExamStore::PlacedBankQuestions(int examNo, const QString &bank)
{
    QSqlQuery q = ExecSqlValues(fDb,
                                QStringLiteral("SELECT DISTINCT [bankqnno] FROM [dbo].[examqn] WHERE [examno] = ? AND "
                                               "[bankname] = ? ORDER BY [bankqnno]"),
                                {examNo, bank});
    QList<int> numbers;
    while (q.next())
        numbers << q.value(0).toInt();
    return numbers;
}

namespace
{

// RefRows reads these columns by position, so their order and the order of the values there must
// change together.
const char *const kRefColumns = "[examqnno], [bankname], [bankqnno], [testqn], [bankitemno], [style]";

std::vector<TExamQnRef> RefRows(QSqlQuery q)
{
    std::vector<TExamQnRef> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                        q.value(4).toInt(), q.value(5).toInt()});
    return rows;
}

} // namespace

std::vector<TExamQnRef> TExamStore::AllRows(int examNo)
{
    return RefRows(ExecSqlValues(fDb,
                                 QStringLiteral("SELECT %1 FROM [dbo].[examqn] WHERE [examno] = ? ORDER BY "
                                                "[examqnno]")
                                     .arg(QLatin1String(kRefColumns)),
                                 {examNo}));
}

std::vector<TExamQnRef> TExamStore::Rows(int examNo, int version)
{
    return RefRows(ExecSqlValues(fDb,
                                 QStringLiteral("SELECT %1 FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = ? "
                                                "ORDER BY [examqnno]")
                                     .arg(QLatin1String(kRefColumns)),
                                 {examNo, version}));
}

// Gives -1 both for an examination with only working questions and for one with no questions at
// all. HasWorkingQuestions tells the two apart.
int TExamStore::LastVersion(int examNo)
{
    return IntValue(fDb, QStringLiteral("SELECT MAX([version]) FROM [dbo].[examqn] WHERE [examno] = ?"), {examNo}, -1);
}

bool TExamStore::HasWorkingQuestions(int examNo)
{
    return IntValue(fDb, QStringLiteral("SELECT COUNT(*) FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = -1"),
                    {examNo}, 0) > 0;
}

// Copies the working questions to the next free version and returns its number. The check and the
// choice of number both come after the write scope is taken, so two callers cannot settle on the
// same version: with 0 and 1 stored, the first makes 2 and the second 3.
int TExamStore::NewVersion(int examNo)
{
    TExamWrite write(fDb, examNo);
    if (examNo < 1 || !HasWorkingQuestions(examNo))
        throw EExamError(QStringLiteral("%1 %2 has no questions, so no new version can be made of it.")
                             .arg(Defaults->ExamLabel)
                             .arg(examNo));
    // With working-copy rows MAX is at least -1, so the first stored version is 0 and none is skipped.
    const int version = std::max(LastVersion(examNo), -1) + 1;
    sp_ExamCopy(fDb, examNo, -1, examNo, version);
    write.Commit();
    return version;
}

// The working copy cannot be removed here, since a negative version is refused. Deleting 1 of the
// stored versions 0, 1 and 2 removes the rows of 1 and turns 2 into 1.
void TExamStore::DeleteVersion(int examNo, int version)
{
    TExamWrite write(fDb, examNo);
    if (version < 0 || version > LastVersion(examNo))
        throw EExamError(QStringLiteral("Version %1 of %2 %3 does not exist.")
                             .arg(version + 2)
                             .arg(Defaults->ExamLabel)
                             .arg(examNo));
    sp_ExamDeleteVersion(fDb, examNo, version);
    // The later versions move down by one, so stored versions stay numbered without gaps; their question and
    // examination rows count the move as every writer of them does.
    for (const char *table : {"examqn", "examitem"}) {
        const bool versioned = qstrcmp(table, "examqn") == 0;
        // The stored question number carries its version as a multiple of Block, so it must drop
        // by one Block when the version drops by one. Otherwise version and number would disagree,
        // and items would no longer match a number built from the new version.
        QVariantList values{ExamKey::Block};
        const QString bump = versioned ? QStringLiteral(", ") + RowVersionBumpValues(values) : QString();
        values << examNo << version;
        ExecSqlValues(fDb,
                      QStringLiteral("UPDATE [dbo].[%1] SET [version] = [version] - 1, [examqnno] = [examqnno] - ?%2 "
                                     "WHERE [examno] = ? AND [version] > ?")
                          .arg(QLatin1String(table), bump),
                      values);
    }
    // The working row is untouched here: its version is -1 or null, and neither is greater than a
    // version of 0 or more.
    QVariantList values;
    const QString bump = RowVersionBumpValues(values);
    values << examNo << version;
    ExecSqlValues(fDb,
                  QStringLiteral("UPDATE [dbo].[exams] SET [version] = [version] - 1, %1 WHERE [examno] = ? AND "
                                 "[version] > ?")
                      .arg(bump),
                  values);
    write.Commit();
}

// Goes by the highest stored number, not by a count, so positions 1, 2 and 5 give 6. Nothing is
// locked here, so the answer holds only while the caller keeps other writers out.
int TExamStore::NextPosition(int examNo)
{
    const int last = IntValue(
        fDb, QStringLiteral("SELECT MAX([examqnno]) FROM [dbo].[examqn] WHERE [examno] = ? AND [version] = -1"),
        {examNo}, 0);
    return ExamKey::Position(last) + 1;
}

// Holds the rows of all versions in stored-number order, while VersionTable limits them to one
// version. Both can be edited, with changes going to examqn.
std::unique_ptr<TRecordset> TExamStore::QuestionTable(int examNo)
{
    return Table(fDb, QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e ORDER BY [examqnno]"),
                 {{QStringLiteral(":e"), examNo}}, QStringLiteral("examqn"));
}

std::unique_ptr<TRecordset> TExamStore::VersionTable(int examNo, int version)
{
    return Table(fDb,
                 QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] = :v ORDER BY "
                                "[examqnno]"),
                 {{QStringLiteral(":e"), examNo}, {QStringLiteral(":v"), version}}, QStringLiteral("examqn"));
}

// Takes stored numbers, not positions. The items go before the questions they belong to, and the
// remaining questions keep their numbers, so closing the gaps is left to Renumber.
void TExamStore::DeleteRows(int examNo, int version, const QList<int> &storedNumbers)
{
    if (storedNumbers.isEmpty())
        return;
    QVariantList values{examNo, version};
    for (int number : storedNumbers)
        values << number;
    for (const char *table : {"examitem", "examqn"})
        ExecSqlValues(
            fDb,
            QStringLiteral("DELETE FROM [dbo].[%1] WHERE [examno] = ? AND [version] = ? AND [examqnno] IN (%2)")
                .arg(QLatin1String(table), Marks(int(storedNumbers.size()))),
            values);
}

// Each pair holds the old and the new stored number. All moves happen in one UPDATE per table,
// with CASE testing the number a row had before, so a swap such as 1 to 2 and 2 to 1 works without
// a temporary number. Returns the number of question rows changed.
int TExamStore::Renumber(int examNo, int version, const std::vector<std::pair<int, int>> &numbers)
{
    if (numbers.empty())
        return 0;
    QString cases;
    QVariantList caseValues, exqnValues, inValues;
    for (const auto &[from, to] : numbers) {
        // The CAST gives the result a definite integer type, which a bare placeholder does not
        // state.
        cases += QStringLiteral(" WHEN ? THEN CAST(? AS INTEGER)");
        caseValues << from << to;
        exqnValues << from << ExamKey::Position(to);
        inValues << from;
    }
    const QString where =
        QStringLiteral(" WHERE [examno] = ? AND [version] = ? AND [examqnno] IN (%1)").arg(Marks(int(numbers.size())));
    const QVariantList whereValues = QVariantList{examNo, version} + inValues;
    ExecSqlValues(
        fDb,
        QStringLiteral("UPDATE [dbo].[examitem] SET [examqnno] = CASE [examqnno]%1 ELSE [examqnno] END").arg(cases) +
            where,
        caseValues + whereValues);
    QVariantList bumpValues;
    const QString bump = RowVersionBumpValues(bumpValues);
    // The CASE text is used twice, so its values are bound twice: first with the new stored
    // numbers, then with the plain positions for exqnno. Both test the old examqnno. The bump's
    // values and the condition's follow in the order of the text.
    QSqlQuery q = ExecSqlValues(fDb,
                                QStringLiteral("UPDATE [dbo].[examqn] SET [examqnno] = CASE [examqnno]%1 ELSE "
                                               "[examqnno] END, [exqnno] = CASE [examqnno]%1 ELSE [exqnno] END, %2")
                                        .arg(cases, bump) +
                                    where,
                                caseValues + exqnValues + bumpValues + whereValues);
    return q.numRowsAffected();
}

// Replaces all items of one question, and an empty list just removes them. The row version is
// bumped before any item is touched, so with an expected count of 0 or more a stale caller is
// refused while the old items are still there. A negative count skips that check.
void TExamStore::ReplaceItems(int examNo, int version, int storedNumber, const QList<int> &items, qint64 expected)
{
    // The question's row moves on with its items, so an editor holding the row sees this change too.
    QVariantList values;
    const QString bump = RowVersionBumpValues(values);
    values << examNo << version << storedNumber;
    const QString row = QStringLiteral("[examno] = ? AND [version] = ? AND [examqnno] = ?");
    if (expected >= 0)
        values << expected;
    // The condition compares the row version as it was before this statement's own bump. No row
    // changed can therefore mean a newer count or a row that is gone.
    const int changed =
        ExecSqlValues(fDb,
                      QStringLiteral("UPDATE [dbo].[examqn] SET %1 WHERE %2%3")
                          .arg(bump, row, expected >= 0 ? QStringLiteral(" AND [rowversion] = ?") : QString()),
                      values)
            .numRowsAffected();
    if (expected >= 0 && changed == 0)
        throw ChangedByOtherFor(
            fDb, QStringLiteral("examqn"), QStringLiteral("[examno] = :e AND [version] = :v AND [examqnno] = :n"),
            {{QStringLiteral(":e"), examNo}, {QStringLiteral(":v"), version}, {QStringLiteral(":n"), storedNumber}});
    ExecSqlValues(
        fDb, QStringLiteral("DELETE FROM [dbo].[examitem] WHERE [examno] = ? AND [version] = ? AND [examqnno] = ?"),
        {examNo, version, storedNumber});
    for (int item : items)
        ExecSqlValues(fDb,
                      QStringLiteral("INSERT INTO [dbo].[examitem] ([examno], [examqnno], [itemno], [version]) "
                                     "VALUES (?, ?, ?, ?)"),
                      {examNo, storedNumber, item, version});
}

// Writes "T" for a test question, one of the forms TExamQuestionMarking::Questions recognises. The
// row version moves so that an editor holding the row notices.
void TExamStore::SetTestFlag(int examNo, int version, int storedNumber, bool test)
{
    QVariantList values{test ? QStringLiteral("T") : QString()};
    const QString bump = RowVersionBumpValues(values);
    values << examNo << version << storedNumber;
    ExecSqlValues(fDb,
                  QStringLiteral("UPDATE [dbo].[examqn] SET [testqn] = ?, %1 WHERE [examno] = ? AND [version] = ? AND "
                                 "[examqnno] = ?")
                      .arg(bump),
                  values);
}

// The status is read after the write scope is taken, so it reflects what earlier writers in the
// queue have committed. If the working copy is locked, the exception leaves before anything is
// reordered.
void TExamStore::Randomise(int examNo, int version, QRandomGenerator *random)
{
    TExamWrite write(fDb, examNo);
    // A stored version keeps being reordered while locked; the working copy does not.
    if (version < 0)
        RefuseLocked(examNo);
    sp_ExamRandomize(fDb, examNo, version, random);
    write.Commit();
}
