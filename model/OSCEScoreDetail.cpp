/*
 * Moves the scores, rating scales and print modes of a station or bank between memory and a
 * dataset row, with inheritance from a parent detail. Loading resolves a NULL column to the
 * parent's current value, and saving turns a value equal to the parent's back into NULL, so both
 * directions read fParent and need it set beforehand. Small helpers carry that rule for scores,
 * lists and print modes, and a column lookup lets one set of methods serve station rows and bank
 * rows with different column names. Saving fills the fields of the current row and leaves edit
 * mode and posting to the caller.
 */
#include "model/OSCEScoreDetail.h"

#include "data/ovDataset.h"
#include "model/LoadLevels.h"
#include "util/Exceptions.h"
#include "util/StringUtils.h"

// NULL and "N" must stay apart: NULL gives ospDefault, while "N" gives ospNone. The match is
// exact, so an empty text, a lower-case "y" or an unknown letter also ends as ospNone.
TOSCEScorePrint ReadScorePrint(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return ospDefault;
    const QString text = value.toString();
    if (text == QLatin1String("X"))
        return ospPrintScore;
    if (text == QLatin1String("Y"))
        return ospPrint;
    if (text == QLatin1String("Z"))
        return ospPrintFirst;
    return ospNone;
}

// Inverse of ReadScorePrint for all five modes. The switch has no default label, and ospDefault
// falls out of it to the typed null below.
QVariant WriteScorePrint(TOSCEScorePrint mode)
{
    switch (mode) {
    case ospNone:
        return QStringLiteral("N");
    case ospPrint:
        return QStringLiteral("Y");
    case ospPrintFirst:
        return QStringLiteral("Z");
    case ospPrintScore:
        return QStringLiteral("X");
    case ospDefault:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

namespace
{

// Short name for the unset marker, for the free functions below. NaN compares unequal even to
// itself, so unset is tested with std::isnan and never with ==.
constexpr float NaN = TOSCEScoreDetail::NaN;

// The station's column, or the bank's when the row has no station column; raises when it has neither.
TField &Column(TovDataset *dataset, const QString &station, const QString &bank)
{
    // The station name wins when a row has both columns; the bank name is tried only when the
    // station column is absent. With "maxscore" and "incorrect", a row holding only "incorrect" is
    // read from there. Columns without a second name pass an empty one and go straight to the
    // raising lookup.
    if (!bank.isEmpty() && !dataset->FindField(station))
        if (TField *field = dataset->FindField(bank))
            return *field;
    return ::Column(dataset, station);
}

float ReadFloat(const TField &field)
{
    // NULL becomes NaN instead of 0, which keeps an unset score distinct from a real score of
    // zero.
    return field.IsNull() ? NaN : SingleOrNaN(field.AsFloat());
}

// Only the first character counts, so "T", "true" and "Yes" are true; an empty text or any other
// first letter is false. SaveToFile writes "T" or "F", which fits this test.
bool ReadBoolean(const TField &field)
{
    const QString text = field.AsString();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Text columns count as blank when NULL, empty or only spaces. Lists and print modes inherit on
// this test, whereas scores inherit on NULL alone.
bool IsBlank(const TField &field)
{
    return field.IsNull() || field.AsString().trimmed().isEmpty();
}

// Score inheritance: a NULL column takes the parent's value unless the score never inherits.
float ReadScore(const TField &field, const TOSCEScoreDetail *parent, bool guarded, float parentValue)
{
    // A guarded score skips the parent, so its NULL column stays NaN. For a parent value of 20, a
    // NULL column gives 20 unguarded and NaN guarded; a stored 15 gives 15 either way.
    if (parent && field.IsNull() && !guarded)
        return parentValue;
    return ReadFloat(field);
}

// The parent's entries are copied into the child's own list, so later edits to the child do not
// reach the parent.
void ReadList(const TField &field, const TOSCEScoreDetail *parent, TStringList &list, const TStringList &parentList)
{
    if (parent && IsBlank(field))
        list.Assign(parentList);
    else
        list.SetCommaText(field.AsString());
}

// The blank test runs before decoding: under a parent, an empty or space-only text inherits, while
// without one ReadScorePrint would turn it into ospNone.
TOSCEScorePrint ReadPrint(const TField &field, const TOSCEScoreDetail *parent, TOSCEScorePrint parentMode)
{
    if (parent && IsBlank(field))
        return parentMode;
    return ReadScorePrint(field.Value());
}

// Unset is stored as NULL, the form ReadFloat turns back into NaN.
void WriteFloat(TField &field, float value)
{
    if (std::isnan(value))
        field.Clear();
    else
        field.SetAsFloat(value);
}

// Storing NULL for a value equal to the parent's keeps the link alive. A station saved with 20
// under a bank value of 20 holds NULL, so it loads 25 for an unguarded score once the bank's value
// is 25. A station saved with 15 keeps 15.
void WriteScore(TField &field, const TOSCEScoreDetail *parent, float value, float parentValue)
{
    if (parent && SameFloat(value, parentValue))
        field.Clear();
    else
        WriteFloat(field, value);
}

// Cutting the text would split an entry and leave the score and text lists out of step, so it is refused.
void CheckListLength(const TField &field, const TOSCEScoreDetail *parent, const TStringList &list,
                     const TStringList &parentList)
{
    const QString text = list.CommaText();
    // A list equal to the parent's passes at any length, because WriteList will store NULL for it
    // and not the text. This test must stay the same as the one in WriteList.
    if (parent && text == parentList.CommaText())
        return;
    // The limit applies to the whole comma text, separators and quotes included: 250 characters
    // pass and 251 raise.
    if (text.size() > TOSCEScoreDetail::MaxListText)
        throw EDatabaseError(QStringLiteral("The value of field '%1' is %2 characters long; at most %3 can be stored.")
                                 .arg(field.FieldName())
                                 .arg(text.size())
                                 .arg(TOSCEScoreDetail::MaxListText));
}

// Relies on CheckListLength having been run for the same list; it does no length test of its own.
void WriteList(TField &field, const TOSCEScoreDetail *parent, const TStringList &list, const TStringList &parentList)
{
    const QString text = list.CommaText();
    if (parent && text == parentList.CommaText())
        field.Clear();
    else
        field.SetAsString(text);
}

} // namespace

TOSCEScoreDetail::TOSCEScoreDetail()
{
    // A virtual call made from a constructor runs this class's version, so an override in a
    // derived class takes no part here.
    CreateQuestion();
}

TOSCEScoreDetail::~TOSCEScoreDetail() = default;

// Switching on always gives plain ospPrint, even from ospPrintFirst, so a caller setting both
// views must set first-only last. Switching off changes only the two printing modes; ospDefault
// and ospPrintScore are kept.
void TOSCEScoreDetail::SetPrint(TOSCEScorePrint &m, bool v)
{
    if (v)
        m = ospPrint;
    else if (m == ospPrint || m == ospPrintFirst)
        m = ospNone;
}

// Switching off steps back to ospPrint, so the scale is still printed, just no longer limited to
// the first. Any other mode is left as it is.
void TOSCEScoreDetail::SetFirstOnly(TOSCEScorePrint &m, bool v)
{
    if (v)
        m = ospPrintFirst;
    else if (m == ospPrintFirst)
        m = ospPrint;
}

// The score view shares one variable with the other two and so replaces them: switching it on
// makes both PrintStation and StationFirstOnly style getters false. Switching off gives ospNone
// and does not bring back an earlier mode.
void TOSCEScoreDetail::SetPrintScore(TOSCEScorePrint &m, bool v)
{
    if (v)
        m = ospPrintScore;
    else if (m == ospPrintScore)
        m = ospNone;
}

// Resets the eleven float scores only. Lists, print modes, the grade flag, the default importance
// group, the parent and the no-inherit set keep their values.
void TOSCEScoreDetail::CreateQuestion()
{
    fBonusMarks = NaN;
    fMaxScore = NaN;
    fPassMark = NaN;
    fPredictedMark = NaN;
    fQnMaxScore = NaN;
    fQnPassMark = NaN;
    fQnWeightedScore = NaN;
    fWeightedScore = NaN;
    fBorderlineRating = NaN;
    fEbelScore = NaN;
    fCCTScore = NaN;
}

void TOSCEScoreDetail::CreateBank()
{
    // Has to run first, since it sets the three item values below to NaN as well.
    CreateQuestion();
    fQnMaxScore = 0;
    fQnPassMark = 0;
    fQnWeightedScore = 100;
}

// Copies values as they stand in memory, inherited ones included. The parent, the no-inherit set
// and the recorded importance changes stay those of this object, so a later save still compares
// with its own parent. A null source or the object itself is ignored.
void TOSCEScoreDetail::Assign(const TOSCEScoreDetail *source)
{
    if (!source || source == this)
        return;
    fBonusMarks = source->fBonusMarks;
    fCCTScore = source->fCCTScore;
    fEbelScore = source->fEbelScore;
    fGradeScore.Assign(source->fGradeScore);
    fGradeText.Assign(source->fGradeText);
    fImportanceDefault = source->fImportanceDefault;
    fImportanceScore.Assign(source->fImportanceScore);
    fImportanceText.Assign(source->fImportanceText);
    fMaxScore = source->fMaxScore;
    fPassMark = source->fPassMark;
    fPassMarkUsesGrade = source->fPassMarkUsesGrade;
    fPredictedMark = source->fPredictedMark;
    fGradePrint = source->fGradePrint;
    fResponsePrint = source->fResponsePrint;
    fStationPrint = source->fStationPrint;
    fQnMaxScore = source->fQnMaxScore;
    fQnPassMark = source->fQnPassMark;
    fQnWeightedScore = source->fQnWeightedScore;
    fResponseScore.Assign(source->fResponseScore);
    fResponseText.Assign(source->fResponseText);
    fStationScore.Assign(source->fStationScore);
    fStationText.Assign(source->fStationText);
    fWeightedScore = source->fWeightedScore;
    fBorderlineRating = source->fBorderlineRating;
}

// Covers the same members that Assign copies; a new stored member has to be added to both. Parent,
// no-inherit set and importance changes do not count as differences, and null is never equal.
bool TOSCEScoreDetail::Compare(const TOSCEScoreDetail *other) const
{
    if (!other)
        return false;
    return SameFloat(fMaxScore, other->fMaxScore) && SameFloat(fWeightedScore, other->fWeightedScore) &&
           SameFloat(fPassMark, other->fPassMark) && SameFloat(fPredictedMark, other->fPredictedMark) &&
           SameFloat(fBonusMarks, other->fBonusMarks) && SameFloat(fQnMaxScore, other->fQnMaxScore) &&
           SameFloat(fQnWeightedScore, other->fQnWeightedScore) && SameFloat(fQnPassMark, other->fQnPassMark) &&
           SameFloat(fBorderlineRating, other->fBorderlineRating) && SameFloat(fEbelScore, other->fEbelScore) &&
           SameFloat(fCCTScore, other->fCCTScore) && fPassMarkUsesGrade == other->fPassMarkUsesGrade &&
           fStationPrint == other->fStationPrint && fGradePrint == other->fGradePrint &&
           fResponsePrint == other->fResponsePrint && fImportanceDefault == other->fImportanceDefault &&
           fStationScore.Equals(other->fStationScore) && fStationText.Equals(other->fStationText) &&
           fGradeScore.Equals(other->fGradeScore) && fGradeText.Equals(other->fGradeText) &&
           fResponseScore.Equals(other->fResponseScore) && fResponseText.Equals(other->fResponseText) &&
           fImportanceScore.Equals(other->fImportanceScore) && fImportanceText.Equals(other->fImportanceText);
}

bool TOSCEScoreDetail::LoadFromFile(TovDataset *dataset)
{
    // Goes through the virtual partial load, so a derived class that overrides that one is also
    // reached from here.
    return dataset && PartialLoadFromFile(dataset, llAll);
}

// The level is ignored and the same columns are read at each level. Columns fetched through Column
// are required and raise when absent; those tested with FindField are optional, and without them
// the member keeps the value it had before the load.
bool TOSCEScoreDetail::PartialLoadFromFile(TovDataset *dataset, int /*level*/)
{
    if (!dataset)
        return false;
    const TOSCEScoreDetail *p = fParent;
    const auto guarded = [this](TOSCENoInherit m) { return fNoInherit.Contains(m); };

    fMaxScore = ReadScore(Column(dataset, "maxscore", "incorrect"), p, guarded(oniMaxScore), p ? p->fMaxScore : NaN);
    // An unguarded maximum never stays unset after a load: NULL without a parent, or under a
    // parent that is itself unset, becomes 0. A guarded one keeps NaN, so callers can still see
    // that it was not given.
    if (std::isnan(fMaxScore) && !guarded(oniMaxScore))
        fMaxScore = 0;
    fWeightedScore = ReadScore(Column(dataset, "weightedscore", "correct"), p, guarded(oniWeightedScore),
                               p ? p->fWeightedScore : NaN);
    fPassMark = ReadScore(Column(dataset, "passmark", "void"), p, guarded(oniPassMark), p ? p->fPassMark : NaN);
    if (TField *f = dataset->FindField("bonusmarks"))
        fBonusMarks = ReadScore(*f, p, guarded(oniBonusMarks), p ? p->fBonusMarks : NaN);
    // The flag has no no-inherit member of its own and follows the pass mark's, so a guarded pass
    // mark is not combined with the parent's flag.
    if (TField *f = dataset->FindField("passmarkusesgrade"))
        fPassMarkUsesGrade = (p && f->IsNull() && !guarded(oniPassMark)) ? p->fPassMarkUsesGrade : ReadBoolean(*f);
    // This score and the next have no member in TOSCENoInherit, so a NULL column inherits whenever
    // there is a parent.
    if (TField *f = dataset->FindField("ebelscore"))
        fEbelScore = (p && f->IsNull()) ? p->fEbelScore : ReadFloat(*f);
    if (TField *f = dataset->FindField("cctscore"))
        fCCTScore = (p && f->IsNull()) ? p->fCCTScore : ReadFloat(*f);
    if (TField *f = dataset->FindField("predicted"))
        fPredictedMark = ReadScore(*f, p, guarded(oniPredictedMark), p ? p->fPredictedMark : NaN);

    static const TStringList none;
    ReadList(Column(dataset, "stnscore", "stationscore"), p, fStationScore, p ? p->fStationScore : none);
    ReadList(Column(dataset, "stntext", "stationtext"), p, fStationText, p ? p->fStationText : none);
    fStationPrint = ReadPrint(Column(dataset, "printstn", "stationprint"), p, p ? p->fStationPrint : ospDefault);
    ReadList(Column(dataset, "gradescore"), p, fGradeScore, p ? p->fGradeScore : none);
    ReadList(Column(dataset, "gradetext"), p, fGradeText, p ? p->fGradeText : none);
    fGradePrint = ReadPrint(Column(dataset, "printgrade", "gradeprint"), p, p ? p->fGradePrint : ospDefault);
    ReadList(Column(dataset, "respscore"), p, fResponseScore, p ? p->fResponseScore : none);
    ReadList(Column(dataset, "resptext"), p, fResponseText, p ? p->fResponseText : none);
    fResponsePrint = ReadPrint(Column(dataset, "printresp", "respprint"), p, p ? p->fResponsePrint : ospDefault);

    // The item defaults and the borderline rating below pass false because no TOSCENoInherit
    // member can guard them.
    fQnMaxScore = ReadScore(Column(dataset, "qnmaxscore"), p, false, p ? p->fQnMaxScore : NaN);
    fQnWeightedScore = ReadScore(Column(dataset, "qnweightedscore"), p, false, p ? p->fQnWeightedScore : NaN);
    fQnPassMark = ReadScore(Column(dataset, "qnpassmark"), p, false, p ? p->fQnPassMark : NaN);

    ReadList(Column(dataset, "importancescore"), p, fImportanceScore, p ? p->fImportanceScore : none);
    ReadList(Column(dataset, "importancetext"), p, fImportanceText, p ? p->fImportanceText : none);
    const TField &importanceDefault = Column(dataset, "importancedefault");
    // Only NULL inherits here; a stored 0 is a value of its own and overrides the parent's group.
    fImportanceDefault = (p && importanceDefault.IsNull()) ? p->fImportanceDefault : importanceDefault.AsInteger();
    fBorderlineRating = ReadScore(Column(dataset, "borderlinerating"), p, false, p ? p->fBorderlineRating : NaN);
    return true;
}

void TOSCEScoreDetail::SaveToFile(TovDataset *dataset) const
{
    if (!dataset)
        return;
    const TOSCEScoreDetail *p = fParent;
    static const TStringList none;
    // Holds references, not copies. They point into this object, its parent or the static empty
    // list, all of which outlive the array.
    struct ListColumn {
        const TStringList &list;
        const TStringList &parentList;
        const char *station;
        const char *bank;
    };
    // One table drives both the length check and the later write, so a list added here gets both.
    // The column names have to match those in PartialLoadFromFile.
    const ListColumn lists[] = {{fStationScore, p ? p->fStationScore : none, "stnscore", "stationscore"},
                                {fStationText, p ? p->fStationText : none, "stntext", "stationtext"},
                                {fGradeScore, p ? p->fGradeScore : none, "gradescore", ""},
                                {fGradeText, p ? p->fGradeText : none, "gradetext", ""},
                                {fResponseScore, p ? p->fResponseScore : none, "respscore", ""},
                                {fResponseText, p ? p->fResponseText : none, "resptext", ""},
                                {fImportanceScore, p ? p->fImportanceScore : none, "importancescore", ""},
                                {fImportanceText, p ? p->fImportanceText : none, "importancetext", ""}};
    // Every comma text is checked before the first column is touched, so a refused save leaves the row alone.
    for (const ListColumn &entry : lists)
        CheckListLength(Column(dataset, entry.station, entry.bank), p, entry.list, entry.parentList);

    // A bank row has its own columns for these three; the bank writes them itself.
    if (dataset->FindField("maxscore") && dataset->FindField("weightedscore") && dataset->FindField("passmark")) {
        // The single-name lookup is enough, as the condition above has established that all three
        // columns exist.
        WriteScore(Column(dataset, "maxscore"), p, fMaxScore, p ? p->fMaxScore : NaN);
        WriteScore(Column(dataset, "weightedscore"), p, fWeightedScore, p ? p->fWeightedScore : NaN);
        WriteScore(Column(dataset, "passmark"), p, fPassMark, p ? p->fPassMark : NaN);
    }
    if (TField *f = dataset->FindField("bonusmarks"))
        WriteScore(*f, p, fBonusMarks, p ? p->fBonusMarks : NaN);
    if (TField *f = dataset->FindField("predicted"))
        WriteScore(*f, p, fPredictedMark, p ? p->fPredictedMark : NaN);
    // Under a parent with the same flag the column becomes NULL and follows the parent on the next
    // load; otherwise an explicit "F" is stored, which differs from NULL and can override a
    // parent's true.
    if (TField *f = dataset->FindField("passmarkusesgrade")) {
        if (p && p->fPassMarkUsesGrade == fPassMarkUsesGrade)
            f->Clear();
        else
            f->SetAsString(fPassMarkUsesGrade ? QStringLiteral("T") : QStringLiteral("F"));
    }
    if (TField *f = dataset->FindField("ebelscore"))
        WriteScore(*f, p, fEbelScore, p ? p->fEbelScore : NaN);
    if (TField *f = dataset->FindField("cctscore"))
        WriteScore(*f, p, fCCTScore, p ? p->fCCTScore : NaN);

    // Runs the table a second time, now writing; each length was accepted above.
    for (const ListColumn &entry : lists)
        WriteList(Column(dataset, entry.station, entry.bank), p, entry.list, entry.parentList);

    // ospDefault ends as NULL on both paths, by Clear when it matches the parent or through the
    // null value from WriteScorePrint.
    const auto writePrint = [p](TField &field, TOSCEScorePrint mode, TOSCEScorePrint parentMode) {
        if (p && mode == parentMode)
            field.Clear();
        else
            field.SetValue(WriteScorePrint(mode));
    };
    writePrint(Column(dataset, "printstn", "stationprint"), fStationPrint, p ? p->fStationPrint : ospDefault);
    writePrint(Column(dataset, "printgrade", "gradeprint"), fGradePrint, p ? p->fGradePrint : ospDefault);
    writePrint(Column(dataset, "printresp", "respprint"), fResponsePrint, p ? p->fResponsePrint : ospDefault);

    WriteScore(Column(dataset, "qnmaxscore"), p, fQnMaxScore, p ? p->fQnMaxScore : NaN);
    WriteScore(Column(dataset, "qnweightedscore"), p, fQnWeightedScore, p ? p->fQnWeightedScore : NaN);
    WriteScore(Column(dataset, "qnpassmark"), p, fQnPassMark, p ? p->fQnPassMark : NaN);
    WriteScore(Column(dataset, "borderlinerating"), p, fBorderlineRating, p ? p->fBorderlineRating : NaN);

    // The group is an integer without an unset value, so plain equality with the parent decides
    // between NULL and the number. Without a parent it is always written, 0 included.
    TField &importanceDefault = Column(dataset, "importancedefault");
    if (p && p->fImportanceDefault == fImportanceDefault)
        importanceDefault.Clear();
    else
        importanceDefault.SetAsInteger(fImportanceDefault);
}
