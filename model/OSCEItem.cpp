/*
 * Holds one checklist item of a clinical station with its responses, moves both between objects
 * and tables, and works out the item's scores and border. The responses are rows of osceresp,
 * found by a key built from the item's own fields, so those fields must be right before any load,
 * save or delete of responses. A score of NaN or a border holding bsDefault means "not set": the
 * getters then look to the station detail and after it to the fOSCEQn fallbacks, and the setters
 * turn a value equal to the inherited one back into "not set". For printing, GetDefaultScores
 * writes the inherited scores into the fields themselves and SetDefaultScores takes them out
 * again.
 */
#include "model/OSCEItem.h"
#include "model/Objective.h"
#include "model/StyleRows.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "model/Bank.h"
#include "model/OSCEBorderDetail.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "richtext/THOSCETools.h"
#include "util/ScopeGuard.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QRegularExpression>

// A NULL examno counts as 0, so such rows belong to the bank. Saved responses carry both exam
// number and bank name, so without this condition a query by bank name could also take in an
// exam's rows.
const QString &BankRowsOnly()
{
    static const QString condition = QStringLiteral("COALESCE([examno], 0) <= 0");
    return condition;
}

namespace
{

// Zero counts as not set here, unlike in InheritedScore, which keeps a stored 0.
bool IsNumberAboveZero(float v)
{
    return !std::isnan(v) && v > 0;
}

// Grade responses are left out; HighestGrade and LowestGrade add those up separately.
bool CountsForScore(const TCustomOSCEResponse &r)
{
    return (r.Kind() == rtNormal || r.Kind() == rtSpecial) && r.ScoringEnabled();
}

QString ScoreText(float value)
{
    return Format(QStringLiteral("%6.2f"), {value}).trimmed();
}

// Cuts at the first tab or line end, as either would break the column layout of the score report:
// "Greets patient\tYes" gives "Greets patient". Text that starts with one of them gives an empty
// string.
QString FirstTextPart(const QByteArray &rtf)
{
    TRichDocument doc;
    doc.LoadFromStream(rtf);
    const QString text = doc.Text();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
    return end < 0 ? text : text.left(end);
}

} // namespace

// The detail object is made even when none is passed, so the other methods use fStationDetail
// without a null check.
TCustomOSCEItem::TCustomOSCEItem(const TOSCEStationDetail *stationDetail)
    : fStationDetail(std::make_unique<TOSCEStationDetail>())
{
    if (stationDetail)
        fStationDetail->Assign(stationDetail);
}

TCustomOSCEItem::~TCustomOSCEItem() = default;

void TCustomOSCEItem::SetGradeText(const TStringList &v)
{
    if (&v != &fGradeText)
        fGradeText.Assign(v);
}

void TCustomOSCEItem::SetGradeScore(const TStringList &v)
{
    if (&v != &fGradeScore)
        fGradeScore.Assign(v);
}

// One response with text is enough to make the item not blank. An item without responses is judged
// by its own text alone.
bool TCustomOSCEItem::IsBlank(const QString &itemSeparator, const QString &responseSeparator) const
{
    if (!NumberedRichTextIsBlank(Text(), itemSeparator))
        return false;
    for (const auto &response : fResponses)
        if (response && !NumberedRichTextIsBlank(response->Text(), responseSeparator))
            return false;
    return true;
}

// Scores and borders start as "not set" and so follow the station. The grade lists have no such
// value, so the station's lists are copied in now.
void TCustomOSCEItem::CreateItem(int itemNo)
{
    TCustomItem::CreateItem(itemNo);
    fMaxScore = NAN;
    fWeightedScore = NAN;
    fPassMark = NAN;
    fBorderStyle = TBorder{bsDefault};
    fRespBorderStyle = rbsDefault;
    fRespBorderLine = blDefault;
    fRespBorderWidth = blwDefault;
    fGradeScore.Assign(fStationDetail->GradeScore());
    fGradeText.Assign(fStationDetail->GradeText());
}

