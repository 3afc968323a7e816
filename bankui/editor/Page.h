#pragma once
// One page (or moving panel) of the question editor: it builds its controls and moves its slice of the editor's
// values in and out of them, by control name. The editor window puts the pages together and keeps the commands.
#include "model/EditorValues.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TOvCustomRichEdit;
class TfrmQuestionEdit;

class TQuestionEditPage : public QWidget
{
public:
    TQuestionEditPage(const QString &name, TfrmQuestionEdit &editor);

    // The values named in `values` that are controls of this page go into them; rich edits remember the stream
    // they were loaded with.
    virtual void LoadValues(const TEditorValues &values);
    // Adds the values of this page's named controls. A rich edit the user has not changed gives back the stream
    // it was loaded with, unchanged.
    virtual void StoreValues(TEditorValues &values) const;
    // Forgets the stream a rich edit was loaded with, as its row goes.
    void ForgetLoaded(const QString &name) { fLoadedRich.remove(name); }

protected:
    TOvCustomRichEdit *NewRichEdit(const QString &name, QWidget *parent);

    TfrmQuestionEdit &fForm;

private:
    // The stream each rich edit was last loaded with, given back unchanged while the user has not edited it.
    QHash<QString, QByteArray> fLoadedRich;
};

// The property name of the page number ("Tag": negative for fixed pages, 0 the Question page, n item n).
extern const char *const kEditorTag;
// A control's Tag; -100 for none.
int EditorTag(const QWidget *w);
// A rich edit showing a damaged stored value: empty, read-only, and saying why.
void MarkDamaged(TOvCustomRichEdit *edit, bool damaged);
bool IsDamaged(const TOvCustomRichEdit *edit);
// A memo of the editor: Tab moves on to the next control.
QPlainTextEdit *NewEditorMemo(const QString &name, QWidget *parent);
