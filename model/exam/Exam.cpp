/*
 * Loads, saves, copies and compares an examination by walking one table of columns, so the four
 * agree on names and kinds. LoadFromFile reads the current row of fExamTable with its version
 * counter, and PostVersioned passes that counter on as the version the row is expected to have.
 * Renumber and ChangeExamNo bypass the recordset and update several tables in one transaction.
 * ScanCounts fills count fields that the getters share, where 0 also means not counted yet.
 * MaxScore walks the question rows separately, for the version the object holds.
 */
#include "model/exam/Exam.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Format.h"
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/ShowType.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/BaseQuestion.h"
#include "model/EMQuestion.h"
#include "model/ModelError.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/ReportBuilder.h"
#include "model/StyleVisitor.h"
#include "model/exam/ExamError.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamStore.h"
#include "richtext/RichDocument.h"
#include "util/SysUtils.h"
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <map>
#include <type_traits>
#include <variant>
#include <vector>

namespace
{

QString Flag(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

// NaN never equals itself, so without the second test two examinations that both lack a pass mark
// would always compare as different.
bool SameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void SetDate(TField *field, TDateTime value)
{
    if (IsNullDate(value))
        field->Clear();
    else
        field->SetAsDateTime(value);
}

// Gives the first column of the first row; whenNull stands in both for a NULL and for a result
// without rows.
int IntValue(QSqlDatabase &db, const QString &bracketSql, const QVariantList &values, int whenNull)
{
    QSqlQuery q = ExecSqlValues(db, bracketSql, values);
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : whenNull;
}

} // namespace

TExam::TExam(TRecordset *examTable) : fExamTable(examTable) {}

TExam::TExam(TovDataset *examTable)
{
    SetExamTable(examTable);
}

TExam::~TExam() = default;

// Replacing fOwnTable destroys the table owned before, so fExamTable is pointed at the new one at
// once and does not dangle.
void TExam::OwnExamTable(std::unique_ptr<TRecordset> table)
{
    fOwnTable = std::move(table);
    fExamTable = fOwnTable.get();
}

void TExam::SetExamTable(TovDataset *table)
{
    // A dataset without an underlying recordset leaves the table in use unchanged. A table taken
    // by OwnExamTable stays owned even when fExamTable moves elsewhere.
    if (TRecordset *rs = GetUnderlyingDataset(table))
        fExamTable = rs;
}

QSqlDatabase &TExam::Db() const
{
    return MainConnection();
}

namespace
{

// How a column of exams is read and written.
enum TExamColumnKind {
    ekValue,    // as is (numbers, enumerations)
    ekText,     // cut to its length when written (0: whole)
    ekDate,     // a date and time; 0 is stored as NULL
    ekFlag,     // "T" or "F"
    ekBit,      // 1 or 0; bit 0 when read
    ekVersion,  // NULL reads as the working copy
    ekFolder,   // a folder: read with a trailing separator unless empty
    ekPassmark, // NULL reads as NaN
    ekCount,    // a count that another examination hands on through its getter (0: computed)
};

} // namespace

// The persisted properties of an examination, in the order they are read and written: assigning, comparing,
// loading and saving all walk this one table.
struct TExam::TColumn {
    using TMember =
        std::variant<std::int32_t TExam::*, QString TExam::*, TDateTime TExam::*, bool TExam::*, float TExam::*,
                     TQuestionStyle TExam::*, TExamStatus TExam::*, TNumberStyle TExam::*, TVarelExamType TExam::*>;
    const char *Name;
    // The member's type picks the conversion when std::visit runs; Kind only refines it where one
    // type is stored in several ways, such as a bool kept as a letter or as a bit.
    TMember Member;
    TExamColumnKind Kind = ekValue;
    int Length = 0;
    int (TExam::*Getter)() = nullptr; // for ekCount
};

const std::vector<TExam::TColumn> &TExam::Columns()
{
    // Built at the first call and shared by all examinations. An entry that stops after the member
    // is an ekValue, and a text without a length, such as the rubric, is written whole. A new
    // persisted property needs its line here to be loaded, saved, assigned and compared.
    static const std::vector<TColumn> columns = {
        {"examno", &TExam::fExamNo},
        {"version", &TExam::fVersion, ekVersion},
        {"examname", &TExam::fName, ekText, 250},
        {"examdate", &TExam::fExamDate, ekDate},
        {"lastdate", &TExam::fLastDate, ekDate},
        {"firsttime", &TExam::fFirstTime, ekDate},
        {"lasttime", &TExam::fLastTime, ekDate},
        {"description", &TExam::fDescription, ekText},
        {"directory", &TExam::fDirectory, ekFolder, 250},
        {"rubric", &TExam::fRubric, ekText},
        {"style", &TExam::fStyle},
        {"status", &TExam::fStatus},
        {"examduration", &TExam::fExamDuration},
        {"qnduration", &TExam::fQuestionDuration},
        {"createdate", &TExam::fCreateDate, ekDate},
        {"createdby", &TExam::fCreator, ekText, 50},
        {"changedate", &TExam::fChangeDate, ekDate},
        {"changedby", &TExam::fChanger, ekText, 50},
        {"audit", &TExam::fAudit, ekFlag},
        {"auditlog", &TExam::fAuditFile, ekText, 250},
        {"keepold", &TExam::fKeepOldVersions, ekFlag},
        {"startqn", &TExam::fStartQn},
        {"qnnostyle", &TExam::fQnNumbering},
        {"qnsep", &TExam::fQnSeparator, ekText, 10},
        {"itemnostyle", &TExam::fItemNumbering},
        {"itemsep", &TExam::fItemSeparator, ekText, 10},
        {"oneattexam", &TExam::fOneAttemptExam, ekFlag},
        {"oneattqn", &TExam::fOneAttemptQuestion, ekFlag},
        {"qnorder", &TExam::fShuffleQuestions, ekFlag},
        {"itemorder", &TExam::fShuffleItems, ekFlag},
        {"qnnavig", &TExam::fAllowNavigation, ekFlag},
        {"kobal", &TExam::fKOBAL, ekFlag},
        {"feedback", &TExam::fFeedback, ekFlag},
        {"varelstyle", &TExam::fVarelStyle},
        {"ignoredates", &TExam::fIgnoreDates, ekFlag},
        {"noofquestions", &TExam::fNoOfQuestions, ekCount, 0, &TExam::NoOfQuestions},
        {"noofvalidation", &TExam::fNoOfTestQuestions, ekCount, 0, &TExam::NoOfTestQuestions},
        {"validationstart", &TExam::fTestQuestionStart},
        {"examweek", &TExam::fExamWeek, ekText, 50},
        {"passmark", &TExam::fPassmark, ekPassmark},
        {"inuse", &TExam::fInUse, ekBit},
    };
    return columns;
}

void TExam::Assign(const TExam *other)
{
    if (!other)
        return;
    // The count getters are not const because they may run ScanCounts, which stores its results in
    // the source. Assigning can therefore query the database and change the source's counted
    // fields, though not its persisted ones.
    auto *source = const_cast<TExam *>(other);
    // The copy takes over the counter too, so saving it is checked against the row as the source
    // last knew it.
    fRowVersion = other->fRowVersion;
    for (const TColumn &c : Columns())
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                // An examination without fixed counts hands on what it holds.
                if constexpr (std::is_same_v<T, std::int32_t>) {
                    // A computed count becomes a fixed one in the copy: a source that holds 0 and
                    // counts 40 questions gives the copy 40, which its own getter then returns
                    // without a scan.
                    if (c.Getter) {
                        this->*member = (source->*c.Getter)();
                        return;
                    }
                }
                this->*member = other->*member;
            },
            c.Member);
}

