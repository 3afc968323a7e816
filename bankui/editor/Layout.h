#pragma once
// The fixed tables of the question editor: its pages and their identities (Tags), the help keys by style and
// page, the panels each style shows on the Question page and on item pages, the keys the answer and number
// edits accept, where the flag check boxes go, which control a page focuses and the captions the vocabulary
// gives. None of this needs a widget, so it is tested on its own.
#include "data/Defaults.h"
#include "util/DateTime.h"
#include "util/TLHVDefs.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

enum TPageKind : int {
    pkProperties,
    pkStyle,
    pkComments,
    pkLinks,
    pkReview,
    pkFlags,
    pkOSCE,
    pkHistory,
    pkOptions,
    pkQuestion,
    pkItem
};

// A page that every question has (shown or hidden); the Tag is negative for the fixed pages, 0 for the
// Question page, and item pages take their 1-based item number.
struct TEditorPage {
    const char *Name;
    const char *Caption;
    int Tag;
    TPageKind Kind;
};

// The fixed pages in page order; item pages follow the Question page.
const std::array<TEditorPage, 10> &EditorPages();
// "tbsItem" followed by the decimal item number.
QString ItemPageName(int itemNo);
QString PageKindToString(TPageKind kind);
// pkItem for any name beginning with "tbsItem" (case ignored), else the fixed page's kind; any other name raises
// Exception "Not a known page kind".
TPageKind PageKindOfName(const QString &pageName);
// What the editor shows for a style: its row of the style's description that names the editor's own pages and
// panels (the behaviour behind them is the style's traits, model/QuestionStyleFactory.h).
struct TStyleEditor {
    // The help keys of the Style, Question and item pages.
    const char *HelpStyle, *HelpQuestion, *HelpItem;
    // The page of the Style page's stack that holds the style's settings.
    const char *StylePage;
    // A sheet (the Question page or an item page): score shown, the page of pgcItems shown (empty: none), the
    // panels made visible and invisible (names separated by blanks).
    struct TSheet {
        bool Score = false;
        const char *ItemsPage = "";
        const char *Shown = "";
        const char *Hidden = "";
    };
    TSheet Question, Item;
    // The Style page's combo that chooses how the items are numbered; "" for items never numbered (short written
    // answers); nullptr for items numbered as the bank numbers items, or as it numbers questions when each item
    // is a question of the examination.
    const char *ItemNumbering = nullptr;
    // The page where the question's answer is set, shown when the answer is checked on saving; nullptr: none.
    const char *AnswerPage = nullptr;
};
// The style's row; a number outside the styles reads as none.
const TStyleEditor &StyleEditor(TQuestionStyle style);
// The short help key of a style's page.
QString HelpSubContext(TQuestionStyle style, TPageKind kind);

// Styles whose texts have items (pages of their own).
bool StyleHasItems(TQuestionStyle style);
// Modified essay, short written answer and patient management problem: the positive-feedback edit holds the
// model answer instead.
bool StyleUsesModelAnswer(TQuestionStyle style);
// Stations and patient management problems: one text per person sheet instead of one per language.
bool StyleHasPersonSheets(TQuestionStyle style);
// The styles whose items carry their own positive and negative feedback.
bool StyleHasItemFeedback(TQuestionStyle style);

// What the Question page or an item page shows for a style.
struct TSheetLayout {
    bool ScoreVisible = false;
    QString ItemsPage;        // the page of pgcItems shown, empty for none
    QStringList ShownPanels;  // made visible
    QStringList HiddenPanels; // made invisible
    bool ImageVisible = false;
    bool KeywordsVisible = false;
    bool QuestionEnabled = true;
    bool FeedbackVisible = false;
    bool NegFeedbackVisible = true;
    // The positive-feedback half takes the whole panel and is captioned "Model Answer".
    bool ModelAnswer = false;
};

TSheetLayout QuestionPageLayout(TQuestionStyle style, bool showFeedback, bool readOnly);
TSheetLayout ItemPageLayout(TQuestionStyle style, bool showFeedback, bool readOnly, bool hotspots,
                            bool showItemKeywords);

// The characters the answer edits take, with the case conversion and length limit that go with them.
struct TAnswerKeys {
    enum TCase { ckNone, ckLower, ckUpper };
    QString Valid = QStringLiteral("\b");
    TCase Case = ckNone;
    int MaxLength = 0; // 0: no limit
};
// nsNone and nsRomanUpper leave the keys as they were.
TAnswerKeys AnswerKeysFor(TNumberStyle style, const TAnswerKeys &previous);
// The key as the edit takes it (case converted); a null character when refused. Characters from 256 up are
// always refused.
QChar FilterAnswerKey(const TAnswerKeys &keys, QChar key);
// The time edit: digits and backspace.
bool AcceptTimeKey(QChar key);

// One flag check box on the Flags page.
struct TFlagBox {
    int Flag = 0; // the flag's index in the settings' list, also its bit
    QString Name; // "chkFlag" + flag
    int Tag = 0;  // flag + 1
    int Left = 0, Top = 0;
    QString Caption;
};
// A box for each flag marked visible, two columns (Left 50 and 300) 40 pixels apart; panelHeight grows to the
// last box's Top + 40.
std::vector<TFlagBox> FlagBoxes(const TStringListOf<TFlagType> &flags, int &panelHeight);

// The captions of the number-style combo boxes (index = TNumberStyle) and of the station-style combo box.
QStringList NumberStyleCaptions();
QStringList StationStyleCaptions();
// "Can&didate", "E&xaminer", "R&ole Player" followed by two blanks.
QString PersonSheetCaption(int sheet);

// The page of the Style page's stack that holds a style's settings.
QString StylePageName(TQuestionStyle style);
// The control that takes the focus when a fixed page is shown: the first of these that shows on the page (a
// single one takes it either way); none for a page without one.
QStringList FixedPageFocus(const QString &pageName);

// Which key filter an edit of the editor has, by its name.
enum TKeyFilter { kfNone, kfTime, kfAnswer, kfScore };
TKeyFilter KeyFilterOf(const QString &controlName);

// The review fields: the stem of their label and memo names, whether the settings show them and their caption.
struct TReviewField {
    QString Name;
    bool Shown = false;
    QString Label;
};
std::vector<TReviewField> ReviewFields(const TDefaults &d);
// The captions the editor's labels, boxes and buttons take from the settings' vocabulary, by object name.
std::vector<std::pair<QString, QString>> EditorVocabulary(const TDefaults &d);
// "Last changed by anna, bob on 3 Feb 2025": who (one name a line) and when, each left out when unknown.
QString ChangeLine(const QString &start, const QString &who, TDateTime when);
