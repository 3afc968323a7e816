#pragma once
// The question editor's controls as values by object name, and what a style needs from the editor around it to
// move its own values in and out of them. Each question and item class loads and stores its slice through the
// editor hooks of model/BaseQuestion.h and model/Item.h, so the editor never asks which style it holds.
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TBaseQuestion;
class TStringList;
class TCustomBank;
struct TQuestionBankDefaults;

// The values of the editor's controls, by object name.
struct TEditorValues {
    QHash<QString, QString> Texts;     // edits, memos, score edits, combo box texts
    QHash<QString, bool> Checks;       // check boxes, radio buttons, pressed tool buttons
    QHash<QString, int> Indexes;       // combo box item indexes, spin edit values
    QHash<QString, QStringList> Lists; // list boxes (entries) and combo boxes (their lists)
    QHash<QString, QList<int>> Data;   // numbers behind list box entries (category numbers)
    QHash<QString, QByteArray> Rich;   // rich edits: the stream they hold

    QString Text(const QString &name) const { return Texts.value(name); }
    bool Checked(const QString &name) const { return Checks.value(name, false); }
    int Index(const QString &name, int fallback = -1) const { return Indexes.value(name, fallback); }
};

// Which of the editor's pages a question text loads or stores.
enum class TEditorPart {
    Style,    // the Style page and the Options page (the settings' language)
    Question, // the Question page, beyond the text and feedback of every style
    Options,  // only the option texts of the Options page
};

// What the editor tells a style while it loads or stores: the bank's scores, the numbering its controls chose and
// the text being edited.
class TEditorContext
{
public:
    virtual ~TEditorContext() = default;
    virtual TQuestionBankDefaults BankDefaults() const = 0;
    // The question's bank; nullptr when the editor has none.
    virtual const TCustomBank *Bank() const = 0;
    // The text whose item is being edited.
    virtual const TBaseQuestion *Text() const = 0;
    virtual TNumberStyle ItemNumberStyle(const TEditorValues &values) const = 0;
    virtual TNumberStyle OptionNumberStyle(const TEditorValues &values) const = 0;
    virtual QString OptionNumberText(int number, const TEditorValues &values) const = 0;
    // The answer number a text names, 0 when it names none of the text.
    virtual int AnswerFromText(const QString &text, const TEditorValues &values) const = 0;
    // The descriptions and numbers of the categories a list of numbers names, leaving out unknown ones.
    virtual void LoadCategoryList(const QStringList &numbers, QStringList &names, QList<int> &data) const = 0;
};

// How score edits show and give back their values.
namespace EditorScores
{
// "%3.2f" of the value in the user's locale, as the mark sheet prints it; an unset value is empty.
QString Text(float value);
// An unset score shows, and from now on holds, the bank's value.
QString LoadBank(float &score, float bankValue);
// The edit's value, or the bank's when it is empty or no number; a value equal to the bank's is stored unset. An
// edit still showing what it was loaded with keeps the value exactly (the text rounds to two places).
float StoreBank(const QString &text, float current, float bankValue);
// The edit's value; the value as it was when the edit still shows it, is empty or holds no number.
float StorePlain(const QString &text, float current);
// Station scores show their getter's value (an unset maximum reads 0); an edit that still shows that value keeps
// the score as it was, so an unset maximum stays unset.
float StoreStation(const QString &text, float current, float shown);
} // namespace EditorScores

// A list of the question or an item as a list box holds it.
void EditorSetList(TStringList &list, const QStringList &lines);

// The edited text, or the value itself when they read the same: an empty edit gives back an unset (NULL) value
// as it was.
QString EditorKept(const QString &current, const QString &text);