bool TExam::Compare(const TExam *other) const
{
    if (!other)
        return false;
    // The getters called below may scan and so change the other object's counted fields.
    auto *source = const_cast<TExam *>(other);
    for (const TColumn &c : Columns()) {
        const bool same = std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                // This side's count is taken as held and the other's through its getter, so a copy
                // made by Assign that holds 40 equals a source that holds 0 and counts 40. The row
                // version is not part of the comparison.
                if constexpr (std::is_floating_point_v<T>)
                    return SameNumber(this->*member, other->*member);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    return this->*member == (c.Getter ? (source->*c.Getter)() : other->*member);
                else
                    return this->*member == other->*member;
            },
            c.Member);
        if (!same)
            return false;
    }
    return true;
}

// Moves the table's cursor to the working copy, the row of version -1, and opens the table first
// if it is closed. A number below 1 returns false without touching the table.
bool TExam::FindExam(TRecordset *table, int examNo)
{
    if (!table || examNo < 1)
        return false;
    if (!table->Active())
        table->Open();
    return table->Locate(QStringLiteral("examno;version"), {examNo, -1});
}

// Reads whichever row the table stands on, so the caller positions it first, for example with
// FindExam.
bool TExam::LoadFromFile()
{
    if (!fExamTable)
        return false;
    const TRecordset &t = *fExamTable;
    const TField *counter = t.FindField(kRowVersionColumn);
    // A table without the counter column gives -1, which turns off the version checks in
    // PostVersioned and ChangeExamNo.
    fRowVersion = counter ? counter->AsInteger() : -1;
    for (const TColumn &c : Columns()) {
        const TField *f = t.FieldByName(QLatin1String(c.Name));
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                T &value = this->*member;
                if constexpr (std::is_same_v<T, QString>) {
                    value = f->AsString();
                    // An empty folder stays empty: a lone separator would make the root a place to write.
                    if (c.Kind == ekFolder && !value.isEmpty() && !value.endsWith(u'/'))
                        value += u'/';
                } else if constexpr (std::is_same_v<T, bool>) {
                    // Flags are stored in two ways: the ekBit column is a number of which bit 0
                    // counts, so 3 reads as true and 2 as false, while the others are letters that
                    // ExamFlag interprets.
                    value = c.Kind == ekBit ? (f->AsInteger() & 1) != 0 : ExamFlag(f->AsString());
                } else if constexpr (std::is_same_v<T, TDateTime>) {
                    value = f->AsDateTime();
                } else if constexpr (std::is_same_v<T, float>) {
                    value = f->IsNull() ? NAN : float(f->AsFloat());
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    // The working copy may be stored as NULL or as -1; both become -1 here, so
                    // code that tests the version needs one value only.
                    value = c.Kind == ekVersion && f->IsNull() ? -1 : f->AsInteger();
                } else {
                    value = static_cast<T>(f->AsInteger());
                }
            },
            c.Member);
    }
    return true;
}

