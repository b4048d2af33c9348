/*
 * Registers the compiled-in resource bundle named resources with Qt.
 */
#include "resources/resources.h"

#include <QtGlobal>

void initResources() { Q_INIT_RESOURCE(resources); }
