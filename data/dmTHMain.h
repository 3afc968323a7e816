#pragma once
// What callers need of the module of the older file-based back end. That back end does not exist here, so
// there are no tables to flush or pack; the calls stay so that shut-down and bank code keep their shape.
class TovDataset;

class TdmTHMain
{
public:
    TdmTHMain();
    ~TdmTHMain();
    TdmTHMain(const TdmTHMain &) = delete;
    TdmTHMain &operator=(const TdmTHMain &) = delete;

    void FlushTables() {}
    void PackTable(TovDataset *) {}
};

extern TdmTHMain *dmTHMain;
