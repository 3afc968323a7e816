#pragma once
// A mark-sheet definition: the paper, the reader's overprint geometry and mark decoding, and the list of areas
// the mark-sheet layout flows a station into. The program lays out on the built-in "Plain A4 Paper"
// (CreateDefault); definitions are also kept in table sheets with their areas.
#include "data/SqlUtils.h"
#include "osce/CustomReport.h"
#include "osce/ExtraField.h"
#include "osce/PageDef.h"
#include "osce/SheetArea.h"
#include "util/Exceptions.h"

#include <QSqlDatabase>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

// A stored definition or a value given to one that the program cannot use; nothing has been written.
TH_DECLARE_EXCEPTION(ESheetDefError, Exception)

enum TMarkStyle : int { msNone, msAcrossBox, msLozenge };
enum TSheetStatus : int { ssActive, ssHidden };
enum TDefinitionFile : int { dfNone, dfSheet, dfClient };
enum TSheetLoadOption : int { sloFields = 1, sloDetails = 2 };
enum TSheetSaveOption : int { ssoFields = 1, ssoPages = 2, ssoAreas = 4, ssoExtraFields = 8, ssoCustomReports = 16 };
constexpr int AllSheetSaveOptions = ssoFields | ssoPages | ssoAreas | ssoExtraFields | ssoCustomReports;

// The reader's geometry. Only RespOffsetX and RespOffsetY (percent offsets of texts in mark cells) are used by
// the layout; the others are kept, copied and compared for the reader.
struct TOverprintRec {
    int PrimaryLeft = 0;
    int PrimaryTop = 0;
    int PrimaryTrack = 0;
    int PrimaryAlignTrack = 0;
    int SecondaryPos = 0;
    int TertiaryAcross = 0;
    int TertiaryDown = 0;
    int TracksPI = 0;
    int MarkWidth = 0;
    int MarkHeight = 0;
    TMarkStyle MarkStyle = msNone;
    bool TrackRight = false;
    int RespOffsetX = 0;
    int RespOffsetY = 0;
    bool operator==(const TOverprintRec &) const = default;
};

// The definition's stored SQL text is scrambled with a fixed key so that it does not read as plain text in the
// table. It is no protection, and that SQL is kept as data only: nothing in the program runs it.
QByteArray ScrambleSheetSql(const QByteArray &bytes);

class TSheetDef
{
public:
    TSheetDef(const QSqlDatabase &connection, const QString &questionLabel);
    virtual ~TSheetDef() = default;
    TSheetDef(const TSheetDef &) = delete;
    TSheetDef &operator=(const TSheetDef &) = delete;

    // The built-in plain A4 sheet; withSpecials > 0 splits its first rows into a column of special areas.
    void CreateDefault(int withSpecials, int topOffset);
    void Clear(int loadOptions);

    // ---- areas ----
    const std::vector<TSheetArea> &SheetAreas() const { return fSheetAreas; }
    int AreaCount(TAreaKind kind) const { return fAreaCount[kind]; }
    // Adds the area (numbered from the counter) and its repeats, each named after its kind. Areas of the
    // station or examination header sheets are not kept.
    void AddAndExpand(const TSheetArea &area, int &counter, bool fromAreasTable = false);
    const TSheetArea *FirstQuestionArea() const;
    const TSheetArea *LastQuestionArea() const;
    const TSheetArea *FirstSpecialArea() const;
    const TSheetArea *LastSpecialArea() const;
    const TSheetArea *GetResponseArea(int responseNo) const;
    const TSheetArea *NextArea(const TSheetArea &area) const;
    const TSheetArea *NextSpecialArea(const TSheetArea &area) const;
    const TSheetArea *PointToArea(int style, TPersonType person, int x, int y, bool matchSpace,
                                  const TSheetArea *defaultArea) const;
    const TSheetArea *PointToRespArea(int style, TPersonType person, int x, int y) const;

    // ---- table sheets ----
    // Finds the row of this file type and file name; takes its id.
    bool Find();
    // Reads row SheetID (sloFields: its columns and its areas). A row that cannot be read raises
    // ESheetDefError naming the sheet and leaves this definition as it was.
    virtual void LoadFromDatabase(int loadOptions);
    // Writes the row (a new one when SheetID < 0) and, with ssoAreas, replaces the sheet's areas, all in one
    // transaction. Values out of range are refused before anything is written.
    virtual void SaveToDatabase(int saveOptions);
    static void DeleteSheet(QSqlDatabase &db, int sheetId);
    void Delete();