// An item of another type is ignored. The self check matters, as clearing fResponses below would
// empty the source too. Station detail and fOSCEQn fallbacks are not copied here, so unset scores
// resolve against the target's own station.
void TCustomOSCEItem::Assign(const TCustomItem *other)
{
    const auto *o = dynamic_cast<const TCustomOSCEItem *>(other);
    if (!o || o == this)
        return;
    TCustomItem::Assign(other);
    fExamNo = o->fExamNo;
    fMaxScore = o->fMaxScore;
    fWeightedScore = o->fWeightedScore;
    fPassMark = o->fPassMark;
    fBonusMarks = o->fBonusMarks;
    fResponseBoxSize = o->fResponseBoxSize;
    fBorderStyle = o->fBorderStyle;
    fBorderLine = o->fBorderLine;
    fBorderWidth = o->fBorderWidth;
    fRespBorderStyle = o->fRespBorderStyle;
    fRespBorderLine = o->fRespBorderLine;
    fRespBorderWidth = o->fRespBorderWidth;
    fGradeText.Assign(o->fGradeText);
    fGradeScore.Assign(o->fGradeScore);
    fNoTickBox = o->fNoTickBox;
    fTopic = o->fTopic;
    fResponses.clear();
    stylerows::AppendCopiesAs<TCustomOSCEResponse>(fResponses, o->fResponses,
                                                   [] { return std::make_unique<TCustomOSCEResponse>(); });
    fResponsesRead = o->fResponsesRead;
}

// Compares the stored fields, not the effective ones: an item with an unset maximum differs from
// one that stores the same number outright. Responses are compared pairwise, so their order
// counts; the size check before the loop keeps the index valid in both lists.
bool TCustomOSCEItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TCustomOSCEItem *>(other);
    if (!o || !TCustomItem::Compare(other))
        return false;
    if (fExamNo != o->fExamNo || !SameFloat(fMaxScore, o->fMaxScore) || !SameFloat(fWeightedScore, o->fWeightedScore) ||
        !SameFloat(fPassMark, o->fPassMark) || !SameFloat(fBonusMarks, o->fBonusMarks) ||
        fResponseBoxSize != o->fResponseBoxSize || fBorderStyle != o->fBorderStyle || fBorderLine != o->fBorderLine ||
        fBorderWidth != o->fBorderWidth || fRespBorderStyle != o->fRespBorderStyle ||
        fRespBorderLine != o->fRespBorderLine || fRespBorderWidth != o->fRespBorderWidth ||
        fNoTickBox != o->fNoTickBox || fTopic != o->fTopic || !fGradeText.Equals(o->fGradeText) ||
        !fGradeScore.Equals(o->fGradeScore) || fResponses.size() != o->fResponses.size())
        return false;
    for (std::size_t i = 0; i < fResponses.size(); ++i)
        if (!fResponses[i]->Compare(o->fResponses[i].get()))
            return false;
    return true;
}

// Fills params to match the returned text, so the two must be used together. An item with fExamNo
// 12 is found by exam number alone, without the bank; one with 0 is found by trimmed bank name
// among the bank's rows. Load, save and delete share this key, which keeps them on the same rows.
QString TCustomOSCEItem::ResponseWhere(TSqlParams &params) const
{
    params = {{QStringLiteral(":n"), fNumber},
              {QStringLiteral(":v"), fVersion},
              {QStringLiteral(":l"), fLanguage},
              {QStringLiteral(":i"), fItemNo}};
    QString where = QStringLiteral("[qnnumber] = :n AND [version] = :v AND [language] = :l AND [itemnumber] = :i AND ");
    if (fExamNo > 0) {
        params.append({QStringLiteral(":e"), fExamNo});
        return where + QStringLiteral("[examno] = :e");
    }
    params.append({QStringLiteral(":b"), fBankName.trimmed()});
    return where + QStringLiteral("[bank] = :b AND ") + BankRowsOnly();
}

