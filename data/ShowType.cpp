#include "data/ShowType.h"

#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"

#include <QStringList>

TShowType::TShowType(const QString &fieldName, TShowDataType columnType)
    : sFieldName(fieldName), sColumnType(columnType)
{
}

namespace
{

struct TColumnDefault {
    bool visible = false;
    int position = -1;
    int width = 100;
};

TColumnDefault When(bool condition, int position, int width)
{
    return condition ? TColumnDefault{true, position, width} : TColumnDefault{};
}

// Entry n of a comma-separated list, empty when missing.
QString Entry(const QString &list, int n)
{
    const QStringList parts = list.split(QLatin1Char(','));
    return n >= 0 && n < parts.size() ? parts.at(n).trimmed() : QString();
}

TColumnDefault CategoryDefault(const QString &fieldName, const TDefaults &d)
{
    const int at = fieldName.indexOf(QLatin1String("category"));
    bool ok = false;
    const int n = fieldName.mid(at + 8).toInt(&ok);
    int width = 200;
    if (ok) {
        bool widthOk = false;
        const int w = Entry(d.SelectionCategoryWidth, n).toInt(&widthOk);
        if (widthOk)
            width = w;
    }
    if (ok && Entry(d.SelectionCategory, n) == QLatin1String("1"))
        return TColumnDefault{true, n + 20, width};
    return TColumnDefault{false, -1, width};
}

TColumnDefault DefaultFor(const TShowType &column, const TDefaults &d)
{
    const QString &f = column.sFieldName;
    if (f == QLatin1String("number"))
        return {true, 0, d.SelectionNumber ? d.SelectionNumberWidth : 100};
    if (f == QLatin1String("userst"))
        return When(column.sVisible || d.SelectionStatus, 1, d.SelectionStatus ? d.SelectionStatusWidth : 100);
    if (f == QLatin1String("crossref"))
        return When(d.ShowCrossRef, 2, 100);
    if (f == QLatin1String("style"))
        return When(d.ShowQuestionStyle, 3, 200);
    if (f == QLatin1String("title"))
        return {true, 4, d.SelectionTitle ? d.SelectionTitleWidth : 500};
    if (f == QLatin1String("course"))
        return When(d.SelectionCourse, 5, d.SelectionCourseWidth);
    if (f == QLatin1String("skill"))
        return When(d.SelectionSkill, 6, d.SelectionSkillWidth);
    if (f == QLatin1String("subject_memo"))
        return When(d.SelectionSubject, 7, d.SelectionSubjectWidth);
    if (f == QLatin1String("objective"))
        return When(d.SelectionObjective, 8, d.SelectionObjectiveWidth);
    if (f == QLatin1String("feedback"))
        return When(d.SelectionFeedback, 9, d.SelectionFeedbackWidth);
    if (f == QLatin1String("biserial"))
        return When(d.ShowBiserial, 10, 100);
    if (f == QLatin1String("facility"))
        return When(d.SelectionLastFacility, 11, d.SelectionLastFacilityWidth);
    if (f == QLatin1String("discrimination"))
        return When(d.SelectionLastDiscrimination, 11, d.SelectionLastDiscriminationWidth);
    if (f == QLatin1String("meanfacility"))
        return When(d.SelectionMeanFacility, 11, d.SelectionMeanFacilityWidth);
    if (f == QLatin1String("meanbiserial"))
        return When(d.SelectionMeanBiserial, 11, d.SelectionMeanBiserialWidth);
    if (f == QLatin1String("meandiscrimination"))
        return When(d.SelectionMeanDiscrimination, 11, d.SelectionMeanDiscriminationWidth);
    if (f == QLatin1String("lastused"))
        return When(d.ShowQuestionUsed || d.SelectionLastUsed, 12,
                    d.SelectionLastUsed ? d.SelectionLastUsedWidth : 100);
    if (f == QLatin1String("timesused"))
        return When(d.SelectionTimesUsed, 13, d.SelectionTimesUsedWidth);
    if (f == QLatin1String("itemcount"))
        return When(d.SelectionItemCount, 14, d.SelectionItemCountWidth);
    if (f == QLatin1String("selecteditems"))
        return When(d.SelectionSelectedCount, 15, d.SelectionSelectedCountWidth);
    if (f == QLatin1String("availableitems"))
        return When(d.SelectionAvailableCount, 16, d.SelectionAvailableCountWidth);
    if (f == QLatin1String("testqn"))
        return column.sVisible ? TColumnDefault{true, 17, 100} : TColumnDefault{true, -1, 100};
    if (f == QLatin1String("bankno"))
        return When(d.ShowBankNo, 18, 100);
    if (f == QLatin1String("bankname"))
        return When(d.SelectionBankName, 19, d.SelectionBankNameWidth);
    if (f.contains(QLatin1String("category")))
        return CategoryDefault(f, d);
    if (f.startsWith(QLatin1String("flag")))
        return {false, 19, 100};
    return {};
}

} // namespace

void TShowType::LoadFromIni(TDatabaseIniFile *iniFile, const TDefaults &defaults)
{
    const TColumnDefault def = DefaultFor(*this, defaults);
    if (!iniFile) {
        sVisible = def.visible;
        sPosition = def.position;
        sWidth = def.width;
        sExamWidth = sPreviewWidth = 0;
        return;
    }
    const QString section = SectionName();
    sVisible = iniFile->ReadBool(section, QStringLiteral("Visible"), def.visible);
    sPosition = iniFile->ReadInteger(section, QStringLiteral("Position"), def.position);
    sWidth = iniFile->ReadInteger(section, QStringLiteral("Width"), def.width);
    sExamWidth = iniFile->ReadInteger(section, QStringLiteral("Exam Width"), 0);
    sPreviewWidth = iniFile->ReadInteger(section, QStringLiteral("Preview Width"), 0);
}

void TShowType::SaveToIni(TDatabaseIniFile *iniFile) const
{
    const QString section = SectionName();
    iniFile->WriteBool(section, QStringLiteral("Visible"), sVisible);
    iniFile->WriteInteger(section, QStringLiteral("Position"), sPosition);
    iniFile->WriteInteger(section, QStringLiteral("Width"), sWidth);
    // Written only once the list has a width of its own, so a bank whose lists never showed the column reads as
    // before.
    if (sExamWidth > 0)
        iniFile->WriteInteger(section, QStringLiteral("Exam Width"), sExamWidth);
    if (sPreviewWidth > 0)
        iniFile->WriteInteger(section, QStringLiteral("Preview Width"), sPreviewWidth);
}

int TShowType::Width(TCalledFrom list) const
{
    const int own = list == cfExamQnChild ? sExamWidth : list == cfPreview ? sPreviewWidth : 0;
    return own > 0 ? own : sWidth;
}

void TShowType::SetWidth(TCalledFrom list, int width)
{
    if (list == cfExamQnChild)
        sExamWidth = width;
    else if (list == cfPreview)
        sPreviewWidth = width;
    else
        sWidth = width;
}
