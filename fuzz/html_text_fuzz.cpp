#include "fuzz_input.h"
#include "mail/html_text.h"

// Any text as an HTML part, turned into the lines the reader shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    htmlTextLines(fuzzText(data, size));
    return 0;
}
