#pragma once
// The mark-sheet layout of one clinical station for one person (candidate, examiner or role player): special
// responses into the special areas, grades into the grade areas, the introduction, then every checklist item
// with its responses flowed area by area down the question areas of the sheet, with borders, mark cells, tick
// boxes and shading, new pages as the areas run out. Every item, response and special is stamped with the page
// and the first and last area it occupies, which the editing on the sheet reads back.
//
// The layout has no window of its own: it draws on a paint target (page images for the preview, a PDF file or
// the printer) through the printing rich edit. All sheet coordinates are hundredths of an inch.
#include "data/Format.h"
#include "model/OSCEItem.h"
#include "model/OSCEStationDetail.h"
#include "osce/ClientDef.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QPainter;
class TCustomOSCE;
class TfrmPrintPreview;
class TOvRichEdit;
class TPaintTarget;

using TScaleRectFunc = std::function<TRect(const TRect &)>;
using TScalePointFunc = std::function<QPoint(const QPoint &)>;
using TPageHeaderProc = std::function<void(int pageNo)>;
using TPageFooterProc = std::function<void(bool endOfStation, int pageNo)>;
using TTextReplaceProc = std::function<void(TOvRichEdit &edit)>;

// The paper of a sheet in hundredths of an inch (A4 827 x 1169); size codes 0 A4, 1 A5, 2 Letter, 3 Legal.
TSheetRect SheetPaperRect(int paperSize);

// The marks text of a score: "10 Marks", "1 Mark", "10 + 2 Bonus Marks", "1 Mark + 2 Bonus Marks" ...
QString MarkStr(float maxScore, float bonusMarks);

// The box of one response resolved through its item, the station and the sheet's last defaults.
struct TResolvedBorder {
    TBorder Sides;
    TBorderLine Line = blContinuous;
    TBorderLineWidth Width = blwThin;
};
struct TResponseBorderDefaults {
    TResponseBorderStyle Style = rbsNone;
    TBorderLine Line = blContinuous;
    TBorderLineWidth Width = blwThin;
};
// The sides, line and width a response is drawn with, for its place (0-based index of count responses).
TResolvedBorder ResolveResponseBorder(const TCustomOSCEResponse &response, const TCustomOSCEItem &item,
                                      const TOSCEStationDetail &station, const TResponseBorderDefaults &defaults,
                                      int index, int count);
// The sides a response border style gives a response at its place.
TBorder ResponseBorderSides(TResponseBorderStyle style, int index, int count);

class TfrmOSCEStnPrint
{
public:
    TfrmOSCEStnPrint();
    virtual ~TfrmOSCEStnPrint();
    TfrmOSCEStnPrint(const TfrmOSCEStnPrint &) = delete;
    TfrmOSCEStnPrint &operator=(const TfrmOSCEStnPrint &) = delete;

    // ---- what is laid out, and how
    TPersonType Person = ptCandidate;
    bool KeepTogether = false;
    bool Locked = false;
    bool Extended = false;
    int Feedback = 0;
    int PaperSize = 0;
    bool PrintImage = false;
    int PageNo = 0;
    int StationNo = 0;
    bool LegacyDesigner = false;
    bool StripSpaces = false;
    bool ShowScores = false;
    bool DrawRegionFrames = false;
    int TopOffset = 0;
    float ResponseIndent = 0;
    float QuestionIndent = 0;
    QColor ShadingColor = QColor(0xC0, 0xC0, 0xC0);
    TFont DefaultFont;
    TFont ReadAreaFont;
    QString StationLabel;
    QString TopicLabel;
    bool EnhancedScoring = false;
    TBorder DefaultHeaderBorder;
    TBorder DefaultQuestionBorder;
    TBorderLine DefaultBorderLine = blContinuous;
    TBorderLineWidth DefaultBorderLineWidth = blwThin;
    TResponseBorderStyle DefaultResponseBorderStyle = rbsNone;
    float DefaultQnPassMark = NAN;
    float DefaultQnWeightedScore = NAN;
    float DefaultQnMaxScore = NAN;
    TCustomOSCE *OSCE = nullptr;

    const QString &QuestionLabel() const { return fQuestionLabel; }
    const QString &ItemLabel() const { return fItemLabel; }
    const QString &PosFeedbackLabel() const { return fPosFeedbackLabel; }
    const QString &NegFeedbackLabel() const { return fNegFeedbackLabel; }

    // ---- the station (none owned)
    TOSCEStationDetail *StationDetail = nullptr;
    TCustomItemList *StationItems = nullptr;
    TCustomItemList *StationSpecials = nullptr;
    QByteArray *StationText = nullptr;
    QByteArray *StationPosFeedback = nullptr;
    QByteArray *StationNegFeedback = nullptr;
    TNumberStyle ItemNumbering = nsNone;
    QString ItemSeparator;

