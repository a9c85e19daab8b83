#include "Graphics.h"

#include <QImage>
