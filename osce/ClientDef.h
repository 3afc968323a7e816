#pragma once
// A sheet definition with the print style of a clinical examination: which header sheets and reports print,
// and which persons (examiner, role player) have sheets of their own.
#include "osce/SheetDef.h"

class TClientDef : public TSheetDef
{
public:
    TClientDef(const QSqlDatabase &connection, const QString &questionLabel);

    // Whether the person's sheet carries the scoring: the examiner's or role player's when the definition has
    // areas for them, the candidate's only when it has neither.
    bool SupportsScoring(TPersonType person) const;
    void RecalcPersonSheets();

    // Always writes the row and all its details.
    void SaveToDatabase(int saveOptions) override;
    void Assign(const TSheetDef &other) override;
    bool Compare(const TSheetDef *other) const override;

    bool EnhancedScoring = false;
    bool ExamHeader = false;
    bool ExaminerSheet = false;
    TOSCEStyle ExamStyle = osNone;
    bool FeedbackReport = false;
    QString InteractiveName;
    QString RestName;
    bool RolePlayerSheet = false;
    QString RolePlayName;
    bool StationHeader = false;
    QString Style;
    QString WrittenName;

protected:
    std::unique_ptr<TSheetDef> CloneEmpty() const override;
    void AfterLoad() override { RecalcPersonSheets(); }
    void CheckForSave() const override;
    void AddRowValues(TSqlParams &values) const override;
    void ReadRow(const class QSqlQuery &q) override;
    void ReadHeader(class TIniFile &ini, const QString &fileName) override;
};

// The examination style names, indexed by TOSCEStyle ("" for osNone).
QString OSCEStyleName(TOSCEStyle style);
// The style of a name: the last style named so, osOSCE for an unknown name, osNone for an empty one.
TOSCEStyle OSCEStyleOfName(const QString &name);
