/*
 * Brings a database's schema up to date and moves data from an older layout, where each bank, exam
 * and manifest had its own tables, into shared ones. Progress is kept as module and number rows in
 * the version table, so a step whose row exists is left out on the next run. An upgrade passes the
 * checks first, then creates tables, copies banks, exams and manifests, and runs the numbered
 * scripts in that order, because the copies insert into the shared tables. Each copy commits its
 * inserts, the dropping of the old tables and its version row in one transaction. The bank list is
 * shared by the three copies and must be loaded before them.
 */
#include "data/SchemaUpgrade.h"
#include "data/DbTransaction.h"
#include "data/Field.h"
#include "data/ProgramServices.h"
#include "data/SchemaScripts.h"
#include "data/SqlUtils.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/OvPaths.h"
#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace
{
// The per-bank tables of the older layout, by the suffix after the bank name (the shared table's name).
const char *const kBankSuffixes[] = {
    "qn",        "cat",   "qncat",  "qnqn",     "kwd",    "sca",      "scait",      "scast",     "scaitst",
    "mtf",       "mtfit", "mtfst",  "mtfitst",  "stf",    "stfst",    "em",         "emit",      "emresp",
    "emop",      "emst",  "emitst", "emopst",   "swa",    "swast",    "essay",      "essayit",   "essayst",
    "essayitst", "osce",  "osceit", "osceresp", "oscest", "osceitst", "oscerespst", "objective", "qnobjective"};

// One permission per line; CheckPermissions passes the whole list on as a single string.
const char *const kRequiredPermissions = "CREATE TABLE\nCREATE VIEW\nCREATE PROCEDURE\nCREATE FUNCTION\nCREATE RULE\n"
                                         "CREATE DEFAULT\nREFERENCES\nSELECT\nINSERT\nUPDATE\nDELETE\nEXECUTE";

QString StoredNow()
{
    return FormatStoredDateTime(QDateTime::currentDateTime());
}

// Names built at run time go through here: an old table such as 12examqn starts with a digit and
// parses only when quoted.
QString Q(const QString &name)
{
    return TSqlDialect::QuoteIdentifier(name);
}

// Matches on part of the type name, so that the spellings of both backends (BLOB, bytea) are
// recognised by one test.
bool IsBinaryType(const QString &type)
{
    const QString t = type.toLower();
    return t.contains("blob") || t.contains("bytea") || t.contains("image") || t.contains("binary");
}

// A column without a declared type counts as text, since SQLite lets a column be declared with no
// type at all.
bool IsTextType(const QString &type)
{
    const QString t = type.toLower();
    return t.contains("text") || t.contains("char") || t.contains("citext") || t.isEmpty();
}

// Column name to declared type, lower-case names.
QMap<QString, QString> ColumnTypes(const QSqlDatabase &db, const QString &table)
{
    // A table that does not exist gives an empty map rather than an error, which CopyNumbered
    // relies on when it looks for newstyle before it knows that the master table is there.
    QMap<QString, QString> types;
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::SQLite) {
        QSqlQuery q(db);
        // In the rows of table_info, value 1 is the column's name and value 2 its declared type.
        if (q.exec("PRAGMA table_info(" + Q(table) + ")"))
            while (q.next())
                types.insert(q.value(1).toString().toLower(), q.value(2).toString());
    } else {
        QSqlQuery q = ExecSql(db,
                              "SELECT column_name, data_type FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND table_name = :t",
                              {{":t", table.toLower()}});
        while (q.next())
            types.insert(q.value(0).toString().toLower(), q.value(1).toString());
    }
    return types;
}

// The step's transaction; the copies may take long on a large database.
void LongCommandTimeout(QSqlDatabase &db)
{
    // SET LOCAL lasts until the current transaction ends and has no effect outside one, so the
    // caller must have opened its transaction first. The limit is 30 minutes for a statement.
    if (TSqlDialect::ForDatabase(db).Backend() == TSqlBackend::PostgreSQL)
        ExecSql(db, "SET LOCAL statement_timeout = '1800s'");
}
} // namespace

