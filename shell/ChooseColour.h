#pragma once
// A small picker of the 16 standard colours: a click picks a colour and closes it with OK, Escape cancels.
#include "data/Colours.h"

#include <QDialog>

class QWidget;

class TfrmChooseColour : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChooseColour(QWidget *owner = nullptr);

    // The colour picked (black until one is).
    TColor Colour() const;
    // The 16 colours in the grid's order, left to right and top to bottom.
    static const TColor StandardColours[16];

    QWidget *grdColour = nullptr;

private:
    friend class TColourGrid;
    int fSelected = 0;
};
