#pragma once
// The ruler above the editor: inches, the current paragraph's first-line, left and right indents as markers
// that can be dragged, and its tab stops (a click adds one, dragging one off the ruler removes it).
#include <QWidget>

class TOvCustomRichEdit;

class TRichEditRuler : public QWidget
{
    Q_OBJECT
public:
    explicit TRichEditRuler(TOvCustomRichEdit &edit, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Ruler x (widget pixels) of a position in document pixels, and back.
    double ToRuler(double documentX) const;
    double ToDocument(double rulerX) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class TDrag { None, First, Left, Right, Tab };
    TOvCustomRichEdit &fEdit;
    TDrag fDrag = TDrag::None;
    int fTabIndex = -1;

    // Points, from the paragraph attributes.
    double TextWidth() const;
    void ApplyDrag(double rulerX, bool remove);
};