TUpgradeDatabase::TUpgradeDatabase(const QSqlDatabase &connection, TUpgradeFlags flags, const QString &productCode,
                                   const QString &majorUpgradeText)
    : fConnection(connection), fFlags(flags), fMajorUpgradeText(majorUpgradeText), fProductCode(productCode)
{
}

// DoUpgrade records this code in the version table and CheckOtherProducts compares against it, so
// both have to take it from here; otherwise a database would be refused as belonging to another
// product.
QString TUpgradeDatabase::ProductCode() const
{
    return fProductCode.isEmpty() ? SchemaProductCode() : fProductCode;
}

// Shows nothing in quiet mode or without dialogs; the check that called it still returns false, so
// an unattended run is refused without a message.
void TUpgradeDatabase::Warn(const QString &text) const
{
    if (IUpgradeDialogs *dialogs = ProgramServices().UpgradeDialogs; dialogs && !(fFlags & ufQuiet))
        dialogs->ShowUpgradeWarning(text);
}

void TUpgradeDatabase::Progress(int position)
{
    fPosition = position;
    if (fProgress)
        fProgress->SetProgress(position);
}

// The text is remembered as well as shown, because DoUpgrade names the current step with it when
// the final reindexing fails.
void TUpgradeDatabase::Text(const QString &text)
{
    fCurrentText = text;
    if (fProgress)
        fProgress->SetText(text);
}

bool TUpgradeDatabase::IsConnected() const
{
    return ::IsConnected(fConnection);
}

// The admin table decides whether a database is new. Without a connection the answer is false, so
// a false result does not prove that a database exists.
bool TUpgradeDatabase::IsNewDatabase() const
{
    return IsConnected() && !TableExists(fConnection, "admin");
}

bool TUpgradeDatabase::VersionTableExists() const
{
    return IsConnected() && TableExists(fConnection, "version");
}

bool TUpgradeDatabase::HasVersion(const QString &module, int version) const
{
    return VersionTableExists() && HasSchemaVersion(fConnection, module, version);
}

// The row DB 2 serves as a request to upgrade unattended: CheckAndUpgradeDatabase reads it before
// the upgrade and removes it after a successful one.
bool TUpgradeDatabase::HasUpgradeMarker() const
{
    return HasVersion("DB", 2);
}

void TUpgradeDatabase::ClearUpgradeMarker()
{
    if (HasUpgradeMarker())
        DeleteVersion("DB", 2);
}

bool TUpgradeDatabase::RecordVersion(const QString &module, int version)
{
    return IsConnected() && RecordSchemaVersion(fConnection, module, version);
}

// True only when exactly one row was deleted; a missing version table or a missing row gives
// false.
bool TUpgradeDatabase::DeleteVersion(const QString &module, int version)
{
    if (!VersionTableExists())
        return false;
    QSqlQuery q = ExecSql(fConnection, "DELETE FROM [dbo].[version] WHERE [module] = :m AND [version] = :v",
                          {{":m", module}, {":v", version}});
    return q.numRowsAffected() == 1;
}

