/*
 * Holds one mark row of a checklist item and carries it between a database row, the editor and the
 * printed report. A response is filled either by LoadFromFile or by CreateResponse followed by
 * Assign from a station, and SaveToFile puts it back into a row. The score scale is kept as lines
 * of text; ScaleNumbers turns them into numbers for HighestScore and LowestScore, and SetScores
 * rewrites them in proportion. Text and feedback are rich text streams, so comparing, searching
 * and printing them go through the rich text helpers.
 */
#include "model/OSCEResponse.h"
#include "model/ModelError.h"
#include "model/Objective.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "model/DamagedFields.h"
#include "model/OSCEBorderDetail.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

// Tries the fixed format before the local one, so a line readable in both ways gets the same value
// on every machine. On false neither format fitted and callers must not use the value:
// ScaleNumbers skips the line, SetScores counts it as 0.
bool ReadScaleNumber(const QString &line, double &value)
{
    if (TryStrToFloat(line, value, FixedFormatSettings()))
        return true;
    return TryStrToFloat(line, value, LocalFormatSettings());
}

// Rounds to four decimals and trims the padding of the ten-character width. It uses the fixed
// settings that ReadScaleNumber tries first, so a written number reads back independently of the
// local format.
QString WriteScaleNumber(double value)
{
    return Format(QStringLiteral("%10.4f"), {value}, FixedFormatSettings()).trimmed();
}

// The limit applies to the joined comma text, separators and quoting included, not to the single
// entries. A list that is too long is refused with an exception rather than cut; a text of exactly
// the maximum length passes.
QString CheckedListText(const TStringList &list, const QString &column)
{
    const QString text = list.CommaText();
    if (text.size() > OSCEMaxListText)
        throw EDatabaseError(QStringLiteral("The value of field '%1' is %2 characters long; at most %3 can be stored.")
                                 .arg(column)
                                 .arg(text.size())
                                 .arg(OSCEMaxListText));
    return text;
}

namespace
{

QString YesNo(bool v)
{
    return v ? QStringLiteral("Y") : QStringLiteral("N");
}

// The text up to its first tab or line break.
QString FirstTextPart(const QByteArray &rtf)
{
    TRichDocument doc;
    doc.LoadFromStream(rtf);
    const QString text = doc.Text();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
    return end < 0 ? text : text.left(end);
}

// Rounds to two decimals for the report only, where the stored scale keeps four.
QString ScoreText(float value)
{
    return Format(QStringLiteral("%6.2f"), {value}).trimmed();
}

} // namespace

TCustomOSCEResponse::TCustomOSCEResponse() = default;
TCustomOSCEResponse::~TCustomOSCEResponse() = default;

void TCustomOSCEResponse::SetTextList(const TStringList &v)
{
    // Assigning the list to itself is skipped, since a caller may hand back a reference to this
    // very list.
    if (&v != &fTextList)
        fTextList.Assign(v);
}

// Sets only the number, box, border and kind; text, lists, scores and keys keep what they held, so
// it is meant for a fresh object. Call it before Assign from a station, which supplies the lists
// and print switches.
void TCustomOSCEResponse::CreateResponse(int responseNo)
{
    fResponseNo = responseNo;
    fBoxSize = 1;
    fBorderStyle = TBorder{bsDefault};
    fBorderLine = blDefault;
    fBorderWidth = blwDefault;
    fKind = rtNormal;
}

// Copies the keys, content and settings, but not the page and area numbers or the dataset binding,
// which stay the target's own. A null source or the object itself changes nothing. A new stored
// field has to be added here as well as in Compare, LoadFromFile and SaveToFile.
void TCustomOSCEResponse::Assign(const TCustomOSCEResponse *source)
{
    if (!source || source == this)
        return;
    fNumber = source->fNumber;
    fVersion = source->fVersion;
    fLanguage = source->fLanguage;
    fBankName = source->fBankName;
    fExamNo = source->fExamNo;
    fItemNo = source->fItemNo;
    fResponseNo = source->fResponseNo;
    fText = source->fText;
    fFeedback = source->fFeedback;
    fNegFeedback = source->fNegFeedback;
    fScoreList.Assign(source->fScoreList);
    fTextList.Assign(source->fTextList);
    fPrintText = source->fPrintText;
    fPrintScore = source->fPrintScore;
    fPrintFirstOnly = source->fPrintFirstOnly;
    fBorderStyle = source->fBorderStyle;
    fImportance = source->fImportance;
    fEssentialPositive = source->fEssentialPositive;
    fEssentialNegative = source->fEssentialNegative;
    fBoxSize = source->fBoxSize;
    fBorderLine = source->fBorderLine;
    fBorderWidth = source->fBorderWidth;
    fMultiMark = source->fMultiMark;
    fTakeLast = source->fTakeLast;
    fInitialScore = source->fInitialScore;
    fThreshold = source->fThreshold;
    fKind = source->fKind;
    fPreDefined = source->fPreDefined;
    fScoring = source->fScoring;
}

