// The application object: starts the program and runs the main dialog.
#pragma once

#include "platform/App.h"

class COrvaneApp : public plat::App {
public:
    bool InitInstance() override;
};
