/*
 * Finds dialogs, controls and strings by id, scanning the tables from the front so that the first
 * match wins. The dialog and control pointers lead into those tables, not to copies.
 */
#include "platform/qt/DialogTemplate.h"

namespace plat::qt {

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& dialog : DialogTemplates()) {
        if (dialog.id == id) return &dialog;
    }
    return nullptr;
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

WString FindString(unsigned id) {
    for (const StringResource& string : StringResources()) {
        if (string.id == id) return string.text;
    }
    return {};
}

}  // namespace plat::qt
