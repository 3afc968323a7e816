/*
 * Forwards each call unchanged to the Defaults object, which must exist before the first call
 * because nothing here tests the pointer.
 */
#include "BankSettings.h"
#include "Defaults.h"

namespace BankSettings
{

bool ObjectivesTable()
{
    return Defaults->ObjectivesTable;
}
bool DropDownLists()
{
    return Defaults->DropDownLists;
}
bool ShowOmit()
{
    return Defaults->ShowOmit;
}
void SaveSettings()
{
    Defaults->SaveSettings();
}
void SetBank(const QString &fileName, TQuestionStyle defaultQuestionStyle)
{
    Defaults->SetBank(fileName, defaultQuestionStyle);
}

} // namespace BankSettings
