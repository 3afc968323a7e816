#pragma once
// What the bank reads from and tells the settings object. The settings header cannot share a unit with the
// dataset facade's (both declare an enumerator dtNone), so the bank reaches the settings through these.
#include "TLHVDefs.h"

#include <QString>

namespace BankSettings
{

bool ObjectivesTable();
bool DropDownLists();
bool ShowOmit();
void SaveSettings();
// Makes the bank the current bank of the settings object.
void SetBank(const QString &fileName, TQuestionStyle defaultQuestionStyle);

} // namespace BankSettings