// Fills the fields of the current row without posting them. The two question counts are written as
// held, not through their getters, so a 0 stays 0 and the count remains a computed one after the
// next load.
void TExam::WriteColumns(TRecordset &t) const
{
    for (const TColumn &c : Columns()) {
        TField *f = t.FieldByName(QLatin1String(c.Name));
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                const T &value = this->*member;
                // A length of 0 means no limit and must not reach the cut, which would be asked
                // for no characters at all.
                if constexpr (std::is_same_v<T, QString>)
                    f->SetAsString(c.Length > 0 ? LeftWhole(value, c.Length) : value);
                else if constexpr (std::is_same_v<T, bool>)
                    c.Kind == ekBit ? f->SetAsInteger(value ? 1 : 0) : f->SetAsString(Flag(value));
                else if constexpr (std::is_same_v<T, TDateTime>)
                    SetDate(f, value);
                else if constexpr (std::is_same_v<T, float>)
                    f->SetAsFloat(value);
                else
                    f->SetAsInteger(int(value));
            },
            c.Member);
    }
}

// Does nothing without a table or a valid number. It calls neither Edit nor Append, so the caller
// decides which row is written and whether it is a new one.
void TExam::SaveToFile()
{
    if (!fExamTable || fExamNo < 1)
        return;
    WriteColumns(*fExamTable);
    PostVersioned();
}

void TExam::PostVersioned()
{
    const TField *counter = fExamTable->FindField(kRowVersionColumn);
    // The expected version has to be set before Post. It is left out for an object that was not
    // read from a row, since -1 is no counter value to compare with.
    if (counter && fRowVersion >= 0)
        fExamTable->SetExpectedVersion(fRowVersion);
    fExamTable->Post();
    // The counter is read back after posting, so that a second save of the same object expects the
    // row as this save left it.
    if (counter)
        fRowVersion = counter->AsInteger();
}

// Points the shared examqn and examitem tables at this examination, with the rows of all its
// versions. An examination without a number returns true and leaves the tables as they are; a
// missing data module or table returns false.
bool TExam::OpenQuestionTables()
{
    if (fExamNo < 1)
        return true;
    if (!dmTHData)
        return false;
    try {
        const TSqlParams params = {{QStringLiteral(":examno"), fExamNo}};
        for (const auto &[table, name] :
             {std::pair{dmTHData->dsExamQn.get(), "examqn"}, std::pair{dmTHData->dsExamItem.get(), "examitem"}}) {
            if (!table)
                return false;
            // Name and filter are changed while the table is closed, and the Open below then runs
            // with both in place. The number is passed as a parameter rather than built into the
            // filter text.
            if (table->Active())
                table->Close();
            table->SetTableName(QLatin1String(name));
            table->SetFilter(QStringLiteral("[examno] = :examno"), params);
            table->SetFiltered(true);
            table->Open();
        }
        return true;
    } catch (const std::exception &e) {
        return Failed("TExam::OpenQuestionTables", e);
    }
}

