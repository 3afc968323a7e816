#pragma once
// One page of a mark-sheet definition: its picture (printed behind the sheet), title, station style and the
// score and grade scales of the page as a whole ("Good") and of single responses ("3___Good" is response 3's).
#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQuery;
class TIniFile;
class TStringList;

class TPageDef
{
public:
    TPageDef(int sheetId = -1, int number = 0);

    QString FolderName;
    QStringList GradeList, GradeText;
    QImage Image;
    QString ImageFileName;
    // Why the header's picture name was refused (it leads out of the definition's folder); empty otherwise.
    QString ImageProblem;
    int Number = 0;
    int PageID = -1;
    QStringList ScoreList, ScoreText;
    int SheetID = -1;
    int Style = 4; // ossInteractive
    QString Title;

    // Empties the four lists and drops the picture.
    void Clear();
    void Assign(const TPageDef &other);
    // The pictures are compared by their pixels.
    bool Compare(const TPageDef *other) const;

    // Reads the current row of table pages. A picture that is not a whole JPEG leaves the page without one and
    // says why in problem.
    void LoadFromQuery(const QSqlQuery &q, QString *problem = nullptr);
    // The picture of ImageFileName. A picture name that leads out of the definition's folder, a missing file or
    // one that is no JPEG leaves the page without picture and says why (false).
    bool LoadFromFile(QString *problem = nullptr);
    // Section [Station<Number>] and the [Station<Number>...Scores/Grades] sections of the header.
    void LoadHeader(TIniFile &ini, const TStringList &sections);
    // Writes the page's row; a page without picture leaves the stored picture as it is.
    void SaveToDatabase(QSqlDatabase &db);

    // The entries of source that belong to the response (0: the page as a whole), without their response
    // prefix, into target (emptied first) when given; true when any entry belongs to it.
    static bool GetScores(const QStringList &source, QStringList *target, int responseNo);
    static bool HasScores(const QStringList &source, int responseNo) { return GetScores(source, nullptr, responseNo); }
};

// A picture name of a header file as a path inside the header's folder; empty (with the reason) when the name
// is absolute or climbs out of the folder.
QString SheetPicturePath(const QString &folder, const QString &name, QString *problem);
