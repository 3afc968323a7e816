/*
 * Turns the fields of a display question into a table that selection code can walk without naming
 * the getters. Small routines with one signature read a value as text, and BuildFieldSelections
 * ties them to a caption, a kind and load options in the single registry held in gRegistry.
 * FieldSelections hands that registry out and builds it when missing; later changes of the
 * settings need an explicit rebuild. A rebuild frees the old entries, so a criterion works on its
 * own copy of an entry and stays usable afterwards.
 */
#include "model/FieldSelection.h"

#include "data/Defaults.h"
#include "util/DateTime.h"

TFieldSelection::TFieldSelection(const QString &selName, int index, TDisplayQuestionOptions options, TSelFunc selFunc,
                                 TSelType selType)
    : fSelName(selName), fSelFunc(selFunc), fSelType(selType), fOptions(options), fIndex(index)
{
}

void TFieldSelection::Assign(const TFieldSelection *source)
{
    if (!source)
        return;
    fSelName = source->fSelName;
    fSelFunc = source->fSelFunc;
    fSelType = source->fSelType;
    fOptions = source->fOptions;
    fIndex = source->fIndex;
}

TSelection::TSelection(const TFieldSelection *field) : fField(std::make_unique<TFieldSelection>())
{
    // With nullptr Assign returns at once and the new field keeps its defaults: empty name, no
    // routine, stNone and index -1. Field() therefore has an object to return, but its SelFunc may
    // be null.
    fField->Assign(field);
}

