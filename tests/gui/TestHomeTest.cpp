// The tests keep what Qt writes for a user (its settings, the file dialog's history, caches)
// in a home of their own under the build folder, never in the home of the user running them.
#include "GuiTestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestHome, QtsUserFoldersLieUnderTheBuildFolder) {
    const QString build = QDir(QString::fromUtf8(BV_BINARY_DIR)).canonicalPath();
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_TRUE(QDir(QString::fromUtf8(std::getenv("HOME"))).canonicalPath().startsWith(build))
        << std::getenv("HOME");
    for (auto where : {QStandardPaths::ConfigLocation, QStandardPaths::GenericConfigLocation,
                       QStandardPaths::CacheLocation, QStandardPaths::HomeLocation})
        EXPECT_TRUE(QStandardPaths::writableLocation(where).startsWith(build))
            << QStandardPaths::writableLocation(where).toStdString();
}
