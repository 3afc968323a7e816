#pragma once
// A response of a checklist item as a user adds it, from the editor's response count or the responses dialog.
#include <memory>

class TOSCEResponse;
class TOSCEStation;

// The response at `position` (0-based) of an item: one box, inheriting borders, the station's response scale,
// print switches and default group, and a text holding its number in the station's response numbering and the
// separator, in the settings' font.
std::unique_ptr<TOSCEResponse> NewItemResponse(const TOSCEStation &station, int position);
