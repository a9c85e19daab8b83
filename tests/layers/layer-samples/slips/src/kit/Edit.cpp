#include "qt/WidgetBinding.h"
