#include "WidgetBinding.h"

#include <QWidget>
#include <qwidget.h>
