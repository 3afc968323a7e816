/*
 * Stores manifests and their examination entries in tables manifests and manifestex and keeps the
 * in-memory list and counts in step. A load goes from FindManifest, which remembers the number, to
 * LoadFromFile, which fills the header and, unless Loading is set, the entries. SaveToFile takes
 * the number lock first, writes the header, then replaces the entry rows in list order. RowVersion
 * ties a save to the header as it was read, and ExamsRead tells whether the list in memory may
 * replace the stored entries. AddExam, RemoveExam and MoveExam change memory only; nothing is
 * stored until SaveToFile.
 */
#include "model/exam/Manifest.h"

#include "data/DbTransaction.h"
#include "data/Field.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "model/exam/Exam.h"
#include "util/SysUtils.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>

namespace
{

// The null date and NaN both become a null QVariant of type QDateTime, which Qt binds as SQL NULL,
// so neither reaches the table as a made-up day.
QVariant DateValue(TDateTime value)
{
    if (IsNullDate(value) || std::isnan(value))
        return QVariant(QMetaType::fromType<QDateTime>());
    return DateTimeToQDateTime(value);
}

// NaN never equals itself, so without the second test two entries with the same NaN date would
// compare as different.
bool SameDate(TDateTime a, TDateTime b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The header columns in table order, as written by SaveToFile and read by LoadFromFile.
const char *const kHeaderColumns = "[manifestno], [manifestversion], [manifestname], [examdate], [description], "
                                   "[directory], [style], [status], [createdate], [createdby], [changedate], "
                                   "[changedby], [comments], [noofexams], [noofquestions], [nooftestquestions]";
// What a read takes: the header columns and the row's change count.
const QString kReadColumns = QLatin1String(kHeaderColumns) + QStringLiteral(", [rowversion]");

// Positions 0 to 15 follow kHeaderColumns and 16 is the rowversion that kReadColumns adds, so a
// column inserted in that list shifts every index after it. A null version counts as -1, the
// working value.
void ReadHeader(TManifest &m, const QSqlQuery &q)
{
    m.ManifestNo = q.value(0).toInt();
    m.ManifestVersion = q.value(1).isNull() ? -1 : q.value(1).toInt();
    m.ManifestName = q.value(2).toString();
    m.ExamDate = StoredDateTimeValue(q.value(3));
    m.ManifestDescription = q.value(4).toString();
    m.Directory = q.value(5).toString();
    // An empty folder stays empty: a lone separator would name the root.
    if (!m.Directory.isEmpty() && !m.Directory.endsWith(u'/'))
        m.Directory += u'/';
    m.ManifestStyle = static_cast<TQuestionStyle>(q.value(6).toInt());
    m.ManifestStatus = static_cast<TExamStatus>(q.value(7).toInt());
    m.CreateDate = StoredDateTimeValue(q.value(8));
    m.Creator = q.value(9).toString();
    m.ChangeDate = StoredDateTimeValue(q.value(10));
    m.Changer = q.value(11).toString();
    m.Comments = q.value(12).toString();
    m.NoOfExams = q.value(13).toInt();
    m.NoOfQuestions = q.value(14).toInt();
    m.NoOfTestQuestions = q.value(15).toInt();
    m.RowVersion = q.value(16).toLongLong();
}

// The 16 values stand in the order of kHeaderColumns, because both the insert and the update bind
// them by position. SaveToFile drops the first two for an update, so number and version must stay
// in front.
QVariantList HeaderValues(const TManifest &m)
{
    return {m.ManifestNo,
            m.ManifestVersion,
            LeftWhole(m.ManifestName, 100),
            DateValue(m.ExamDate),
            m.ManifestDescription,
            LeftWhole(m.Directory, 100),
            int(m.ManifestStyle),
            int(m.ManifestStatus),
            DateValue(m.CreateDate),
            LeftWhole(m.Creator, 50),
            DateValue(m.ChangeDate),
            LeftWhole(m.Changer, 50),
            m.Comments,
            m.NoOfExams,
            m.NoOfQuestions,
            m.NoOfTestQuestions};
}

} // namespace

// --- TManifestExam ---

void TManifestExam::TakeExam(TExam &exam)
{
    // ManifestNo and ExamOrder are left alone, since they belong to the place in a manifest and
    // are set by AddExam and again by SaveToFile. The rest is a snapshot: later changes to the
    // examination do not reach this entry.
    ExamNo = exam.ExamNo();
    ExamVersion = exam.Version();
    ExamName = exam.Name();
    ExamDate = exam.ExamDate();
    ExamDescription = exam.Description();
    ExamStyle = exam.Style();
    NoOfQuestions = exam.NoOfQuestions();
    NoOfTestQuestions = exam.NoOfTestQuestions();
}

// Number and position in the manifest count too, so the same examination at order 1 and at order 2
// compares as different.
bool TManifestExam::Compare(const TManifestExam &other) const
{
    return ManifestNo == other.ManifestNo && ExamNo == other.ExamNo && ExamOrder == other.ExamOrder &&
           ExamVersion == other.ExamVersion && ExamName == other.ExamName && SameDate(ExamDate, other.ExamDate) &&
           ExamDescription == other.ExamDescription && ExamStyle == other.ExamStyle &&
           NoOfQuestions == other.NoOfQuestions && NoOfTestQuestions == other.NoOfTestQuestions;
}

// --- TManifest ---

TManifest::TManifest(const QSqlDatabase &db) : fDb(db) {}

TManifest::~TManifest() = default;

bool TManifest::FindManifest(int manifestNo)
{
    // Cleared before the check, so after a failed lookup LoadFromFile returns false instead of
    // reading the manifest found earlier.
    fFound = 0;
    if (manifestNo < 1)
        return false;
    QSqlQuery q = ExecSqlValues(
        fDb, QStringLiteral("SELECT COUNT(*) FROM [dbo].[manifests] WHERE [manifestno] = ? AND [manifestversion] = -1"),
        {manifestNo});
    if (q.next() && q.value(0).toInt() > 0)
        fFound = manifestNo;
    return fFound > 0;
}

bool TManifest::LoadFromFile()
{
    // The number comes from fFound, not from ManifestNo, so FindManifest, a save or ListManifests
    // has to come first.
    if (fFound < 1)
        return false;
    // False only for a manifest that has no row: a read that fails raises.
    TReadTransaction reads(fDb);
    QSqlQuery q = ExecSqlValues(fDb,
                                QStringLiteral("SELECT %1 FROM [dbo].[manifests] WHERE [manifestno] = ? AND "
                                               "[manifestversion] = -1")
                                    .arg(kReadColumns),
                                {fFound});
    if (!q.next())
        return false;
    // Entries are collected here and the header is taken over only after both reads, so a read
    // that raises half way leaves the object as it was.
    std::vector<std::unique_ptr<TManifestExam>> exams;
    if (!Loading) {
        // Rows sharing an examorder are put in order by rid, which keeps the list the same from
        // one load to the next.
        QSqlQuery e = ExecSqlValues(fDb,
                                    QStringLiteral("SELECT [manifestno], [examorder], [examno], [version], "
                                                   "[examname], [examdate], [description], [style], "
                                                   "[noofquestions], [nooftestquestions] FROM [dbo].[manifestex] "
                                                   "WHERE [manifestno] = ? ORDER BY [examorder], [rid]"),
                                    {fFound});
        while (e.next()) {
            auto exam = std::make_unique<TManifestExam>(e.value(0).toInt());
            exam->ExamOrder = e.value(1).toInt();
            exam->ExamNo = e.value(2).toInt();
            exam->ExamVersion = e.value(3).toInt();
            exam->ExamName = e.value(4).toString();
            exam->ExamDate = StoredDateTimeValue(e.value(5));
            exam->ExamDescription = e.value(6).toString();
            exam->ExamStyle = static_cast<TQuestionStyle>(e.value(7).toInt());
            exam->NoOfQuestions = e.value(8).toInt();
            exam->NoOfTestQuestions = e.value(9).toInt();
            exams.push_back(std::move(exam));
        }
    }
    ReadHeader(*this, q);
    // With Loading set, both the list and ExamsRead keep their values, so a later save still knows
    // whether the list was ever read.
    if (!Loading) {
        ExamList = std::move(exams);
        ExamsRead = true;
    }
    return true;
}

// The lock on the next number is taken before anything is checked or written, for updates as well,
// so the number chosen or tested below stays valid until the transaction ends. Any exception
// before Commit leaves the transaction uncommitted, so header and entries change together or not
// at all.
void TManifest::SaveToFile(bool isNew, bool proposedNumber)
{
    TTransaction transaction(fDb);
    const QString scope = QStringLiteral("[manifestversion] = -1");
    LockNextId(fDb, QStringLiteral("manifests"), scope);
    if (isNew) {
        // A proposed number may have been used since it was shown, so it is fetched again under
        // the lock: if 12 was offered and someone saved 12 meanwhile, this one gets 13. A typed
        // number is kept and refused when it exists.
        if (ManifestNo < 1 || proposedNumber)
            ManifestNo = GetNextId(fDb, QStringLiteral("manifests"), QStringLiteral("manifestno"), scope);
        else if (FindManifest(ManifestNo))
            throw EManifestError(QStringLiteral("Manifest number %1 already exists.").arg(ManifestNo));
        // Rows a removed manifest of this number may have left are not this manifest's.
        ExecSqlValues(fDb, QStringLiteral("DELETE FROM [dbo].[manifestex] WHERE [manifestno] = ?"), {ManifestNo});
        // One mark for each of the 16 columns in kHeaderColumns; a new column needs this count and
        // HeaderValues changed with it.
        QStringList marks;
        for (int i = 0; i < 16; ++i)
            marks << QStringLiteral("?");
        ExecSqlValues(fDb,
                      QStringLiteral("INSERT INTO [dbo].[manifests] (%1) VALUES (%2)")
                          .arg(QLatin1String(kHeaderColumns), marks.join(u',')),
                      HeaderValues(*this));
    } else {
        QVariantList values = HeaderValues(*this);
        // Number and version identify the row and are not set by the update, leaving 14 values for
        // the 14 named columns.
        values.removeFirst();
        values.removeFirst();
        // Called before the key is appended, because its SQL stands in the SET part, ahead of the
        // WHERE. The bound values must keep that order: columns, bump, number, then the change
        // count if checked.
        const QString bump = RowVersionBumpValues(values);
        values << ManifestNo;
        // A manifest read from its row replaces it only as it was read.
        const bool checked = RowVersion >= 0;
        if (checked)
            values << RowVersion;
        QSqlQuery q = ExecSqlValues(
            fDb,
            QStringLiteral("UPDATE [dbo].[manifests] SET [manifestname] = ?, [examdate] = ?, [description] = ?, "
                           "[directory] = ?, [style] = ?, [status] = ?, [createdate] = ?, [createdby] = ?, "
                           "[changedate] = ?, [changedby] = ?, [comments] = ?, [noofexams] = ?, [noofquestions] = ?, "
                           "[nooftestquestions] = ?, %1 WHERE [manifestno] = ? AND [manifestversion] = -1%2")
                .arg(bump, checked ? QStringLiteral(" AND [rowversion] = ?") : QString()),
            values);
        // No row matched, either because the manifest is gone or because its change count moved
        // on. With a count read as 4 and a stored count of 5 the row still exists, so the second
        // query finds it and the caller hears of the other change rather than of a missing
        // manifest.
        if (q.numRowsAffected() == 0) {
            const QString row = QStringLiteral("[manifestno] = :m AND [manifestversion] = -1");
            const TSqlParams key{{QStringLiteral(":m"), ManifestNo}};
            if (checked && ExecSql(fDb, QStringLiteral("SELECT 1 FROM [dbo].[manifests] WHERE ") + row, key).next())
                throw ChangedByOtherFor(fDb, QStringLiteral("manifests"), row, key);
            throw EManifestError(QStringLiteral("Manifest %1 no longer exists.").arg(ManifestNo));
        }
    }
    // A manifest from ListManifests has an empty list that was never read; rewriting from it would
    // delete all its stored entries. Such a save therefore touches the header only.
    if (ExamsRead || isNew) {
        ExecSqlValues(fDb, QStringLiteral("DELETE FROM [dbo].[manifestex] WHERE [manifestno] = ?"), {ManifestNo});
        int order = 0;
        for (const auto &exam : ExamList) {
            exam->ManifestNo = ManifestNo;
            // Orders are dealt out afresh from the list position, which closes gaps left by
            // RemoveExam and makes a MoveExam permanent.
            exam->ExamOrder = ++order;
            ExecSqlValues(fDb,
                          QStringLiteral("INSERT INTO [dbo].[manifestex] ([manifestno], [examno], [examorder], "
                                         "[version], [examname], [examdate], [description], [style], "
                                         "[noofquestions], [nooftestquestions]) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                          {exam->ManifestNo, exam->ExamNo, exam->ExamOrder, exam->ExamVersion,
                           LeftWhole(exam->ExamName, 100), DateValue(exam->ExamDate), exam->ExamDescription,
                           int(exam->ExamStyle), exam->NoOfQuestions, exam->NoOfTestQuestions});
        }
        ExamsRead = true;
    }
    transaction.Commit();
    fFound = ManifestNo;
    // Moved on only after the commit, so a failed save keeps the count it was read with. A new row
    // starts at 0, a checked save follows the bump made in the table, and -1 stays -1, so the next
    // save is unchecked too.
    if (isNew)
        RowVersion = 0;
    else if (RowVersion >= 0)
        ++RowVersion;
}

void TManifest::DeleteManifest(const QSqlDatabase &db, int manifestNo)
{
    // TTransaction is given a modifiable handle. Copies of a QSqlDatabase share one connection, so
    // the statements run through db still belong to this transaction.
    QSqlDatabase connection = db;
    TTransaction transaction(connection);
    ExecSqlValues(db, QStringLiteral("DELETE FROM [dbo].[manifestex] WHERE [manifestno] = ?"), {manifestNo});
    // Selected by number alone, so header rows of any version go. A number without rows deletes
    // nothing and is no error.
    ExecSqlValues(db, QStringLiteral("DELETE FROM [dbo].[manifests] WHERE [manifestno] = ?"), {manifestNo});
    transaction.Commit();
}

std::vector<std::unique_ptr<TManifest>> TManifest::ListManifests(const QSqlDatabase &db)
{
    std::vector<std::unique_ptr<TManifest>> list;
    QSqlQuery q = ExecSqlValues(db,
                                QStringLiteral("SELECT %1 FROM [dbo].[manifests] WHERE [manifestversion] = -1 "
                                               "ORDER BY [manifestno]")
                                    .arg(kReadColumns),
                                {});
    while (q.next()) {
        auto m = std::make_unique<TManifest>(db);
        // Marks the object as header only, and fFound below lets LoadFromFile run without
        // FindManifest. To get the entries as well, clear Loading before calling it.
        m->Loading = true;
        ReadHeader(*m, q);
        m->fFound = m->ManifestNo;
        list.push_back(std::move(m));
    }
    return list;
}

// Reserves nothing: the number is a suggestion until SaveToFile fetches it again under its lock,
// for which the caller passes proposedNumber as true.
int TManifest::ProposedNumber(const QSqlDatabase &db)
{
    QSqlDatabase connection = db;
    return GetNextId(connection, QStringLiteral("manifests"), QStringLiteral("manifestno"),
                     QStringLiteral("[manifestversion] = -1"));
}

// Compares the examination number only, so an entry for another version of the same examination
// also counts as found.
bool TManifest::FindExam(int examNo) const
{
    for (const auto &exam : ExamList)
        if (exam->ExamNo == examNo)
            return true;
    return false;
}

// The entry's counts must be filled in beforehand, as by TakeExam, because they are added to the
// totals here. The returned reference stays valid while the entry is in the list, as the vector
// holds pointers.
TManifestExam &TManifest::AddExam(std::unique_ptr<TManifestExam> exam)
{
    exam->ManifestNo = ManifestNo;
    exam->ExamOrder = int(ExamList.size()) + 1;
    NoOfQuestions += exam->NoOfQuestions;
    NoOfTestQuestions += exam->NoOfTestQuestions;
    ExamList.push_back(std::move(exam));
    return *ExamList.back();
}

// An index outside the list is ignored. The counts come off before the erase, which destroys the
// entry. Later entries keep their ExamOrder until the next save: removing the second of three
// leaves 1 and 3, stored as 1 and 2.
void TManifest::RemoveExam(int index)
{
    if (index < 0 || index >= int(ExamList.size()))
        return;
    NoOfQuestions -= ExamList[index]->NoOfQuestions;
    NoOfTestQuestions -= ExamList[index]->NoOfTestQuestions;
    ExamList.erase(ExamList.begin() + index);
}

// Exchanges the two entries and shifts none between them: moving 0 to 2 in A, B, C gives C, B, A.
// ExamOrder is not changed here, so list position is what counts until a save.
void TManifest::MoveExam(int from, int to)
{
    const int n = int(ExamList.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    std::swap(ExamList[from], ExamList[to]);
}

void TManifest::SumCounts()
{
    NoOfQuestions = 0;
    NoOfTestQuestions = 0;
    for (const auto &exam : ExamList) {
        NoOfQuestions += exam->NoOfQuestions;
        NoOfTestQuestions += exam->NoOfTestQuestions;
    }
}

// Entries are copied one by one, so each manifest owns its own. RowVersion and ExamsRead go along,
// which gives a save of the copy the same change check and the same decision about entry rows. The
// connection, fFound and Loading stay those of the target.
void TManifest::Assign(const TManifest &other)
{
    ManifestNo = other.ManifestNo;
    ManifestVersion = other.ManifestVersion;
    ManifestName = other.ManifestName;
    ExamDate = other.ExamDate;
    ManifestDescription = other.ManifestDescription;
    Directory = other.Directory;
    ManifestStyle = other.ManifestStyle;
    ManifestStatus = other.ManifestStatus;
    CreateDate = other.CreateDate;
    Creator = other.Creator;
    ChangeDate = other.ChangeDate;
    Changer = other.Changer;
    Comments = other.Comments;
    NoOfExams = other.NoOfExams;
    NoOfQuestions = other.NoOfQuestions;
    NoOfTestQuestions = other.NoOfTestQuestions;
    RowVersion = other.RowVersion;
    ExamsRead = other.ExamsRead;
    ExamList.clear();
    for (const auto &exam : other.ExamList)
        ExamList.push_back(std::make_unique<TManifestExam>(*exam));
}

// Compares content only: RowVersion, ExamsRead and Loading are left out. The sizes are compared
// before the loop, which keeps its index within both lists, and entries are matched by position,
// so another order is a difference.
bool TManifest::Compare(const TManifest &other) const
{
    if (!(ManifestNo == other.ManifestNo && ManifestVersion == other.ManifestVersion &&
          ManifestName == other.ManifestName && SameDate(ExamDate, other.ExamDate) &&
          ManifestDescription == other.ManifestDescription && Directory == other.Directory &&
          ManifestStyle == other.ManifestStyle && ManifestStatus == other.ManifestStatus &&
          SameDate(CreateDate, other.CreateDate) && Creator == other.Creator &&
          SameDate(ChangeDate, other.ChangeDate) && Changer == other.Changer && Comments == other.Comments &&
          NoOfExams == other.NoOfExams && NoOfQuestions == other.NoOfQuestions &&
          NoOfTestQuestions == other.NoOfTestQuestions && ExamList.size() == other.ExamList.size()))
        return false;
    for (std::size_t i = 0; i < ExamList.size(); ++i)
        if (!ExamList[i]->Compare(*other.ExamList[i]))
            return false;
    return true;
}
