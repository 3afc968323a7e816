/*
 * An account moves between a row of table admin and an object through two methods: LoadFromFile
 * reads the row the table stands on, and SaveToFile fills and posts a row already in insert or
 * edit mode. LoadFromDatabase and SaveToDatabase wrap them with a recordset of their own, chosen
 * by user name. The log-on and log-off flags wait in the object until a save stamps them into
 * table login, and a load clears them. The change count read with the row stays in the object, so
 * that SaveToDatabase can refuse to overwrite a newer row. The free functions around the class
 * supply default rights, level names and vCards.
 */
#include "data/User.h"
#include "data/DbTransaction.h"
#include "data/Passwords.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "util/Exceptions.h"
#include <QSqlQuery>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace
{
// The 14 rights in their stored order, with their columns; the backup right is the one older tables lack.
struct TRightColumn {
    const char *Column;
    // A pointer to member, so that loading and saving walk the same table and cannot pair a column
    // with different rights.
    bool TUserPrivs::*Right;
};
// The backup right is left out on purpose: LoadFromFile and SaveToFile look its column up with
// FindField and skip it when the table has none, while every column listed here must exist.
constexpr TRightColumn kRightColumns[] = {
    {"createbank", &TUserPrivs::CanCreateBank}, {"viewbank", &TUserPrivs::CanViewBank},
    {"modifybank", &TUserPrivs::CanModifyBank}, {"deletebank", &TUserPrivs::CanDeleteBank},
    {"createexam", &TUserPrivs::CanCreateExam}, {"viewexam", &TUserPrivs::CanViewExam},
    {"modifyexam", &TUserPrivs::CanModifyExam}, {"deleteexam", &TUserPrivs::CanDeleteExam},
    {"createqn", &TUserPrivs::CanCreateQn},     {"viewqn", &TUserPrivs::CanViewQn},
    {"modifyqn", &TUserPrivs::CanModifyQn},     {"deleteqn", &TUserPrivs::CanDeleteQn},
    {"edituser", &TUserPrivs::CanEditUser},
};

// Flags are matched to rights by position alone, in the order of the array below. A shorter list
// leaves the remaining rights false; a list of more than 14 would write past the array.
TUserPrivs MakePrivs(std::initializer_list<int> flags)
{
    TUserPrivs p;
    bool *all[] = {&p.CanCreateBank, &p.CanViewBank,   &p.CanModifyBank, &p.CanDeleteBank, &p.CanCreateExam,
                   &p.CanViewExam,   &p.CanModifyExam, &p.CanDeleteExam, &p.CanCreateQn,   &p.CanViewQn,
                   &p.CanModifyQn,   &p.CanDeleteQn,   &p.CanEditUser,   &p.CanBackup};
    int i = 0;
    for (int f : flags)
        *all[i++] = f != 0;
    return p;
}
} // namespace