void TExam::CloseQuestionTables()
{
    if (!dmTHData)
        return;
    for (TovTable *table : {dmTHData->dsExamQn.get(), dmTHData->dsExamItem.get()})
        if (table && table->Active())
            table->Close();
}

int TExam::LastVersion()
{
    return TExamStore(Db()).LastVersion(fExamNo);
}

bool TExam::CanMakeNewVersion()
{
    return fExamNo >= 1 && TExamStore(Db()).HasWorkingQuestions(fExamNo);
}

// A last version of 4 gives 5, and one of -1 gives 0. Anything below -1 is raised to -1 first, so
// the result is never negative.
int TExam::NextVersion()
{
    // With working-copy rows MAX is at least -1, so the first stored version is 0 and none is skipped.
    return std::max(LastVersion(), -1) + 1;
}

int TExam::NewVersion()
{
    return TExamStore(Db()).NewVersion(fExamNo);
}

void TExam::DeleteVersion(int version)
{
    TExamStore(Db()).DeleteVersion(fExamNo, version);
}

// Shifts the questions and chosen items of every version by the same difference, since the
// statements select by examination number alone. Either all rows move or the exception leaves
// before Commit.
void TExam::Renumber(int difference)
{
    if (difference == 0 || fExamNo < 1)
        return;
    QSqlDatabase &db = Db();
    TExamWrite transaction(db, fExamNo);
    // The range check needs the position within examqnno, not the whole key. Adding the difference
    // to the key moves just that position as long as it stays between 1 and LastPosition.
    const QString position = ExamKey::PositionSql(QStringLiteral("[examqnno]"));
    for (const char *table : {"examqn", "examitem"}) {
        // Both tables are checked before either is updated. A table without rows gives NULL for
        // MIN and passes. With positions 1 to 40, a difference of -1 would make the lowest 0 and
        // is refused, while 5 gives 6 to 45.
        QSqlQuery q = ExecSqlValues(db,
                                    QStringLiteral("SELECT MIN(%1), MAX(%1) FROM [dbo].[%2] WHERE [examno] = ?")
                                        .arg(position, QLatin1String(table)),
                                    {fExamNo});
        if (q.next() && !q.value(0).isNull() &&
            (q.value(0).toInt() + difference < 1 || q.value(1).toInt() + difference > ExamKey::LastPosition))
            throw EExamError(QStringLiteral("Moving the questions of %1 %2 by %3 would take them outside the "
                                            "positions 1 to %4.")
                                 .arg(Defaults->ExamLabel)
                                 .arg(fExamNo)
                                 .arg(difference)
                                 .arg(ExamKey::LastPosition));
    }
    ExecSqlValues(db, "UPDATE [dbo].[examitem] SET [examqnno] = [examqnno] + ? WHERE [examno] = ?",
                  {difference, fExamNo});
    // exqnno holds the position alone and moves with it.
    QVariantList values{difference, difference};
    // Placeholders are bound by position and the bump stands between the two shifts and the WHERE,
    // so this call has to come after both differences and before fExamNo is added.
    const QString bump = RowVersionBumpValues(values);
    values << fExamNo;
    ExecSqlValues(db,
                  "UPDATE [dbo].[examqn] SET [examqnno] = [examqnno] + ?, [exqnno] = [exqnno] + ?, " + bump +
                      " WHERE [examno] = ?",
                  values);
    transaction.Commit();
}

