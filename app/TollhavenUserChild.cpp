#include "app/TollhavenUserChild.h"

#include <QHeaderView>
#include <QTableView>

TTollhavenUserChildForm::TTollhavenUserChildForm(QWidget *owner) : TfrmUserChild(owner)
{
    // The grid fills the view: no row numbers, the user name takes the rest of the width.
    dbgUsers->verticalHeader()->hide();
    dbgUsers->horizontalHeader()->setStretchLastSection(true);
    dbgUsers->horizontalHeader()->setDefaultSectionSize(200);
    dbgUsers->setAlternatingRowColors(true);
}
