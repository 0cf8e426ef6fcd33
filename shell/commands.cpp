/*
 * Builds the menu tables the main window shows and decides, for each command number, whether its
 * item is enabled, checked or retitled. It reads only the global document, image and path records
 * plus the MenuContext the caller passes in. MenuItems hands out the static tables. CommandState
 * routes a command to its menu's rule by dividing the number by 100, then applies NotBuilt and
 * MenusGreyed last, so they override every menu rule. AcceleratorCommand maps a keystroke to a
 * command number, and UndoItemText writes the Undo title into one static buffer that every caller
 * shares.
 */
#include "shell/commands.h"

#include <cstdio>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/settings.h"
#include "engine/thinning_model.h"
#include "platform/string_ids.h"
#include "shell/view.h"

namespace {

// An item with command 0 and a nonzero submenu opens that submenu, and a row of 0, 0, nullptr is a
// separator. The shortcut text is only shown: the keys themselves are decoded by
// AcceleratorCommand, so a shortcut changed here must also be changed there.
const MenuItemDef kFile[] = {
    {kCmdOpen, 0, "&Open...", "Ctrl+O"},
    {0, kMenuAcquire, "&Acquire", ""},
    {0, 0, nullptr, ""},
    {kCmdClose, 0, "&Close", "Ctrl+W"},
    {kCmdSaveArt, 0, "&Save Art", "Ctrl+S"},
    {kCmdSaveArtAs, 0, "Save Art &As...", "Ctrl+Shift+S"},
    {kCmdSavePixelImageAs, 0, "Save &Pixel Image As...", ""},
    {kCmdRevert, 0, "Re&vert", ""},
    {0, 0, nullptr, ""},
    {kCmdConvert, 0, "Con&vert", "Ctrl+R"},
    {kCmdConvertSelectionEdge, 0, "Convert Selection &Edge", "Ctrl+N"},
    {0, 0, nullptr, ""},
    {kCmdBatchSelect, 0, "&Batch Select...", ""},
    {0, 0, nullptr, ""},
    {kCmdQuit, 0, "&Quit", "Ctrl+Q"},
};
// The Undo row's text is only a starting value: EditState always replaces it with UndoItemText,
// because kCmdUndo divided by 100 is the Edit menu.
const MenuItemDef kEdit[] = {
    {kCmdUndo, 0, "Cannot Undo", "Ctrl+Z"},
    {0, 0, nullptr, ""},
    {kCmdCut, 0, "Cu&t", "Ctrl+X"},
    {kCmdCopy, 0, "&Copy", "Ctrl+C"},
    {kCmdPasteAsNew, 0, "&Paste as New", "Ctrl+V"},
    {kCmdClear, 0, "C&lear", "Del"},
    {0, 0, nullptr, ""},
    {kCmdSelectAll, 0, "Select &All", "Ctrl+A"},
    {kCmdSelectNone, 0, "Select &None", "Ctrl+D"},
    {kCmdSelectInverse, 0, "Select &Inverse", ""},
    {0, 0, nullptr, ""},
    {kCmdGrowSelection, 0, "&Grow Selection", "Ctrl+G"},
    {kCmdSelectSimilar, 0, "Select Si&milar", ""},
    {0, 0, nullptr, ""},
    {kCmdAdjustLevels, 0, "Adjust &Levels...", "Ctrl+L"},
    {kCmdFill, 0, "&Fill", "Ctrl+F"},
    {0, 0, nullptr, ""},
    {0, kMenuSmoothPaths, "Smooth &Paths", ""},
    {0, kMenuSmoothDirectionPoints, "Smooth &Direction Points", ""},
    {0, kMenuConvertTo, "Convert &To", ""},
};
// Preview, Artwork and Preview Selection must keep consecutive numbers in this order. ViewState
// checks one of them by comparing viewMode with its offset from kCmdPreview: 0 is Preview, 1 is
// Artwork and 2 is Preview Selection.
const MenuItemDef kView[] = {
    {kCmdPreview, 0, "&Preview", "Ctrl+Y"},
    {kCmdArtwork, 0, "&Artwork", "Ctrl+E"},
    {kCmdPreviewSelection, 0, "Preview &Selection", ""},
    {0, 0, nullptr, ""},
    {kCmdZoomIn, 0, "Zoom &In", "Ctrl+="},
    {kCmdZoomOut, 0, "Zoom &Out", "Ctrl+-"},
    {kCmdActualSize, 0, "Actual Si&ze", "Ctrl+H"},
    {kCmdFitInWindow, 0, "&Fit In Window", "Ctrl+M"},
    {0, 0, nullptr, ""},
    {kCmdToolbox, 0, "Hide &Toolbox", ""},
    {kCmdInfo, 0, "Show I&nfo", ""},
};
const MenuItemDef kOptions[] = {
    {kCmdSettings, 0, "&Settings...", "Ctrl+T"},
    {kCmdConversionSetup, 0, "&Conversion Setup...", "Ctrl+J"},
    {kCmdColorSetup, 0, "C&olor/Grayscale Setup...", "Ctrl+B"},
    {0, 0, nullptr, ""},
    {kCmdPaintStyle, 0, "&Paint Style...", "Ctrl+I"},
    {kCmdCustomColor, 0, "C&ustom Color...", "Ctrl+U"},
    {0, 0, nullptr, ""},
    {0, kMenuPreferences, "P&references", ""},
};
const MenuItemDef kHelp[] = {
    {kCmdHelpIndex, 0, "&Index", "F1"},
    {kCmdHelpKeyboard, 0, "&Keyboard", ""},
    {kCmdHelpCommands, 0, "&Commands", ""},
    {kCmdHelpProcedures, 0, "&Procedures", ""},
    {kCmdHelpUsing, 0, "&Using Help", ""},
    {0, 0, nullptr, ""},
    {kCmdAbout, 0, "&About Tessary...", ""},
};
// The submenu tables are reached through the submenu field of their parent row. CommandState
// enables all of their commands by one shared rule.
const MenuItemDef kSmoothPaths[] = {
    {kCmdSmoothPathsMin, 0, "M&inimum", "Ctrl+1"},
    {kCmdSmoothPathsMed, 0, "M&edium", "Ctrl+2"},
    {kCmdSmoothPathsMax, 0, "M&aximum", "Ctrl+3"},
};
const MenuItemDef kSmoothPoints[] = {
    {kCmdSmoothPointsMin, 0, "M&inimum", "Ctrl+4"},
    {kCmdSmoothPointsMed, 0, "M&edium", "Ctrl+5"},
    {kCmdSmoothPointsMax, 0, "M&aximum", "Ctrl+6"},
};
const MenuItemDef kConvertTo[] = {
    {kCmdConvertToCircle, 0, "&Circle", "Ctrl+7"},
    {kCmdConvertToOval, 0, "&Oval", "Ctrl+8"},
    {kCmdConvertToSquare, 0, "&Square", "Ctrl+9"},
    {kCmdConvertToRectangle, 0, "&Rectangle", "Ctrl+0"},
};
const MenuItemDef kPreferences[] = {
    {kCmdGeneralPrefs, 0, "&General...", "Ctrl+K"},
    {kCmdPlugins, 0, "&Plug-ins...", ""},
    {kCmdScratchDisk, 0, "&Scratch Disk...", ""},
};

// The array is taken by reference, so N is the table's real length and no row count has to be kept
// by hand.
template <size_t N>
const MenuItemDef* Items(const MenuItemDef (&items)[N], int* count) {
  *count = static_cast<int>(N);
  return items;
}

// Commands whose work is not in the program yet (the Paint Style palette):
// their items stay greyed rather than doing nothing.
bool NotBuilt(int c) {
  switch (c) {
    case kCmdPaintStyle:
      return true;
    default:
      return false;
  }
}

// These are the predicates the state rules share. Art counts only visible paths, while ArtForSave
// also counts hidden ones, so art whose paths are all hidden can still be saved.
bool Doc() { return gDocument->imageWindow != nullptr; }
bool Art() { return gPathCount != 0; }
bool ArtForSave() { return gPathCount != 0 || gHiddenPathCount != 0; }
bool Thinning() { return gDocument->Test(Flag::interactiveThinning); }
bool GrayOrColor() { return gImage->bitsPerSample > 1; }
bool PixelSelection() { return gDocument->Test(Flag::pixelSelection); }
bool PathsSelected() { return gDocument->selectedPathCount > 0; }

// Quit is enabled before any other test, so no File rule greys it; only MenusGreyed can. With a
// document open, items are enabled case by case. Without one, only Open, Batch Select and the
// Acquire entries that exist are enabled.
MenuItemState FileState(int c) {
  MenuItemState s;
  if (c == kCmdQuit) {
    s.enabled = true;
    return s;
  }
  if (Doc()) {
    switch (c) {
      case kCmdClose:
      case kCmdSavePixelImageAs: s.enabled = true; break;
      // Convert stays enabled with art, so that other settings can be tried
      // on the same image; it asks before the art is replaced.
      case kCmdConvert: s.enabled = !Thinning(); break;
      case kCmdConvertSelectionEdge: s.enabled = PixelSelection() && GrayOrColor() && !Art() && !Thinning(); break;
      case kCmdRevert:
        s.enabled = gDocument->Test(Flag::pixelModified) && !Art() && gDocument->Test(Flag::imageHasFile);
        break;
      case kCmdSaveArtAs: s.enabled = ArtForSave(); break;
      case kCmdSaveArt: s.enabled = ArtForSave() && gDocument->Test(Flag::artModified); break;
      default: break;  // Open, Batch Select and Acquire are greyed
    }
  } else {
    // An Acquire command exists when its offset from kCmdAcquireFirst is below acquireCount. With
    // acquireCount 3, commands 10001 to 10003 are enabled and 10004 is not.
    s.enabled = c == kCmdOpen || c == kCmdBatchSelect ||
                (c >= kCmdAcquireFirst && c <= kCmdAcquireLast && c - kCmdAcquireFirst < gDocument->acquireCount);
  }
  return s;
}

// The Undo text is set before any test, so it is current even when the item is greyed. The
// thinning pause is handled first and returns on its own, so every other Edit item, Paste as New
// included, stays greyed during it.
MenuItemState EditState(int c, const MenuContext& context) {
  MenuItemState s;
  if (c == kCmdUndo) s.text = UndoItemText();
  if (Thinning()) {
    // Only a Thin More and a touch-up stroke on the skeleton can be taken
    // back during the pause: the conversion's own snapshot stands for art
    // that does not exist yet.
    int kind = gDocument->undoKind < 0 ? -gDocument->undoKind : gDocument->undoKind;
    bool stroke = (kind == kUndoPencil || kind == kUndoEraser || kind == kUndoLine) &&
                  gDocument->Test(Flag::pixelUndoPending);
    s.enabled = c == kCmdUndo &&
                ((kind == kUndoThinMore && !gDocument->Test(Flag::thinningBackupMissing)) || stroke);
    return s;
  }
  // Paste as New is tested before Doc, so it can be enabled when no image is open.
  if (c == kCmdPasteAsNew) {
    s.enabled = context.clipboardHasMetafile;
    return s;
  }
  if (!Doc()) return s;
  if (c == kCmdUndo) {
    s.enabled = gDocument->undoKind != kUndoNone;
    return s;
  }
  // With art present, the items act on paths. Select All is enabled only while some path is
  // unselected: 2 of 5 selected enables it, 5 of 5 does not. Without art, the items act on the
  // pixel selection.
  if (Art()) {
    switch (c) {
      case kCmdSelectAll: s.enabled = gDocument->selectedPathCount < gPathCount; break;
      case kCmdCut:
      case kCmdCopy:
      case kCmdClear:
      case kCmdSelectNone: s.enabled = PathsSelected(); break;
      default: break;
    }
  } else {
    switch (c) {
      case kCmdAdjustLevels: s.enabled = GrayOrColor(); break;
      case kCmdSelectAll: s.enabled = true; break;
      case kCmdClear:
      case kCmdSelectNone: s.enabled = PixelSelection(); break;
      case kCmdFill:
      case kCmdSelectInverse:
      case kCmdGrowSelection:
      case kCmdSelectSimilar: s.enabled = PixelSelection() && GrayOrColor(); break;
      default: break;
    }
  }
  return s;
}

MenuItemState ViewState(int c, const MenuContext& context) {
  MenuItemState s;
  // Toolbox and Info are decided before the document test, so they stay enabled with no image
  // open. Their text swaps between the show and hide strings according to the current state.
  if (c == kCmdToolbox) {
    s.text = LoadString(gDocument->Test(Flag::toolboxVisible) ? kStrHideToolbox : kStrShowToolbox);
    s.enabled = true;
    return s;
  }
  if (c == kCmdInfo) {
    s.text = LoadString(context.infoOpen ? kStrHideInfo : kStrShowInfo);
    s.enabled = true;
    return s;
  }
  if (!Doc()) return s;
  switch (c) {
    case kCmdPreview:
    case kCmdArtwork:
    case kCmdPreviewSelection:
      s.enabled = Art();
      // The checked item is the one whose offset from kCmdPreview equals viewMode; all three are
      // greyed without art.
      s.checked = gDocument->viewMode == c - kCmdPreview;
      break;
    case kCmdZoomIn: s.enabled = gImage->zoomX < ZoomCeiling(); break;
    // Zoom Out stays enabled only while zoomX is above the fixed floor of 4000, just as Zoom In
    // needs zoomX below ZoomCeiling().
    case kCmdZoomOut: s.enabled = gImage->zoomX > 4000; break;
    case kCmdActualSize:
    case kCmdFitInWindow: s.enabled = true; break;
    default: break;
  }
  return s;
}

// During the thinning pause every Options and Preferences item is greyed. Otherwise all are
// enabled except Color/Grayscale Setup, which is greyed while an open image has one bit per
// sample.
MenuItemState OptionsState(int c) {
  MenuItemState s;
  if (Thinning()) return s;
  s.enabled = !(c == kCmdColorSetup && Doc() && !GrayOrColor());
  return s;
}

}  // namespace

