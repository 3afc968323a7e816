#include "util/Exceptions.h"
