#pragma once
// The screen preview of a code-drawn report: one page at a time, zoom, page navigation and print.
#include "shell/BaseDialogForm.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TReportSystem;
struct TReportDocument;

class TfrmReportPreview : public TfrmBaseSizeableDialog
{
    Q_OBJECT
public:
    TfrmReportPreview(TReportSystem &system, const TReportDocument &document, QWidget *owner = nullptr);

    // 1-based.
    int CurrentPage() const { return fPage; }
    void SetCurrentPage(int page);
    int Zoom() const { return fZoom; }
    // Percent of the page's real size on the screen.
    void SetZoom(int percent);

    // Prints the report through the print dialog; with no printer installed says so and prints nothing.
    void PrintReport();

private:
    void ShowPage();
    void UpdateControls();
    double ScreenDpi() const;

    TReportSystem &fSystem;
    const TReportDocument &fDoc;
    int fPage = 1;
    int fZoom = 100;
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnPrint, *btnClose;
    QSpinBox *edtPage;
    QLabel *lblPageCount;
    QComboBox *cbxZoom;
    QScrollArea *scrPage;
    QLabel *imgPage;
};
