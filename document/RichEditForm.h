#pragma once
// The "Edit Rich Text" window: a word-processor view of one rich-text field, with the File, Edit, Insert and
// Format menus, a tool bar, a format bar, a ruler, a status bar with hints, find and replace, and spell check.
// The field's control opens it on a copy of its text (TOvCustomRichEdit::Execute) and takes the text back on OK.
#include "shell/BaseDialogForm.h"

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;
class TOvCustomRichEdit;
class TRichEditRuler;

class TRichEditForm : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    explicit TRichEditForm(QWidget *owner = nullptr);
    ~TRichEditForm() override;

    TOvCustomRichEdit &RichEdit1() const { return *fRichEdit; }
    QMenu *Insert1() const { return fInsertMenu; }
    QAction *Paste1() const { return fPaste1; }
    QToolButton *PasteButton() const { return fPasteButton; }
    // The inner editor's pop-up menu; its entry at index 4 is Paste.
    QMenu *PopupMenu() const { return fPopupMenu; }

    // Every paste entry (menu, tool button, pop-up menu, and the paste keys in the editor) runs the handler;
    // without one they paste as the editor does.
    void SetPasteHandler(std::function<void()> handler) { fPasteHandler = std::move(handler); }
    void Paste();
    // Appends an item captioned "Picture" to the Insert menu.
    QAction *AddInsertPictureItem(std::function<void()> handler);

    bool ShowButtons() const { return fShowButtons; }
    void SetShowButtons(bool value);
    // Viewing only: the text cannot be changed and the commands that change it are off.
    void SetEditorReadOnly(bool value);

    // Spell check of the whole text in the editor's language.
    void SpellCheck();
    bool SpellCheckAvailable() const;
    void ShowFind(bool replace);
    void FindNext();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape closes the window as Cancel does, with or without the buttons.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TOvCustomRichEdit *fRichEdit = nullptr;
    TRichEditRuler *fRuler = nullptr;
    QMenuBar *fMenuBar = nullptr;
    QMenu *fInsertMenu = nullptr;
    QMenu *fPopupMenu = nullptr;
    QAction *fPaste1 = nullptr;
    QAction *fSpelling1 = nullptr;
    QToolButton *fPasteButton = nullptr;
    QToolBar *fToolBar = nullptr;
    QToolBar *fFormatBar = nullptr;
    QFontComboBox *fFontName = nullptr;
    QComboBox *fFontSize = nullptr;
    QStatusBar *fStatusBar = nullptr;
    QLabel *fPosition = nullptr;
    QWidget *fButtons = nullptr;
    QPushButton *fOK = nullptr;
    QPushButton *fCancel = nullptr;
    QList<QAction *> fEditActions; // the commands that change the text
    QAction *fBold = nullptr, *fItalic = nullptr, *fUnderline = nullptr;
    QAction *fAlignLeft = nullptr, *fAlignCenter = nullptr, *fAlignRight = nullptr, *fBullets = nullptr;
    std::function<void()> fPasteHandler;
    bool fShowButtons = true;
    bool fReadOnly = false;
    bool fUpdating = false;
    QString fFindText, fReplaceText;
    int fFindFlags = 0;

    void BuildMenus();
    void BuildToolBars();
    void UpdateFormatControls();
    void UpdatePosition();
    // Spell check follows the editor's language: off, with the reason as its hint, without a dictionary.
    void UpdateSpellCommand();
    void ChangeIndent(int stepPoints);
    void ChooseFont();
    void ChooseColour();
};
