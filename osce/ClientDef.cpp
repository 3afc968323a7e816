/*
 * Adds the client-specific settings to a sheet definition: the examination style, the printed
 * headers, the feedback report and enhanced scoring. Each step of the base class is extended here,
 * so a setting has to be carried through ini reading, row reading and writing, Assign and Compare
 * alike. ExamStyle is the stored code and Style its text; ReadRow derives the text from the code,
 * ReadHeader the code from the text.
 */
#include "osce/ClientDef.h"

#include "data/SqlUtils.h"
#include "model/SheetStore.h"
#include "util/IniFiles.h"

#include <QSqlQuery>

// OSCEStyleOfName matches against these texts, so changing one changes which definition files are
// recognised. osNone gives an empty string.
QString OSCEStyleName(TOSCEStyle style)
{
    switch (style) {
    case osEssay:
        return QStringLiteral("MEQ");
    case osOSCE:
        return QStringLiteral("OSCE");
    case osExtended:
        return QStringLiteral("EMQ");
    case osCritical:
        return QStringLiteral("CRQ");
    case osWritten:
        return QStringLiteral("WWA");
    case osNone:
        break;
    }
    return {};
}

// Blank text means no style, while text that matches nothing falls back to osOSCE. Matching is
// exact apart from outer spaces: " EMQ " gives osExtended, "emq" gives osOSCE.
TOSCEStyle OSCEStyleOfName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return osNone;
    TOSCEStyle found = osOSCE;
    for (int s = osEssay; s <= osWritten; ++s)
        if (OSCEStyleName(TOSCEStyle(s)) == trimmed)
            found = TOSCEStyle(s);
    return found;
}

TClientDef::TClientDef(const QSqlDatabase &connection, const QString &questionLabel)
    : TSheetDef(connection, questionLabel)
{
    FileType = dfClient;
}

// Returns this same class, so that Assign on the clone finds a TClientDef on both sides and copies
// the client settings too.
std::unique_ptr<TSheetDef> TClientDef::CloneEmpty() const
{
    return std::make_unique<TClientDef>(Connection, QuestionLabel);
}

// Relies on the flags from RecalcPersonSheets. The candidate scores only when no area belongs to
// an examiner or role player: one examiner area is enough to turn it off.
bool TClientDef::SupportsScoring(TPersonType person) const
{
    switch (person) {
    case ptExaminer:
        return ExaminerSheet;
    case ptRolePlayer:
        return RolePlayerSheet;
    case ptCandidate:
        return !ExaminerSheet && !RolePlayerSheet;
    default:
        return false;
    }
}

void TClientDef::RecalcPersonSheets()
{
    // Reset first, so a flag drops again once the last area of that person is gone.
    ExaminerSheet = false;
    RolePlayerSheet = false;
    for (const TSheetArea &a : fSheetAreas) {
        ExaminerSheet = ExaminerSheet || a.Person == ptExaminer;
        RolePlayerSheet = RolePlayerSheet || a.Person == ptRolePlayer;
    }
}

// The caller's options are ignored; a client definition is saved with all of them.
void TClientDef::SaveToDatabase(int /*saveOptions*/)
{
    TSheetDef::SaveToDatabase(AllSheetSaveOptions);
}

void TClientDef::CheckForSave() const
{
    TSheetDef::CheckForSave();
    // ReadRow checks against the same upper limit, so a style added after osWritten needs both
    // places changed.
    CheckedCode("saved", QStringLiteral("examination style"), int(ExamStyle), osWritten);
}

// The names must match those in ReadRow. Style is not written, as it follows from the code.
void TClientDef::AddRowValues(TSqlParams &values) const
{
    values << qMakePair(QStringLiteral("style"), QVariant(int(ExamStyle)))
           << qMakePair(QStringLiteral("stationheader"), QVariant(StationHeader ? 1 : 0))
           << qMakePair(QStringLiteral("examheader"), QVariant(ExamHeader ? 1 : 0))
           << qMakePair(QStringLiteral("feedbackreport"), QVariant(FeedbackReport ? 1 : 0))
           << qMakePair(QStringLiteral("enhancedscoring"), QVariant(EnhancedScoring ? 1 : 0));
}

void TClientDef::ReadRow(const QSqlQuery &q)
{
    TSheetDef::ReadRow(q);
    ExamStyle =
        TOSCEStyle(CheckedCode("read", QStringLiteral("style"), q.value(QStringLiteral("style")).toInt(), osWritten));
    Style = OSCEStyleName(ExamStyle);
    StationHeader = q.value(QStringLiteral("stationheader")).toInt() != 0;
    ExamHeader = q.value(QStringLiteral("examheader")).toInt() != 0;
    FeedbackReport = q.value(QStringLiteral("feedbackreport")).toInt() != 0;
    EnhancedScoring = q.value(QStringLiteral("enhancedscoring")).toInt() != 0;
}

// These defaults apply to absent keys: both headers on, the other two off, type OSCE. An unknown
// type keeps its text in Style while ExamStyle becomes osOSCE.
void TClientDef::ReadHeader(TIniFile &ini, const QString &fileName)
{
    TSheetDef::ReadHeader(ini, fileName);
    Style = ini.ReadString(QStringLiteral("Definition"), QStringLiteral("Type"), QStringLiteral("OSCE"));
    ExamStyle = OSCEStyleOfName(Style);
    const QString p = QStringLiteral("Printing");
    StationHeader = ini.ReadBool(p, QStringLiteral("StationHeader"), true);
    ExamHeader = ini.ReadBool(p, QStringLiteral("ExamHeader"), true);
    FeedbackReport = ini.ReadBool(p, QStringLiteral("FeedbackReport"), false);
    EnhancedScoring = ini.ReadBool(p, QStringLiteral("EnhancedScoring"), false);
}

void TClientDef::Assign(const TSheetDef &other)
{
    // From another kind of sheet only the base part is taken, and the client settings here stay.
    if (const auto *o = dynamic_cast<const TClientDef *>(&other); o && o != this) {
        Style = o->Style;
        ExamStyle = o->ExamStyle;
        InteractiveName = o->InteractiveName;
        RestName = o->RestName;
        RolePlayName = o->RolePlayName;
        WrittenName = o->WrittenName;
        StationHeader = o->StationHeader;
        ExamHeader = o->ExamHeader;
        FeedbackReport = o->FeedbackReport;
        EnhancedScoring = o->EnhancedScoring;
    }
    TSheetDef::Assign(other);
}

bool TClientDef::Compare(const TSheetDef *other) const
{
    if (!TSheetDef::Compare(other))
        return false;
    // A sheet of another class is never equal, even when the base parts match. The two person
    // flags are not compared here, since they derive from the areas.
    const auto *o = dynamic_cast<const TClientDef *>(other);
    return o && Style == o->Style && ExamStyle == o->ExamStyle && InteractiveName == o->InteractiveName &&
           RestName == o->RestName && RolePlayName == o->RolePlayName && WrittenName == o->WrittenName &&
           StationHeader == o->StationHeader && ExamHeader == o->ExamHeader && FeedbackReport == o->FeedbackReport &&
           EnhancedScoring == o->EnhancedScoring;
}