void TExam::ChangeExamNo(int newExamNo)
{
    if (newExamNo == fExamNo)
        return;
    if (newExamNo < 1)
        throw EExamError(QStringLiteral("%1 number %2 is not valid.").arg(Defaults->ExamLabel).arg(newExamNo));
    // An examination without a number has no rows to move, so it takes the new number without any
    // statement or check against the database.
    if (fExamNo < 1) {
        fExamNo = newExamNo;
        return;
    }
    QSqlDatabase &db = Db();
    TExamWrite transaction(db, fExamNo);
    LockNextId(db, QStringLiteral("exams"));
    // Rows left under the new number would become this examination's questions.
    for (const char *table : {"exams", "examqn", "examitem"})
        if (IntValue(db, QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1] WHERE [examno] = ?").arg(QLatin1String(table)),
                     {newExamNo}, 0) > 0)
            throw EExamError(QStringLiteral("%1 %2 already exists.").arg(Defaults->ExamLabel).arg(newExamNo));
    // An examination read from its row is renumbered only as it was read, and then holds the renumbered row.
    const QString working = QStringLiteral("[examno] = :e AND COALESCE([version], -1) = -1");
    // A negative fRowVersion means the object was not read from a row with a counter, so there is
    // nothing to compare and the check is skipped.
    if (fRowVersion >= 0)
        CheckRowVersion(db, QStringLiteral("exams"), working, {{QStringLiteral(":e"), fExamNo}}, fRowVersion);
    for (const char *table : {"exams", "examqn", "examitem", "manifestex"}) {
        // Just these two tables get their row counters raised here; examitem and manifestex are
        // updated without the bump.
        const bool versioned = qstrcmp(table, "exams") == 0 || qstrcmp(table, "examqn") == 0;
        QVariantList values{newExamNo};
        const QString bump = versioned ? QStringLiteral(", ") + RowVersionBumpValues(values) : QString();
        // The old number is added last because its placeholder is in the WHERE, after the new
        // number and whatever the bump needs.
        values << fExamNo;
        ExecSqlValues(
            db,
            QStringLiteral("UPDATE [dbo].[%1] SET [examno] = ?%2 WHERE [examno] = ?").arg(QLatin1String(table), bump),
            values);
    }
    transaction.Commit();
    // The object changes only after the commit, so an exception above leaves it with its old
    // number and counter.
    fExamNo = newExamNo;
    // Follows the bump made on the examination's row: an object read at 7 now holds 8, and its
    // next save expects that value instead of failing on its own renumbering.
    if (fRowVersion >= 0)
        ++fRowVersion;
}

void TExam::SetExamInUse(bool inUse)
{
    if (!fExamTable || fExamNo < 1)
        return;
    // The flag belongs to this examination's row, wherever the table stood.
    if (!FindExam(fExamNo))
        throw EExamError(QStringLiteral("%1 %2 was not found.").arg(Defaults->ExamLabel).arg(fExamNo));
    // The post goes through PostVersioned, so it is checked against fRowVersion like a full save
    // and refreshes it. fInUse follows afterwards, which keeps the old flag in the object if the
    // post throws.
    fExamTable->Edit();
    fExamTable->FieldByName(QStringLiteral("inuse"))->SetAsInteger(inUse ? 1 : 0);
    PostVersioned();
    fInUse = inUse;
}

