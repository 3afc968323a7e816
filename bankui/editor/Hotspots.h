#pragma once
// The hotspot dialog: on the picture of a single-correct-answer question the user draws one rectangle per
// option; in picture-based delivery the options are then those areas of the picture. On OK each option's
// rectangle (in picture pixels, origin top-left) and the part of the picture inside it replace the option's
// hotspot and text.
#include "shell/BaseDialogForm.h"

#include <QImage>
#include <QRect>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class TQuestion;
class TfraButtons;

class TfrmHotspots : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmHotspots(QWidget *owner = nullptr);

    // False when the file holds no picture that reads (the image is then cleared).
    bool LoadPicture(const QString &fileName);
    const QImage &Picture() const { return fPicture; }
    // Not owned.
    void SetQuestion(TQuestion *question) { fQuestion = question; }
    TQuestion *Question() const { return fQuestion; }
    // The option (from 1) whose rectangle is shown first.
    int Item() const { return fItem; }
    void SetItem(int item) { fItem = item; }

    // The rectangle of option n (from 1) as drawn so far; all zero for none.
    QRect Hotspot(int n) const;
    // The option whose rectangle is being drawn (from 1).
    int SelectedItem() const;
    void SelectItem(int n);

    // Stores the picture of the question's text into the temporary folder "hotspots" and shows the dialog on
    // option `item`; warns and shows nothing when the text has no picture or it does not read. imageFileName
    // receives the picture's path (empty when there is none); the caller removes the file when done with it.
    static void Define(TQuestion *question, int item, QString &imageFileName, QWidget *owner);

    QScrollArea *sbxImage = nullptr;
    QLabel *imgHotspot = nullptr;
    QWidget *pnlItems = nullptr;
    QGroupBox *rgpItems = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DrawHotspotFrame();
    void SaveHotspots();
    void MousePressed(const QPoint &p);
    void MouseMoved(const QPoint &p, bool dragging);
    void MouseReleased(const QPoint &p);
    bool NearCorner(const QPoint &p) const;

    TQuestion *fQuestion = nullptr;
    int fItem = 1;
    QImage fPicture;
    // The rectangle being shown or drawn, as drawn (it may run up or left of where it started).
    int fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    bool fInHotspot = false;
    std::vector<QRect> fHotspots;
    QButtonGroup *fGroup = nullptr;
};
