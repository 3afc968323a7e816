#pragma once
// Pasting cut or copied questions into a category of the questions view's bank. Within the bank a question is
// filed under the category (moved there when it was cut) unless the user asks for a copy of one already filed
// there; from another bank a copy is made in this bank, keeping the source number when the user wishes and it
// is free, and a cut source is marked deleted. The sources stay locked until the last one is handled; locked
// ones and those the user's rights do not allow are listed together at the end.
#include "shell/YesNoToAll.h"

#include <QString>

#include <memory>

class TDisplayQuestion;
class TDisplayQuestionList;
class TfrmQuestionChild;
class TLocks;

class TQuestionPaste
{
public:
    explicit TQuestionPaste(TfrmQuestionChild &view);
    ~TQuestionPaste();
    TQuestionPaste(const TQuestionPaste &) = delete;
    TQuestionPaste &operator=(const TQuestionPaste &) = delete;

    void Run(int toCategory, TDisplayQuestionList &questions);

    TfrmYesNoToAll &Dialog() { return *fDialog; }

private:
    void PasteOne(TDisplayQuestion &entry, int toCategory, TLocks &locks);
    QString Label() const;
    // Raises when the category is gone; the caller's write transaction keeps it otherwise.
    void CheckTarget(const QString &bank, int category) const;

    TfrmQuestionChild &fView;
    std::unique_ptr<TfrmYesNoToAll> fDialog;
    TYesNoToAll fSameBankAnswer = ynNone;
    TYesNoToAll fOtherBankAnswer = ynNone;
    QStringList fRefusals;
};