// Takes over the station's scale, print switches and default group, and resets the border style to
// inherit. Keys, text, initial score, threshold and kind stay, so it can follow CreateResponse.
// The station must have its detail in place.
void TCustomOSCEResponse::Assign(const TOSCEStation *station)
{
    if (!station)
        return;
    TOSCEStationDetail &detail = *station->StationDetail();
    fScoreList.Assign(detail.ResponseScore());
    fTextList.Assign(detail.ResponseText());
    fPrintText = detail.PrintResponse();
    fPrintFirstOnly = detail.RespFirstOnly();
    fPrintScore = detail.PrintRespScore();
    fBorderStyle = TBorder{bsDefault};
    fImportance = detail.ImportanceDefault();
}

// The order keeps the comparison cheap: keys, sizes and counts are tested first, and the rich
// streams and list contents are compared only when all of those agree. Page and area numbers are
// ignored, as they are in Assign.
bool TCustomOSCEResponse::Compare(const TCustomOSCEResponse *other) const
{
    if (!other)
        return false;
    return fNumber == other->fNumber && fVersion == other->fVersion && fLanguage == other->fLanguage &&
           fBankName == other->fBankName && fExamNo == other->fExamNo && fItemNo == other->fItemNo &&
           fResponseNo == other->fResponseNo && fText.size() == other->fText.size() &&
           fFeedback.size() == other->fFeedback.size() && fNegFeedback.size() == other->fNegFeedback.size() &&
           fScoreList.Count() == other->fScoreList.Count() && fTextList.Count() == other->fTextList.Count() &&
           fEssentialPositive == other->fEssentialPositive && fEssentialNegative == other->fEssentialNegative &&
           fPrintText == other->fPrintText && fPrintScore == other->fPrintScore &&
           fPrintFirstOnly == other->fPrintFirstOnly && fTakeLast == other->fTakeLast &&
           fMultiMark == other->fMultiMark && fBorderStyle == other->fBorderStyle &&
           fImportance == other->fImportance && fBoxSize == other->fBoxSize && fBorderLine == other->fBorderLine &&
           fBorderWidth == other->fBorderWidth && SameFloat(fInitialScore, other->fInitialScore) &&
           SameFloat(fThreshold, other->fThreshold) && fKind == other->fKind && fPreDefined == other->fPreDefined &&
           fScoring == other->fScoring && RichStreamsEqual(fText, other->fText) &&
           RichStreamsEqual(fFeedback, other->fFeedback) && RichStreamsEqual(fNegFeedback, other->fNegFeedback) &&
           fScoreList.Equals(other->fScoreList) && fTextList.Equals(other->fTextList);
}

// A null table clears the link, but the connection and table names of the last dataset remain.
void TCustomOSCEResponse::Bind(TRecordset *table)
{
    fTable = table;
    if (table) {
        fDatabaseName = table->ConnectionName();
        fTableName = table->UpdateTable();
    }
}

// Moves the dataset's cursor to the matching row and leaves the dataset bound even when nothing is
// found. The key holds neither bank nor exam number, so the dataset has to be narrowed to one of
// them beforehand if numbers repeat. The values follow the order of the column names, which
// differs from the order of the parameters. An exception ends in Failed, whose result is returned.
bool TCustomOSCEResponse::FindResponse(TRecordset *table, int number, int responseNo, int itemNo, int language,
                                       int version)
{
    try {
        Bind(table);
        if (!table)
            return false;
        return table->Locate(QStringLiteral("qnnumber;version;language;itemnumber;responseno"),
                             {number, version, language, itemNo, responseNo});
    } catch (const std::exception &e) {
        return Failed("TCustomOSCEResponse::FindResponse", e);
    }
}

