#include "fuzz_input.h"
#include "mail/mail_text.h"
#include "mail/header_values.h"

// Both decoding passes, one after the other, as a listed subject goes through them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    decodeMailText(decodeHeaderWords(text));
    decodeMailText(text);
    return 0;
}
