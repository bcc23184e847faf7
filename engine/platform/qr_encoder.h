// QrEncoder: the QR code of a text as a square picture (qrcodegen), dark modules on white
// with the standard quiet zone of four modules around them.
#pragma once

#include <string>

#include "engine/render/picture.h"

namespace engine {

class QrEncoder {
 public:
  // A width x height picture of the code, each module a block of whole pixels centred in it;
  // an empty picture when the text does not fit a QR code or the size is not positive.
  static Picture Encode(const std::string& text, int width, int height);
};

}  // namespace engine