// A given responseTable is read from its first row to its last without filtering, so the caller
// must have limited it to this item. With a null one the rows are queried here.
bool TCustomOSCEItem::LoadFromTables(TRecordset *itemTable, TRecordset *responseTable)
{
    if (!itemTable)
        return false;
    if (!TCustomItem::PartialLoadFromFile(itemTable, llAll))
        return false;
    const TRecordset &t = *itemTable;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    fExamNo = f("examno")->AsInteger();
    fMaxScore = static_cast<float>(GetFieldFloatNaN(*f("maxscore")));
    fWeightedScore = static_cast<float>(GetFieldFloatNaN(*f("weightedscore")));
    fPassMark = static_cast<float>(GetFieldFloatNaN(*f("passmark")));
    fBonusMarks = static_cast<float>(GetFieldFloatNaN(*f("bonusmarks")));
    fResponseBoxSize = f("boxsize")->AsInteger();
    fBorderStyle = ColumnToBorder(f("border")->AsInteger());
    fBorderLine = static_cast<TBorderLine>(f("borderline")->AsInteger());
    fBorderWidth = static_cast<TBorderLineWidth>(f("borderwidth")->AsInteger());
    fRespBorderStyle = static_cast<TResponseBorderStyle>(f("respborder")->AsInteger());
    fRespBorderLine = static_cast<TBorderLine>(f("rline")->AsInteger());
    fRespBorderWidth = static_cast<TBorderLineWidth>(f("rwidth")->AsInteger());
    fGradeText.SetCommaText(f("gradetext")->AsString());
    fGradeScore.SetCommaText(f("gradescore")->AsString());
    fNoTickBox = CharColumnIsTrue(f("notickbox")->AsString());
    fTopic = f("topic")->AsInteger();
    // Emptied first, so loading again replaces the responses instead of adding to them.
    fResponses.clear();
    fResponsesRead = 0;
    auto readRows = [this](TRecordset &rows) {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            auto response = std::make_unique<TCustomOSCEResponse>();
            response->LoadFromFile(&rows);
            fResponses.push_back(std::move(response));
            ++fResponsesRead;
        }
    };
    if (responseTable) {
        readRows(*responseTable);
    } else {
        TSqlParams params;
        // The key comes from the fields just read, so this has to follow the item's own load.
        const QString where = ResponseWhere(params);
        TRecordset rows;
        rows.SetConnectionName(itemTable->ConnectionName());
        rows.SetCommandType(cmdText);
        // The order matters because saving numbers the responses by their place in the list.
        rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[osceresp] WHERE %1 ORDER BY [responseno]").arg(where));
        rows.SetParams(params);
        rows.SetUpdateTable(QStringLiteral("osceresp"));
        rows.Open();
        readRows(rows);
    }
    // The responses keep no binding to a recordset that ends here.
    for (auto &r : fResponses)
        r->ReleaseTable();
    return true;
}

void TCustomOSCEItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    // Both texts are made before any field is set, so an exception here leaves the record and the
    // old response rows untouched.
    const QString gradeText = CheckedListText(fGradeText, QStringLiteral("gradetext"));
    const QString gradeScore = CheckedListText(fGradeScore, QStringLiteral("gradescore"));
    TCustomItem::SaveToFile(table);
    TRecordset &t = *table;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    f("examno")->SetAsInteger(fExamNo);
    f("border")->SetAsInteger(BorderToColumn(fBorderStyle));
    SetFieldFloatNaN(*f("maxscore"), fMaxScore);
    SetFieldFloatNaN(*f("weightedscore"), fWeightedScore);
    SetFieldFloatNaN(*f("passmark"), fPassMark);
    SetFieldFloatNaN(*f("bonusmarks"), fBonusMarks);
    f("boxsize")->SetAsInteger(fResponseBoxSize);
    f("borderline")->SetAsInteger(fBorderLine);
    f("borderwidth")->SetAsInteger(fBorderWidth);
    f("respborder")->SetAsInteger(fRespBorderStyle);
    f("rline")->SetAsInteger(fRespBorderLine);
    f("rwidth")->SetAsInteger(fRespBorderWidth);
    f("gradetext")->SetAsString(gradeText);
    f("gradescore")->SetAsString(gradeScore);
    f("notickbox")->SetAsString(fNoTickBox ? QStringLiteral("T") : QStringLiteral("F"));
    f("topic")->SetAsInteger(fTopic);

    TSqlParams params;
    const QString where = ResponseWhere(params);
    const QSqlDatabase db = table->Connection();
    // Runs on the item table's connection, as do the inserts below, so a transaction the caller
    // has open there covers them all.
    ExecSql(db, QStringLiteral("DELETE FROM [dbo].[osceresp] WHERE ") + where, params);
    // The delete has already run at this point, so an item whose responses were all removed loses
    // their rows as well.
    if (fResponsesRead <= 0 && fResponses.empty())
        return;
    // The rows just deleted were all there were under this key.
    TRecordset rows;
    rows.SetConnectionName(table->ConnectionName());
    rows.SetUpdateTable(QStringLiteral("osceresp"));
    rows.OpenForAppend();
    for (std::size_t i = 0; i < fResponses.size(); ++i) {
        TCustomOSCEResponse &r = *fResponses[i];
        rows.Append();
        // The key is taken from the item each time, so the responses of an item moved to another
        // exam, bank or version go with it. Numbers are list positions: with the middle one of 0,
        // 1 and 2 removed, the rest are saved as 0 and 1.
        r.SetNumber(fNumber);
        r.SetExamNo(fExamNo);
        r.SetBankName(fBankName);
        r.SetVersion(fVersion);
        r.SetLanguage(fLanguage);
        r.SetItemNo(fItemNo);
        r.SetResponseNo(int(i));
        // The item can turn a response's flag on but not off, and the response object keeps the
        // result after the save.
        r.SetPrinting(r.Printing() || fPrinting);
        {
            // Acts only when SaveToFile leaves by an exception: the half-filled row is dropped and
            // the response lets go of rows, which is destroyed as the exception passes out.
            const TScopeFail undo([&] {
                rows.Cancel();
                r.ReleaseTable();
            });
            r.SaveToFile(&rows);
        }
        rows.Post();
        r.ReleaseTable();
    }
}

// Removes the responses only; the item's own row is left to the caller. The key fields must still
// be those the rows were saved under.
void TCustomOSCEItem::Delete(TRecordset *table)
{
    if (!table)
        return;
    TSqlParams params;
    const QString where = ResponseWhere(params);
    ExecSql(table->Connection(), QStringLiteral("DELETE FROM [dbo].[osceresp] WHERE ") + where, params);
}

// --- scores and borders ---

float TCustomOSCEItem::GetDefaultMaxScore() const
{
    // Takes the first of station value, fallback and sum that applies. With neither of the first
    // two above zero, responses worth at most 2 and 3 give 5. Bonus marks are not in this sum,
    // though HighestScore adds them.
    if (IsNumberAboveZero(fStationDetail->QnMaxScore()))
        return fStationDetail->QnMaxScore();
    if (IsNumberAboveZero(fOSCEQnMaxScore))
        return fOSCEQnMaxScore;
    double sum = 0;
    for (const auto &r : fResponses)
        if (CountsForScore(*r))
            sum += r->HighestScore();
    return static_cast<float>(sum);
}

float TCustomOSCEItem::MaxScore() const
{
    return IsNumberAboveZero(fMaxScore) ? fMaxScore : GetDefaultMaxScore();
}

// A value equal to the default is stored as NaN so that it keeps following it: if the responses
// add up to 5 and 5 is set, a new response worth 2 later makes MaxScore 7. The default is worked
// out at this moment, so station detail and responses should be in place before the call.
void TCustomOSCEItem::SetMaxScore(float v)
{
    if (std::isnan(v) || v <= 0 || SameFloat(v, GetDefaultMaxScore()))
        fMaxScore = NAN;
    else
        fMaxScore = v;
}

namespace
{

// Only NaN passes on to the next level; a stored 0 is a real score. The result is NaN when all
// three are.
float InheritedScore(float stored, float station, float lastResort)
{
    if (!std::isnan(stored))
        return stored;
    if (!std::isnan(station))
        return station;
    return lastResort;
}

// The reverse of InheritedScore. The last resort is compared only when the station has no value,
// as only then would it be inherited: with station 4 and last resort 3, a 4 becomes NaN, but a 3
// must be stored, since NaN would read back as 4.
float StoredScore(float value, float station, float lastResort)
{
    if (std::isnan(value))
        return NAN;
    if (!std::isnan(station) ? SameFloat(value, station) : (!std::isnan(lastResort) && SameFloat(value, lastResort)))
        return NAN;
    return value;
}

} // namespace

