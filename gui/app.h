// The desktop program's windows and its command dispatch. The windows are
// reached through the handles of the document record (`mainWindow`,
// `imageWindow`, `toolboxWindow`, `infoWindow`), so there is one place that
// says which windows exist.
#pragma once
#include "core/status.h"

#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class ImageWindow;

// The main window: menus, the area that holds the image window, the key
// filter that keeps the key bits and runs the accelerators.
class MainWindow : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  QMdiArea* area() const { return area_; }
  // The image window of the open document, or nullptr.
  ImageWindow* image() const;

  // Opens an image file as File > Open does once a file is chosen (also the
  // command line and a dropped file). False when it did not open.
  bool OpenFile(const QString& path);
  // The orderly exit: the save questions, the palettes' state into the
  // preferences, the preferences files written. False when the user
  // cancelled a question.
  bool QuitApplication();
  // The session is ending (log out, shut down): the save questions of the
  // art and the pixel image. False when the user cancelled, which asks the
  // session to go on.
  bool MayEndSession();
  // Places the window from the preferences (saved positions on and a saved
  // rectangle), else maximised.
  void PlaceFromPreferences();
  // Grey or enable the menus after a state change.
  void RefreshMenus();
  // Builds the Acquire submenu from the plug-ins found.
  void UpdateTitle();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenu(QMenu* menu, int number);

  QMdiArea* area_ = nullptr;
  bool quitting_ = false;
};

// Installs the desktop's answers to the shell and the host (windows,
// dialogs, redraws, the conversion feedback), the Qt backend, the screen's
// facts and the F1 key. Called once after the records are set up.
void InstallDesktop();

// The main window (nullptr before start-up and after quit).
MainWindow* Main();

// Runs one menu command (menu number x 100 + item number).
void DispatchCommand(int command);
// Sets the enabling, checks and texts of a menu's items before it opens.
void UpdateMenus(QMenu* menu);
// Whether a command's item is enabled now (its menu's rules and, for a
// command that opens a dialog window, the dialog's own).
bool CommandEnabled(int command);

// Sets the display scale (16.16) of the open image and redraws; with
// `fitWindow` the image window is then fitted around the image.
void SetDisplayScale(int32_t zoom, bool fitWindow);

// Creates the image window for a newly opened image (the shell's hook).
void* CreateImageWindowHook();

// Toolbox and Info palette.
void CreateToolbox();
void ShowToolbox(bool show);
void ShowInfoPalette();
void CloseInfoPalette();
void RefreshInfoPalette();
void RefreshToolbox();

// Help: the page `topic` ("index", "keyboard", "commands", "procedures",
// "using", or a dialog's page) in the help window.
void OpenHelp(const QString& topic);
void CloseHelp();
// Installs the F1 filter: F1 in a dialog opens the dialog's page (its
// object name names the page), elsewhere the contents.
void InstallHelpKey();

// The About box (also the splash at a start without a file).
void ShowAbout(bool splash);

// Save Art As: the file dialog with the art formats and, for EPS with a
// preview, the EPS Format dialog. Done when a name was chosen (in
// gImage->docName and the preferences), Cancelled when not.
Status SaveArtAsDialog();
// The EPS Format dialog (ChooseEpsPreview) is in gui/dialogs/eps_format.h.
// Save Pixel Image As: Done with a path chosen, else Cancelled.
Status SavePixelImageDialog(char* path);
