#include "sync_account.h"
