// What every dialog window of the program shares: its placement from the
// stored positions (and the recording of where it was when it closes), its
// help page (named by its object name, opened by F1), and texts of the
// string table.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "shell/prefs.h"

class QPushButton;
class QWidget;

// A string of the string table as a QString.
QString TableText(int stringId);

// A push button with the table text `text`, named `name` (what the tests
// find it by), that Enter does not press: Enter stays with the dialog's
// default button.
QPushButton* NamedButton(int text, const char* name, QWidget* parent);

// The usable areas of the desktop's screens, the screen of `home` (where a
// centred window goes) first.
std::vector<ScreenGeometry> DesktopScreens(QWidget* home);

// Places a top-level window (a dialog, a palette) by its position index
// (-1: always centred) on the screens of the desktop: the stored place when
// the positions preference keeps it and the window fits on a screen there,
// else centred on its parent's screen. Call it once the window's contents
// are laid out, before it shows. From then on, every time the window closes
// (hides) its position is recorded in both copies of the preferences (while
// the preference keeps positions; the toolbox's always). Returns the place
// given (centred or stored).
DialogPlace PlaceDialog(QWidget* window, int index);

// A modal dialog placed by its position index when it first shows. Its
// object name is its help topic (gui/help/<topic>.html), which F1 opens.
class PlacedDialog : public QDialog {
 public:
  PlacedDialog(QWidget* parent, const char* helpTopic, int placeIndex);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  int placeIndex_;
  bool placed_ = false;
};