float TCustomOSCEItem::PassMark() const
{
    return InheritedScore(fPassMark, fStationDetail->QnPassMark(), fOSCEQnPassMark);
}

void TCustomOSCEItem::SetPassMark(float v)
{
    fPassMark = StoredScore(v, fStationDetail->QnPassMark(), fOSCEQnPassMark);
}

float TCustomOSCEItem::WeightedScore() const
{
    return InheritedScore(fWeightedScore, fStationDetail->QnWeightedScore(), fOSCEQnWeightedScore);
}

void TCustomOSCEItem::SetWeightedScore(float v)
{
    fWeightedScore = StoredScore(v, fStationDetail->QnWeightedScore(), fOSCEQnWeightedScore);
}

// A set holding bsDefault is passed over whole, even if it holds other borders too.
TBorder TCustomOSCEItem::BorderStyle() const
{
    if (!fBorderStyle.Contains(bsDefault))
        return fBorderStyle;
    const TBorder station = fStationDetail->QuestionBorder();
    return station.Contains(bsDefault) ? fOSCEQnBorder : station;
}

// Mirrors BorderStyle: the fallback border counts as inherited only while the station's own set
// holds bsDefault.
void TCustomOSCEItem::SetBorderStyle(TBorder v)
{
    const TBorder station = fStationDetail->QuestionBorder();
    if (v == station || (station.Contains(bsDefault) && v == fOSCEQnBorder))
        fBorderStyle = TBorder{bsDefault};
    else
        fBorderStyle = v;
}

// An unset bonus counts as 0. With a bonus of 1 and responses worth at most 2 and 3 the result is
// 6.
float TCustomOSCEItem::HighestScore() const
{
    double total = std::isnan(fBonusMarks) ? 0.0 : double(fBonusMarks);
    for (const auto &r : fResponses)
        if (CountsForScore(*r))
            total += r->HighestScore();
    return static_cast<float>(total);
}

// Bonus marks are left out, so this is the total of a candidate who was given none.
float TCustomOSCEItem::LowestScore() const
{
    double total = 0;
    for (const auto &r : fResponses)
        if (CountsForScore(*r))
            total += r->LowestScore();
    return static_cast<float>(total);
}

float TCustomOSCEItem::HighestGrade() const
{
    double total = 0;
    for (const auto &r : fResponses)
        if (r->Kind() == rtGrade && r->ScoringEnabled())
            total += r->HighestScore();
    return static_cast<float>(total);
}

float TCustomOSCEItem::LowestGrade() const
{
    double total = 0;
    for (const auto &r : fResponses)
        if (r->Kind() == rtGrade && r->ScoringEnabled())
            total += r->LowestScore();
    return static_cast<float>(total);
}

// Looks at the kind alone, so it can be true while HighestGrade is 0 because scoring is disabled
// for the grade.
bool TCustomOSCEItem::HasGrade() const
{
    for (const auto &r : fResponses)
        if (r->Kind() == rtGrade)
            return true;
    return false;
}

// Special responses are not counted although they add to the scores, so this can be less than the
// length of the list.
int TCustomOSCEItem::ResponseCount() const
{
    int count = 0;
    for (const auto &r : fResponses)
        if (r->Kind() == rtNormal)
            ++count;
    return count;
}

// --- TOSCEItem ---