// Reads the row the cursor stands on without moving it, and returns false only when there is no
// table.
bool TCustomOSCEResponse::LoadFromFile(TRecordset *table)
{
    Bind(table);
    if (!table)
        return false;
    const TRecordset &t = *table;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    fBankName = f("bank")->AsString();
    fExamNo = f("examno")->AsInteger();
    fNumber = f("qnnumber")->AsInteger();
    fVersion = f("version")->AsInteger();
    fLanguage = f("language")->AsInteger();
    fItemNo = f("itemnumber")->AsInteger();
    fResponseNo = f("responseno")->AsInteger();
    // The three rich texts are read through this helper and written by WriteKeepingDamaged in
    // SaveToFile; change the two sides together.
    fText = ReadDamageableBlob(t, *f("text"));
    fFeedback = ReadDamageableBlob(t, *f("feedback"));
    fNegFeedback = ReadDamageableBlob(t, *f("negfeedback"));
    fScoreList.SetCommaText(f("scorelist")->AsString());
    fTextList.SetCommaText(f("textlist")->AsString());
    const QString print = f("printtext")->AsString();
    // One letter carries three switches: Y prints the text, Z the text with first-only, X the
    // score, and any other letter nothing. An empty column yields a null character, which matches
    // none of them, so all three switches end up false.
    const QChar code = print.isEmpty() ? QChar() : print.at(0);
    fPrintText = code == 'Y' || code == 'Z';
    fPrintScore = code == 'X';
    fPrintFirstOnly = code == 'Z';
    fBorderStyle = ColumnToBorder(f("borderstyle")->AsInteger());
    fEssentialPositive = f("esspos")->AsString() == QLatin1String("Y");
    fEssentialNegative = f("essneg")->AsString() == QLatin1String("Y");
    fBoxSize = f("boxsize")->AsInteger();
    // The enum columns hold the plain enumerator numbers, so renumbering an enumerator would
    // change the meaning of rows already stored.
    fBorderLine = static_cast<TBorderLine>(f("borderline")->AsInteger());
    fBorderWidth = static_cast<TBorderLineWidth>(f("borderwidth")->AsInteger());
    fKind = static_cast<TResponseType>(f("kind")->AsInteger());
    fImportance = f("importance")->AsInteger();
    fMultiMark = CharColumnIsTrue(f("multimark")->AsString());
    fTakeLast = CharColumnIsTrue(f("takelast")->AsString());
    fInitialScore = static_cast<float>(GetFieldFloatNaN(*f("initialscore")));
    fThreshold = static_cast<float>(GetFieldFloatNaN(*f("threshold")));
    fPage = f("pageno")->AsInteger();
    fFirstResp = f("firstresp")->AsInteger();
    fLastResp = f("lastresp")->AsInteger();
    fPreDefined = f("predefined")->AsBoolean();
    fScoring = static_cast<TOSCEResponseScoring>(f("scoring")->AsInteger());
    return true;
}

// Fills the fields of the current row only. The caller must have put the dataset into insert or
// edit mode and posts it afterwards.
void TCustomOSCEResponse::SaveToFile(TRecordset *table)
{
    Bind(table);
    if (!table)
        return;
    TRecordset &t = *table;
    auto f = [&t](const char *name) { return t.FieldByName(QLatin1String(name)); };
    // Both lists are checked before anything is written, so a refused response leaves its row untouched.
    const QString scores = CheckedListText(fScoreList, QStringLiteral("scorelist"));
    const QString texts = CheckedListText(fTextList, QStringLiteral("textlist"));
    // A bank name that is empty or only spaces is stored as null, others without their outer
    // spaces.
    const QString bank = fBankName.trimmed();
    if (bank.isEmpty())
        f("bank")->Clear();
    else
        f("bank")->SetAsString(bank);
    f("examno")->SetAsInteger(fExamNo);
    f("qnnumber")->SetAsInteger(fNumber);
    f("version")->SetAsInteger(fVersion);
    f("language")->SetAsInteger(fLanguage);
    f("itemnumber")->SetAsInteger(fItemNo);
    f("responseno")->SetAsInteger(fResponseNo);
    WriteKeepingDamaged(t, *f("text"), fText);
    WriteKeepingDamaged(t, *f("feedback"), fFeedback);
    WriteKeepingDamaged(t, *f("negfeedback"), fNegFeedback);
    f("scorelist")->SetAsString(scores);
    f("textlist")->SetAsString(texts);
    // The tests run in order of precedence, because one letter must stand for all three switches.
    // Printing the score wins over everything, so score and text both set give X; first-only
    // counts only while the text is printed.
    QString print;
    if (fPrintScore)
        print = QStringLiteral("X");
    else if (!fPrintText)
        print = QStringLiteral("N");
    else if (fPrintFirstOnly)
        print = QStringLiteral("Z");
    else
        print = QStringLiteral("Y");
    f("printtext")->SetAsString(print);
    f("borderstyle")->SetAsInteger(BorderToColumn(fBorderStyle));
    f("esspos")->SetAsString(YesNo(fEssentialPositive));
    f("essneg")->SetAsString(YesNo(fEssentialNegative));
    f("boxsize")->SetAsInteger(fBoxSize);
    f("borderline")->SetAsInteger(fBorderLine);
    f("borderwidth")->SetAsInteger(fBorderWidth);
    f("kind")->SetAsInteger(fKind);
    f("importance")->SetAsInteger(fImportance);
    f("multimark")->SetAsString(YesNo(fMultiMark));
    f("takelast")->SetAsString(YesNo(fTakeLast));
    SetFieldFloatNaN(*f("initialscore"), fInitialScore);
    SetFieldFloatNaN(*f("threshold"), fThreshold);
    f("pageno")->SetAsInteger(fPage);
    // For other responses the two area columns are not touched, so an edited row keeps the areas
    // it already has.
    if (fPreDefined || fPrinting) {
        f("firstresp")->SetAsInteger(fFirstResp);
        f("lastresp")->SetAsInteger(fLastResp);
    }
    f("predefined")->SetAsBoolean(fPreDefined);
    f("scoring")->SetAsInteger(fScoring);
}

