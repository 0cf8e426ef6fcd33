// The menu commands of the desktop program: their numbers (menu number x 100
// + item number), the menus as the main window shows them, and the enabling,
// check and text rules that the main window applies before a menu opens.
// The dispatch itself lives with the windows (gui/); everything here is
// plain logic over the records, so the rules are tested without a window.
#pragma once

#include <cstdint>

// Menu numbers: the five menus of the menu bar and their submenus.
enum MenuNumber : int {
  kMenuAcquire = 100,
  kMenuSmoothPaths = 101,
  kMenuPreferences = 102,
  kMenuSmoothDirectionPoints = 103,
  kMenuConvertTo = 104,
  kMenuFile = 129,
  kMenuEdit = 130,
  kMenuView = 131,
  kMenuOptions = 132,
  kMenuHelp = 133,
};

enum CommandNumber : int {
  kCmdAcquireFirst = 10001,  // to 10099, one per entry of the acquire plug-ins
  kCmdAcquireLast = 10099,
  kCmdSmoothPathsMin = 10101,
  kCmdSmoothPathsMed = 10102,
  kCmdSmoothPathsMax = 10103,
  kCmdGeneralPrefs = 10201,
  kCmdPlugins = 10202,
  kCmdScratchDisk = 10203,
  kCmdSmoothPointsMin = 10301,
  kCmdSmoothPointsMed = 10302,
  kCmdSmoothPointsMax = 10303,
  kCmdConvertToCircle = 10401,
  kCmdConvertToOval = 10402,
  kCmdConvertToSquare = 10403,
  kCmdConvertToRectangle = 10404,
  kCmdOpen = 12901,
  kCmdClose = 12903,
  kCmdSaveArt = 12904,
  kCmdSaveArtAs = 12905,
  kCmdSavePixelImageAs = 12906,
  kCmdRevert = 12907,
  kCmdConvert = 12909,
  kCmdConvertSelectionEdge = 12910,
  kCmdBatchSelect = 12911,
  kCmdQuit = 12917,
  kCmdUndo = 13001,
  kCmdCut = 13003,
  kCmdCopy = 13004,
  kCmdPasteAsNew = 13005,
  kCmdClear = 13006,
  kCmdSelectAll = 13008,
  kCmdSelectNone = 13009,
  kCmdSelectInverse = 13010,
  kCmdGrowSelection = 13012,
  kCmdSelectSimilar = 13013,
  kCmdAdjustLevels = 13015,
  kCmdFill = 13019,
  kCmdPreview = 13101,
  kCmdArtwork = 13102,
  kCmdPreviewSelection = 13103,
  kCmdZoomIn = 13105,
  kCmdZoomOut = 13106,
  kCmdActualSize = 13107,
  kCmdFitInWindow = 13108,
  kCmdToolbox = 13110,
  kCmdInfo = 13111,
  kCmdSettings = 13201,
  kCmdConversionSetup = 13202,
  kCmdColorSetup = 13203,
  kCmdPaintStyle = 13205,
  kCmdCustomColor = 13206,
  kCmdHelpIndex = 13301,
  kCmdHelpKeyboard = 13302,
  kCmdHelpCommands = 13303,
  kCmdHelpProcedures = 13304,
  kCmdHelpUsing = 13305,
  kCmdAbout = 13307,
  // Posted by F1 in a dialog: the dialog opens its help page.
  kCmdDialogHelp = 1000,
};

// One item of a menu: a command, a submenu (its menu number) or a separator.
struct MenuItemDef {
  int command;          // 0: separator
  int submenu;          // a MenuNumber when the item opens a submenu, else 0
  const char* text;     // the item's text; '&' marks the mnemonic
  const char* shortcut; // the accelerator shown beside it ("" for none)
};

// The items of a menu (a top-level menu or a submenu) and their count.
const MenuItemDef* MenuItems(int menu, int* count);
// The five top-level menus in menu-bar order, and their titles.
inline constexpr int kTopMenus[5] = {kMenuFile, kMenuEdit, kMenuView, kMenuOptions, kMenuHelp};
const char* MenuTitle(int menu);

// The state of one item before its menu opens.
struct MenuItemState {
  bool enabled = false;
  bool checked = false;
  const char* text = nullptr;  // a text that replaces the item's own, or nullptr
};

// What the program tells the rules that the records cannot: whether the
// clipboard offers a picture Paste as New opens (an enhanced metafile, or
// an image), and whether the Info palette is open.
struct MenuContext {
  bool clipboardHasMetafile = false;
  bool infoOpen = false;
};

// The enabling, check and text rules of every item. A command run by a
// dialog window is enabled here by the menu's own rules; the program also
// asks the dialog whether it can run now.
MenuItemState CommandState(int command, const MenuContext& context);
// True while a long operation (open, conversion, art output, batch,
// interactive pause) or an adjust tool's drag greys the five top-level menus.
bool MenusGreyed();

// The command of an accelerator: `ch` is the character a Ctrl combination
// produces (Ctrl+A = 1 ... Ctrl+Z = 26, so Tab = Ctrl+I and Enter = Ctrl+M),
// or a printable character typed with Ctrl held ('1' ... '0', '=', '-').
// The Delete, Backspace and Clear keys are matched by the program before it
// asks here. With Shift held too, Ctrl+S is Save Art As. 0 when no command
// has that accelerator.
int AcceleratorCommand(int ch, bool ctrl, bool shift = false);

// The Edit menu's first item without its accelerator: "Undo <kind>",
// "Redo <kind>" or "Cannot Undo".
const char* UndoItemText();
