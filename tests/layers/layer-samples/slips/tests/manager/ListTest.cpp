#include <QString>
#include <gtest/gtest.h>