// Lines that are not numbers are dropped, so the result can be shorter than the list and its
// indexes need not match: "1", "n/a", "3" gives 1 and 3.
std::vector<double> TCustomOSCEResponse::ScaleNumbers() const
{
    std::vector<double> numbers;
    for (int i = 0; i < fScoreList.Count(); ++i) {
        double v = 0;
        if (ReadScaleNumber(fScoreList[i], v))
            numbers.push_back(v);
    }
    return numbers;
}

// Adds the best mark to the initial score and, where several marks count together, each further
// positive one. With initial score 1 and scale 3, 2, -1 this gives 1+3+2 = 6, or 4 when only one
// mark counts. One mark is always taken, so a scale of only -1 and -2 lowers the total by 1.
float TCustomOSCEResponse::HighestScore() const
{
    std::vector<double> numbers = ScaleNumbers();
    double total = fInitialScore;
    if (numbers.empty())
        return static_cast<float>(total);
    std::sort(numbers.begin(), numbers.end(), std::greater<double>());
    total += numbers[0];
    // The descending sort lets the loop stop at the first mark that is not positive.
    if (fMultiMark && !fTakeLast)
        for (std::size_t i = 1; i < numbers.size() && numbers[i] > 0; ++i)
            total += numbers[i];
    return static_cast<float>(total);
}

// Mirrors HighestScore with an ascending sort. With initial score 0 and scale 3, 2, -1, -2 the
// result is -3 when marks add up and -2 otherwise; a scale of 1 and 2 gives 1, not 0, since one
// mark is taken here too.
float TCustomOSCEResponse::LowestScore() const
{
    std::vector<double> numbers = ScaleNumbers();
    double total = fInitialScore;
    if (numbers.empty())
        return static_cast<float>(total);
    std::sort(numbers.begin(), numbers.end());
    total += numbers[0];
    if (fMultiMark && !fTakeLast)
        for (std::size_t i = 1; i < numbers.size() && numbers[i] < 0; ++i)
            total += numbers[i];
    return static_cast<float>(total);
}

// Stretches the scale in proportion to the new maximum: with initial score 0, a scale of 0, 1, 2
// and a maximum of 5 becomes 0, 2.5, 5. Responses whose marks add up are left as they are.
void TCustomOSCEResponse::SetScores(float maxScore)
{
    if (fMultiMark && !fTakeLast)
        return;
    // Taken once before the loop, because the loop overwrites the very entries it is computed
    // from.
    const double highest = HighestScore();
    for (int i = 0; i < fScoreList.Count(); ++i) {
        double v = 0;
        if (!ReadScaleNumber(fScoreList[i], v))
            v = 0;
        // A highest score of 0 gives no ratio, so the values are kept and merely rewritten in the
        // fixed format.
        if (highest != 0)
            v = double(maxScore) * v / highest;
        fScoreList.Set(i, WriteScaleNumber(v));
    }
}

