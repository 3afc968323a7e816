#pragma once
// What the question preview list decides without a widget: which rows are ticked, the places they take (one per
// question, or its items for a multiple true/false or extended matching question), the relation rules of the
// bank (a question related to a ticked one is offered for removal, a linked question follows its partner, also
// from outside the found questions), a random choice of places, and the typed order of a column. The window
// shows the rows and forwards clicks; questions are asked through IPreviewPrompts.
#include "data/ShowType.h"
#include "model/DisplayQuestion.h"
#include "model/Prompts.h"

#include <QString>

#include <functional>
#include <memory>
#include <random>
#include <vector>

enum class TRelationPrompt { Related, Linked, Outside };

class IPreviewPrompts
{
public:
    virtual ~IPreviewPrompts() = default;
    // "%s %d has no items, do you still want to select it?": true for Yes.
    virtual bool ConfirmNoItems(const QString &text) = 0;
    // "%s %d has no items and cannot be selected."
    virtual void WarnNoItems(const QString &text) = 0;
    // One of the three yes/no-to-all questions; a "to all" answer is kept by the list, not here.
    virtual TYesNoToAll AskRelation(TRelationPrompt prompt, const QString &text) = 0;
    // A linked question that is not in the list, loaded in full from the bank; nullptr when it cannot be.
    virtual std::unique_ptr<TDisplayQuestion> LoadLinked(const QString &bankName, int number) = 0;
    // The linked questions (bank, number) outside the list that a check of every row may load, named before it
    // starts so that they can be read together; empty when it has ended. Nothing is read ahead by default.
    virtual void ExpectLinked(const std::vector<std::pair<QString, int>> &questions) { (void)questions; }
};

struct TPreviewRow {
    TDisplayQuestion *Question = nullptr; // an entry of the list, not owned
    bool Ticked = false;
    bool AddedLink = false; // brought in as the linked partner of a ticked question
};

class TPreviewLogic
{
public:
    TPreviewLogic(TDisplayQuestionList &questions, IPreviewPrompts &prompts, TQuestionStyle examStyle = qsNone);

    // A row per entry, ticked where the entry is selected and may be; then the relations of every row.
    void Build();
    int RowCount() const { return int(fRows.size()); }
    const TPreviewRow &Row(int row) const { return fRows.at(std::size_t(row)); }
    TDisplayQuestion *Question(int row) const { return Row(row).Question; }
    int FindRowByNumber(const QString &text) const;

    bool CanSelectQuestion(TDisplayQuestion &question, bool quiet);
    // The user changed a row's tick (a click, Select or Deselect): outside the lock the rules apply and the
    // counters are recounted.
    void SetTicked(int row, bool ticked);
    bool SetQuestionSelected(int row, bool ticked);
    // Whether another row changed.
    bool ApplyRelations(int row);
    void CheckAllRelations();
    void SelectAll();
    // Unticks every row; with none ticked, clears the item choice of every question instead.
    void SelectNone();
    // Ticks up to n places at random, recounting the places from the ticks after every draw so that a relation
    // that unticks another row never leaves fewer than asked while places are left. The places ticked.
    int SelectRandom(int n, std::mt19937 &generator);
    // Orders the rows by the text of a column, compared by the column's type; direction 1 or -1.
    void Sort(const std::function<QString(TDisplayQuestion &)> &text, TShowDataType type, int direction);

    void Recount();
    int FoundPlaces() const { return fFoundPlaces; }
    int TickedRows() const { return fTickedRows; }
    int TickedPlaces() const { return fTickedPlaces; }
    int AvailablePlaces() const { return fAvailablePlaces; }
    // OK writes each entry's exam status from its tick; Cancel leaves every entry unselected.
    void Finish(bool ok);

    // The update lock: inside it a tick changes nothing else and linked rows are not synchronised.
    void BeginUpdate() { ++fLock; }
    void EndUpdate() { --fLock; }
    bool Locked() const { return fLock > 0; }

    // A row's tick or texts changed; rows were added or reordered.
    std::function<void(int row)> RowChanged;
    std::function<void()> RowsReset;
    // Places taken so far during a random choice (every tenth).
    std::function<void(int places)> Progress;

    QString QuestionLabel = QStringLiteral("Question");

private:
    bool Answer(TRelationPrompt prompt, const QString &text);
    void SetRowTick(int row, bool ticked);
    // Empties the question's chosen items and draws `count` of its items at random.
    void ChooseRandomItems(TDisplayQuestion &question, int count, std::mt19937 &generator);
    int Places(const TDisplayQuestion &question) const;

    TDisplayQuestionList &fQuestions;
    IPreviewPrompts &fPrompts;
    TQuestionStyle fExamStyle;
    std::vector<TPreviewRow> fRows;
    TYesNoToAll fStanding[3] = {ynNone, ynNone, ynNone};
    int fLock = 0;
    int fFoundPlaces = 0, fTickedRows = 0, fTickedPlaces = 0, fAvailablePlaces = 0;
};

// Two cell texts of a column of that type: negative, 0 or positive. Real columns put a missing value ("n/a" or
// no number) before any number; date columns take "Never", empty and unreadable texts for day 0.
int CompareColumnTexts(TShowDataType type, const QString &a, const QString &b);