// Each row of flags reads as create, view, modify, delete for banks, then exams, then questions,
// followed by edit user and backup. An author's 0, 1, 1, 0 thus means view and modify, but neither
// create nor delete; a supervisor may also create, and only an administrator may delete or edit
// users.
TUserPrivs DefaultUserPrivs(TUserLevel level)
{
    switch (level) {
    case ulNone:
        return TUserPrivs{};
    case ulViewer:
        return MakePrivs({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
    case ulAuthor:
        return MakePrivs({0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1});
    case ulSupervisor:
        return MakePrivs({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1});
    case ulAdministrator:
        return MakePrivs({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    }
    // Reached only by a value outside the enumeration, which gets no rights at all.
    return TUserPrivs{};
}

QString UserLevelName(TUserLevel level)
{
    static const char *names[] = {"None", "Viewer", "Author", "Supervisor", "Administrator"};
    // The detour through UserLevelFromNumber keeps the index within the five names: a level cast
    // from 9 gives "None" instead of reading past the array.
    return QString::fromLatin1(names[int(UserLevelFromNumber(int(level)))]);
}

QString UserLevelVCardName(TUserLevel level)
{
    static const char *names[] = {"None", "Viewer", "Author", "Supervisor", "Adminstrator"};
    return QString::fromLatin1(names[int(UserLevelFromNumber(int(level)))]);
}

// Numbers from the database pass through here. Anything outside 0 to 4 becomes ulNone, so a
// damaged level never raises what a user may do by level.
TUserLevel UserLevelFromNumber(int number)
{
    return number >= int(ulNone) && number <= int(ulAdministrator) ? TUserLevel(number) : ulNone;
}

// The environment wins over the account database, so a changed USER changes the name under which
// log-ons are stamped and looked up. The result is empty when neither source knows a name.
QString OsUserName()
{
    const QString env = qEnvironmentVariable("USER");
    if (!env.isEmpty())
        return env;
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QString ComputerName()
{
    return QSysInfo::machineHostName().left(15);
}

// A new object is an author with an author's default rights. Its change count is still -1, so
// saving it makes no check against other people's changes.
TUser::TUser()
    : fDescription(QStringLiteral("New User")), fLevel(ulAuthor), fPrivileges(DefaultUserPrivs(ulAuthor)),
      fUserName(QStringLiteral("NewUser"))
{
}

void TUser::SetPassword(const QString &clear)
{
    // No password is stored as empty text, not as the hash of an empty one, because HasPassword
    // tells the two states apart by emptiness.
    fPassword = clear.isEmpty() ? QString() : HashPassword(clear);
}

bool TUser::CheckPassword(const QString &typed) const
{
    return VerifyPassword(fPassword, typed);
}

bool TUser::NeedsRehash() const
{
    return HasPassword() && !IsPasswordHash(fPassword);
}

// Copies the account, not the session: the log-on and log-off flags, LoggedOn and the table
// pointer stay as they are in this object.
void TUser::Assign(const TUser *other)
{
    if (!other || other == this)
        return;
    fUserName = other->fUserName;
    fPassword = other->fPassword;
    fLevel = other->fLevel;
    fDescription = other->fDescription;
    fExpiryDate = other->fExpiryDate;
    fExpiryCycle = other->fExpiryCycle;
    fPrivileges = other->fPrivileges;
    fMasterRec = other->fMasterRec;
    fCurrent = other->fCurrent;
    fRowVersion = other->fRowVersion;
}

// Tells whether two objects hold the same account data. The change count and the session flags are
// left out, and passwords are compared in their stored form.
bool TUser::Compare(const TUser *other) const
{
    if (!other)
        return false;
    if (fUserName != other->fUserName || fPassword != other->fPassword || fLevel != other->fLevel ||
        fDescription != other->fDescription || fExpiryDate != other->fExpiryDate ||
        fExpiryCycle != other->fExpiryCycle || fMasterRec != other->fMasterRec || !(fPrivileges == other->fPrivileges))
        return false;
    if (fCurrent.Count() != other->fCurrent.Count())
        return false;
    for (int i = 0; i < fCurrent.Count(); ++i)
        if (fCurrent[i] != other->fCurrent[i])
            return false;
    return true;
}

// On success the table is left open and standing on the row found, which is what LogoutUser relies
// on when it calls LoadFromFile next.
bool TUser::FindUser(TRecordset *table, const QString &name)
{
    if (!table || name.isEmpty())
        return false;
    if (!table->Active())
        table->Open();
    return table->Locate("username", {name}, loCaseInsensitive);
}

void TUser::LoadFromFile(TRecordset *table)
{
    if (!table)
        return;
    SetUserTable(table);
    fUserName = table->FieldByName("username")->AsString().trimmed();
    fPassword = table->FieldByName("password")->AsString().trimmed();
    fLevel = UserLevelFromNumber(table->FieldByName("level")->AsInteger());
    fDescription = table->FieldByName("description")->AsString().trimmed();
    TField *expiry = table->FieldByName("expirydate");
    // NULL becomes 0, the class's value for no date; SaveToFile turns it back into NULL.
    fExpiryDate = expiry->IsNull() ? 0 : expiry->AsDateTime();
    fExpiryCycle = table->FieldByName("expirycycle")->AsInteger();
    for (const TRightColumn &rc : kRightColumns)
        fPrivileges.*rc.Right = table->FieldByName(rc.Column)->AsBoolean();
    if (TField *backup = table->FindField("backup"))
        fPrivileges.CanBackup = backup->AsBoolean();
    fMasterRec = table->FieldByName("master")->AsBoolean();
    // A freshly read account has no stamp due. A caller that wants one must therefore set the flag
    // after loading, not before.
    fLogin = false;
    fLogout = false;
    // Without this column the object keeps the configuration it already held.
    if (TField *config = table->FindField("configuration"))
        fCurrent.SetCommaText(config->AsString());
    const TField *counter = table->FindField(kRowVersionColumn);
    // -1 marks a table without a change count, and SaveToDatabase then saves without comparing.
    fRowVersion = counter ? counter->AsInteger() : -1;
}

void TUser::SaveToFile(TRecordset *table, TUser *currentUser)
{
    if (!table || !currentUser)
        return;
    SetUserTable(table);
    QSqlDatabase db = table->Connection();
    // Opened before the post and committed after the stamp, on the table's own connection, so that
    // the account row and table login change together or not at all.
    TTransaction transaction(db);
    table->FieldByName("username")->SetAsString(fUserName);
    table->FieldByName("password")->SetAsString(fPassword);
    table->FieldByName("level")->SetAsInteger(int(fLevel));
    table->FieldByName("description")->SetAsString(fDescription);
    // No date is NULL, not the day zero of the calendar.
    if (IsNullDate(fExpiryDate))
        table->FieldByName("expirydate")->Clear();
    else
        table->FieldByName("expirydate")->SetAsDateTime(fExpiryDate);
    table->FieldByName("expirycycle")->SetAsInteger(fExpiryCycle);
    table->FieldByName("changedby")->SetAsString(currentUser->Description());
    table->FieldByName("changeddate")->SetAsDateTime(Date());
    for (const TRightColumn &rc : kRightColumns)
        table->FieldByName(rc.Column)->SetAsBoolean(fPrivileges.*rc.Right);
    if (TField *backup = table->FindField("backup"))
        backup->SetAsBoolean(fPrivileges.CanBackup);
    table->FieldByName("master")->SetAsBoolean(fMasterRec);
    if (TField *config = table->FindField("configuration"))
        config->SetAsString(fCurrent.CommaText());
    // Must be read before Post, which ends insert mode; the state decides below which change count
    // the object takes.
    const bool adding = table->State() == dsInsert;
    table->Post();
    if (fLogin || fLogout)
        StampLogin(db);
    transaction.Commit();
    const TField *counter = table->FindField(kRowVersionColumn);
    // A row just added counts from 0; for an edited row the count is taken from the field after
    // posting.
    fRowVersion = !counter ? -1 : adding ? 0 : counter->AsInteger();
    // Cleared only after the commit, so a save that fails with an exception keeps its stamp due
    // for the next attempt.
    fLogin = false;
    fLogout = false;
    // Editing one's own account takes effect at once.
    if (currentUser != this && currentUser->UserName() == fUserName)
        currentUser->Assign(this);
}

// Table login is kept as one row per operating-system account: the update is tried first and a row
// is inserted only when none was touched. If both flags are set, the log-on wins.
void TUser::StampLogin(QSqlDatabase db)
{
    const QString windowsName = OsUserName();
    const QDateTime now = DateTimeToQDateTime(Now());
    TSqlParams params{{":w", windowsName}, {":c", ComputerName()}, {":u", fUserName}, {":t", now}};
    // A log-on clears the old log-off time, while a log-off leaves the log-on time standing, so a
    // NULL in logout marks a session still open.
    const QString set = fLogin ? QStringLiteral("[login] = :t, [logout] = NULL") : QStringLiteral("[logout] = :t");
    QSqlQuery update = ExecSql(db,
                               "UPDATE [dbo].[login] SET [windowsname] = :w, [computername] = :c, [username] = :u, " +
                                   set + " WHERE [windowsname] = :w",
                               params);
    if (update.numRowsAffected() > 0)
        return;
    if (fLogin)
        ExecSql(db,
                "INSERT INTO [dbo].[login] ([windowsname], [computername], [username], [login], [logout]) "
                "VALUES (:w, :c, :u, :t, NULL)",
                params);
    else
        ExecSql(db,
                "INSERT INTO [dbo].[login] ([windowsname], [computername], [username], [logout]) "
                "VALUES (:w, :c, :u, :t)",
                params);
}

// Reads all names and compares them here, so the answer does not depend on how the database treats
// case or padding: " Anna " and "anna" collide. Passing the row's own rid lets a user keep his
// name.
bool UserNameTaken(const QSqlDatabase &db, const QString &name, int ownRid)
{
    QSqlQuery q = ExecSql(db, "SELECT [rid], [username] FROM [dbo].[admin]");
    while (q.next())
        if (q.value(0).toInt() != ownRid &&
            q.value(1).toString().trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void SelectAllUsers(TRecordset &table, const QSqlDatabase &db)
{
    table.SetConnectionName(db.connectionName());
    table.SetCommandType(cmdText);
    table.SetCommandText("SELECT * FROM [dbo].[admin] ORDER BY [username]");
    // Names the table that edits are written to, since the recordset is filled from a command
    // text.
    table.SetUpdateTable("admin");
}

namespace
{

// Reads by position, so both queries that use it must select username, level and description in
// this order.
QStringList VCardOfRow(const QSqlQuery &q)
{
    TUser user;
    user.SetUserName(q.value(0).toString().trimmed());
    user.SetUserLevel(UserLevelFromNumber(q.value(1).toInt()));
    user.SetDescription(q.value(2).toString().trimmed());
    return user.VCard();
}

} // namespace

QStringList UserVCardFromFullName(const QSqlDatabase &db, const QString &fullName)
{
    if (fullName.isEmpty())
        return {};
    // The exact comparison is made here: on PostgreSQL the column compares without case.
    QSqlQuery q = ExecSql(db,
                          "SELECT [username], [level], [description] FROM [dbo].[admin] WHERE [description] = :name "
                          "ORDER BY [rid]",
                          {{":name", fullName}});
    while (q.next())
        if (q.value(2).toString() == fullName)
            return VCardOfRow(q);
    return {};
}

QHash<QString, QStringList> UserVCardsFromFullNames(const QSqlDatabase &db, const QStringList &fullNames)
{
    QHash<QString, QStringList> cards;
    QStringList names;
    for (const QString &name : fullNames)
        if (!name.isEmpty() && !cards.contains(name)) {
            // The empty entry does two jobs: it filters out names given twice, and it leaves a
            // name without a matching user in the result with an empty card.
            cards.insert(name, {});
            names << name;
        }
    if (names.isEmpty())
        return cards;
    // Each name takes the first row, by rid, whose full name is exactly its own; a card is never empty.
    QSqlQuery q = ExecSql(db,
                          "SELECT [username], [level], [description] FROM [dbo].[admin] WHERE [description] IN (" +
                              TextListSelect(db, QStringLiteral(":names")) + ") ORDER BY [rid]",
                          {{":names", TextListValue(names)}});
    while (q.next())
        if (const auto it = cards.find(q.value(2).toString()); it != cards.end() && it->isEmpty())
            *it = VCardOfRow(q);
    return cards;
}

// When no row matches, the result is false and the object stays as it was.
bool TUser::LoadFromDatabase(const QSqlDatabase &db, const QString &userName)
{
    auto table = std::make_unique<TRecordset>();
    table->SetConnectionName(db.connectionName());
    table->SetCommandType(cmdText);
    table->SetCommandText("SELECT * FROM [dbo].[admin] WHERE [username] = :name");
    table->SetParams({{":name", userName}});
    table->SetUpdateTable("admin");
    table->Open();
    const bool found = !table->IsEmpty();
    if (found)
        LoadFromFile(table.get());
    table->Close();
    // LoadFromFile pointed this at the local recordset, which is destroyed on return; the pointer
    // must not outlive it.
    fUserTable = nullptr;
    return found;
}

// The row is looked up by the name the object holds now: none found means a new row is added,
// otherwise that row is edited.
void TUser::SaveToDatabase(const QSqlDatabase &db, TUser *currentUser)
{
    if (fUserName.isEmpty())
        return;
    TRecordset table;
    table.SetConnectionName(db.connectionName());
    table.SetCommandType(cmdText);
    table.SetCommandText("SELECT * FROM [dbo].[admin] WHERE [username] = :name");
    table.SetParams({{":name", fUserName}});
    table.SetUpdateTable("admin");
    table.Open();
    if (table.IsEmpty()) {
        table.Append();
    } else {
        // The expected count is handed over before the post, where the comparison has to take
        // place; -1 means the count is unknown and skips it.
        table.Edit();
        if (fRowVersion >= 0)
            table.SetExpectedVersion(fRowVersion);
    }
    SaveToFile(&table, currentUser);
    table.Close();
    fUserTable = nullptr;
}

// The table only lends its connection. On success just the user name is set; the rest of the
// account is not loaded.
bool TUser::FindLastUser(TRecordset *table)
{
    if (!table)
        return false;
    const QSqlDatabase db = table->Connection();
    QSqlQuery q = ExecSql(db, "SELECT [windowsname], [username] FROM [dbo].[login] WHERE [windowsname] = :w",
                          {{":w", OsUserName()}});
    const QString windowsName = OsUserName();
    while (q.next()) {
        // Compared again here because a database column may match without case, whereas
        // operating-system names can differ by case alone.
        if (q.value(0).toString() == windowsName) {
            fUserName = q.value(1).toString().trimmed();
            return true;
        }
    }
    return false;
}

void TUser::LogoutUser(TRecordset *table)
{
    if (!table)
        return;
    try {
        if (!table->Active())
            table->Open();
    } catch (const std::exception &) {
        // A table that cannot be opened drops the log-off stamp silently; errors from the later
        // steps still reach the caller.
        return;
    }
    if (FindUser(table, fUserName)) {
        // Reloading first makes the save write back the row's present values instead of older ones
        // from this object. The flag has to follow, because loading clears it.
        LoadFromFile(table);
        fLogout = true;
        table->Edit();
        SaveToFile(table, this);
    }
    table->Close();
}

QStringList TUser::VCard() const
{
    return {QStringLiteral("BEGIN:vcard"), "FN:" + fDescription, "ROLE:" + UserLevelVCardName(fLevel),
            "UID:" + fUserName, QStringLiteral("END:vcard")};
}

// Takes only the full name and the user name. The ROLE line is ignored, so a card cannot change a
// level, and a list that does not begin with BEGIN:VCARD changes nothing.
void TUser::SetVCard(const QStringList &lines)
{
    if (lines.isEmpty() || lines.first().toUpper() != QLatin1String("BEGIN:VCARD"))
        return;
    for (const QString &line : lines) {
        // The prefix is matched without case but the rest is kept exactly, spaces included:
        // "fn:Ann Lee" gives "Ann Lee".
        if (line.left(3).compare("FN:", Qt::CaseInsensitive) == 0)
            fDescription = line.mid(3);
        else if (line.left(4).compare("UID:", Qt::CaseInsensitive) == 0)
            fUserName = line.mid(4);
    }
}