// Counts over the working copy, whichever version the object holds. A first pass over the rows
// collects the bank questions that must be loaded, and a second pass counts with them at hand.
// With questionsOnly fewer are loaded, just those whose items decide the number of questions.
void TExam::ScanCounts(bool questionsOnly)
{
    // Everything is reset before the early return, so an examination without a number or a
    // connection reports zeros and not the results of an earlier scan.
    fCountQuestions = fCountResponses = fCountTestQuestions = fItemsPerQn = fRestStations = fLastPosition = 0;
    if (fExamNo < 1 || !IsConnected(Db()))
        return;
    TReadTransaction reads(Db());
    // The chosen items of every working-copy question, read at once.
    QHash<int, int> chosen;
    {
        QSqlQuery q = ExecKeptSql(Db(),
                                  "SELECT [examqnno], COUNT(*) FROM [dbo].[examitem] WHERE [examno] = :e AND "
                                  "[version] = -1 GROUP BY [examqnno]",
                                  {{QStringLiteral(":e"), fExamNo}});
        while (q.next())
            chosen.insert(q.value(0).toInt(), q.value(1).toInt());
        q.finish();
    }
    TRecordset rows;
    rows.SetCommandType(cmdText);
    rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] < 0"));
    rows.SetParams({{QStringLiteral(":e"), fExamNo}});
    rows.Open();
    TCustomBank bank;
    TExamQn qn(&rows);
    qn.SetCurrentBank(&bank);
    // The bank questions whose items or station style count are read as a light load reads them, a bank at a
    // time for all of them.
    std::map<QString, QList<int>> wanted;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        qn.SetCurrentExam(this);
        // A row that does not load is passed over here and makes the second pass throw.
        if (!qn.LoadFromFile())
            continue;
        const TQuestionStyle style = qn.Style();
        const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
        // Items chosen within the question are counted from the choice when there is one.
        const bool within = ItemsChosenWithinQuestion(style);
        // For a count of questions, items matter only where each one counts as a question. A full
        // scan also needs the item counts of the other styles and the station style that tells
        // rest stations apart.
        const bool read = questionsOnly ? within && ItemsCountAsQuestions(style, fStyle)
                                        : traits.ItemsChosenPerExam || traits.Station;
        // A question with chosen items is counted from the choice and needs no load. The trimmed
        // upper-case bank name makes different spellings of one bank share an entry, and lightOf
        // must build its key the same way.
        if (read && (!within || chosen.value(qn.ExamQnNo(), 0) <= 0))
            wanted[qn.BankName().trimmed().toUpper()] << qn.BankQnNo();
    }
    std::map<QString, std::map<int, std::shared_ptr<TQuestion>>> light;
    for (const auto &[bankName, numbers] : wanted)
        light[bankName] = TQuestionStore::LoadCurrent(bankName, numbers, llExamination);
    // Gives null for a question that was not wanted in the first pass or not found in its bank;
    // the callers hand that null on to ItemCountOf and StnStyleOf.
    const auto lightOf = [&light](const TExamQn &q) -> const TQuestion * {
        const auto ofBank = light.find(q.BankName().trimmed().toUpper());
        if (ofBank == light.end())
            return nullptr;
        const auto found = ofBank->second.find(q.BankQnNo());
        return found == ofBank->second.end() ? nullptr : found->second.get();
    };
    // Keeps the item count common to all questions: 0 while none is known, -1 once two differ.
    // Counts of 5, 5 and 4 give 5, 5 and -1, and -1 then stays because it differs from any later
    // count.
    auto same = [this](int n) {
        if (fItemsPerQn == 0)
            fItemsPerQn = n;
        else if (fItemsPerQn != n)
            fItemsPerQn = -1;
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        qn.SetCurrentExam(this);
        if (!qn.LoadFromFile())
            throw EExamError(QStringLiteral("A question row of %1 %2 does not hold a position of its version.")
                                 .arg(Defaults->ExamLabel)
                                 .arg(fExamNo));
        const int test = qn.TestQn() ? 1 : 0;
        const TQuestionStyle style = qn.Style();
        const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
        if (ItemsChosenWithinQuestion(style)) {
            const int n =
                chosen.value(qn.ExamQnNo(), 0) > 0 ? chosen.value(qn.ExamQnNo()) : TExamQn::ItemCountOf(lightOf(qn));
            same(n);
            // A test question with 4 items adds 4 questions, 4 responses and 4 test questions
            // where items count as questions. Otherwise it adds 1 question, 4 responses and 1 test
            // question.
            if (ItemsCountAsQuestions(style, fStyle)) {
                fCountQuestions += n;
                fCountResponses += n;
                fCountTestQuestions += test * n;
            } else {
                ++fCountQuestions;
                fCountResponses += n;
                fCountTestQuestions += test;
            }
        } else if (traits.ItemsAreExamQuestions) {
            // Each row of such a style is already one question with one response, so the item
            // count of the bank question goes into the common count alone.
            same(TExamQn::ItemCountOf(lightOf(qn)));
            ++fCountQuestions;
            ++fCountResponses;
            fCountTestQuestions += test;
        } else if (traits.Station) {
            // Stations add no responses and leave the common item count alone. A rest station
            // still counts as a question as well as a rest station.
            ++fCountQuestions;
            fCountTestQuestions += test;
            if (!StationIsSat(TExamQn::StnStyleOf(lightOf(qn))))
                ++fRestStations;
        } else if (traits.KeyedAnswer) {
            ++fCountQuestions;
            ++fCountResponses;
            fCountTestQuestions += test;
            same(1);
        }
        // Advances for each row, including styles that none of the branches above counts.
        ++fLastPosition;
    }
    // These two were gathered without all the bank questions loaded. Setting them to 0 marks them
    // as not counted, so ItemsPerQn and NoOfRestStns run a full scan when asked.
    if (questionsOnly)
        fItemsPerQn = fRestStations = 0;
}

