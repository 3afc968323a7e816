#pragma once
// The mark-sheet preview of a station that the question editor opens when Preview is given with Shift held:
// the sheet of the editor's person laid out in the page preview on the built-in plain sheet, the linked
// stations after it when the settings ask for them, and the editing on the sheet, which changes the station in
// the editor.
#include "bankui/HigherWindows.h"

#include <QByteArray>

#include <memory>
#include <vector>

class TPaintTarget;
class TfrmOSCEStnPrint;
class TfrmPrintPreview;
class TOvRichEdit;
class TQuestion;

class TMarkSheetPreview
{
public:
    explicit TMarkSheetPreview(TMarkSheetRequest request);
    ~TMarkSheetPreview();

    // Lays the station out (and the linked stations), then shows the preview modally.
    void Execute();
    // The layout alone: the preview filled but not shown.
    void Prepare();
    TfrmPrintPreview &Preview() { return *fPreview; }

    // Hands one station's sheet to the layout engine: the station settings of the candidate's sheet, the items,
    // specials, texts and numbering of the requested person's sheet.
    void SetSheetStation(TQuestion &question);
    // One sheet run per linked station, each on a new page; afterwards the edited station is handed back.
    void LayoutLinkedStations();
    // The whole layout on a canvas through a printing edit: the edited station, then the linked ones loaded.
    void Layout(TPaintTarget &canvas, TOvRichEdit &report);
    // The Print command's drawing: the layout again on the printer, at its resolution; then again on the page
    // images, whose areas the editing on the sheet goes by.
    bool PrintSheets(TPaintTarget &printer);

private:
    // The texts of the sheet being shown, which the editing on the sheet changes; they go back into the edited
    // station when the preview closes.
    struct TSheetTexts {
        QByteArray Text, PosFeedback, NegFeedback;
    };
    TMarkSheetRequest fRequest;
    TSheetTexts fTexts;
    std::unique_ptr<TfrmPrintPreview> fPreview;
    std::unique_ptr<TOvRichEdit> fReport;
    std::unique_ptr<TfrmOSCEStnPrint> fEngine;
    std::vector<std::unique_ptr<TQuestion>> fLinked;
};

// The installed entry of the bank windows.
void PreviewStationMarkSheet(TMarkSheetRequest &request);
