// The program's UTF-16 text as Qt's strings and back: both are UTF-16, so
// the units are copied as they are, unpaired surrogates and all.
#pragma once

#include <QString>
#include <string_view>

#include "platform/Types.h"

namespace plat::qt {

QString ToQString(std::u16string_view text);
WString FromQString(const QString& text);

}  // namespace plat::qt
