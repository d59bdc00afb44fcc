#include "sync_runner.h"
