/*
 * Feeds any fuzz input, read as UTF-8 text, to the address list parser, the single-address parser
 * and the name unquoter.
 */
#include "fuzz_input.h"
#include "mail/address_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    EmailAddressList list;
    parseAddressList(text, list);
    parseAddress(text);
    unquoteName(text);
    return 0;
}
