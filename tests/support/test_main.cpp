#include "resources/resources.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a real QApplication (offscreen), so widget and
// event-loop tests run against Qt itself.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    initResources();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