namespace
{

std::unique_ptr<TFieldSelectionList> gRegistry;

QString DateText(TDateTime value)
{
    return FormatDateTime(Defaults->DateFormat, value);
}
// "n/a" stands for no value, which a comparison must see as empty.
QString NumberOrEmpty(const QString &text)
{
    return text == QLatin1String("n/a") ? QString() : text;
}
QString TrueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The caption goes in twice, as the list's string and as the entry's own name, so a copied entry
// still knows its caption. The index stays -1 except for flags, which share one routine.
void Add(TFieldSelectionList &list, const QString &caption, TSelFunc func, TSelType type,
         TDisplayQuestionOptions options = {}, int index = -1)
{
    list.AddObject(caption, std::make_unique<TFieldSelection>(caption, index, options, func, type));
}

// This and the routines below fit TSelFunc; the unnamed int is the field's index, which ValueFlag
// alone reads. They use the question without a null check, so the caller must pass one.
QString ValueNumber(TDisplayQuestion *q, int)
{
    return QString::number(q->Number());
}
QString ValueTitle(TDisplayQuestion *q, int)
{
    return q->Title();
}
QString ValueSynopsis(TDisplayQuestion *q, int)
{
    return q->Synopsis();
}
QString ValueCategories(TDisplayQuestion *q, int)
{
    return q->DisplayCategories().CommaText();
}
QString ValueStyle(TDisplayQuestion *q, int)
{
    return QuestionStyleNames[q->Style()];
}
QString ValueStatus(TDisplayQuestion *q, int)
{
    return q->GetUserStatusString();
}
QString ValueExamStatus(TDisplayQuestion *q, int)
{
    return q->ExamStatus() == estSelected ? QStringLiteral("Selected") : QString();
}
QString ValueExportStatus(TDisplayQuestion *q, int)
{
    return q->ExportStatus() == xstExported ? QStringLiteral("Exported") : QString();
}
QString ValueOmit(TDisplayQuestion *q, int)
{
    return TrueFalse(q->Status() == qstOmit);
}
QString ValueKeywords(TDisplayQuestion *q, int)
{
    return q->Keywords().CommaText();
}
QString ValueComments(TDisplayQuestion *q, int)
{
    return q->Comments();
}
QString ValueDocuments(TDisplayQuestion *q, int)
{
    return q->Documents();
}
QString ValueTime(TDisplayQuestion *q, int)
{
    return QString::number(q->QnTime());
}
// A question never used gives the date 0, so a date comparison takes it for the earliest date.
QString ValueLastUsed(TDisplayQuestion *q, int)
{
    const QString text = q->GetLastUsedDateString();
    // Both an empty text and "Never" in any letter case count as never used.
    if (text.isEmpty() || text.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0)
        return DateText(0);
    return text;
}
QString ValueTimesUsed(TDisplayQuestion *q, int)
{
    return q->GetTimesUsedString();
}
QString ValueCreationDate(TDisplayQuestion *q, int)
{
    return DateText(q->CreatedDate());
}
QString ValueCreator(TDisplayQuestion *q, int)
{
    return q->Creator();
}
QString ValueChanger(TDisplayQuestion *q, int)
{
    return q->Changer();
}
QString ValueChangedDate(TDisplayQuestion *q, int)
{
    return DateText(q->ChangedDate());
}
QString ValueCourse(TDisplayQuestion *q, int)
{
    return q->Course();
}
QString ValueSkill(TDisplayQuestion *q, int)
{
    return q->Skill();
}
QString ValueSubject(TDisplayQuestion *q, int)
{
    return q->Subject();
}
QString ValueObjective(TDisplayQuestion *q, int)
{
    return q->Objective();
}
QString ValueCrossRef(TDisplayQuestion *q, int)
{
    return q->CrossRef();
}
QString ValueWriterCode(TDisplayQuestion *q, int)
{
    return q->WriterCode();
}
QString ValueAccessNo(TDisplayQuestion *q, int)
{
    return q->AccessNo();
}
QString ValueStage2Ref(TDisplayQuestion *q, int)
{
    return q->Stage2Ref();
}
QString ValueProofReadingQA(TDisplayQuestion *q, int)
{
    return q->ProofReadingQA();
}
QString ValueSyllabusQA(TDisplayQuestion *q, int)
{
    return q->SyllabusQA();
}
QString ValueStructuralQA(TDisplayQuestion *q, int)
{
    return q->StructuralQA();
}
QString ValueLastBiserial(TDisplayQuestion *q, int)
{
    // This and the next five statistics are registered as stFloat, while their getters return
    // display text, so "n/a" must become empty before it is compared as a number.
    return NumberOrEmpty(q->GetLastBiserialString());
}
QString ValueLastFacility(TDisplayQuestion *q, int)
{
    return NumberOrEmpty(q->GetLastFacilityString());
}
QString ValueLastDiscrimination(TDisplayQuestion *q, int)
{
    return NumberOrEmpty(q->GetLastDiscriminationString());
}
QString ValueMeanBiserial(TDisplayQuestion *q, int)
{
    return NumberOrEmpty(q->GetMeanBiserialString());
}
QString ValueMeanFacility(TDisplayQuestion *q, int)
{
    return NumberOrEmpty(q->GetMeanFacilityString());
}
QString ValueMeanDiscrimination(TDisplayQuestion *q, int)
{
    return NumberOrEmpty(q->GetMeanDiscriminationString());
}
QString ValueFlag(TDisplayQuestion *q, int index)
{
    // The index is the flag's position in the settings' Flags list when the registry was built, so
    // a changed flag list needs a rebuild.
    return TrueFalse(q->GetFlag(index));
}

} // namespace