void TOSCEItem::GetDefaultScores(TCustomBank *bank, const TOSCEStation &station)
{
    // Overwrites the item's own fields: with item and station at NaN and a bank value of 50, the
    // field becomes 50. Saving before SetDefaultScores has run would store that 50 as the item's
    // own.
    auto fill = [](float &value, float stationValue, float bankValue) {
        if (std::isnan(value))
            value = stationValue;
        if (std::isnan(value))
            value = bankValue;
    };
    const float bankMax = bank ? bank->QnMaxScore() : NAN;
    const float bankWeighted = bank ? bank->QnWeightedScore() : NAN;
    const float bankPass = bank ? bank->QnPassMark() : NAN;
    fill(fMaxScore, station.QnMaxScore(), bankMax);
    fill(fWeightedScore, station.QnWeightedScore(), bankWeighted);
    fill(fPassMark, station.QnPassMark(), bankPass);
    // PrintScores shows the topic from this text, and leaves it out when the text is empty, as it
    // is without a bank.
    FTopicStr = bank ? bank->GetSkillName(fTopic) : QString();
}

// Needs the same bank and station as GetDefaultScores, or the filled-in numbers stay behind as the
// item's own. A score that was set by hand to the inherited number also becomes unset.
void TOSCEItem::SetDefaultScores(TCustomBank *bank, const TOSCEStation &station)
{
    auto unset = [](float &value, float stationValue, float bankValue) {
        const float inherited = std::isnan(stationValue) ? bankValue : stationValue;
        if (SameFloat(value, inherited))
            value = NAN;
    };
    unset(fMaxScore, station.QnMaxScore(), bank ? bank->QnMaxScore() : NAN);
    unset(fWeightedScore, station.QnWeightedScore(), bank ? bank->QnWeightedScore() : NAN);
    unset(fPassMark, station.QnPassMark(), bank ? bank->QnPassMark() : NAN);
}

// The same found flag is handed to the item's text and then to each response in turn.
void TOSCEItem::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                            TFindReplaceOptions options)
{
    TCustomOSCEItem::FindReplace(findText, replaceText, found, options);
    for (auto &r : fResponses)
        r->FindReplace(findText, replaceText, found, options);
}

// Prints the fields as they stand rather than through MaxScore or PassMark, so inherited scores
// appear only if GetDefaultScores was called before.
void TOSCEItem::PrintScores(TQuestion *question, const QString &title)
{
    if (!question)
        return;
    const QString passLabel = Defaults->PassMarkLabel;
    QStringList lines;
    lines << FirstTextPart(fText);
    lines << QStringLiteral("Maximum Score:\t") + ScoreText(fMaxScore);
    lines << QStringLiteral("Bonus Marks: \t") + ScoreText(fBonusMarks);
    lines << QStringLiteral("Weighted Score: \t") + ScoreText(fWeightedScore);
    lines << passLabel + QStringLiteral(": ") + QStringLiteral("\t") + ScoreText(fPassMark);
    lines << QStringLiteral("Lowest Score: \t") + ScoreText(LowestScore());
    lines << QStringLiteral("Highest Score: \t") + ScoreText(HighestScore());
    if (!FTopicStr.isEmpty()) {
        lines << QString();
        lines << QStringLiteral("Topic: \t") + FTopicStr;
    }
    // Runs over the scores, so a score without a text gets an empty one and surplus texts are not
    // printed. Rows after the first start with a tab in place of the label, which keeps the
    // columns aligned.
    for (int i = 0; i < fGradeScore.Count(); ++i) {
        const QString text = i < fGradeText.Count() ? fGradeText[i] : QString();
        if (i == 0) {
            lines << QString();
            lines << QStringLiteral("Grade: \t") + text + QStringLiteral("\t") + QStringLiteral("Score: ") +
                         QStringLiteral("\t") + fGradeScore[i];
        } else {
            lines << QStringLiteral("\t") + text + QStringLiteral("\t") + QStringLiteral("\t") + fGradeScore[i];
        }
    }
    question->SetTabs({100, 150, 100, 100, 100});
    question->AddParagraph(title, lines.join(QStringLiteral("\r\n")), 0);
    for (auto &r : fResponses)
        r->PrintScores(question);
}

// Gives nullptr for an empty entry or an item of another style. The entry keeps ownership.
TCustomOSCEItem *OSCEItemOf(const std::unique_ptr<TCustomItemBase> &entry)
{
    return dynamic_cast<TCustomOSCEItem *>(entry.get());
}
