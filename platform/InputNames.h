// The names the menu shows for the inputs, which every backend lists the
// same way: two inputs of the same name are told apart by their place
// among them, "USB Audio", then "USB Audio (2)".
#pragma once

#include <vector>

#include "platform/Services.h"

namespace plat {

// Numbers the second and later inputs of each name, in the order given.
void TellEqualNamesApart(std::vector<InputDevice>& inputs);

}  // namespace plat
