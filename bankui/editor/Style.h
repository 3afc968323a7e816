#pragma once
// The editor's Style page: the time and each style's numbering, answer and scores, on a page of its own per style;
// the values of the text in the settings' language.
#include "bankui/editor/Page.h"

#include "util/TLHVDefs.h"

#include <QStringList>

class QFormLayout;
class QStackedWidget;

class TQuestionEditStylePage : public TQuestionEditPage
{
public:
    explicit TQuestionEditStylePage(TfrmQuestionEdit &editor);

    QStackedWidget *pgcQnStyle = nullptr;

    // The style box offers the styles with the question's own selected; it is never changed here.
    void ShowStyle(TQuestionStyle style);
    // The settings page of the style; a short written answer has no item numbering.
    void ShowStylePage(TQuestionStyle style);

private:
    // Score edits in rows of the form; a row's label gets the name given, when there is one, for the vocabulary.
    void AddScores(QFormLayout *form, QWidget *parent, const QStringList &names, const QStringList &captions,
                   const QStringList &labels);
    // A number style combo box with its label and, when named, its separator edit.
    void AddNumbering(QFormLayout *form, QWidget *parent, const QString &combo, const QString &label,
                      const QString &separator);
    void BuildStationSettings();
};
