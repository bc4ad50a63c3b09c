// The decoder that an input encoding names, over any sink: the program's
// (convert.cc) and the tests' recording ones.
#pragma once

#include "runemap/input_buffer.h"
#include "runemap/mixed_decoder.h"
#include "runemap/runemap.h"
#include "runemap/utf7_decoder.h"
#include "runemap/utf8_decoder.h"

template <class Sink>
void decode(InputBuffer& in, InputEncoding encoding, Sink& sink) {
  switch (encoding) {
    case ENC_UTF7: decode_utf7(in, sink); break;
    case ENC_MIXED: decode_mixed(in, sink); break;
    default: decode_utf8(in, sink); break;
  }
}
