/*
 * Publishes the most recently created TdmTHMain through a global pointer and clears it when that
 * object is destroyed.
 */
#include "data/dmTHMain.h"

TdmTHMain *dmTHMain = nullptr;

TdmTHMain::TdmTHMain()
{
    dmTHMain = this;
}

TdmTHMain::~TdmTHMain()
{
    if (dmTHMain == this)
        dmTHMain = nullptr;
}
