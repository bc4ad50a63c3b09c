// The input encodings and the decoder each names, over any sink: the
// converter's and the tests' recording ones. The one registry of input
// encodings: the program, the library, the tests and the fuzz targets all
// decode through here.
#pragma once

#include "runemap/input_buffer.h"
#include "runemap/mixed_decoder.h"
#include "runemap/utf7_decoder.h"
#include "runemap/utf8_decoder.h"

// ENC_MIXED (-m): well-formed UTF-8, every other byte read as Windows-1252.
enum InputEncoding : int { ENC_UTF8 = 0, ENC_UTF7 = 1, ENC_MIXED = 2 };
constexpr InputEncoding INPUT_ENCODINGS[] = {ENC_UTF8, ENC_UTF7, ENC_MIXED};

// What a decoder keeps between the pieces of a fed input.
struct DecoderState {
  utf7::State utf7;
};

// Decodes what `in` holds (a fed buffer), or all of its input (a buffer
// with a source), through `sink`.
template <class Sink>
void decode(InputBuffer& in, InputEncoding encoding, Sink& sink, DecoderState& state) {
  switch (encoding) {
    case ENC_UTF7: decode_utf7(in, sink, state.utf7); break;
    case ENC_MIXED: decode_mixed(in, sink); break;
    default: decode_utf8(in, sink); break;
  }
}

template <class Sink>
void decode(InputBuffer& in, InputEncoding encoding, Sink& sink) {
  DecoderState state;
  decode(in, encoding, sink, state);
}