const MenuItemDef* MenuItems(int menu, int* count) {
  switch (menu) {
    case kMenuFile: return Items(kFile, count);
    case kMenuEdit: return Items(kEdit, count);
    case kMenuView: return Items(kView, count);
    case kMenuOptions: return Items(kOptions, count);
    case kMenuHelp: return Items(kHelp, count);
    case kMenuSmoothPaths: return Items(kSmoothPaths, count);
    case kMenuSmoothDirectionPoints: return Items(kSmoothPoints, count);
    case kMenuConvertTo: return Items(kConvertTo, count);
    case kMenuPreferences: return Items(kPreferences, count);
    default: *count = 0; return nullptr;  // the Acquire submenu is filled from the plug-ins found
  }
}

const char* MenuTitle(int menu) {
  switch (menu) {
    case kMenuFile: return "&File";
    case kMenuEdit: return "&Edit";
    case kMenuView: return "&View";
    case kMenuOptions: return "&Options";
    case kMenuHelp: return "&Help";
    default: return "";
  }
}

bool MenusGreyed() {
  // The interactive pause of a thinning runs inside the conversion, and
  // Undo and Close must reach it there; once a button of the Skeletonizing
  // window resumed it, the menus grey as for any conversion.
  if (gDocument->Test(Flag::interactiveThinning) && !ThinningWindowBusy()) return false;
  // An adjust tool's drag holds a path and its shape as pressed until the
  // release writes the new shape: a command in between (Undo, Clear, Smooth,
  // Convert To, a zoom, an open) would change the paths or the view under it.
  return gDocument->Test(Flag::busy) || gDocument->Test(Flag::artOutputRunning) ||
         gDocument->Test(Flag::batchRunning) || gDocument->Test(Flag::pathTools);
}

