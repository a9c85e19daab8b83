#include "iTunesDB.h"
#include "../kit/BvButton.h"
#include "records/../../gui/Controls.h"
#include <../platform/Files.h>
#include </usr/include/stdio.h>
#include "..\kit\BvMenus.h"
