// Implements the copies between the program's text and Qt's strings.
#include "platform/qt/QtText.h"

namespace plat::qt {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

WString FromQString(const QString& text) {
    return text.toStdU16String();
}

}  // namespace plat::qt
