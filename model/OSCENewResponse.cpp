/*
 * Builds the response in layers whose order matters: neutral fields first, then the station's
 * settings over them, then the rich text, where position 0 is numbered 1.
 */
#include "model/OSCENewResponse.h"

#include "data/Defaults.h"
#include "model/OSCEResponse.h"
#include "model/OSCEStation.h"
#include "richtext/THOSCETools.h"

std::unique_ptr<TOSCEResponse> NewItemResponse(const TOSCEStation &station, int position)
{
    auto response = std::make_unique<TOSCEResponse>();
    response->CreateResponse(position);
    response->Assign(&station);
    QByteArray text;
    BuildNumberRichText(text, station.ResponseNumbering(), station.ResponseSeparator(), 0, position + 1,
                        Defaults->Font);
    response->SetText(text);
    return response;
}
