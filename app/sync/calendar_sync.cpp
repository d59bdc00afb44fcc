#include "calendar_sync.h"