int TExam::NoOfQuestions()
{
    // A stored count other than 0 overrides the rows. With 0 each call scans again, which also
    // clears the item and rest station counts kept from a full scan.
    if (fNoOfQuestions != 0)
        return fNoOfQuestions;
    ScanCounts(true);
    return fCountQuestions;
}

int TExam::NoOfTestQuestions()
{
    // While test questions are not shown, the stored number is returned as it is, even 0, and no
    // scan is made.
    if (!Defaults->ShowTestQns() || fNoOfTestQuestions != 0)
        return fNoOfTestQuestions;
    ScanCounts(true);
    return fCountTestQuestions;
}

int TExam::NoOfResponses()
{
    // Always runs a full scan, because a questions-only scan may leave fCountResponses without the
    // items it did not load.
    ScanCounts();
    return fCountResponses;
}

int TExam::NoOfRestStns()
{
    // 0 cannot be told from not counted, so an examination without rest stations is scanned at
    // each call.
    if (fRestStations == 0)
        ScanCounts();
    return fRestStations;
}

int TExam::ItemsPerQn()
{
    // The result is -1 when the questions differ in their number of items, so callers must not use
    // it as a count unchecked.
    if (fItemsPerQn == 0)
        ScanCounts();
    return fItemsPerQn;
}

int TExam::LastExamQuestionNo()
{
    ScanCounts();
    return fLastPosition;
}

float TExam::MaxScore()
{
    float total = 0;
    if (fExamNo < 1)
        return total;
    TRecordset rows;
    rows.SetCommandType(cmdText);
    // The order by examqnno matters: the loop below keeps one loaded question and compares it with
    // the next row only, so rows of one question have to be neighbours to share it.
    rows.SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[examqn] WHERE [examno] = :e AND [version] = :v ORDER BY [examqnno]"));
    rows.SetParams({{QStringLiteral(":e"), fExamNo}, {QStringLiteral(":v"), fVersion}});
    rows.Open();
    TCustomBank bank;
    TExamQn qn(&rows);
    qn.SetCurrentBank(&bank);
    // The bank questions are read a bank at a time for all of them, one statement per table.
    TQuestionSets sets(8);
    // All questions are named to the sets before the sets are handed to the row object, so the
    // loads in the second loop can draw on what was read together.
    for (rows.First(); !rows.Eof(); rows.Next())
        if (qn.LoadFromFile())
            sets.Add(qn.BankName(), qn.BankQnNo());
    qn.SetQuestionSets(&sets);
    std::unique_ptr<TQuestion> question;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (!qn.LoadFromFile())
            continue;
        // The rows of an extended-matching question placed item by item share one load.
        if (!question || question->BankName().compare(qn.BankName(), Qt::CaseInsensitive) != 0 ||
            question->Number() != qn.BankQnNo()) {
            question = std::make_unique<TQuestion>(qn.BankName(), -1, qn.BankQnNo());
            if (!qn.GetPartialQn(question.get(), 8)) {
                // A question that failed to load is dropped, so that the next row, even one for
                // the same question, does not score a half-filled object.
                question.reset();
                continue;
            }
            // Scores left unset follow the bank and are filled in before anything is added up.
            // This happens once per load, and later rows that share the question find them set.
            if (TBaseQuestion *text = question->Text(Defaults->Language))
                if (TCustomBank *own = qn.CurrentBank())
                    text->GetDefaultScores(QuestionBankDefaults(*own));
        } else if (!QuestionStyleTraits(qn.Style()).ItemsAreExamQuestions) {
            // Further rows of one question are its stems, each a question of the examination.
            continue;
        }
        const TBaseQuestion *text = question->Text(Defaults->Language);
        if (!text)
            continue;
        // A row of extended matching stands for one stem only.
        bool stemRow = false;
        // An item number of 0 or less means the row stands for the whole question, and its maximum
        // is added below. Three rows for three stems worth 1 each add 3 in total; without stemRow
        // each would also add the maximum of the whole question.
        VisitSomeStyles(*text, [&](const TEMQuestion &em) {
            if (qn.BankItemNo() <= 0)
                return;
            stemRow = true;
            // Item numbers start at 1 and stems at 0. A score still NaN is left out, since adding
            // it would turn the whole total into NaN.
            if (const TEMItem *stem = em.Stem(qn.BankItemNo() - 1); stem && !std::isnan(stem->Correct()))
                total += stem->Correct();
        });
        if (!stemRow)
            total += text->GetMaxScore();
    }
    return total;
}
