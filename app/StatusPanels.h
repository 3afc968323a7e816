#pragma once
// The main window's status bar: text panels side by side with fixed widths that the window lays out, and a
// click report with the button and the horizontal position.
#include <QList>
#include <QString>
#include <QWidget>

class TStatusPanels : public QWidget
{
    Q_OBJECT
public:
    struct TPanel {
        QString Text;
        int Width = 50;
        Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    explicit TStatusPanels(QWidget *parent = nullptr);

    int PanelCount() const { return int(fPanels.size()); }
    TPanel &Panel(int index) { return fPanels[index]; }
    const TPanel &Panel(int index) const { return fPanels[index]; }
    void AddPanel(const TPanel &panel);
    void DeletePanel(int index);
    void SetPanelText(int index, const QString &text);
    QString PanelText(int index) const { return index < PanelCount() ? fPanels[index].Text : QString(); }
    void SetPanelWidth(int index, int width);

    QSize sizeHint() const override;

signals:
    void Resized();
    void Clicked(Qt::MouseButton button, int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<TPanel> fPanels;
};
