#include "platform/recordfile.h"
