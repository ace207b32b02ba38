// The program's resource tables (dialog templates and menus), registered with the kit once
// at start-up before the first window is created.
#pragma once

class QIcon;
class QImage;

namespace res {

// Registers the dialog templates and the menus.
void RegisterProgramResources();
// The menus alone (part of RegisterProgramResources).
void RegisterMenus();
// The templates of the preferences window and its pages (part of RegisterProgramResources).
void RegisterPreferencesTemplates();

// Icon 102, the program's icon at 16 x 16 and 32 x 32 pixels. Needs a Qt application.
QIcon ProgramIcon();
// The program's icon drawn at `size` x `size` pixels; no Qt application needed (the desktop
// icons are drawn with it at build time).
QImage DrawProgramIcon(int size);

}  // namespace res
