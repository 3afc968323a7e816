#pragma once
// Handing questions to the question export window while every one of them stays locked, as the questions view
// and the selected-questions dialog do: each entry is locked in turn, and one that another user edits ends the
// export, or with more entries the user chooses whether to go on with the rest; the ones held go to the window
// unless they cannot all go to QTI together; after the window's OK the caller's closing step runs with the
// locks still held. The entries held are read once all their locks are taken. Every lock is released at the end,
// however the export ends. The callers differ in their texts, in how an entry is read and taken in and in the
// closing step.
#include "bankui/HigherWindows.h"
#include "model/Prompts.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TDisplayQuestion;

struct TQuestionExportFlow {
    // The status line while the entry at the index is locked.
    std::function<QString(int index, TDisplayQuestion &entry)> CheckingText;
    // What stands between a question's name and the lock's message when another user edits it.
    QString EditedText;
    // How the question whether to go on with the rest is put.
    TPromptKind ContinueKind = TPromptKind::Warning;
    // The warning that ends an export of several questions that cannot all go to QTI.
    QString MixedText;
    // Such an export still opens the window, which offers the outputs that take every style and says why QTI
    // does not.
    bool OpenMixed = false;
    // Reads the locked entries as the window needs them, once every lock is held: a statement per table for all of
    // them, not a read of each.
    std::function<void(const QList<TDisplayQuestion *> &held)> Load;
    // Takes a locked entry, as read, into the request: narrows what the request allows.
    std::function<void(TDisplayQuestion &entry, TQuestionExportRequest &request)> Take;
    // After the window's OK, while every question is still locked.
    std::function<void(const TQuestionExportOutcome &outcome, TQuestionExportRequest &request)> Exported;
    std::function<void(const QString &)> Status;
};

struct TQuestionExportResult {
    // A question another user edits ended the collection.
    bool Stopped = false;
    // The export window was shown.
    bool Shown = false;
    // It was left with OK.
    bool Exported = false;
};

// Runs the export of the entries, in their order, through the program's question export window, modal over owner.
TQuestionExportResult RunQuestionExport(const QList<TDisplayQuestion *> &entries, TQuestionExportRequest &request,
                                        const TQuestionExportFlow &flow, const QString &userName, IPrompts &prompts,
                                        QWidget *owner);