    // ---- the sheet
    TSheetDef *SheetDef() const { return fSheetDef; }
    TClientDef *ClientDef() const { return fClientDef; }
    // None: the built-in "Plain A4 Paper" made here (with the station's specials when they are set already).
    void SetSheetDef(TSheetDef *value);
    void SetClientDef(TClientDef *value);
    TOvRichEdit *RichEdit() const { return fRichEdit; }
    void SetRichEdit(TOvRichEdit *value) { fRichEdit = value; }
    TPaintTarget *Canvas() const { return fCanvas; }
    void SetCanvas(TPaintTarget *value) { fCanvas = value; }

    // ---- hooks
    TScaleRectFunc ScaleRect;
    TScaleRectFunc UnscaleRect;
    TScalePointFunc UnscalePoint;
    TPageHeaderProc PageHeader;
    TPageFooterProc PageFooter;
    TTextReplaceProc TextReplace;
    // Called when the layout needs the next page of the canvas (the preview keeps its pages this way); without
    // it the canvas itself starts a new page.
    std::function<void()> CanvasNewPage;

    // ---- layout
    // Lays out and draws the whole station for Person on Canvas, from page 1.
    void PrintToCanvas();
    // The page break: the rest of the mark column shaded, the footer, the canvas's next page, a white page with
    // the sheet's picture, the header, and the first question area again.
    void NewPage();
    // Fills the paper white and paints the definition page's picture over it when there is one.
    void PrintSheetImage();
    static QString GetNumberString(TNumberStyle numbering, int itemNo);

    // Drawing operations on the canvas (device pixels).
    void DrawBorder(const TRect &drawRect, TBorder sides, TBorderLineWidth width, TBorderLine line);
    void DrawLine(QPainter &painter, QPoint from, QPoint to, TBorderLine style, int penWidth);
    void DrawRespRect(const TRect &rect);

    // ---- editing on the sheet in the page preview (none of it while Locked but the naming)
    // The preview the sheet is shown in; the pop-up commands are appended to its menu.
    TfrmPrintPreview *Preview() const { return fPreview; }
    void SetPreview(TfrmPrintPreview *preview);
    // The preview's mouse-move hook: names what lies under the mouse and enables the commands for it.
    void DisplayArea(Qt::KeyboardModifiers shift, QPoint pos);
    // The preview's click hook: the left button edits the text under the mouse, the right one opens the pop-up.
    void PreviewMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // Lays the station out again in the preview and shows the page (page 1 when there is none).
    void RebuildPreview(int page);
    void RedrawPreview();
    // The commands of the pop-up.
    void InsertQuestion();
    void InsertResponse();
    void InsertMultipleResponses();
    void InsertBlankLine();
    void InsertMultipleBlankLines();
    void DeleteQuestion();
    void DeleteQuestionOnly();
    void DeleteResponse();
    void RestoreQuestion();
    void RestoreResponse();
    void EditPosFeedback();
    void EditNegFeedback();
    // Renumbers the numbers written at the start of item texts (responses: response texts) from the item
    // position (and response position) on by change, while the old numbers run on by one.
    void Renumber(bool responses, int fromItem, int change, int fromResponse = 0);
    // The most lines a response may have: the rows between the sheet's first and last question areas.
    int MaxLines() const;
    int CurrentQuestion() const { return fCurrentQuestion; }
    int CurrentResponse() const { return fCurrentResponse; }
    const TSheetArea *CurrentArea() const { return fCurrentArea; }
    int CurrentPage() const { return fCurrentPage; }
    // The pop-up entries in their order (separators left out), for the preview's menu and for tests.
    enum TSheetCommand {
        scInsertQuestion,
        scInsertResponse,
        scInsertMultipleResponse,
        scInsertBlankLine,
        scInsertMultipleBlankLines,
        scDeleteQuestion,
        scDeleteQuestionOnly,
        scDeleteResponse,
        scRestoreQuestion,
        scRestoreResponse,
        scEditBorders,
        scEditScores,
        scEditPosFeedback,
        scEditNegFeedback,
        scCommandCount
    };
    QAction *Command(TSheetCommand command) const { return fCommands[command].get(); }
    void SetQuestionLabel(const QString &value);
    void SetItemLabel(const QString &value);
    void SetPosFeedbackLabel(const QString &value);
    void SetNegFeedbackLabel(const QString &value);

