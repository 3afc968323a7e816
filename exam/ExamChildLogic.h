#pragma once
// What the examinations view decides without a widget: which of its commands are offered for the selected row
// and user. Its rows and the marking of an examination's bank questions come from the examination model.
#include "model/exam/ExamQuestionMarking.h"
#include "model/exam/ExamStore.h"
#include "util/DateTime.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TUser;

struct TExamActionState {
    bool Visible = true;
    bool Enabled = false;
};

// The enabling table of the view's commands for the selected row (nullptr: the list is empty).
class TExamActionRules
{
public:
    TExamActionRules(const TExamRow *row, bool hasBank, const TUser &user, bool auditEnabled, bool forceLogon);

    // By the shared action's name; also "mnuExamDeleteVersion", "mnuExamOpenVersion" and "mnuExamPrintVersion"
    // for the version sub-menus.
    const std::map<QString, TExamActionState> &States() const { return fStates; }
    TExamActionState State(const QString &name) const;
    // Edit reads "&Edit" when the user may change the free examination, else "&View"; its hint follows.
    bool EditMode() const { return fEditMode; }
    // The stored versions the sub-menus offer: Delete Version 0 .. highest, Open and Print -1 .. highest.
    std::vector<int> DeletableVersions() const;
    std::vector<int> OpenableVersions() const;

private:
    const TExamRow *fRow;
    bool fEditMode = false;
    std::map<QString, TExamActionState> fStates;
};

// Whether the text of the user's statement is a whole number in the column's range: the number boxes of the
// examination dialogs refuse anything else.
bool ParseWholeNumber(const QString &text, int &value, int low = 1, int high = 2147483647);

// Whether the test questions fit: the last one (first position + count - 1) is not after the last question.
bool TestQuestionsFit(int questions, int firstTestPosition, int testQuestions);
