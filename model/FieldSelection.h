#pragma once
// The fields of a question that the examination question selector can put criteria on: one registry of them
// (caption, the routine that gives a display question's value as text, the kind of value and the list options
// that must be loaded for it), rebuilt whenever a bank's settings are loaded because captions and the optional
// fields come from those settings; and the class of one criterion.
#include "data/ProgramServices.h"
#include "model/DisplayQuestion.h"
#include "util/TypedStringList.h"

#include <QString>

#include <memory>

class TDefaults;

enum TSelType : int { stNone, stString, stInteger, stFloat, stDate, stList, stBoolean };

// The value of a field for a display question, as text; the index is the field's Index.
using TSelFunc = QString (*)(TDisplayQuestion *question, int index);

class TFieldSelection
{
public:
    TFieldSelection() = default;
    TFieldSelection(const QString &selName, int index, TDisplayQuestionOptions options, TSelFunc selFunc,
                    TSelType selType);
    TFieldSelection(const TFieldSelection &) = delete;
    TFieldSelection &operator=(const TFieldSelection &) = delete;
    virtual ~TFieldSelection() = default;

    // Copies all five fields; nothing for nullptr.
    virtual void Assign(const TFieldSelection *source);
    void Assign(const TFieldSelection &source) { Assign(&source); }

    const QString &SelName() const { return fSelName; }
    void SetSelName(const QString &v) { fSelName = v; }
    TSelFunc SelFunc() const { return fSelFunc; }
    void SetSelFunc(TSelFunc v) { fSelFunc = v; }
    TSelType SelType() const { return fSelType; }
    void SetSelType(TSelType v) { fSelType = v; }
    TDisplayQuestionOptions Options() const { return fOptions; }
    void SetOptions(TDisplayQuestionOptions v) { fOptions = v; }
    int Index() const { return fIndex; }
    void SetIndex(int v) { fIndex = v; }

private:
    QString fSelName;
    TSelFunc fSelFunc = nullptr;
    TSelType fSelType = stNone;
    TDisplayQuestionOptions fOptions;
    int fIndex = -1;
};

// Scoped, because the list-column kinds of the settings already use the name ctNone.
enum class TComparison : int {
    ctNone,
    ctEqual,
    ctNotEqual,
    ctLess,
    ctNotLess,
    ctGreater,
    ctNotGreater,
    ctBetween,
    ctContains
};
enum TSelectionType : int { stNull, stAnd, stOr, stNand, stNor, stXor };

class TSelection
{
public:
    // Takes its own copy of the field (an empty field for nullptr).
    explicit TSelection(const TFieldSelection *field);
    TSelection(const TSelection &) = delete;
    TSelection &operator=(const TSelection &) = delete;

    const QString &Value1() const { return fValue1; }
    void SetValue1(const QString &v) { fValue1 = v; }
    const QString &Value2() const { return fValue2; }
    void SetValue2(const QString &v) { fValue2 = v; }
    TComparison Comparison() const { return fComparison; }
    void SetComparison(TComparison v) { fComparison = v; }
    TSelectionType SelectionType() const { return fSelectionType; }
    void SetSelectionType(TSelectionType v) { fSelectionType = v; }
    const TFieldSelection &Field() const { return *fField; }

private:
    QString fValue1;
    QString fValue2;
    TComparison fComparison = TComparison::ctNone;
    TSelectionType fSelectionType = stNull;
    std::unique_ptr<TFieldSelection> fField;
};

using TFieldSelectionList = TStringListOf<TFieldSelection>;

// The registry, built from the program's settings object on first use.
TFieldSelectionList &FieldSelections();
// Empties the registry (creating it when missing) and fills it from the settings given, or from the program's
// settings object. Entries of an earlier build are freed.
void BuildFieldSelections();
void BuildFieldSelections(const TDefaults &settings);
// The registry as a program service: rebuilt whenever the settings object has loaded a bank's labels.
class TFieldSelectionService : public IFieldRegistry
{
public:
    void Rebuild(const TDefaults &settings) override { BuildFieldSelections(settings); }
};
