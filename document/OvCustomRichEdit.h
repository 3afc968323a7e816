#pragma once
// The rich-text control of every RTF field: a QTextEdit whose document is the RTF core's, with the edit API the
// rest of the program uses (paragraph lines, selection, selection and paragraph attributes), loading and saving
// through the blob helpers, an activation event on focus, and the "Edit Rich Text" window with its picture
// commands and the size-checked paste.
#include "data/Format.h"
#include "richtext/RichDocument.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <functional>

class QImage;
class QMimeData;
class TField;
class TOvCustomRichEdit;
class TRichEditForm;

using TRichEditNotifyEvent = std::function<void(TOvCustomRichEdit *sender)>;

enum TNumberingStyle : int { nsNoNumbering = 0, nsBullet = 1 };

// The control's paragraphs as a list of lines (a final empty paragraph is not a line).
class TRichEditLines
{
public:
    explicit TRichEditLines(TOvCustomRichEdit &edit) : fEdit(edit) {}
    int Count() const;
    // Empty when the index is out of range.
    QString Strings(int index) const;
    QString operator[](int index) const { return Strings(index); }
    // Replaces the text of one paragraph, keeping its paragraph format.
    void SetStrings(int index, const QString &text);
    // A new paragraph at the end with the formats of the last one.
    void Add(const QString &text);
    // A new paragraph in front of line index (at the end when index is the count).
    void Insert(int index, const QString &text);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString &text) const;
    // Paragraphs joined by CR LF.
    QString Text() const;
    void SetText(const QString &text);
    QStringList ToStringList() const;
    // RTF, or Windows-1252 text in plain-text mode (bytes that are not RTF load as plain text).
    void LoadFromStream(const QByteArray &stream);
    QByteArray SaveToStream() const;

private:
    TOvCustomRichEdit &fEdit;
};

// Character attributes of the selection (SelAttributes) or of the text typed next when nothing is selected;
// DefAttributes works on the whole text. Reading gives the first selected character's attributes.
class TTextAttributes
{
public:
    enum class TScope { Selection, Default };
    TTextAttributes(TOvCustomRichEdit &edit, TScope scope) : fEdit(edit), fScope(scope) {}

    QString Name() const;
    void SetName(const QString &name);
    // Points.
    int Size() const;
    void SetSize(int size);
    double SizeF() const;
    void SetSizeF(double size);
    int Style() const; // TFontStyle flags
    void SetStyle(int style);
    TColor Color() const;
    void SetColor(TColor color);
    int Charset() const;
    // Name, size, style, colour and charset together.
    void Assign(const TFont &font);
    // The character format Assign merges for a font.
    static QTextCharFormat FormatOf(const TFont &font);

private:
    TOvCustomRichEdit &fEdit;
    TScope fScope;
    QTextCharFormat Current() const;
    void Merge(const QTextCharFormat &format);
};

// Paragraph attributes of the paragraphs the selection touches (the caret's paragraph without a selection).
// Indents and tab stops are points: FirstIndent is where the first line starts, LeftIndent where the other lines
// start counted from the first line, RightIndent from the right edge.
class TParaAttributes
{
public:
    explicit TParaAttributes(TOvCustomRichEdit &edit) : fEdit(edit) {}

    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    int FirstIndent() const;
    void SetFirstIndent(int points);
    int LeftIndent() const;
    void SetLeftIndent(int points);
    int RightIndent() const;
    void SetRightIndent(int points);
    TNumberingStyle Numbering() const;
    void SetNumbering(TNumberingStyle numbering);
    // Up to 32 tab stops.
    static constexpr int kMaxTabs = 32;
    int TabCount() const;
    void SetTabCount(int count);
    int Tab(int index) const;
    void SetTab(int index, int points);

private:
    TOvCustomRichEdit &fEdit;
};

class TOvCustomRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TOvCustomRichEdit(QWidget *owner = nullptr);
    ~TOvCustomRichEdit() override;

    // The headless document over this control's QTextDocument, for the routines of the RTF core.
    TRichDocument &RichDocument() { return fRich; }
    const TRichDocument &RichDocument() const { return fRich; }
    operator TRichDocument &() { return fRich; }
    operator const TRichDocument &() const { return fRich; }

    TRichEditLines &Lines() { return fLines; }
    const TRichEditLines &Lines() const { return fLines; }
    TTextAttributes &SelAttributes() { return fSelAttributes; }
    TTextAttributes &DefAttributes() { return fDefAttributes; }
    TParaAttributes &Paragraph() { return fParagraph; }

    // Paragraphs joined by CR LF.
    QString Text() const;
    void SetText(const QString &text);
    void Clear();

    // Streams and fields are read and written as Windows-1252 text instead of RTF.
    bool PlainText() const { return fRich.PlainText(); }
    void SetPlainText(bool value) { fRich.SetPlainText(value); }

    // The most characters the user can type or paste (0: no limit). Text set by the program is not cut.
    int MaxLength() const { return fMaxLength; }
    void SetMaxLength(int value) { fMaxLength = value; }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    // Without it the Return key does nothing (the form's default button takes it).
    bool WantReturns() const { return fWantReturns; }
    void SetWantReturns(bool value) { fWantReturns = value; }
    // Without it Tab moves the focus.

    // Character positions count one character per paragraph end and one per picture.
    int SelStart() const;
    void SetSelStart(int position);
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const;
    // Replaces the selection with plain text in the current character format.
    void SetSelText(const QString &text);
    void SelectAll() { selectAll(); }
    int TextLength() const;

    void CopyToClipboard() { copy(); }

    // Position of the first match in [start, start + length) (length -1: to the end), or -1. Options are
    // QTextDocument::FindFlags (whole words, case).
    int FindText(const QString &text, int start, int length, int findFlags) const;

    // RTF in and out; loading clears the undo history and the modified flag.
    void LoadFromStream(const QByteArray &stream);
    QByteArray SaveToStream() const;
    // Through ReadBlobField and WriteBlobField (the stored compressed form and the large-content policy).
    void LoadFromField(const TField &field);
    void SaveToField(TField &field) const;

    // Inserts a picture at the caret (replacing the selection); it is written as PNG when saved.
    void InsertPicture(const QImage &image);

    const TRichEditNotifyEvent &OnActivate() const { return fOnActivate; }
    void SetOnActivate(TRichEditNotifyEvent handler) { fOnActivate = std::move(handler); }
    const TRichEditNotifyEvent &OnEnter() const { return fOnEnter; }
    void SetOnEnter(TRichEditNotifyEvent handler) { fOnEnter = std::move(handler); }
    void SetOnExit(TRichEditNotifyEvent handler) { fOnExit = std::move(handler); }
    const TRichEditNotifyEvent &OnChange() const { return fOnChange; }
    void SetOnChange(TRichEditNotifyEvent handler) { fOnChange = std::move(handler); }

    // Whether the editor window shows its OK and Cancel buttons.
    bool ShowButtons() const { return fShowButtons; }
    void SetShowButtons(bool value) { fShowButtons = value; }
    // Caption of the editor window; "Edit Rich Text" when empty.
    const QString &EditorCaption() const { return fEditorCaption; }
    void SetEditorCaption(const QString &caption) { fEditorCaption = caption; }
    // Dictionary of the editor window's spell check (for example "en_GB", the default when empty).
    const QString &SpellLanguage() const { return fSpellLanguage; }
    void SetSpellLanguage(const QString &language) { fSpellLanguage = language; }

    // Opens the "Edit Rich Text" window on a copy of the text; true when the user took the changes (OK), which
    // are then in this control.
    bool Execute();
    // The editor window while it is open, else nullptr.
    TRichEditForm *RichEditForm() const { return fRichEditForm; }

    // The commands of the editor window: a paste that checks the picture size when the clipboard holds a picture,
    // and Insert > Picture (a file, scaled through the clipboard, then the same paste).
    void PasteClick();
    void InsertPictureClick();
    // Pastes into edit; when the picture policy is active and refuses the result, the text goes back to what it
    // was before the paste.
    static void PasteWithSizeCheck(TOvCustomRichEdit &edit);

signals:
    void Activated(TOvCustomRichEdit *sender);

protected:
    // Hooks of the editor window: created (before it is shown) and closed.
    virtual void DoCreateDialog(TRichEditForm &form);
    virtual void DoCloseDialog(TRichEditForm &form);

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    TRichDocument fRich;
    TRichEditLines fLines{*this};
    TTextAttributes fSelAttributes{*this, TTextAttributes::TScope::Selection};
    TTextAttributes fDefAttributes{*this, TTextAttributes::TScope::Default};
    TParaAttributes fParagraph{*this};
    TRichEditNotifyEvent fOnActivate, fOnEnter, fOnExit, fOnChange;
    TRichEditForm *fRichEditForm = nullptr; // not owned
    bool fShowButtons = true;
    bool fWantReturns = true;
    int fMaxLength = 0;
    QString fEditorCaption;
    QString fSpellLanguage;

    void SetDocumentDefaults();
};

// The picture check's questions through the dialog service (a confirmation with Yes and No, an information box).
// The first control created installs them, so the editor's paste asks its questions even before the program has
// installed prompts of its own.
void InstallPictureCheckPrompts();