    // ---- header file ----
    // Reads a definition header (an ini file; companion files are looked for in FolderName). Absent keys take
    // their defaults. A header that cannot be read or holds a count out of range or an [SQL] section that is not
    // base64 raises ESheetDefError naming the file, and this definition stays as it was.
    virtual void LoadHeader(const QString &fileName);
    // The header, then the decode file's lines when that file exists, and every page's picture. A picture that
    // is missing, damaged or named outside the folder leaves its page without one and is listed in
    // LoadProblems. The areas table that may stand beside a header (the older back end's table file) has no
    // reader here: such a definition comes without areas, and LoadProblems says so.
    virtual void LoadFromFile(const QString &fileName);
    // The rows of an older areas table in table order (missing optional columns take their defaults), added
    // and expanded with the counter starting at 1.
    void LoadAreaRows(const std::vector<class QSqlRecord> &rows);
    // Writes the SQL text as the lines of an [SQL] section (scrambled, base64).
    void SaveToFile(const QString &fileName) const;

    virtual void Assign(const TSheetDef &other);
    virtual bool Compare(const TSheetDef *other) const;

    // ---- fields ----
    QSqlDatabase Connection;
    int CandNoLength = 0;
    int ColumnWidth = 0;
    QStringList Decode;
    QString DecodeFileName;
    QString DecodeList;
    QString Description;
    int DocCode = 0;
    int ExaminerNoLength = 0;
    QString FileName;
    QString FolderName;
    QStringList GradeList, GradeText;
    bool Loaded = false;
    QString Name;
    int NoOfColumns = 0;
    int NoOfQuestions = 0;
    int NoOfSpecials = 0;
    int OMRPos = 0;
    TOverprintRec Overprint;
    TSheetRect PageRect; // the four margins, each from its own paper edge
    bool PrePrinted = false;
    QString QuestionLabel;
    bool ResponsesOnly = false;
    QStringList ScoreList, ScoreText;
    int SheetID = -1;
    int SheetIDLength = 0;
    int Size = 0; // 0 A4, 1 A5, 2 Letter, 3 Legal
    QStringList SpecialList;
    QString SpecialTitle;
    QStringList SQL;
    int StationNoLength = 0;
    TSheetStatus Status = ssActive;
    QString Title;
    TDefinitionFile FileType = dfSheet;
    int LoadOptions = 0;
    // What a load could not use but went on without (pictures, an areas table), one sentence each.
    QStringList LoadProblems;
    // The change count of the row as it was read or last saved here (-1: not read). A save of the row names it,
    // so a definition someone else saved since is not replaced (EChangedByOther).
    qint64 RowVersion = -1;

    // The details; on a definition whose details are not loaded yet they are read from the database first.
    std::vector<TPageDef> &PageDefs();
    TExtraFields &ExtraFields();
    std::vector<TCustomReport> &CustomReports();

protected:
    // An empty definition of the same class, which a load fills before it is taken over.
    virtual std::unique_ptr<TSheetDef> CloneEmpty() const;
    // After a load or an assign: what derives from the areas.
    virtual void AfterLoad() {}
    // Checks the values a row holds before any is written.
    virtual void CheckForSave() const;
    virtual void WriteRow(QSqlDatabase &db, bool insert);
    // The columns of table sheets a kind of definition adds to the ones every definition writes.
    virtual void AddRowValues(TSqlParams & /*values*/) const {}
    virtual void ReadRow(const class QSqlQuery &q);
    virtual void ReadHeader(class TIniFile &ini, const QString &fileName);
    void AddArea(TSheetArea area);
    QString SheetNameForMessages() const;
    // The code when it lies in 0 .. high; otherwise raises ESheetDefError saying the sheet "cannot be <action>".
    int CheckedCode(const char *action, const QString &what, int code, int high) const;

    std::array<int, AreaKindCount> fAreaCount{};
    std::vector<TSheetArea> fSheetAreas;
    std::vector<TPageDef> fPageDefs;
    TExtraFields fExtraFields;
    std::vector<TCustomReport> fCustomReports;

private:
    bool Considered(const TSheetArea &area, int style, TPersonType person) const;
    int IndexOfRect(const TSheetRect &rect) const;
    void EnsureDetails();
    void LoadDetails();
};

// The "stored data only" SQL text of a definition as the bytes of column image, and back.
QByteArray SheetSqlToImage(const QStringList &sql);
QStringList SheetSqlFromImage(const QByteArray &image);
