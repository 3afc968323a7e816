#pragma once
// Sectioned key=value settings with the Delphi ini-file interface. TCustomIniFile is the interface every store
// shares (a file here, the userconfig table in the data layer); the typed reads and writes are built once on
// ReadString/WriteString so that every store converts values alike.
#include "util/DateTime.h"
#include "util/StringList.h"

#include <QString>

class TCustomIniFile
{
public:
    explicit TCustomIniFile(const QString &fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const { return fFileName; }

    // --- the store ---
    virtual QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) = 0;
    virtual void WriteString(const QString &section, const QString &ident, const QString &value) = 0;
    // Adds the keys of the section to strings (after clearing it).
    virtual void ReadSection(const QString &section, TStringList &strings) = 0;
    // Adds the section names to strings (after clearing it).
    virtual void ReadSections(TStringList &strings) = 0;
    // Adds "key=value" per key of the section to strings (after clearing it).
    virtual void ReadSectionValues(const QString &section, TStringList &strings) = 0;
    virtual void EraseSection(const QString &section) = 0;
    virtual void DeleteKey(const QString &section, const QString &ident) = 0;
    // Writes what changed to the backing store; raises when that fails.
    virtual void UpdateFile() = 0;

    // --- built on the store ---
    virtual bool SectionExists(const QString &section);
    virtual bool ValueExists(const QString &section, const QString &ident);
    // Decimal, or hexadecimal as "$1F" or "0x1F"; the default when missing or not an integer.
    virtual int ReadInteger(const QString &section, const QString &ident, int defaultValue);
    virtual void WriteInteger(const QString &section, const QString &ident, int value);
    // "0" is false, any other integer true, anything else (or nothing) the default. Writes "1" or "0".
    virtual bool ReadBool(const QString &section, const QString &ident, bool defaultValue);
    virtual void WriteBool(const QString &section, const QString &ident, bool value);
    // In the fixed United Kingdom format; the default when missing or not a number.
    virtual double ReadFloat(const QString &section, const QString &ident, double defaultValue);
    virtual void WriteFloat(const QString &section, const QString &ident, double value);
    // In the fixed United Kingdom format ("dd/mm/yyyy", "hh:nn:ss"); the default when missing or not a date.
    virtual TDateTime ReadDate(const QString &section, const QString &ident, TDateTime defaultValue);
    virtual void WriteDate(const QString &section, const QString &ident, TDateTime value);
    virtual TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue);
    virtual void WriteDateTime(const QString &section, const QString &ident, TDateTime value);
    virtual TDateTime ReadTime(const QString &section, const QString &ident, TDateTime defaultValue);

private:
    QString fFileName;
};

// An ini file on disk, read when created, written back by UpdateFile and when destroyed (if anything changed).
// Sections and keys compare without case; the first of duplicate sections or keys is the one read and written.
// Blanks around names, '=' and values are trimmed and one pair of enclosing quotes is taken off a value, as the
// Windows profile routines do. Every other line (comments, blank lines, order) is written back as it was, in the
// file's own encoding and line breaks (UTF-8 and CR LF for a new file).
class TIniFile : public TCustomIniFile
{
public:
    // A file that does not exist reads as empty; one that exists but cannot be read raises EFOpenError.
    explicit TIniFile(const QString &fileName);
    ~TIniFile() override;

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void ReadSection(const QString &section, TStringList &strings) override;
    void ReadSections(TStringList &strings) override;
    void ReadSectionValues(const QString &section, TStringList &strings) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    // Raises EFCreateError when the file cannot be written.
    void UpdateFile() override;
    bool SectionExists(const QString &section) override;
    bool ValueExists(const QString &section, const QString &ident) override;

    bool Modified() const { return fModified; }
    TTextEncoding Encoding() const { return fEncoding; }

private:
    struct Line {
        QString fRaw;   // as read, written back unchanged unless the value changed
        QString fKey;   // empty for comments, blank lines and other text
        QString fValue; // trimmed, enclosing quotes removed
    };
    struct Section {
        QString fName;
        QString fRawHeader; // empty for the nameless section before the first header
        QList<Line> fLines;
    };
    void Load();
    Section *FindSection(const QString &section);
    const Line *FindKey(const QString &section, const QString &ident);

    QList<Section> fSections; // the lines before the first header form a nameless first section
    TTextEncoding fEncoding = teUTF8;
    QString fLineBreak = QStringLiteral("\r\n");
    bool fModified = false;
};
