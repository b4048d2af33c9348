/*
 * Feeds any fuzz input, read as text, to the mail date converter and to the zone offset parser.
 */
#include "fuzz_input.h"
#include "mail/date_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    mailDateToLocal(text);
    parseZoneOffset(text);
    return 0;
}
