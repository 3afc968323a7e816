#pragma once
// What the question editor does without its widgets: moving every field of every style between the TQuestion and
// the values of the editor's controls (held by control name), the score conventions, the answer numbers, the
// read-only decision, the validation rules and the bank lists that OK extends. The form only copies these
// values into and out of its controls.
#include "bankui/editor/Layout.h"
#include "model/EditorValues.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TBank;
class TBaseQuestion;
class TCustomItem;
struct TDamagedField;
class TQuestion;
class TUser;

// A failed check of the OK validation: the message and the control that takes the focus after Retry.
struct TValidationFailure {
    QString Message;
    QString FocusControl;
};

class TQuestionEditLogic
{
public:
    // The description of a category of the question's bank; false when the bank has no such category.
    using TCategoryLookup = std::function<bool(int number, QString &description)>;

    TQuestionEditLogic(TQuestion &question, TBank *bank);

    void SetNewQuestion(bool v) { fNewQuestion = v; }
    bool NewQuestion() const { return fNewQuestion; }
    void SetCurrentUser(const TUser *user) { fUser = user; }
    void SetCategoryLookup(TCategoryLookup lookup) { fCategoryLookup = std::move(lookup); }

    // --- opening ---
    // Creates the texts of a new question (or of one without texts) from the bank.
    void CreateNewQuestion();
    // The lock and read-only decision from the lock check boxes as loaded: a locked question is viewed only,
    // unless an administrator opened it for editing, who may then clear the locks.
    void DecideReadOnly(bool callerReadOnly, const TEditorValues &values);
    bool ReadOnly() const { return fReadOnly; }
    bool CanUnlock() const { return fCanUnlock; }
    bool Locked() const { return fLocked; }

    TQuestionStyle Style() const;
    bool HasItems() const { return StyleHasItems(Style()); }
    TQuestion &Question() const { return fQuestion; }
    TBank *Bank() const { return fBank; }
    // Texts the language strip offers: one per person sheet for stations and patient management problems,
    // else one.
    int SheetCount() const;
    // The text a language tab edits: the tab's sheet for stations and patient management problems, the
    // settings' language for every other style.
    int SheetLanguage(int tab) const;
    // The text of the Style and Options pages: the settings' language, when the question has it.
    int SettingsLanguage() const;
    TBaseQuestion *Text(int language) const;
    int ItemCount(int language) const;
    int OptionCount(int language) const;
    // The option texts of text `language` as the Options page's rich edits hold them.
    TEditorValues OptionTexts(int language) const;

    // --- the fixed pages (Properties, Style, Options, Comments, Links, Review, Materials, Flags) ---
    void LoadFixed(TEditorValues &values);
    void StoreFixed(const TEditorValues &values);

    // --- the Question page (tag 0) and the item pages (tag n) of one text ---
    void LoadSheet(int language, int tag, TEditorValues &values);
    void StoreSheet(int language, int tag, const TEditorValues &values);
    // The first line of the question text as last stored from the Question page.
    const QString &FirstLine() const { return fFirstLine; }

    // --- numbers ---
    TNumberStyle ItemNumberStyle(const TEditorValues &values) const;
    TNumberStyle OptionNumberStyle(const TEditorValues &values) const;
    TNumberStyle AnswerNumberStyle(const TEditorValues &values) const;
    QString ItemNumberText(int number, const TEditorValues &values) const;
    QString OptionNumberText(int number, const TEditorValues &values) const;
    // The answer number a text names in the answer number style; 0 when negative or beyond the items (options
    // for extended matching) of the text.
    int AnswerFromText(const QString &text, int language, const TEditorValues &values) const;

    // --- OK ---
    // The empty-text, picture-free rule and the answer checks of one page of text `language`.
    std::optional<TValidationFailure> CheckSheet(int tag, const QString &pageCaption, bool textEmpty,
                                                 const TEditorValues &values) const;
    // The checks of the style after the pages: the single answer, true or false, the options.
    std::optional<TValidationFailure> CheckStyle(const TEditorValues &values, int language) const;
    // Empty option texts of extended matching, in option order, unless the options are on the picture.
    std::optional<TValidationFailure> CheckOptionText(int option, bool textEmpty, const TEditorValues &values) const;
    // Appends the question's course, skill, subject and objective to the bank's lists when they are new, so the
    // next question offers them (single-value mode with drop-down lists only).
    void ExtendBankLists();

    // --- stored values that were damaged (left empty by the load) ---
    // The controls of page `tag` of text `language` (0 the Question page, n item n) that show a damaged value;
    // they stay empty and read-only.
    QStringList DamagedControls(int language, int tag, const TEditorValues &values) const;
    // The option rows of the Options page that show a damaged value.
    QStringList DamagedOptionControls() const;
    // The message shown on opening, naming every damaged value of the question; empty when there is none.
    QString DamagedMessage(const TEditorValues &values) const;
    // The user chose to type a new value in control `name` of page `tag` (-1 an option row): the damaged values
    // it shows are forgotten, so what it holds on OK is saved like any other value.
    void ReplaceDamaged(int language, int tag, const QString &name, const TEditorValues &values);

private:
    TBaseQuestion *SettingsText() const;
    // The control that shows the damaged value on page `tag` of the text (-1 the option rows); empty when the
    // page does not show it.
    QString DamagedControl(const TDamagedField &field, const TBaseQuestion &text, int tag, bool hotspots) const;
    // What the texts and items of the question are told as they load and store their values.
    class TContext;
    void LoadCategoryList(const QStringList &numbers, QStringList &names, QList<int> &data) const;
    void LoadItem(TCustomItem *item, int language, TEditorValues &values);
    void StoreItem(TCustomItem *item, int language, const TEditorValues &values);

    TQuestion &fQuestion;
    TBank *fBank = nullptr;
    const TUser *fUser = nullptr;
    TCategoryLookup fCategoryLookup;
    bool fNewQuestion = false;
    bool fReadOnly = false;
    bool fCanUnlock = false;
    bool fLocked = false;
    QString fFirstLine;
};

// A rich stream with neither text nor pictures.
bool RichStreamIsEmpty(const QByteArray &stream);
