// Implements TellEqualNamesApart.
#include "platform/InputNames.h"

#include <map>

namespace plat {

void TellEqualNamesApart(std::vector<InputDevice>& inputs) {
    std::map<WString, int> seen;
    for (InputDevice& input : inputs) {
        // A name not yet seen starts at zero, so its first input gets 1; counting before renaming
        // keys on the given name.
        const int place = ++seen[input.name];
        if (place > 1) input.name += u" (" + WidenAscii(std::to_string(place)) + u")";
    }
}

}  // namespace plat
