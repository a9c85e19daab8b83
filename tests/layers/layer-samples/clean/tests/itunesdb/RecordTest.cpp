// Tests may reach their support folder by a relative path.
#include "../support/DatabaseChecker.h"
