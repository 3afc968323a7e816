#pragma once
// A user account: one row of table admin with the log-on name, the password (kept only as a hash), the level,
// the 14 rights, the password's lifetime and the personal configuration. Log-on and log-off of an operating
// system account are also stamped into table login.
#include "data/Recordset.h"
#include "util/DateTime.h"
#include "util/StringList.h"
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

enum TUserLevel { ulNone, ulViewer, ulAuthor, ulSupervisor, ulAdministrator };

struct TUserPrivs {
    bool CanCreateBank = false;
    bool CanViewBank = false;
    bool CanModifyBank = false;
    bool CanDeleteBank = false;
    bool CanCreateExam = false;
    bool CanViewExam = false;
    bool CanModifyExam = false;
    bool CanDeleteExam = false;
    bool CanCreateQn = false;
    bool CanViewQn = false;
    bool CanModifyQn = false;
    bool CanDeleteQn = false;
    bool CanEditUser = false;
    bool CanBackup = false;
    bool operator==(const TUserPrivs &) const = default;
};

// The rights a level starts with (a new user, a level changed in the editor, the administrator the program
// sets up itself when log-on is not enforced).
TUserPrivs DefaultUserPrivs(TUserLevel level);
// "None" ... "Administrator", as the user editor lists them.
QString UserLevelName(TUserLevel level);
// The role written into a vCard; QTI files carry these words, the misspelt "Adminstrator" included.
QString UserLevelVCardName(TUserLevel level);
TUserLevel UserLevelFromNumber(int number);

// The operating-system account and the computer name (at most 15 characters, as table login was made for).
QString OsUserName();
QString ComputerName();

class TRecordset;

// Whether a user row other than the one of ownRid (-1: none) carries the name, compared trimmed and without case.
bool UserNameTaken(const QSqlDatabase &db, const QString &name, int ownRid);
// Makes the table read every user row by name, ready to be opened, edited and posted.
void SelectAllUsers(TRecordset &table, const QSqlDatabase &db);
// The vCard of the first user whose full name is exactly fullName, or nothing. Reads only what a vCard carries, so
// that a file written for others never has the password hashes pass through its writer.
QStringList UserVCardFromFullName(const QSqlDatabase &db, const QString &fullName);
// The same for many full names in one statement: each name given (the empty one aside) with its vCard, or nothing.
QHash<QString, QStringList> UserVCardsFromFullNames(const QSqlDatabase &db, const QStringList &fullNames);

// The longest log-on name the user editor takes, and so the longest one the log-on dialog needs.
constexpr int MaxLoginNameLength = 20;

class TUser
{
public:
    TUser();
    TUser(const TUser &) = delete;
    TUser &operator=(const TUser &) = delete;

    TStringList &Current() { return fCurrent; }
    const TStringList &Current() const { return fCurrent; }
    const QString &Description() const { return fDescription; }
    void SetDescription(const QString &value) { fDescription = value; }
    int ExpiryCycle() const { return fExpiryCycle; }
    void SetExpiryCycle(int value) { fExpiryCycle = value; }
    // 0 = no date.
    TDateTime ExpiryDate() const { return fExpiryDate; }
    void SetExpiryDate(TDateTime value) { fExpiryDate = value; }
    TUserLevel UserLevel() const { return fLevel; }
    void SetUserLevel(TUserLevel value) { fLevel = value; }
    bool Login() const { return fLogin; }
    void SetLogin(bool value) { fLogin = value; }
    // Whether this object stands for the person using the program now. A cancelled log-on leaves the last
    // name in the object, but nobody logged on: rules such as "a user may edit his own row" match no one.
    bool LoggedOn() const { return fLoggedOn; }
    void SetLoggedOn(bool value) { fLoggedOn = value; }
    bool MasterRec() const { return fMasterRec; }
    const QString &UserName() const { return fUserName; }
    void SetUserName(const QString &value) { fUserName = value; }
    TUserPrivs &Privileges() { return fPrivileges; }
    const TUserPrivs &Privileges() const { return fPrivileges; }
    void SetPrivileges(const TUserPrivs &value) { fPrivileges = value; }
    TRecordset *UserTable() const { return fUserTable; }
    void SetUserTable(TRecordset *table) { fUserTable = table; }

    // --- the password: only its stored form is kept ---
    // Sets a new password; what is kept is its hash.
    void SetPassword(const QString &clear);
    // The stored form (a hash, the older scrambled text, or empty for none).
    const QString &StoredPassword() const { return fPassword; }
    bool HasPassword() const { return !fPassword.isEmpty(); }
    bool CheckPassword(const QString &typed) const;
    // The stored form is the older scrambled one and should be replaced by a hash once the password is known.
    bool NeedsRehash() const;

    bool IsAdmin() const { return fLevel == ulAdministrator; }

    void Assign(const TUser *other);
    bool Compare(const TUser *other) const;

    bool FindUser(TRecordset *table, const QString &name);
    void LoadFromFile(TRecordset *table);
    // Writes the current row, which the caller has put into insert or edit mode, and posts it; then stamps
    // table login when a log-on or log-off is due. The row and the stamp are written in one transaction.
    void SaveToFile(TRecordset *table, TUser *currentUser);
    bool LoadFromDatabase(const QSqlDatabase &db, const QString &userName);
    // Writes the account over the row it was read from only while that row still has the count read: when
    // someone else saved it since, nothing is written and EChangedByOther says who.
    void SaveToDatabase(const QSqlDatabase &db, TUser *currentUser);
    // The account row's change count as it was read or last written here (-1: not known).
    qint64 RowVersion() const { return fRowVersion; }
    // The user name of the last log-on of this operating-system account.
    bool FindLastUser(TRecordset *table);
    void LogoutUser(TRecordset *table);

    QStringList VCard() const;
    void SetVCard(const QStringList &lines);

private:
    void StampLogin(QSqlDatabase db);

    TStringList fCurrent;
    QString fDescription;
    int fExpiryCycle = 0;
    TDateTime fExpiryDate = 0;
    TUserLevel fLevel = ulAuthor;
    bool fLogin = false;
    bool fLogout = false;
    bool fLoggedOn = false;
    bool fMasterRec = false;
    QString fPassword;
    TUserPrivs fPrivileges;
    QString fUserName;
    TRecordset *fUserTable = nullptr;
    qint64 fRowVersion = -1;
};