// The menu is the command number divided by 100. For example, 12905 gives 129, the File menu, and
// Acquire entries 10001 to 10099 give 100, which uses File's rule. A number that matches no menu,
// such as kCmdDialogHelp (1000 gives 10), stays disabled.
MenuItemState CommandState(int command, const MenuContext& context) {
  MenuItemState s;
  int menu = command / 100;
  switch (menu) {
    case kMenuFile:
    case kMenuAcquire: s = FileState(command); break;
    case kMenuEdit: s = EditState(command, context); break;
    case kMenuSmoothPaths:
    case kMenuSmoothDirectionPoints:
    case kMenuConvertTo: s.enabled = !Thinning() && Doc() && Art(); break;
    case kMenuView: s = ViewState(command, context); break;
    case kMenuOptions:
    case kMenuPreferences: s = OptionsState(command); break;
    case kMenuHelp: s.enabled = true; break;
    default: break;
  }
  // These two overrides run after the menu rule, so an item a menu rule enabled is still greyed
  // when its command is not built or the menus are greyed.
  if (NotBuilt(command)) s.enabled = false;
  if (MenusGreyed()) s.enabled = false;
  return s;
}

int AcceleratorCommand(int ch, bool ctrl, bool shift) {
  // Ctrl+Shift+S must be tested before the letter table, because the table maps code 19 to Save
  // Art whatever Shift is.
  if (ch == 'S' - '@' && ctrl && shift) return kCmdSaveArtAs;
  // A code from 1 to 26 is a Ctrl letter by its value alone, so the ctrl flag is not consulted
  // here. The table is indexed by ch - 1, from Ctrl+A at 0 to Ctrl+Z at 25. The 0 at Ctrl+P means
  // that letter has no command.
  if (ch >= 1 && ch <= 26) {
    // The character codes of Ctrl+A to Ctrl+Z (Tab is 9 = Ctrl+I, Enter 13 = Ctrl+M).
    static const int kByLetter[26] = {
        kCmdSelectAll,   kCmdColorSetup,      kCmdCopy,         kCmdSelectNone,          kCmdArtwork,
        kCmdFill,        kCmdGrowSelection,   kCmdActualSize,   kCmdPaintStyle,          kCmdConversionSetup,
        kCmdGeneralPrefs, kCmdAdjustLevels,   kCmdFitInWindow,  kCmdConvertSelectionEdge, kCmdOpen,
        0,               kCmdQuit,            kCmdConvert,      kCmdSaveArt,             kCmdSettings,
        kCmdCustomColor, kCmdPasteAsNew,      kCmdClose,        kCmdCut,                 kCmdPreview,
        kCmdUndo};
    return kByLetter[ch - 1];
  }
  // A printable key counts only with Ctrl held. Both '=' and '+' give Zoom In.
  if (!ctrl) return 0;
  switch (ch) {
    case '1': return kCmdSmoothPathsMin;
    case '2': return kCmdSmoothPathsMed;
    case '3': return kCmdSmoothPathsMax;
    case '4': return kCmdSmoothPointsMin;
    case '5': return kCmdSmoothPointsMed;
    case '6': return kCmdSmoothPointsMax;
    case '7': return kCmdConvertToCircle;
    case '8': return kCmdConvertToOval;
    case '9': return kCmdConvertToSquare;
    case '0': return kCmdConvertToRectangle;
    case '=':
    case '+': return kCmdZoomIn;
    case '-': return kCmdZoomOut;
    default: return 0;
  }
}

// The text goes into a static buffer, and snprintf cuts it at 63 characters. Each call overwrites
// the buffer, so a caller that keeps the text must copy it before calling again. A negative kind
// gives the redo prefix with the name of its magnitude.
const char* UndoItemText() {
  static char text[64];
  int kind = gDocument->undoKind;
  if (kind == kUndoNone)
    snprintf(text, sizeof text, "%s", LoadString(kStrCannotUndo));
  else
    snprintf(text, sizeof text, "%s%s", LoadString(kind > 0 ? kStrUndoPrefix : kStrRedoPrefix), UndoKindName(kind > 0 ? kind : -kind));
  return text;
}
