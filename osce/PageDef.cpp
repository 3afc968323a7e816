/*
 * Fills a page of a mark-sheet definition from a header file and its picture or from a database
 * row, and writes it back to the database. Coming from files, LoadHeader runs first and needs
 * FolderName and Number to be set: it reads title, style and scales, and turns the picture's name
 * into ImageFileName or ImageProblem, the two fields from which LoadFromFile then works. The
 * scales of the page and of its responses share the same lists, told apart by a number and a mark
 * in front of an entry; LoadHeader puts that prefix on and GetScores takes it off.
 */
#include "osce/PageDef.h"

#include "model/SheetStore.h"
#include "osce/JpegImage.h"
#include "osce/SheetRecord.h"
#include "util/IniFiles.h"
#include "util/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace
{

// Divides the response number from the rest of an entry. Rows already stored hold it too, so with
// another mark GetScores would no longer recognise their entries.
const QString ResponseMark = QStringLiteral("___");

// The name=value lines of a score or grade section in file order, without its Count key.
void ReadScaleSection(TIniFile &ini, const QString &section, const QString &prefix, QStringList &keys,
                      QStringList &values)
{
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    // Collected apart from keys and values, because those may already hold entries of other
    // sections and the test for an empty section below must see this one alone.
    QStringList k, v;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines[i];
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        // Split at the first equals sign, so "Good=a=b" gives the key "Good" and the value "a=b".
        const QString key = line.left(eq);
        if (key.trimmed().compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0)
            continue;
        k << prefix + key;
        v << prefix + line.mid(eq + 1);
    }
    // A section without entries still leaves one bare prefix in both lists, for example "3___", so
    // that GetScores answers true for response 3 although its target stays empty.
    if (v.isEmpty()) {
        k << prefix;
        v << prefix;
    }
    keys += k;
    values += v;
}

} // namespace

// Works on the text of the name alone; whether the file exists is for the caller to find out.
// Backslashes count as separators, so "pics\a.jpg" in the folder "/exam" becomes
// "/exam/pics/a.jpg".
QString SheetPicturePath(const QString &folder, const QString &name, QString *problem)
{
    QString relative = name.trimmed();
    relative.replace('\\', '/');
    const auto fail = [&](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    if (relative.isEmpty())
        return fail(QStringLiteral("No picture is named."));
    // A colon in second place is refused as a drive, which also covers "C:a.jpg", a form without a
    // slash that is relative to the current folder of that drive.
    if (QDir::isAbsolutePath(relative) || (relative.size() > 1 && relative[1] == ':'))
        return fail(QStringLiteral("The picture \"%1\" is not in the definition's folder.").arg(name));
    const QStringList parts = relative.split('/', Qt::SkipEmptyParts);
    // Compared part by part: "a..b.jpg" stays allowed, while "pics/../a.jpg" is refused even
    // though it would end inside the folder.
    if (parts.contains(QStringLiteral("..")))
        return fail(QStringLiteral("The picture \"%1\" is not in the definition's folder.").arg(name));
    return QDir(folder).filePath(parts.join('/'));
}

TPageDef::TPageDef(int sheetId, int number) : Number(number), SheetID(sheetId) {}

void TPageDef::Clear()
{
    GradeList.clear();
    GradeText.clear();
    ScoreList.clear();
    ScoreText.clear();
    Image = QImage();
}

void TPageDef::Assign(const TPageDef &o)
{
    SheetID = o.SheetID;
    PageID = o.PageID;
    Number = o.Number;
    Title = o.Title;
    Style = o.Style;
    ImageFileName = o.ImageFileName;
    Image = o.Image;
    GradeList = o.GradeList;
    GradeText = o.GradeText;
    ScoreList = o.ScoreList;
    ScoreText = o.ScoreText;
}

bool TPageDef::Compare(const TPageDef *o) const
{
    if (!o)
        return false;
    // Two pages without picture count as equal, one with and one without do not. Otherwise both
    // are brought to RGB888 first, because QImage takes images of different formats as unequal
    // even when they show the same colours.
    const auto samePicture = [&] {
        if (Image.isNull() || o->Image.isNull())
            return Image.isNull() == o->Image.isNull();
        return Image.convertToFormat(QImage::Format_RGB888) == o->Image.convertToFormat(QImage::Format_RGB888);
    };
    return SheetID == o->SheetID && PageID == o->PageID && Number == o->Number && Title == o->Title &&
           Style == o->Style && GradeList == o->GradeList && GradeText == o->GradeText && ScoreList == o->ScoreList &&
           ScoreText == o->ScoreText && samePicture();
}

void TPageDef::LoadFromQuery(const QSqlQuery &q, QString *problem)
{
    PageID = q.value(QStringLiteral("id")).toInt();
    SheetID = q.value(QStringLiteral("sheetid")).toInt();
    Number = q.value(QStringLiteral("pageno")).toInt();
    Title = q.value(QStringLiteral("title")).toString();
    Style = q.value(QStringLiteral("style")).toInt();
    ScoreList = SheetListFromText(q.value(QStringLiteral("scorelist")).toString());
    ScoreText = SheetListFromText(q.value(QStringLiteral("scoretext")).toString());
    GradeList = SheetListFromText(q.value(QStringLiteral("gradelist")).toString());
    GradeText = SheetListFromText(q.value(QStringLiteral("gradetext")).toString());
    const QByteArray image = q.value(QStringLiteral("image")).toByteArray();
    Image = QImage();
    if (!image.isEmpty()) {
        QString why;
        Image = DecodeJpeg(image, &why);
        if (Image.isNull() && problem)
            *problem = QStringLiteral("The picture of page %1 cannot be read: %2").arg(Number).arg(why);
    }
}

bool TPageDef::LoadFromFile(QString *problem)
{
    Image = QImage();
    QString why;
    const auto fail = [&](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    // Has to come before the test of ImageFileName: a refused name leaves that field empty, and
    // the page would otherwise pass as one that has no picture.
    if (!ImageProblem.isEmpty())
        return fail(ImageProblem);
    if (ImageFileName.isEmpty())
        return true;
    // ImageFileName was made from the header's name inside the folder; it is checked again here because a
    // caller may have set it.
    const QString rel = QDir(FolderName).relativeFilePath(ImageFileName);
    // A file outside the folder has a relative path with ".." in it, or an absolute one when it is
    // on another drive, and both are refused here.
    const QString path = SheetPicturePath(FolderName, rel, &why);
    if (path.isEmpty())
        return fail(why);
    QFile file(path);
    if (!file.exists())
        return fail(QStringLiteral("The picture \"%1\" of page %2 does not exist.").arg(path).arg(Number));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The picture \"%1\" of page %2 cannot be read: %3")
                        .arg(path)
                        .arg(Number)
                        .arg(file.errorString()));
    Image = DecodeJpeg(file.readAll(), &why);
    if (Image.isNull())
        return fail(
            QStringLiteral("The picture \"%1\" of page %2 is not a JPEG picture: %3").arg(path).arg(Number).arg(why));
    return true;
}