QList<QPair<QString, int>> TUpgradeDatabase::ListUpgradeScripts() const
{
    QList<QPair<QString, int>> scripts;
    if (!fConnection.isValid())
        return scripts;
    for (const QString &name : ListSchemaScripts(TSqlDialect::ForDatabase(fConnection).Backend())) {
        // Scripts for which no number can be given (a negative result) are not upgrade steps and
        // are left out.
        const int number = SchemaScriptNumber(name);
        if (number >= 0)
            scripts.append({name, number});
    }
    // The order is that of the names as text, not of the numbers. It matches the numeric order as
    // long as the numbers are padded with zeros: DB0019 sorts before DB0029, whereas DB10 would
    // sort before DB9.
    std::sort(scripts.begin(), scripts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return scripts;
}

// Changes the caller's list and returns true when nothing is left to apply. With 4 and 5 recorded,
// the list 4, 5, 6 becomes 6 and the result is false. Without a version table the list stays as it
// was and the result is false, which NeedsUpgrade takes as work to do.
bool TUpgradeDatabase::RemoveAppliedVersions(const QString &module, QList<int> &versions) const
{
    if (!VersionTableExists())
        return false;
    QSqlQuery q = ExecSql(fConnection, "SELECT [version] FROM [dbo].[version] WHERE [module] = :m", {{":m", module}});
    QSet<int> applied;
    while (q.next())
        applied.insert(q.value(0).toInt());
    versions.removeIf([&](int v) { return applied.contains(v); });
    return versions.isEmpty();
}

bool TUpgradeDatabase::NeedsUpgrade() const
{
    if (!IsConnected())
        return false;
    // After a conversion an upgrade is due whatever versions are recorded, since DoUpgrade then
    // has extra scripts to run.
    if (IsNewDatabase() || (fFlags & ufPostConversion))
        return true;
    // The steps done by code have no script in the list, so their numbers are named here: the
    // table creation, then banks (4), exams (5) and manifests (6). A new step of this kind must be
    // added here, or a database lacking only that step would count as up to date.
    QList<int> versions{CreateTablesVersion, 4, 5, 6};
    for (const auto &script : ListUpgradeScripts())
        versions << script.second;
    return !RemoveAppliedVersions("DB", versions);
}

// Lists the modules that have a row with this version, leaving out DB. The program's own product
// code is still among them, and the caller has to remove it.
bool TUpgradeDatabase::GetOtherProducts(int version, QStringList &list) const
{
    list.clear();
    if (!VersionTableExists())
        return false;
    QSqlQuery q = ExecSql(fConnection, "SELECT [module] FROM [dbo].[version] WHERE [version] = :v ORDER BY [module]",
                          {{":v", version}});
    while (q.next()) {
        const QString module = q.value(0).toString();
        if (module.compare("DB", Qt::CaseInsensitive) != 0)
            list << module;
    }
    return !list.isEmpty();
}

// A new database needs no log on, as it has no admin table yet. For an existing one the answer is
// false when no dialogs are set, so DoUpgrade goes on without them only in quiet mode.
bool TUpgradeDatabase::LogOnAsAdministrator()
{
    if (!IsConnected() || IsNewDatabase())
        return true;
    IUpgradeDialogs *dialogs = ProgramServices().UpgradeDialogs;
    return dialogs && dialogs->LogOnForUpgrade(fConnection);
}

bool TUpgradeDatabase::RunUpgradeScript(const QString &scriptName, int version)
{
    return RunSchemaScript(fConnection, scriptName, version);
}

bool TUpgradeDatabase::CheckDatabaseSelectable()
{
    const QString name = GetSQLDatabaseName(fConnection);
    // The server's own databases, which are never the program's database; "master" is kept out as well, since
    // data link files written for a SQL Server name it.
    static const QStringList reserved{"master", "postgres", "template0", "template1"};
    bool ok = !reserved.contains(name, Qt::CaseInsensitive);
    if (ok) {
        QStringList tables;
        GetUserTables(fConnection, &tables);
        // An empty database is accepted. Otherwise it must have an admin table and no people
        // table: admin with banks passes, while banks alone, or admin together with people, is
        // refused.
        ok = tables.isEmpty() ||
             (tables.contains("admin", Qt::CaseInsensitive) && !tables.contains("people", Qt::CaseInsensitive));
    }
    if (!ok)
        Warn("\"" + name + "\" database cannot be selected because it is in use by another product(s).");
    return ok;
}

bool TUpgradeDatabase::CheckPermissions()
{
    return RequirePermissions(fConnection, QString::fromLatin1(kRequiredPermissions), fFlags & ufQuiet);
}

bool TUpgradeDatabase::CheckOtherProducts()
{
    if (!VersionTableExists())
        return true;
    QStringList others;
    // Version 1 under a product's code marks the database as used by that product; DoUpgrade
    // writes this row after creating the tables.
    GetOtherProducts(1, others);
    const QString own = ProductCode();
    others.removeIf([&](const QString &m) { return m.compare(own, Qt::CaseInsensitive) == 0; });
    if (others.isEmpty())
        return true;
    Warn(QStringLiteral("Selected database cannot be used because it is used by another %1 product%2.")
             .arg(GetCompanyName(), " (" + others.join(",") + ")"));
    return false;
}

bool TUpgradeDatabase::CheckDatabaseVersion()
{
    if (!VersionTableExists())
        return true;
    // GetNextId gives the number after the highest one recorded, hence the minus one. With 29 as
    // the highest row it returns 30, and 29 is compared with the newest script this program knows.
    const int highest = GetNextId(fConnection, "version", "version", "[module] = :m", {{":m", "DB"}}) - 1;
    if (highest <= HighestSchemaScript)
        return true;
    Warn(QStringLiteral("Selected database is used by a more recent version of %1 than %2. Please upgrade before "
                        "connecting to it.")
             .arg(GetProductName(), GetFileVersion()));
    return false;
}

// The order matters: the later checks query the connection, and the first one to fail ends the
// chain, so at most one of the warnings raised here is shown.
bool TUpgradeDatabase::RunChecks()
{
    return IsConnected() && CheckDatabaseSelectable() && CheckPermissions() && CheckOtherProducts() &&
           CheckDatabaseVersion();
}

bool TUpgradeDatabase::RunUpgrade()
{
    if (!RunChecks())
        return false;
    // A database that is up to date returns true before any dialog is opened.
    if (!NeedsUpgrade())
        return true;
    // With dialogs, the upgrade dialog gets this object to run the upgrade with, and its result is
    // returned; without them the upgrade runs directly and reports no progress.
    IUpgradeDialogs *dialogs = ProgramServices().UpgradeDialogs;
    if (!dialogs)
        return DoUpgrade(nullptr);
    TUpgradeDialogSetup setup;
    setup.ApplicationName = ProductCode();
    setup.DatabaseName = GetSQLDatabaseName(fConnection);
    setup.UpgradeMode = !IsNewDatabase();
    // Having no version table is what makes an upgrade a major one. An empty database therefore
    // has UpgradeMode false and MajorUpgrade true.
    setup.MajorUpgrade = !VersionTableExists();
    setup.MajorUpgradeText = fMajorUpgradeText;
    return dialogs->RunUpgradeDialog(*this, setup);
}

bool TUpgradeDatabase::DoUpgrade(IUpgradeProgress *progress)
{
    // The checks are repeated here because CheckAndUpgradeDatabase can call this method without
    // going through RunUpgrade. Quiet mode skips the administrator's log on but none of the
    // checks.
    if (!IsConnected() || !RunChecks() || !((fFlags & ufQuiet) || LogOnAsAdministrator()))
        return false;
    if (!NeedsUpgrade())
        return true;
    fProgress = progress;
    // Clears the progress pointer on every way out, exceptions included, since the object belongs
    // to the caller and may be gone after this call.
    struct TReset {
        IUpgradeProgress *&p;
        ~TReset() { p = nullptr; }
    } reset{fProgress};
    Progress(0);
    bool changed = false;

    if (IsNewDatabase() || !HasVersion("DB", 1)) {
        Text("Creating tables...");
        RunUpgradeScript("CreateTables", CreateTablesVersion);
        // This is the row by which CheckOtherProducts later recognises the database as this
        // product's own.
        RecordVersion(ProductCode(), 1);
    }
    // All three are read before any copying, so that the bank list is loaded once and before the
    // first copy. The exam and manifest copies need it too, as their rows can name banks that are
    // not listed.
    const bool copyBanks = !HasVersion("DB", 4), copyExams = !HasVersion("DB", 5), copyManifests = !HasVersion("DB", 6);
    if (copyBanks || copyExams || copyManifests)
        LoadBankList();
    if (copyBanks) {
        CopyBanks(10, 30);
        changed = true;
    }
    if (copyExams)
        CopyExams(30, 50);
    if (copyManifests) {
        CopyManifests(50, 60);
        changed = true;
    }

    // The recorded versions are read only now, so that numbers written by the steps above are
    // counted as applied.
    QList<QPair<QString, int>> scripts = ListUpgradeScripts();
    QList<int> applied;
    if (VersionTableExists()) {
        QSqlQuery q = ExecSql(fConnection, "SELECT [version] FROM [dbo].[version] WHERE [module] = :m", {{":m", "DB"}});
        while (q.next())
            applied << q.value(0).toInt();
    }
    scripts.removeIf([&](const auto &s) { return applied.contains(s.second); });
    const int n = int(scripts.size());
    for (int i = 0; i < n; ++i) {
        Text("Upgrading database to version " + QString::number(scripts[i].second));
        // The scripts share the range from 60 to 90: three of them start at 60, 70 and 80. With no
        // scripts the loop is not entered, so there is no division by zero.
        Progress(60 + i * 30 / n);
        RunUpgradeScript(scripts[i].first, scripts[i].second);
        changed = true;
    }
    // These two scripts run whether or not their versions are recorded, each in a transaction of
    // its own, so the first stays committed if the second fails.
    if (fFlags & ufPostConversion) {
        for (const char *name : {"DB0019", "DB0029"}) {
            TTransaction transaction(fConnection);
            RunSQLResource(fConnection, QString::fromLatin1(name));
            transaction.Commit();
        }
        changed = true;
    }
    if (changed && IsRoleMember(fConnection, "db_owner", true)) {
        Text("Shrinking and reindexing the database...");
        Progress(100);
        // The steps above are finished by now, so a failure here is reported (unless quiet) and
        // the upgrade still counts as done.
        try {
            ShrinkAndReindexDatabase(fConnection);
        } catch (const Exception &e) {
            if (IUpgradeDialogs *dialogs = ProgramServices().UpgradeDialogs; dialogs && !(fFlags & ufQuiet))
                dialogs->ShowUpgradeError(
                    "Error running \"" + fCurrentText + "\". Please contact database administrator.", e.Message());
        }
    }
    return true;
}

// --- the older layout -----------------------------------------------------------------------------------------

bool TUpgradeDatabase::HasBank(const QString &bank) const
{
    for (const auto &b : fBanks)
        if (b.first.compare(bank, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TUpgradeDatabase::LoadBankList()
{
    // The second value of each entry tells whether the bank had to be added by AddDeletedBank;
    // those read from the table have false.
    fBanks.clear();
    if (!TableExists(fConnection, "banks"))
        return;
    QSqlQuery q = ExecSql(fConnection, "SELECT [filename] FROM [dbo].[banks] ORDER BY [filename]");
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        // A blank name must not get into the list: CopyBanks would join it with a suffix into the
        // name of the shared table itself, such as qn, then copy that table onto itself and drop
        // it.
        if (!name.isEmpty())
            fBanks.append({name, false});
    }
}

// Adds a row for a bank that survives only in old tables or in exam rows, with its file name as
// name and description too. The entry in the list keeps HasBank from asking for the same bank
// again.
void TUpgradeDatabase::AddDeletedBank(const QString &bank)
{
    const QString now = StoredNow();
    ExecSql(fConnection,
            "INSERT INTO [dbo].[banks] ([filename], [name], [description], [status], [created], [changed], "
            "[createdby], [changedby]) VALUES (:b, :b, :b, 3, :now, :now, 'Administrator', 'Administrator')",
            {{":b", bank}, {":now", now}});
    fBanks.append({bank, true});
}

// Sorts the old columns into those copied as they are, numbered flags packed into one value, and
// statsfilter, which is merged into filter; what remains is reported and lost. The rows are then
// moved by a single INSERT from a SELECT. An old bank column is skipped, because the bank comes
// from the table's name.
void TUpgradeDatabase::CopyOldTable(const QString &bank, const QString &oldTable, const QString &suffix)
{
    const QMap<QString, QString> oldTypes = ColumnTypes(fConnection, oldTable);
    const QMap<QString, QString> sharedTypes = ColumnTypes(fConnection, suffix);
    static const QRegularExpression flagColumn("^flag(\\d+)$");
    QStringList copied, unexpected;
    QStringList flagTerms;
    bool hasStatsFilter = false;
    for (auto it = oldTypes.cbegin(); it != oldTypes.cend(); ++it) {
        const QString &column = it.key();
        if (column == "bank")
            continue;
        const QRegularExpressionMatch m = flagColumn.match(column);
        // A numbered flag is packed only when the shared table has no column of that name;
        // otherwise it is copied like any other column.
        if (m.hasMatch() && !sharedTypes.contains(column)) {
            const int bit = m.captured(1).toInt();
            if (bit > 31)
                throw EDatabaseError("No more than 31 flags are supported.");
            // Each flag holding 'T' adds its own power of two, and anything else, NULL included,
            // adds 0: flag0 and flag3 set give 1 + 8 = 9.
            flagTerms << "(CASE WHEN " + Q(column) + " = 'T' THEN " + QString::number(qint64(1) << bit) +
                             " ELSE 0 END)";
        } else if (sharedTypes.contains(column)) {
            // Text of the old layout cannot go into a binary column of the new one.
            if (!(IsTextType(it.value()) && IsBinaryType(sharedTypes.value(column))))
                copied << column;
        } else if (column == "statsfilter") {
            hasStatsFilter = true;
        } else {
            unexpected << column;
        }
    }
    if (!unexpected.isEmpty())
        Warn(QStringLiteral("Unexpected columns %1 in %2 table, data will be ignored.")
                 .arg(unexpected.join(","), suffix));
    // The two lists are matched by position in the INSERT, so each target needs its source added
    // in the same step.
    QStringList targets, sources;
    for (const QString &column : copied) {
        targets << Q(column);
        // A statsfilter that is not blank replaces the filter, without its leading spaces; NULL or
        // blanks only keep the old filter. COALESCE is needed because a comparison with NULL would
        // not be true.
        if (column == "filter" && hasStatsFilter)
            sources << "(CASE WHEN LTRIM(COALESCE(" + Q("statsfilter") + ", '')) <> '' THEN LTRIM(" + Q("statsfilter") +
                           ") ELSE " + Q("filter") + " END)";
        else
            sources << Q(column);
    }
    TSqlParams params;
    if (sharedTypes.contains("bank")) {
        targets << Q("bank");
        sources << ":bank";
        params.append({":bank", bank});
    }
    if (!flagTerms.isEmpty() && sharedTypes.contains("flags")) {
        targets << Q("flags");
        sources << "(" + flagTerms.join(" + ") + ")";
    }
    if (targets.isEmpty())
        return;
    // Identical rows of an old qncat table become one; the other tables are copied row for row.
    const QString distinct = suffix == "qncat" ? QStringLiteral("DISTINCT ") : QString();
    const QString sql = "INSERT INTO " + Q(suffix) + " (" + targets.join(", ") + ") SELECT " + distinct +
                        sources.join(", ") + " FROM " + Q(oldTable);
    ExecSql(fConnection, sql, params);
}

void TUpgradeDatabase::CopyBanks(int progressStart, int progressEnd)
{
    Text("Copying banks...");
    TTransaction transaction(fConnection);
    LongCommandTimeout(fConnection);
    QStringList tables;
    GetUserTables(fConnection, &tables);
    QSet<QString> present;
    for (const QString &t : tables)
        present.insert(t.toLower());
    for (const QString &table : tables) {
        // Finds banks that have tables but no row in the bank list: mathqnqn gives MATH. The
        // length test keeps out the shared table qnqn, which has no bank in front.
        if (table.size() > 4 && table.endsWith("qnqn", Qt::CaseInsensitive)) {
            // Bank file names are upper case; the table names come back from the database in lower case.
            const QString bank = table.left(table.size() - 4).trimmed().toUpper();
            if (!bank.isEmpty() && !HasBank(bank))
                AddDeletedBank(bank);
        }
    }
    QStringList dropped;
    const int n = int(fBanks.size());
    for (int i = 0; i < n; ++i) {
        const QString &bank = fBanks[i].first;
        // With four banks and the range 10 to 30 the positions are 10, 15, 20 and 25.
        Progress(progressStart + i * (progressEnd - progressStart) / std::max(n, 1));
        Text((fBanks[i].second ? "Copying deleted bank " : "Copying ") + bank);
        for (const char *suffixText : kBankSuffixes) {
            const QString suffix = QString::fromLatin1(suffixText);
            const QString oldTable = (bank + suffix).toLower();
            // Two banks can lead to the same table name: B with qncat and BQN with cat both give
            // bqncat. The table goes to the bank that comes first in the list and is not copied a
            // second time.
            if (!present.contains(oldTable) || dropped.contains(oldTable))
                continue;
            Text("Copying " + bank + " (" + suffix + ")");
            CopyOldTable(bank, oldTable, suffix);
            dropped << oldTable;
        }
    }
    // The old tables are dropped only after every bank has been copied, and in the same
    // transaction as the version row. If the row were committed apart from the copy, a run broken
    // off in between could add the rows twice or never.
    for (const QString &table : dropped)
        ExecSql(fConnection, "DROP TABLE " + Q(table));
    RecordVersion("DB", 4);
    transaction.Commit();
}

void TUpgradeDatabase::CopyExams(int progressStart, int progressEnd)
{
    Text("Copying exams...");
    CopyNumbered("exam", progressStart, progressEnd);
}

void TUpgradeDatabase::CopyManifests(int progressStart, int progressEnd)
{
    Text("Copying manifests...");
    CopyNumbered("manifest", progressStart, progressEnd);
}

// Exams and manifests of the older layout: tables named by their number and a suffix.
void TUpgradeDatabase::CopyNumbered(const QString &kind, int progressStart, int progressEnd)
{
    // The marker is the suffix of the old table that shows a number exists, even when the master
    // table has no row for it.
    const bool exams = kind == "exam";
    const QString master = exams ? "exams" : "manifests";
    const QString key = exams ? "examno" : "manifestno";
    const QString marker = exams ? "examqn" : "manifestex";
    const QStringList suffixes = exams ? QStringList{"examqn", "examitem"} : QStringList{"manifestex"};

    TTransaction transaction(fConnection);
    LongCommandTimeout(fConnection);
    QStringList tables;
    GetUserTables(fConnection, &tables);
    QSet<QString> present;
    for (const QString &t : tables)
        present.insert(t.toLower());

    // Which numbers to copy: those still in the old style, and those found only as old tables.
    QList<QPair<int, bool>> numbers;
    const bool hasNewStyle = ColumnTypes(fConnection, master).contains("newstyle");
    if (TableExists(fConnection, master)) {
        // NULL has to be asked for by itself, as NULL <> 'T' is not true in SQL. Without a
        // newstyle column every number is taken, and the old tables found decide later what is
        // copied.
        QSqlQuery q = ExecSql(fConnection, "SELECT DISTINCT " + Q(key) + " FROM " + Q(master) +
                                               (hasNewStyle ? " WHERE [newstyle] IS NULL OR [newstyle] <> 'T'" : ""));
        while (q.next())
            numbers.append({q.value(0).toInt(), false});
    }
    auto listed = [&](int number) {
        for (const auto &n : numbers)
            if (n.first == number)
                return true;
        return false;
    };
    static const QRegularExpression digits("^\\d+$");
    for (const QString &table : tables) {
        const QString prefix = table.left(table.size() - marker.size());
        // Accepts 12examqn but neither the shared table examqn, which has nothing in front of the
        // suffix, nor a name whose front part is not all digits.
        if (table.size() > marker.size() && table.endsWith(marker, Qt::CaseInsensitive) &&
            digits.match(prefix).hasMatch()) {
            const int number = prefix.toInt();
            if (listed(number))
                continue;
            // A number can be in the master table and still not be listed, when it is marked as
            // new style but old tables remain. It is copied without adding a second master row.
            bool existing = false;
            if (TableExists(fConnection, master)) {
                QSqlQuery q =
                    ExecSql(fConnection, "SELECT 1 FROM " + Q(master) + " WHERE " + Q(key) + " = :n", {{":n", number}});
                existing = q.next();
            }
            if (!existing) {
                // A number known only from its tables gets a master row named after it, with
                // version -1 and status 4, so that the copied rows have something to belong to.
                const QString now = StoredNow();
                if (exams)
                    ExecSql(fConnection,
                            "INSERT INTO [dbo].[exams] ([examno], [examname], [version], [status], [createdate], "
                            "[changedate], [createdby], [changedby]) VALUES (:n, :name, -1, 4, :now, :now, "
                            "'Administrator', 'Administrator')",
                            {{":n", number}, {":name", QString::number(number)}, {":now", now}});
                else
                    ExecSql(fConnection,
                            "INSERT INTO [dbo].[manifests] ([manifestno], [manifestname], [manifestversion], [status], "
                            "[createdate], [changedate], [createdby], [changedby]) VALUES (:n, :name, -1, 4, :now, "
                            ":now, 'Administrator', 'Administrator')",
                            {{":n", number}, {":name", QString::number(number)}, {":now", now}});
            }
            numbers.append({number, !existing});
        }
    }

    QStringList dropped;
    const int n = int(numbers.size());
    for (int i = 0; i < n; ++i) {
        const int number = numbers[i].first;
        Progress(progressStart + i * (progressEnd - progressStart) / std::max(n, 1));
        if (!exams)
            Text((numbers[i].second ? "Copying deleted manifest " : "Copying ") + QString::number(number));
        bool any = false;
        for (const QString &suffix : suffixes) {
            const QString oldTable = QString::number(number) + suffix;
            if (!present.contains(oldTable))
                continue;
            Text((exams ? "Copying Exam " : "Copying ") + QString::number(number) + " (" + suffix + ")");
            const QMap<QString, QString> oldTypes = ColumnTypes(fConnection, oldTable);
            const QMap<QString, QString> sharedTypes = ColumnTypes(fConnection, suffix);
            if (oldTypes.contains("bankname")) {
                QSqlQuery q = ExecSql(fConnection, "SELECT DISTINCT [bankname] FROM " + Q(oldTable));
                QStringList names;
                while (q.next())
                    names << q.value(0).toString().trimmed();
                // The names are collected and the query is closed before AddDeletedBank writes on
                // the same connection.
                q.finish();
                for (const QString &bank : names)
                    if (!bank.isEmpty() && !HasBank(bank))
                        AddDeletedBank(bank);
            }
            // The key is left out because the number from the table's name is bound in its place,
            // and rid is not carried over. Columns the shared table lacks are dropped without a
            // warning, unlike in CopyOldTable.
            QStringList columns;
            for (auto it = oldTypes.cbegin(); it != oldTypes.cend(); ++it)
                if (it.key() != key && it.key() != "rid" && sharedTypes.contains(it.key()))
                    columns << Q(it.key());
            // For exam 12 with columns a and b this reads from 12examqn and inserts examno, a, b
            // with 12 as the first value. The commas are left out when no column is shared, so the
            // statement still parses with the key alone.
            ExecSql(fConnection,
                    "INSERT INTO " + Q(suffix) + " (" + Q(key) + (columns.isEmpty() ? "" : ", ") + columns.join(", ") +
                        ") SELECT :n" + (columns.isEmpty() ? "" : ", ") + columns.join(", ") + " FROM " + Q(oldTable),
                    {{":n", number}});
            dropped << oldTable;
            any = true;
        }
        // Only a number that had old tables is marked as new style; one without them keeps its
        // value, and the version row below is what keeps the step from running again.
        if (any && hasNewStyle)
            ExecSql(fConnection, "UPDATE " + Q(master) + " SET [newstyle] = 'T' WHERE " + Q(key) + " = :n",
                    {{":n", number}});
    }
    for (const QString &table : dropped)
        ExecSql(fConnection, "DROP TABLE " + Q(table));
    RecordVersion("DB", exams ? 5 : 6);
    transaction.Commit();
}

bool CheckAndUpgradeDatabase(QSqlDatabase &db, TUpgradeFlags flags, const QString &majorUpgradeText,
                             const QString &productCode, bool &newDatabase)
{
    TUpgradeDatabase upgrade(db, flags, productCode, majorUpgradeText);
    // Has to be asked before the upgrade, which creates the tables this test looks for.
    newDatabase = upgrade.IsNewDatabase();
    const bool marker = upgrade.HasUpgradeMarker();
    if (marker || (flags & ufQuiet)) {
        // The marker turns on quiet mode, so DoUpgrade neither asks for an administrator's log on
        // nor shows warnings.
        if (marker)
            upgrade.SetFlags(upgrade.Flags() | ufQuiet);
        // A database the checks refuse stays refused, unattended or not.
        const bool done = upgrade.DoUpgrade(nullptr);
        // The marker is removed only after success, so a refused or failed upgrade is tried
        // unattended again next time.
        if (marker && done)
            upgrade.ClearUpgradeMarker();
        return done;
    }
    return upgrade.RunUpgrade();
}