    // Which of the items' and responses' own stamps hold an area (editing reads them).
    TCustomOSCEItem *Item(int index) const;
    int ItemCount() const;
    bool TickBoxesApply(const TCustomOSCEItem &item) const;
    int TickColumns() const;

protected:
    TOvRichEdit *fRichEdit = nullptr;
    TPaintTarget *fCanvas = nullptr;
    TSheetDef *fSheetDef = nullptr;
    TClientDef *fClientDef = nullptr;
    std::unique_ptr<TSheetDef> fOwnSheet;
    std::unique_ptr<TClientDef> fOwnClient;
    QString fQuestionLabel;
    QString fItemLabel;
    QString fPosFeedbackLabel = QStringLiteral("Positive Feedback");
    QString fNegFeedbackLabel = QStringLiteral("Negative Feedback");

    // ---- working state of a layout
    std::unique_ptr<TOvRichEdit> fTemp;
    TSheetRect FRect; // text rectangle (sheet units)
    TRect FRespRect;  // mark rectangle (pixels)
    TRect FDrawRect;  // border rectangle (pixels)
    const TSheetArea *FFA = nullptr;
    const TSheetArea *FLA = nullptr;
    const TSheetArea *FSaveFA = nullptr;
    bool fPageBegun = false; // a page began since it was last cleared

    TRect Pix(const TSheetRect &r) const;
    TSheetRect Unpix(const TRect &r) const;
    TSheetRect TheEnd() const;
    QPoint EndPoint() const;
    const TSheetArea *AreaAtEnd() const;
    TSheetRect WithLastBottom(const TSheetArea &area) const;
    void Narrow(TSheetRect &r, const TCustomOSCEItem *item) const;
    void TickDefaults(TSheetRect &resp, const TCustomOSCEItem *item) const;
    // Loads the text into the temporary edit (the replacements made) and renders it into the printing edit's
    // page rectangle; true when a new page was begun.
    bool PrintText(const QByteArray &rtf, bool checkOnly, const TRect &newPageRect = TRect(),
                   const QList<QPair<QString, QString>> &replacements = {});
    void PlaceSpecial(TCustomOSCEResponse &special, const TSheetArea *last);
    void PrintItem(TCustomOSCEItem &item, bool first, TRect &continuation, bool &pageAtPreviousText);
    void PrintResponses(TCustomOSCEItem &item);
    void MeasureTogether(TCustomOSCEItem &item, const QByteArray &text);
    // Reserves the rows the response's marks need from FFA on; false when the areas run out while measuring.
    bool ReserveRows(const TCustomOSCEResponse &response, const TRect &markRect, bool measuring);
    int MarkRows(const TCustomOSCEResponse &response, const TRect &markRect) const;
    void ShadeColumn();
    void DrawMarkCells(const TCustomOSCEResponse &response, const TRect &r, bool tickBoxes);
    void DrawTickHeadings(const TRect &r, int inset);
    void PrintCellText(const QString &text, const TSheetRect &cell, TAlignment alignment);
    void DrawAreaFrames();
    QString MarkText(const TCustomOSCEResponse &response, int index) const;
    QPainter *Painter() const;

    // ---- editing state
    TfrmPrintPreview *fPreview = nullptr;
    std::unique_ptr<QAction> fCommands[scCommandCount];
    const TSheetArea *fCurrentArea = nullptr;
    bool fOnMarkRect = false;
    int fCurrentPage = 0;
    int fCurrentQuestion = 0;
    int fCurrentResponse = 0;
    std::unique_ptr<TCustomOSCEItem> fDeletedQuestion;
    std::unique_ptr<TCustomOSCEResponse> fDeletedResponse;
    int fDeletedQuestionNo = 0;
    int fDeletedResponseNo = 0;
    bool fMoveHookSaved = false;
    int fTabCount = 0;
    int fTabs[33] = {};

    void UpdateCaptions();
    void EnableEditing(std::initializer_list<TSheetCommand> commands);
    void ResponseCommandsFor(const TCustomOSCEItem &item);
    // Edits the text of what lies at the current area in the rich-text editor.
    void EditAtArea();
    // The borders or the scores of what lies at the current area, in their dialogs.
    void EditBorders();
    void EditScores();
    bool EditText(QByteArray &stream, const QString &caption);
    void ClearUndo();
    void Recalculate();
    std::unique_ptr<TCustomOSCEItem> CopyItem(const TCustomOSCEItem &item) const;
    std::unique_ptr<TCustomOSCEResponse> CopyResponse(const TCustomOSCEResponse &response) const;
    bool AskNumber(const QString &caption, const QString &prompt, int &value);
    bool HoldsArea(int first, int last, int page) const;
    QString NumberText(TNumberStyle style, int n) const;
    TCustomItemList &Specials() const;
};
