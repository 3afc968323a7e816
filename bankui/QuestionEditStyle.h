#pragma once
// The editor's Style page (the time and each style's numbering, answer and scores, on a page of its own per style)
// and its Options page (the options of extended matching): the values of the text in the settings' language.
#include "bankui/QuestionEditPage.h"

#include <QStringList>

class QFormLayout;
class QStackedWidget;

class TQuestionEditStylePage : public TQuestionEditPage
{
public:
    explicit TQuestionEditStylePage(TfrmQuestionEdit &editor);

    QStackedWidget *pgcQnStyle = nullptr;

private:
    // Score edits in rows of the form; a row's label gets the name given, when there is one, for the vocabulary.
    void AddScores(QFormLayout *form, QWidget *parent, const QStringList &names, const QStringList &captions,
                   const QStringList &labels);
    // A number style combo box with its label and, when named, its separator edit.
    void AddNumbering(QFormLayout *form, QWidget *parent, const QString &combo, const QString &label,
                      const QString &separator);
    void BuildStationSettings();
};

class TQuestionEditOptionsPage : public TQuestionEditPage
{
public:
    explicit TQuestionEditOptionsPage(TfrmQuestionEdit &editor);

    // Appends the row of option `number`: its number label and rich edit.
    void AddOptionRow(int number, const QString &numberText);

    QWidget *pnlOptions = nullptr;
};