// Two option bits choose the fields: 0x2000 the response text, 0x4000 both feedback texts. With
// neither set nothing is searched and `found` keeps its value.
void TCustomOSCEResponse::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                                      TFindReplaceOptions options)
{
    if (options & 0x2000u)
        FindReplaceStream(fText, findText, replaceText, found, options);
    if (options & 0x4000u) {
        FindReplaceStream(fFeedback, findText, replaceText, found, options);
        FindReplaceStream(fNegFeedback, findText, replaceText, found, options);
    }
}

// Gathers the lines of one report paragraph and adds them to the question under the response's
// title.
void TCustomOSCEResponse::PrintScores(TQuestion *question)
{
    if (!question)
        return;
    // A negative item number marks a special item. The kind is changed on the object itself, so it
    // outlasts the report, and it must be set before the kind is tested below.
    if (fItemNo < 0)
        fKind = rtSpecial;
    // Null when the question's text in this language is not a station; the group name then stays
    // empty and the numbering falls back to numeric.
    const auto *station = dynamic_cast<const TOSCEStation *>(question->Text(fLanguage));
    const QString itemLabel = Defaults->ItemLabel;
    const QString stationLabel = Defaults->StationLabel;
    QStringList lines;
    lines << FirstTextPart(fText);
    switch (fKind) {
    case rtNormal:
        lines << QStringLiteral("Standard ") + itemLabel;
        break;
    case rtGrade:
        lines << itemLabel + QStringLiteral(" used to mark an overall grade for this ") + stationLabel;
        break;
    case rtDouble:
        lines << itemLabel + QStringLiteral(" used to mark the alternate ") + stationLabel +
                     QStringLiteral(" in a double ") + stationLabel;
        break;
    case rtSpecial:
        lines << QStringLiteral("Special ") + itemLabel;
        break;
    default:
        break;
    }
    lines << QStringLiteral("Initial Score:\t") + ScoreText(fInitialScore);
    lines << Defaults->PassMarkLabel + QStringLiteral(":") + QStringLiteral("\t") + ScoreText(fThreshold);
    // The lists may differ in length, so the longer one sets the number of rows: three texts with
    // two scores print three rows, the last without a score.
    const int scaleLines = std::max(fScoreList.Count(), fTextList.Count());
    for (int i = 0; i < scaleLines; ++i) {
        const QString text = i < fTextList.Count() ? fTextList[i] : QString();
        const QString score = i < fScoreList.Count() ? fScoreList[i] : QString();
        // The captions belong to the first row, so an empty scale prints neither captions nor the
        // blank line before them.
        if (i == 0) {
            lines << QString();
            lines << QStringLiteral("Text: \t") + text + QStringLiteral("\t") + QStringLiteral("Score: ") +
                         QStringLiteral("\t") + score;
        } else {
            lines << QStringLiteral("\t") + text + QStringLiteral("\t") + QStringLiteral("\t") + score;
        }
    }
    if (fKind != rtSpecial && fKind != rtExaminer) {
        if (!fMultiMark)
            lines << QStringLiteral("Allow single mark only");
        else if (fTakeLast)
            lines << QStringLiteral("Take last mark only");
        else
            lines << QStringLiteral("Multiple marks allowed");
    }
    // Groups count from 1 and 0 means none, so importance 2 reads entry 1 of the station's list. A
    // number beyond the list prints the caption without a name.
    if (fImportance > 0) {
        QString group;
        if (station && fImportance <= station->StationDetail()->ImportanceText().Count())
            group = station->StationDetail()->ImportanceText()[fImportance - 1];
        lines << QStringLiteral("Group: ") + group;
    }
    if (fEssentialPositive)
        lines << QStringLiteral("Essential Positive ") + itemLabel;
    if (fEssentialNegative)
        lines << QStringLiteral("Essential Negative ") + itemLabel;
    // Response numbers count from 0, so response 0 is titled as number 1 in the station's
    // numbering.
    const TNumberStyle numbering = station ? station->ResponseNumbering() : nsNumeric;
    QString title = itemLabel + QStringLiteral(" ") + NumberToText(fResponseNo + 1, numbering);
    if (fKind == rtSpecial)
        title = QStringLiteral("Special ") + title;
    question->SetTabs({fKind == rtSpecial ? 150 : 100, 150, 100, 100, 100});
    question->AddParagraph(title, lines.join(QStringLiteral("\r\n")), 0);
}

// Gives null for an empty entry as well as for one of another type. The entry keeps ownership, so
// the pointer must not be deleted or outlive it.
TCustomOSCEResponse *OSCEResponseOf(const std::unique_ptr<TCustomItemBase> &entry)
{
    return dynamic_cast<TCustomOSCEResponse *>(entry.get());
}
