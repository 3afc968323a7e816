/*
 * Keeps one program-wide set of service pointers, which a scope object replaces and later puts
 * back.
 */
#include "data/ProgramServices.h"

namespace
{
TProgramServices gServices;
}

const TProgramServices &ProgramServices()
{
    return gServices;
}

TProgramServicesScope::TProgramServicesScope(const TProgramServices &services) : fPrevious(gServices)
{
    gServices = services;
}

TProgramServicesScope::~TProgramServicesScope()
{
    gServices = fPrevious;
}