void TPageDef::LoadHeader(TIniFile &ini, const TStringList &sections)
{
    const QString section = QStringLiteral("Station%1").arg(Number);
    Title = ini.ReadString(section, QStringLiteral("Title"), QStringLiteral("Station %1").arg(Number));
    Style = ini.ReadInteger(section, QStringLiteral("Style"), 4);
    const QString image = ini.ReadString(section, QStringLiteral("Image"), {});
    ImageFileName.clear();
    ImageProblem.clear();
    if (!image.isEmpty())
        ImageFileName = SheetPicturePath(FolderName, image, &ImageProblem);
    ScoreList.clear();
    ScoreText.clear();
    GradeList.clear();
    GradeText.clear();
    const QString head = QStringLiteral("STATION%1").arg(Number);
    for (int i = 0; i < sections.Count(); ++i) {
        const QString name = sections[i];
        const QString upper = name.toUpper().trimmed();
        // The start alone does not decide: for Number 1 the section "Station12Scores" gets past
        // this test too, but its rest "2SCORES" fits none of the branches below.
        if (!upper.startsWith(head))
            continue;
        const QString rest = upper.mid(head.size());
        if (rest == QLatin1String("SCORES"))
            ReadScaleSection(ini, name, {}, ScoreList, ScoreText);
        else if (rest == QLatin1String("GRADES"))
            ReadScaleSection(ini, name, {}, GradeList, GradeText);
        else if (rest.startsWith(QLatin1String("RESPONSE"))) {
            // Skips the 8 letters of RESPONSE. For page 2, "Station2Response13Scores" leaves
            // "13SCORES", hence two digits, the prefix "13___" and the kind "SCORES"; its line
            // "Good=5" ends up as "13___Good" and "13___5".
            const QString tail = rest.mid(8);
            qsizetype digits = 0;
            while (digits < tail.size() && tail[digits].isDigit())
                ++digits;
            if (digits == 0)
                continue;
            const QString prefix = tail.left(digits) + ResponseMark;
            const QString kind = tail.mid(digits);
            if (kind == QLatin1String("SCORES"))
                ReadScaleSection(ini, name, prefix, ScoreList, ScoreText);
            else if (kind == QLatin1String("GRADES"))
                ReadScaleSection(ini, name, prefix, GradeList, GradeText);
        }
    }
}

void TPageDef::SaveToDatabase(QSqlDatabase &db)
{
    TSqlParams values = {{"sheetid", SheetID},
                         {"pageno", Number},
                         {"title", Title},
                         {"style", Style},
                         {"scorelist", SheetListText(ScoreList)},
                         {"scoretext", SheetListText(ScoreText)},
                         {"gradelist", SheetListText(GradeList)},
                         {"gradetext", SheetListText(GradeText)}};
    if (!Image.isNull())
        values.append({QStringLiteral("image"), EncodeJpeg(Image)});
    TSheetStore(db).SaveRecord(TSheetTable::Pages, PageID, values);
}

bool TPageDef::GetScores(const QStringList &source, QStringList *target, int responseNo)
{
    if (target)
        target->clear();
    // The whole number is compared. From "Good", "3___Good" and "13___Poor", response 3 gets
    // "Good" out of the second entry, and 13 does not match.
    const QString number = QString::number(responseNo);
    bool taken = false;
    for (const QString &entry : source) {
        const qsizetype at = entry.indexOf(ResponseMark);
        // A mark at the very start has no number before it, so such an entry is handled like one
        // without prefix.
        if (at >= 1) {
            if (entry.left(at).compare(number, Qt::CaseInsensitive) != 0)
                continue;
            taken = true;
            const QString rest = entry.mid(at + ResponseMark.size());
            // The bare prefix of an empty section has nothing left at this point; it counts as
            // belonging to the response but adds no entry.
            if (target && !rest.isEmpty())
                *target << rest;
        } else if (responseNo == 0) {
            taken = true;
            if (target && !entry.isEmpty())
                *target << entry;
        }
    }
    return taken;
}
