#pragma once
// The two program-wide lists of the question grids: the questions cut or copied (pasting always reads this
// list; its keys are mirrored to the system clipboard as text) and the index keys of the questions the last find
// or replace run matched. Both are created on first use and live to program end. Grids colour rows by them on
// every paint, so the lookups here are hashed rather than walks over the lists.
#include "model/DisplayQuestion.h"
#include "util/StringList.h"

#include <QString>

enum class TClipboardMark { None, Copied, Cut };

// Unsorted (entries stay in the order they were put in), owning; every change outside an update bracket writes
// its keys to the system clipboard as text, one a line.
TDisplayQuestionList &QuestionClipboard();
// Sorted, case-insensitive, duplicates ignored.
TStringList &FoundQuestions();

// How the question with this index key sits in QuestionClipboard (keys compare without case).
TClipboardMark ClipboardMarkOf(const QString &key);
bool IsFoundQuestion(const QString &key);
// A cut or copy that only flips entries' cut state changes no key, so it tells the lookup itself.
void QuestionClipboardStateChanged();

// Cut and copy of the listed entries into a list (the clipboard by default), in one update bracket so that the
// system clipboard is written once. Without add the list is emptied first. An entry already there is reused;
// copy clears its cut state, cut sets it and records the category it was cut from.
void CopyQuestionsTo(TDisplayQuestionList &target, const QList<TDisplayQuestion *> &questions, bool add);
void CutQuestionsTo(TDisplayQuestionList &target, const QList<TDisplayQuestion *> &questions, bool add,
                    int fromCategory);
