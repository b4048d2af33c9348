#pragma once

// Registers the compiled-in resources; a static library's resources are not
// registered by themselves. Call once, before the first picture or style is used.
void initResources();
