#pragma once
// What an examination operation refuses or cannot do, with the message for the user.
#include "util/Exceptions.h"

TH_DECLARE_EXCEPTION(EExamError, Exception)
