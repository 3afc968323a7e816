#pragma once
// The data link file: one connection string kept as key=value lines, stored in the Windows format
// (UTF-16LE with byte-order mark, "[oledb]", a comment line, the string, CRLF after every line).
// It never holds a password that the program put there; one that a user added makes the file private (0600).
#include <QString>
#include <QStringList>

class TUdlFile
{
public:
    // Provider "SQLite", integrated security, security info not persisted.
    TUdlFile();
    static TUdlFile CreateBlank(const QString &server, const QString &catalog);

    QString Value(const QString &key) const;
    // An empty value removes the line.
    void SetValue(const QString &key, const QString &value);

    QString ProviderName() const { return Value("Provider"); }
    void SetProviderName(const QString &v) { SetValue("Provider", v); }
    QString IntegratedSecurity() const { return Value("Integrated Security"); }
    void SetIntegratedSecurity(const QString &v) { SetValue("Integrated Security", v); }
    bool PersistSecurityInfo() const;
    void SetPersistSecurityInfo(bool v) { SetValue("Persist Security Info", v ? "True" : "False"); }
    // Backslashes of an embedded database's path become "/".
    QString DataSource() const;
    void SetDataSource(const QString &v) { SetValue("Data Source", v); }
    QString InitialCatalog() const { return Value("Initial Catalog"); }
    void SetInitialCatalog(const QString &v) { SetValue("Initial Catalog", v); }
    QString UserID() const { return Value("User ID"); }
    bool HasPassword() const { return !Value("Password").isEmpty(); }

    // Each line followed by a semicolon.
    QString ConnectionString() const;
    void SetConnectionString(const QString &text);
    const QStringList &Lines() const { return fLines; }

    QByteArray ToBytes() const;
    // An empty name writes nothing. Raises EFCreateError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;
    // Raises EFOpenError when the file cannot be read; no usable line leaves the string empty.
    void LoadFromFile(const QString &fileName);
    void LoadFromBytes(const QByteArray &bytes);

private:
    int IndexOfKey(const QString &key) const;
    QStringList fLines;
};

// The candidate folders of the data link file, in search order: shared, roaming, local "All Versions" folders of
// the company and product, then the program's folder.
QStringList UdlCandidateFolders(const QString &productName);
// The path of "<product>.udl": the first writable candidate folder is the default place, and a file there wins; a
// file found in a later candidate is copied there, except that a user's own file (or one holding a password) is
// never copied into the shared folder: it is then used where it is. With createIfMissing a blank file for the
// local embedded database is written.
QString LocateUdlFile(const QString &productName = {}, bool createIfMissing = true);
QString LocateUdlFileIn(const QStringList &candidateFolders, const QString &fileName, const QString &catalog,
                        bool createIfMissing);
void CreateBlankUdlFile(const QString &fileName, const QString &server, const QString &catalog);

// The product and company names of the running program (its application and organisation names).
QString UdlProductName();
QString UdlCompanyName();
