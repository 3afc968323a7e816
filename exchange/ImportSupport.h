#pragma once
// What the Word and Excel imports share: the category paths and objectives a question names, plain text made
// rich in a font, and the save of one imported question in its own transaction, so a question that fails
// leaves nothing behind while the ones saved before it stay.
#include "model/Prompts.h"
#include <QByteArray>

#include <QString>
#include <functional>

class TBank;
class TBaseQuestion;
class TFont;
class TQuestion;

// The question label of the settings, "Question" when none is set.
QString ImportQuestionLabel();

// The number of the category with that "\"-separated path in the bank, missing levels created; -1 when the
// path is empty or cannot be made.
int ImportCategoryPath(const QString &bank, const QString &path);
// The same for a path that may leave out the bank's root: one whose first level is not the root's description
// lies below the root ("Arrhythmias" is the root's child of that name). A path with an empty level names none.
int ImportCategoryInBank(const QString &bank, const QString &path);

// The objective of that level (1 course, 2 skill, 3 subject, 4 objective) named by its text, only with the
// drop-down lists setting: looked up in the bank's objectives when they are kept in their table (the numbers of
// it and of the levels above it go into the question), else added to the bank's list of that level.
void LookUpObjective(TQuestion &question, TBank &bank, int level, const QString &text);

// The text as rich text wholly in the font; firstLine receives its first line that is not blank.
QByteArray RichTextFromPlain(const QString &text, const TFont &font, QString *firstLine = nullptr);

// Saves the question into the bank: over its stored row when overwrite is set and one exists, else as a new
// row (under a free number when its own is 0 or has been taken meanwhile). One transaction; the question's
// number is the one it was saved under.
void SaveImportedQuestion(TQuestion &question, const QString &bank, bool overwrite);

// The answer to whether the question of that number is overwritten (Skip offered when skip is set): a "to all"
// answer given earlier in the run stands without asking. Without prompts nothing is overwritten (No).
TPromptAnswer OverwriteAnswer(IPrompts *prompts, TToAllAnswer &standing, int number, bool skip);

// Item feedback left empty takes the one of the item before, down the items (the copy-feedback setting).
void CopyItemFeedback(TBaseQuestion &text);

// Whether a question whose answer the file leaves out comes in without it (and is named as such) rather than being
// left out: as the question editor saves one, only while its checks of a question (the Validate setting) are off.
bool ImportKeepsQuestionWithoutAnswer();

// Whether the bank holds a question of that number (its working copy).
bool ImportedNumberExists(const QString &bank, int number);