// Clears and refills the same list object, so a reference from FieldSelections survives a rebuild
// while pointers to its entries do not. Captions come from the settings given, but the routines
// that format dates read the global settings object when they are called.
void BuildFieldSelections(const TDefaults &d)
{
    if (!gRegistry)
        gRegistry = std::make_unique<TFieldSelectionList>(true);
    TFieldSelectionList &r = *gRegistry;
    r.Clear();
    // The first entry has an empty caption and no routine, so code that walks the registry has to
    // test SelFunc before calling it.
    Add(r, QString(), nullptr, stNone);
    Add(r, QStringLiteral("Number"), ValueNumber, stInteger);
    Add(r, QStringLiteral("Title"), ValueTitle, stString);
    Add(r, d.SynopsisLabel, ValueSynopsis, stString);
    Add(r, d.CategoryLabel, ValueCategories, stList, {dqoCategories});
    Add(r, QStringLiteral("Style"), ValueStyle, stString);
    Add(r, QStringLiteral("Status"), ValueStatus, stString);
    Add(r, QStringLiteral("Exam Status"), ValueExamStatus, stString);
    Add(r, QStringLiteral("Export Status"), ValueExportStatus, stString);
    Add(r, QStringLiteral("Omit"), ValueOmit, stString);
    Add(r, QStringLiteral("Keyword"), ValueKeywords, stList, {dqoKeywords});
    Add(r, QStringLiteral("Comments"), ValueComments, stString);
    Add(r, QStringLiteral("Documents"), ValueDocuments, stString);
    Add(r, QStringLiteral("Time"), ValueTime, stInteger);
    Add(r, QStringLiteral("Last Used"), ValueLastUsed, stDate, {dqoLastStats});
    Add(r, QStringLiteral("Times Used"), ValueTimesUsed, stInteger, {dqoStats});
    Add(r, QStringLiteral("Creation Date"), ValueCreationDate, stDate);
    Add(r, QStringLiteral("Creator"), ValueCreator, stString);
    Add(r, QStringLiteral("Changer"), ValueChanger, stString);
    Add(r, QStringLiteral("Last Changed Date"), ValueChangedDate, stDate);
    // The change history has no field of its own to compare; it selects on who made the last change.
    Add(r, QStringLiteral("Changes"), ValueChanger, stString);
    Add(r, d.CourseLabel, ValueCourse, stString);
    Add(r, d.SkillLabel, ValueSkill, stString);
    Add(r, d.SubjectLabel, ValueSubject, stString);
    Add(r, d.ObjectiveLabel, ValueObjective, stString);
    Add(r, d.CrossRefLabel, ValueCrossRef, stString);
    // A hidden field is left out altogether, so the positions of the entries after it differ
    // between settings; look an entry up by caption, not by a fixed position.
    if (d.ShowWriterCode)
        Add(r, d.WriterCodeLabel, ValueWriterCode, stString);
    if (d.ShowAccessNo)
        Add(r, d.AccessNoLabel, ValueAccessNo, stString);
    if (d.ShowStage2Ref)
        Add(r, d.Stage2RefLabel, ValueStage2Ref, stString);
    if (d.ShowProofReadingQA)
        Add(r, d.ProofReadingQALabel, ValueProofReadingQA, stString);
    if (d.ShowSyllabusQA)
        Add(r, d.SyllabusQALabel, ValueSyllabusQA, stString);
    if (d.ShowStructuralQA)
        Add(r, d.StructuralQALabel, ValueStructuralQA, stString);
    Add(r, QStringLiteral("Last Biserial"), ValueLastBiserial, stFloat, {dqoLastStats});
    Add(r, QStringLiteral("Last Facility"), ValueLastFacility, stFloat, {dqoLastStats});
    Add(r, QStringLiteral("Last Discrimination"), ValueLastDiscrimination, stFloat, {dqoLastStats});
    Add(r, QStringLiteral("Mean Biserial"), ValueMeanBiserial, stFloat, {dqoStats});
    Add(r, QStringLiteral("Mean Facility"), ValueMeanFacility, stFloat, {dqoStats});
    Add(r, QStringLiteral("Mean Discrimination"), ValueMeanDiscrimination, stFloat, {dqoStats});
    // n is stored as the entry's index and comes back to ValueFlag, so the third flag is
    // registered with 2 and read with GetFlag(2). Where the list has no flag object, its string
    // serves as the caption.
    for (int n = 0; n < d.Flags.Count(); ++n) {
        const TFlagType *flag = d.Flags.Items(n);
        Add(r, flag ? flag->Description() : d.Flags[n], ValueFlag, stBoolean, {}, n);
    }
}

void BuildFieldSelections()
{
    // The settings object must already exist here, which also holds for the first call of
    // FieldSelections.
    BuildFieldSelections(*Defaults);
}

TFieldSelectionList &FieldSelections()
{
    if (!gRegistry)
        BuildFieldSelections();
    return *gRegistry;
}
