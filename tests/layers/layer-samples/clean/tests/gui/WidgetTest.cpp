#include "qt/WidgetBinding.h"
#include <QTest>
