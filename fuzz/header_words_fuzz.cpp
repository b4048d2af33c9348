#include "fuzz_input.h"
#include "mail/eml_str_utils.h"
#include "mail/header_values.h"

// Both decoding passes, one after the other, as a listed subject goes through them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    DecodeMailText(DecodeHeaderWords(text));
    DecodeMailText(text);
    return 0;
}
